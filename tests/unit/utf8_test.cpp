/*
 * Checks the UTF-8 decoder and encoder first on chosen byte sequences and then against each other
 * over whole ranges. The tables fix how a read ends, as whole, broken or cut short, and how many
 * bytes it takes. One sweep encodes the code points and decodes them again; the other starts from
 * the bytes and encodes what was decoded. The two sweeps are needed together, since a decoder that
 * also took over-long forms would pass the first and fail the second. Failing bytes are shown in
 * hex.
 */
#include "console/utf8.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace labeldesk {
namespace {

using Read = Utf8Character::Read;

std::string Hex(std::string_view bytes) {
    std::string shown;
    // Room for two digits, the space and the terminating NUL.
    char byte[4];
    for (char c : bytes) {
        // Without the cast a char of 0x80 or more would be negative where char is signed, and C3
        // would be formatted as FFFFFFC3 and cut to FFF.
        std::snprintf(byte, sizeof byte, "%02X ", static_cast<unsigned char>(c));
        shown += byte;
    }
    return shown;
}

const char* Named(Read how) {
    return how == Read::Whole ? "whole" : how == Read::Broken ? "broken" : "cut short";
}

// Length is also how far a reader moves on after a bad sequence. A broken one takes the bytes that
// were still a possible start and leaves the byte that spoiled it: E2 94 41 takes 2 and leaves the
// A, and F0 9F 98 C3 A9 takes 3 and leaves a whole é. Cut short means that more bytes could still
// complete the character, so ED A0 is broken, as no third byte can mend it.
TEST(Utf8Test, DecodesTheStandardFormsAndSaysWhatIsWrongWithAnyOther) {
    struct Case {
        const char* What;
        std::string Bytes;
        Read How;
        char32_t Character;  // for a whole one
        // Bytes taken from the front of the text, which is 0 only for an empty one.
        std::size_t Length;
    };
    // The NUL is built by count, since a plain literal would end at it and give an empty text. The
    // literals before an A are split so that the hex escape does not take the A as another digit.
    const Case cases[] = {
        {"one byte", "A", Read::Whole, U'A', 1},
        {"NUL", std::string(1, '\0'), Read::Whole, 0, 1},
        {"the last of one byte", "\x7F", Read::Whole, 0x7F, 1},
        {"the first of two bytes", "\xC2\x80", Read::Whole, 0x80, 2},
        {"two bytes", "\xC3\xA9", Read::Whole, U'é', 2},
        {"the last of two bytes", "\xDF\xBF", Read::Whole, 0x7FF, 2},
        {"the first of three bytes", "\xE0\xA0\x80", Read::Whole, 0x800, 3},
        {"three bytes", "\xE2\x94\x82", Read::Whole, U'│', 3},
        {"just below the surrogates", "\xED\x9F\xBF", Read::Whole, 0xD7FF, 3},
        {"just above the surrogates", "\xEE\x80\x80", Read::Whole, 0xE000, 3},
        {"the last of three bytes", "\xEF\xBF\xBF", Read::Whole, 0xFFFF, 3},
        {"the first of four bytes", "\xF0\x90\x80\x80", Read::Whole, 0x10000, 4},
        {"four bytes", "\xF0\x9F\x98\x80", Read::Whole, U'😀', 4},
        {"U+10FFFF, the last", "\xF4\x8F\xBF\xBF", Read::Whole, 0x10FFFF, 4},
        {"only the first character is read", "ab", Read::Whole, U'a', 1},

        // Over-long forms: the lead or the second byte already shows it, so only the lead goes.
        {"an over-long NUL", "\xC0\x80", Read::Broken, 0, 1},
        {"an over-long slash", "\xC0\xAF", Read::Broken, 0, 1},
        {"an over-long A", "\xC1\x81", Read::Broken, 0, 1},
        {"an over-long of three bytes", "\xE0\x80\xAF", Read::Broken, 0, 1},
        {"the last over-long of three bytes", "\xE0\x9F\xBF", Read::Broken, 0, 1},
        {"an over-long of four bytes", "\xF0\x80\x80\xAF", Read::Broken, 0, 1},
        {"the last over-long of four bytes", "\xF0\x8F\xBF\xBF", Read::Broken, 0, 1},

        {"the first surrogate", "\xED\xA0\x80", Read::Broken, 0, 1},
        {"the last surrogate", "\xED\xBF\xBF", Read::Broken, 0, 1},
        {"a surrogate pair, as CESU-8 writes it", "\xED\xA0\xBD\xED\xB8\x80", Read::Broken, 0, 1},

        {"U+110000", "\xF4\x90\x80\x80", Read::Broken, 0, 1},
        {"a lead past U+10FFFF", "\xF5\x80\x80\x80", Read::Broken, 0, 1},
        {"the five-byte lead", "\xF8\x88\x80\x80\x80", Read::Broken, 0, 1},
        {"0xFF", "\xFF", Read::Broken, 0, 1},

        {"a continuation byte alone", "\x80", Read::Broken, 0, 1},
        {"the last continuation byte alone", "\xBF", Read::Broken, 0, 1},
        {"a second byte that is no continuation",
         "\xC3"
         "A",
         Read::Broken, 0, 1},
        {"a third byte that is no continuation",
         "\xE2\x94"
         "A",
         Read::Broken, 0, 2},
        {"a fourth byte that is a lead", "\xF0\x9F\x98\xC3\xA9", Read::Broken, 0, 3},

        {"two bytes cut short", "\xC3", Read::CutShort, 0, 1},
        {"three bytes cut short after one", "\xE2", Read::CutShort, 0, 1},
        {"three bytes cut short after two", "\xE2\x94", Read::CutShort, 0, 2},
        {"four bytes cut short after three", "\xF0\x9F\x98", Read::CutShort, 0, 3},
        {"a surrogate is broken before it is cut short", "\xED\xA0", Read::Broken, 0, 1},
        {"past U+10FFFF is broken before it is cut short", "\xF4\x90", Read::Broken, 0, 1},
        {"nothing", "", Read::CutShort, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.What) + ": " + Hex(c.Bytes));
        const Utf8Character read = DecodeUtf8(c.Bytes);
        // EXPECT_EQ compares C strings by address, so both sides go through Named instead of one
        // being a literal written here.
        EXPECT_EQ(Named(read.How), Named(c.How));
        EXPECT_EQ(read.Length, c.Length);
        // The 0 in the other rows only fills the column; what Character holds after a failed read
        // is not checked.
        if (c.How == Read::Whole) {
            EXPECT_EQ(static_cast<unsigned>(read.Character), static_cast<unsigned>(c.Character));
        }
    }
}

