// The pace of a slow serial line between a program and its terminal: bytes cross it one after
// another at a fixed rate, and a line with nothing to carry saves none of its time for later.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace labeldesk::bench {

class LinePace {
  public:
    using Clock = std::chrono::steady_clock;

    explicit LinePace(std::int64_t bytesPerSecond) : Rate(bytesPerSecond) {}

    // Of the `waiting` bytes seen at `now`, how many have crossed the line since the last look;
    // the caller hands those on. Time since the last look counts only while bytes were waiting
    // then, or came since: a look that finds nothing lets the line's time go.
    std::size_t Take(Clock::time_point now, std::size_t waiting) {
        if (!Looked) {
            Looked = true;
            Last = now;
        }
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::nanoseconds>(now - Last).count();
        Last = now;
        if (waiting == 0) {
            Carried = 0;
            return 0;
        }
        // In byte-nanoseconds, so that no fraction of a byte is lost between looks.
        Carried += std::max<std::int64_t>(0, elapsed) * Rate;
        const std::int64_t due = Carried / Nanoseconds;
        const std::size_t taken = std::min(waiting, static_cast<std::size_t>(due));
        Carried -= static_cast<std::int64_t>(taken) * Nanoseconds;
        // Bytes that all went leave the line idle: what it could have carried besides is gone.
        if (taken == waiting) Carried = 0;
        return taken;
    }

  private:
    static constexpr std::int64_t Nanoseconds = 1'000'000'000;
    std::int64_t Rate;
    std::int64_t Carried = 0;
    Clock::time_point Last{};
    bool Looked = false;
};

}  // namespace labeldesk::bench
