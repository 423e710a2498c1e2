// The automaton that looks over UTF-8 a piece at a time, against the decoder: the same verdict
// wherever the text lies in a piece and wherever the pieces break.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/utf8.h"

namespace labeldesk {
namespace {

struct Verdict {
    bool Valid = true;  // no byte breaks the rules, the last character perhaps unfinished
    bool Whole = true;  // and the text ends between characters
    friend bool operator==(const Verdict&, const Verdict&) = default;
};

// The decoder's word, a character at a time.
Verdict ByDecoder(std::string_view text) {
    while (!text.empty()) {
        const Utf8Character read = DecodeUtf8(text);
        if (read.How == Utf8Character::Read::Broken) return {false, false};
        if (read.How == Utf8Character::Read::CutShort) return {true, false};
        text.remove_prefix(read.Length);
    }
    return {};
}

Verdict ByCheck(const std::vector<std::string_view>& pieces) {
    Utf8Check check;
    for (std::string_view piece : pieces) check.Add(piece);
    return {check.Valid(), check.Whole()};
}

std::string Hex(std::string_view bytes) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string shown;
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            shown += c;
        } else {
            shown += "\\x";
            shown += Digits[byte >> 4];
            shown += Digits[byte & 15];
        }
    }
    return shown;
}

const std::string Samples[] = {
    // Valid, at each boundary of the ranges.
    "A",
    std::string(1, '\0'),
    "\x7F",
    "\xC2\x80",
    "\xC3\xA9",
    "\xDF\xBF",
    "\xE0\xA0\x80",
    "\xE2\x94\x82",
    "\xED\x9F\xBF",
    "\xEE\x80\x80",
    "\xEF\xBF\xBF",
    "\xF0\x90\x80\x80",
    "\xF0\x9F\x98\x80",
    "\xF3\xBF\xBF\xBF",
    "\xF4\x8F\xBF\xBF",
    // Over-long forms.
    "\xC0\x80",
    "\xC0\xAF",
    "\xC1\xBF",
    "\xE0\x80\xAF",
    "\xE0\x9F\xBF",
    "\xF0\x80\x80\xAF",
    "\xF0\x8F\xBF\xBF",
    // Surrogates, alone and paired as CESU-8 writes them.
    "\xED\xA0\x80",
    "\xED\xBF\xBF",
    "\xED\xA0\xBD\xED\xB8\x80",
    // Past U+10FFFF, and the leads that only start such forms.
    "\xF4\x90\x80\x80",
    "\xF4\xBF\xBF\xBF",
    "\xF5\x80\x80\x80",
    "\xF8\x88\x80\x80\x80",
    "\xFC\x84\x80\x80\x80\x80",
    "\xFE",
    "\xFF",
    // Continuation bytes where none belongs, and leads whose continuation is missing.
    "\x80",
    "\xBF",
    "\xC3\xA9\xA9",
    "\xC3"
    "A",
    "\xE2\x94"
    "A",
    "\xF0\x9F\x98"
    "A",
    "\xC3\xC3\xA9",
    "\xE2"
    "AB",
    "\xED"
    "AB",
    "\xF0"
    "AB",
    "\xF4"
    "AB",
    // Cut short: valid so far, not whole.
    "\xC3",
    "\xE2",
    "\xE2\x94",
    "\xF0\x9F",
    "\xF0\x9F\x98",
    "\xED\x9F",
    "\xF4\x8F\xBF",
};

// Each sample alone, after ASCII and after text of two-byte characters of every length up to
// past two blocks, with text after it, and split into two pieces at every place: the sample
// meets the steps and the blocks that take none at every place in them.
TEST(Utf8CheckTest, SaysWhatTheDecoderSaysWhereverTheTextLiesAndThePiecesBreak) {
    std::string ascii, latin;
    while (ascii.size() < 140) ascii += "plain ASCII text, ";
    while (latin.size() < 140)
        latin +=
            "M\xC3\xBCller, \xC3\x85ngstr\xC3\xB6m, Stra\xC3\x9F"
            "e, ";
    const std::string before[] = {ascii, latin};
    const std::string after[] = {"", "z", ascii.substr(0, 70), latin.substr(0, 70)};
    int checked = 0;
    for (const std::string& sample : Samples)
        for (const std::string& lead : before)
            for (std::size_t cut = 0; cut <= lead.size(); ++cut)
                for (const std::string& tail : after) {
                    const std::string text = lead.substr(0, cut) + sample + tail;
                    const Verdict expected = ByDecoder(text);
                    ASSERT_EQ(ByCheck({text}), expected) << Hex(text);
                    const std::string_view whole = text;
                    for (std::size_t split = 0; split <= text.size(); split += 1 + split % 7)
                        ASSERT_EQ(ByCheck({whole.substr(0, split), whole.substr(split)}), expected)
                            << Hex(text) << " split at " << split;
                    ++checked;
                }
    EXPECT_GT(checked, 10000);
}

// Long texts of every kind of character and every fault mixed, in pieces of every size: the
// blocks that take no steps meet each case at each place in them.
TEST(Utf8CheckTest, SaysWhatTheDecoderSaysOfLongTextsInPiecesOfEverySize) {
    const std::string_view fragments[] = {
        "a",
        " ",
        "\r\n",
        "\xC3\xA9",
        "\xC3\x9F",
        "\xC5\x81",
        "\xE2\x94\x80",
        "\xE6\x9D\xB1",
        "\xF0\x9F\x98\x80",
        "\xC0\xAF",
        "\xED\xA0\x80",
        "\x80",
        "\xC3",
        "\xF4\x90\x80\x80",
        "\xE2\x82",
        "\xE2",
        "\xF0\x9F",
    };
    constexpr std::size_t Faults = 8;  // the last ones
    constexpr std::size_t Count = std::size(fragments);
    std::uint32_t state = 32;
    auto next = [&state](std::uint32_t below) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % below;
    };
    int invalid = 0;
    for (int round = 0; round < 400; ++round) {
        std::string text;
        const std::uint32_t length = 20 + next(400);
        // Two texts in three may hold faults, here and there.
        const bool faulty = round % 3 != 0;
        while (text.size() < length) {
            const std::size_t pick = next(Count - (faulty && next(40) == 0 ? 0 : Faults));
            text += fragments[pick];
        }
        const Verdict expected = ByDecoder(text);
        invalid += !expected.Valid;
        for (std::size_t size : {1u, 3u, 31u, 64u, 65u, 200u, 4096u}) {
            std::vector<std::string_view> pieces;
            for (std::size_t at = 0; at < text.size(); at += size)
                pieces.push_back(std::string_view(text).substr(at, size));
            ASSERT_EQ(ByCheck(pieces), expected) << Hex(text) << " in pieces of " << size;
        }
    }
    EXPECT_GT(invalid, 50);
    EXPECT_LT(invalid, 350);
}

}  // namespace
}  // namespace labeldesk