TEST(Utf8Test, ATextIsUtf8WhenEveryCharacterOfItIsWhole) {
    // The empty text counts as UTF-8 although DecodeUtf8 reads it as cut short, so the end of a
    // text cannot be judged by that read alone.
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"caf\xC3\xA9 \xE2\x94\x82 \xF0\x9F\x98\x80", true},
        {"caf\xE9", false},           // Latin-1
        {"caf\xC3\xA9\xC3", false},   // cut short at the end
        {"\xC0\xAF", false},          // an over-long slash
        {"a\xED\xA0\x80z", false},    // a surrogate between letters
        {"\xF4\x90\x80\x80", false},  // past U+10FFFF
    };
    for (const auto& [text, utf8] : cases) EXPECT_EQ(IsUtf8(text), utf8) << Hex(text);
}

// Every code point with a UTF-8 form is written in the fewest bytes and read back as itself; the
// surrogates and anything past U+10FFFF are not written at all.
TEST(Utf8Test, EveryCodePointIsWrittenAsTheStandardHasItAndReadBack) {
    // The loop goes one value past the last code point, so the upper limit is tried from both
    // sides. The checks are ASSERTs, which stop at the first failure instead of reporting it for a
    // million values.
    for (char32_t c = 0; c <= 0x110000; ++c) {
        // The x shows that AppendUtf8 adds to what is there, and that a refused character leaves
        // the text untouched.
        std::string text = "x";
        const bool written = AppendUtf8(text, c);
        // Surrogates lie below LastUnicode, so they must be sorted out here or they would reach
        // the checks for written characters.
        if (c >= 0xD800 && c <= 0xDFFF) {
            ASSERT_FALSE(written) << std::hex << static_cast<unsigned>(c);
            ASSERT_EQ(text, "x") << std::hex << static_cast<unsigned>(c);
            continue;
        }
        if (c > LastUnicode) {
            ASSERT_FALSE(written);
            ASSERT_EQ(text, "x");
            continue;
        }
        ASSERT_TRUE(written) << std::hex << static_cast<unsigned>(c);
        // Steps over the x; the view points into text, which must not change while it is in use.
        const std::string_view bytes = std::string_view(text).substr(1);
        // The limits are the first values needing one more byte: 0x7FF takes two and 0x800 takes
        // three.
        const std::size_t fewest = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        ASSERT_EQ(bytes.size(), fewest) << std::hex << static_cast<unsigned>(c);
        const Utf8Character read = DecodeUtf8(bytes);
        ASSERT_EQ(read.How, Read::Whole) << Hex(bytes);
        ASSERT_EQ(static_cast<unsigned>(read.Character), static_cast<unsigned>(c)) << Hex(bytes);
        ASSERT_EQ(read.Length, fewest) << Hex(bytes);
    }
    // Utf8Of has no flag to return, so a value without a UTF-8 form gives an empty string.
    EXPECT_EQ(Utf8Of(0xFFFFFFFF), "");
}

