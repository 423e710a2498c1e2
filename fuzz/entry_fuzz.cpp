// Line and number entry from any key stream. The first byte gives the width asked of line entry
// (minus 2, so that 0 and negative widths come too), the bits of the second which entries are
// number entries; the rest are the keys (see KeysOf), followed by Enter once they run out.
//
// A second console, fed the same keys, takes every entry as a line of the longest length: line
// entry must give that line cut to the width asked, and number entry the number rule applied to
// its first run of characters above the blank, where the rule is checked against a reference of
// its own.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"

using namespace labeldesk;
using namespace labeldesk::fuzz;

namespace {

// The number rule, written out plainly: the first 32 characters count; an optional sign; then
// decimal digits up to 2^31-1, or "$" and one to eight hex digits taken as a 32-bit pattern.
std::optional<std::int32_t> ReferenceNumber(std::string_view run) {
    run = run.substr(0, 32);
    bool minus = false;
    if (!run.empty() && (run.front() == '+' || run.front() == '-')) {
        minus = run.front() == '-';
        run.remove_prefix(1);
    }
    if (!run.empty() && run.front() == '$') {
        run.remove_prefix(1);
        if (run.empty() || run.size() > 8) return std::nullopt;
        constexpr std::string_view Lower = "0123456789abcdef", Upper = "0123456789ABCDEF";
        std::uint32_t pattern = 0;
        for (char c : run) {
            std::size_t digit = Lower.find(c);
            if (digit == std::string_view::npos) digit = Upper.find(c);
            if (digit == std::string_view::npos) return std::nullopt;
            pattern = pattern * 16 + static_cast<std::uint32_t>(digit);
        }
        return static_cast<std::int32_t>(minus ? 0u - pattern : pattern);
    }
    if (run.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : run) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    }
    return static_cast<std::int32_t>(minus ? -value : value);
}

// The first run of characters above the blank, if the line has one.
std::optional<std::string_view> FirstRun(std::string_view line) {
    std::size_t start = 0;
    while (start < line.size() && static_cast<std::uint8_t>(line[start]) <= 32) ++start;
    if (start == line.size()) return std::nullopt;
    std::size_t end = start;
    while (end < line.size() && static_cast<std::uint8_t>(line[end]) > 32) ++end;
    return line.substr(start, end - start);
}

// Keys that end the stream: Enter ends the line being typed; a number entry still waiting for a
// line that is not blank is given up after a few.
const std::vector<KeyEvent> EnterOnly{CharKey(EntryKey::Enter)};
constexpr long EndingEnters = 3;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int width = data[0] - 2;
    const std::uint8_t numberEntries = data[1];
    const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);

    FUZZ_CHECK(ParseNumberRun(rest) == ReferenceNumber(rest), "the number rule on any text");

    const std::vector<KeyEvent> keys = KeysOf(rest);
    KeyFeed feed(keys, EnterOnly, EndingEnters);
    KeyFeed twinFeed(keys, EnterOnly, EndingEnters);
    Console console(feed);
    Console twin(twinFeed);
    for (int entry = 0; !feed.RanOut(); ++entry) {
        if (numberEntries >> (entry % 8) & 1) {
            std::optional<std::int32_t> number;
            try {
                number = console.ReadNumber();
            } catch (const KeyFeed::OutOfKeys&) {
                break;  // only blank lines were left
            }
            std::optional<std::string_view> run;
            std::string line;
            while (!run) {
                line = twin.ReadLine(MaxEntryLength);
                run = FirstRun(line);
            }
            FUZZ_CHECK(ParseNumberRun(*run) == ReferenceNumber(*run), "the number rule");
            FUZZ_CHECK(number == ParseNumberRun(*run),
                       "number entry reads the first run of the line typed");
        } else {
            const std::string line = console.ReadLine(width);
            FUZZ_CHECK(static_cast<int>(line.size()) <= std::max(width, 0),
                       "line entry gives no more than the width asked");
            for (char c : line)
                FUZZ_CHECK(static_cast<std::uint8_t>(c) >= 32, "line entry gives no control bytes");
            const std::string whole = twin.ReadLine(MaxEntryLength);
            FUZZ_CHECK(static_cast<int>(whole.size()) <= MaxEntryLength,
                       "a line holds no more than the entry length");
            FUZZ_CHECK(line == whole.substr(0, line.size()) &&
                           line.size() ==
                               std::min(whole.size(), static_cast<std::size_t>(std::max(width, 0))),
                       "line entry gives the line typed, cut to the width asked");
        }
        const ScreenModel& screen = console.Screen;
        FUZZ_CHECK(screen.CursorColumn >= 1 && screen.CursorColumn <= ScreenColumns &&
                       screen.CursorRow >= 1 && screen.CursorRow <= ScreenRows,
                   "the cursor stays on the screen");
    }
    return 0;
}
