// The pace of the benchmark's slow line, on a clock of its own.
#include "bench/serial_line.h"

#include <gtest/gtest.h>

namespace labeldesk::bench {
namespace {

using std::chrono::milliseconds;

struct PaceCase {
    int LookEvery;  // milliseconds between looks
    int IdleFor;    // milliseconds of looks that find nothing, first
    int BusyFor;    // then milliseconds of looks that find `Waiting` bytes
    std::size_t Waiting;
    std::size_t Carried;  // bytes the line takes in all
};

TEST(LinePace, CarriesAtItsRateHoweverOftenItIsLookedAt) {
    const PaceCase cases[] = {
        {10, 0, 1000, 100000, 960},  {1, 0, 1000, 100000, 960}, {25, 0, 1000, 100000, 960},
        {3, 0, 999, 100000, 959},     // 2.88 bytes a look: the fractions add up
        {10, 1000, 100, 100000, 96},  // a second idle saves nothing
        {10, 0, 1000, 3, 300},        // never more than are waiting
    };
    for (const PaceCase& c : cases) {
        SCOPED_TRACE("a look every " + std::to_string(c.LookEvery) + " ms, idle for " +
                     std::to_string(c.IdleFor) + " ms");
        LinePace pace(960);
        const LinePace::Clock::time_point start{};
        auto look = [&](int at) { return start + milliseconds{at}; };
        int firstBusy = 0;
        if (c.IdleFor > 0) {
            for (int at = 0; at <= c.IdleFor; at += c.LookEvery)
                EXPECT_EQ(pace.Take(look(at), 0), 0u);
            firstBusy = c.IdleFor + c.LookEvery;
        }
        // A look at most carries what the line can in the time since the look before.
        const std::size_t mostALook = static_cast<std::size_t>(c.LookEvery * 960 + 999) / 1000;
        std::size_t carried = 0;
        for (int at = firstBusy; at <= c.IdleFor + c.BusyFor; at += c.LookEvery) {
            std::size_t taken = pace.Take(look(at), c.Waiting);
            EXPECT_LE(taken, std::min(c.Waiting, mostALook)) << "at " << at << " ms";
            carried += taken;
        }
        EXPECT_EQ(carried, c.Carried);
    }
}

}  // namespace
}  // namespace labeldesk::bench