// Read the other way: of every text of up to three bytes, and every four bytes of a four-byte
// lead and three continuation bytes, the decoder takes a whole character only where it is the
// encoder's form of what it read, and it takes exactly as many as there are code points of that
// length. So no other form passes, and none is taken for another character.
TEST(Utf8Test, OnlyTheEncodersFormsAreReadAsCharacters) {
    // Indexed by length in bytes, 1 to 4; slot 0 stays unused.
    std::size_t wholeOfLength[5] = {};
    // A failed ASSERT leaves only this call, so the loops below go on to the next text.
    auto look = [&](const std::string& bytes) {
        const Utf8Character read = DecodeUtf8(bytes);
        // At least one byte is taken from any text that has one, so a loop that steps by Length
        // cannot stand still; the next check keeps it from running past the end.
        ASSERT_GE(read.Length, bytes.empty() ? 0u : 1u) << Hex(bytes);
        ASSERT_LE(read.Length, bytes.size()) << Hex(bytes);
        // A text with bytes left over is not counted: 41 42 reads as A with length 1, and A was
        // already counted as a text of its own.
        if (read.How != Read::Whole || read.Length != bytes.size()) return;
        // If the over-long C1 81 were read as A, it would fail here, because A encodes as 41.
        ASSERT_EQ(Utf8Of(read.Character), bytes) << Hex(bytes);
        ++wholeOfLength[bytes.size()];
    };
    std::string bytes;
    for (int first = 0; first < 256; ++first) {
        bytes.assign(1, static_cast<char>(first));
        look(bytes);
        for (int second = 0; second < 256; ++second) {
            bytes.assign({static_cast<char>(first), static_cast<char>(second)});
            look(bytes);
            // This leaves 32 leads for the innermost loop, about two million texts.
            if (first < 0xE0) continue;  // no third byte makes these whole
            for (int third = 0; third < 256; ++third) {
                bytes.assign({static_cast<char>(first), static_cast<char>(second),
                              static_cast<char>(third)});
                look(bytes);
            }
        }
    }
    // Keeping the last three bytes to continuation bytes makes this about four million texts. The
    // leads from F5 up are tried too, and must add nothing to the count.
    for (int lead = 0xF0; lead <= 0xFF; ++lead)
        for (int second = 0x80; second <= 0xBF; ++second)
            for (int third = 0x80; third <= 0xBF; ++third)
                for (int fourth = 0x80; fourth <= 0xBF; ++fourth)
                    look({static_cast<char>(lead), static_cast<char>(second),
                          static_cast<char>(third), static_cast<char>(fourth)});
    // Each text is looked at once and a character has one encoded form, so no two counted texts
    // share a character. Matching totals therefore mean that none is missing.
    EXPECT_EQ(wholeOfLength[1], 0x80u);
    // 1920, which is also the 30 leads C2 to DF times 64 continuation bytes.
    EXPECT_EQ(wholeOfLength[2], 0x800u - 0x80u);
    EXPECT_EQ(wholeOfLength[3], 0x10000u - 0x800u - 0x800u);  // less the surrogates
    EXPECT_EQ(wholeOfLength[4], 0x110000u - 0x10000u);
}

}  // namespace
}  // namespace labeldesk
