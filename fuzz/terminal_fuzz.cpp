// Any bytes a terminal may send, and any run of screens. The first byte chooses UTF-8 or not and
// where the bytes are split into two reads. The keys decoded do not depend on where a read
// ends; each step takes bytes or says it needs more, and once no more can come nothing is left.
// The rest of the input, read as changes to a screen, goes through the frame writer: a frame of a
// screen drawn already sends nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "terminal/key_decoder.h"
#include "terminal/screen_writer.h"
#include "terminal/terminal_keys.h"
#include "unit/terminal_descriptions.h"

using namespace labeldesk;

namespace {

std::string Decoded(const std::vector<EscapeSequence>& sequences, bool unicode,
                    std::string_view first, std::string_view second) {
    KeyDecoder decoder(sequences, unicode);
    std::string keys;
    auto drain = [&](bool last) {
        for (;;) {
            KeyDecoder::Result next = decoder.Next(false);
            if (next.What == KeyDecoder::Outcome::Unfinished && last) {
                next = decoder.Next(true);
                FUZZ_CHECK(next.What != KeyDecoder::Outcome::Unfinished,
                           "once nothing more can come, bytes are taken as they stand");
            }
            if (next.What == KeyDecoder::Outcome::Nothing) {
                FUZZ_CHECK(!decoder.Holding(), "nothing to give means nothing held");
                return;
            }
            if (next.What == KeyDecoder::Outcome::Unfinished) return;
            keys +=
                next.What == KeyDecoder::Outcome::Key
                    ? std::string{next.Key.Extended ? 'x' : 'c', static_cast<char>(next.Key.Code)}
                    : std::string("--");
        }
    };
    decoder.Take(first);
    drain(second.empty());
    if (!second.empty()) {
        decoder.Take(second);
        drain(true);
    }
    FUZZ_CHECK(!decoder.Holding(), "every byte is taken in the end");
    return keys;
}

// xterm-256color as the tests' table writes it out, checked there against the installed terminfo.
const TerminalDescription& Xterm() {
    static const TerminalDescription can = LiteralDescription("xterm-256color");
    return can;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const bool unicode = (data[0] & 1) != 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t split = data[0] % (bytes.size() + 1);
    static const std::vector<EscapeSequence> sequences = EscapeSequences();
    const std::string whole = Decoded(sequences, unicode, bytes, {});
    FUZZ_CHECK(Decoded(sequences, unicode, bytes.substr(0, split), bytes.substr(split)) == whole,
               "the keys do not depend on where a read ends");

    ScreenWriter writer(Xterm(), unicode, ScreenRows, ScreenColumns);
    ScreenModel screen;
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        const auto place = static_cast<std::uint8_t>(bytes[at]) * 8 + (bytes[at + 1] & 7);
        Cell& cell = screen.Cells[(place / ScreenColumns) % ScreenRows][place % ScreenColumns];
        cell = {static_cast<std::uint8_t>(bytes[at + 2]), static_cast<std::uint8_t>(bytes[at + 3])};
        screen.CursorColumn = place % ScreenColumns + 1;
        screen.CursorRow = (place / ScreenColumns) % ScreenRows + 1;
        if ((bytes[at + 1] & 0x80) != 0 || at + 8 > bytes.size()) {
            writer.Frame(screen);
            const FrameCount& count = writer.LastFrame();
            FUZZ_CHECK(
                count.CellsSkipped + count.CellsWritten + count.CellsErased + count.CellsRepeated ==
                    ScreenRows * ScreenColumns,
                "a frame counts each cell once");
            FUZZ_CHECK(writer.Frame(screen).empty(), "a screen drawn already sends nothing");
            FUZZ_CHECK(writer.LastFrame().CellsSkipped == ScreenRows * ScreenColumns,
                       "a screen drawn already skips every cell");
        }
    }
    return 0;
}
