/*
 * Checks the mapping between code page 437 bytes and Unicode characters in both directions, the
 * plain look that can stand for each glyph, and the turning of UTF-8 text into bytes for the
 * screen. Hand-picked pairs pin single values, while loops over the 256 byte values check that the
 * two directions agree and that each plain look is printable. The tests share no state, so they
 * can run in any order.
 */
#include "console/cp437.h"

#include <gtest/gtest.h>

#include <map>

namespace labeldesk {
namespace {

TEST(Cp437Test, GlyphsOfChosenBytes) {
    struct Case {
        int Byte;
        char32_t Glyph;
    };
    const Case cases[] = {
        {0, U' '},        {1, U'☺'},   {2, U'☻'},   {7, U'•'},   {13, U'♪'},  {24, U'↑'},
        {27, U'←'},       {31, U'▼'},  {32, U' '},  {65, U'A'},  {126, U'~'}, {127, U'⌂'},
        {128, U'Ç'},      {156, U'£'}, {176, U'░'}, {179, U'│'}, {186, U'║'}, {191, U'┐'},
        {192, U'└'},      {196, U'─'}, {201, U'╔'}, {217, U'┘'}, {218, U'┌'}, {219, U'█'},
        {220, U'▄'},      {223, U'▀'}, {224, U'α'}, {227, U'π'}, {248, U'°'}, {254, U'■'},
        {255, U'\u00A0'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Cp437ToUnicode(static_cast<std::uint8_t>(c.Byte)), c.Glyph) << "byte " << c.Byte;
}

TEST(Cp437Test, EveryGlyphLeadsBackToItsByte) {
    // Counting the bytes per glyph shows up shared ones: 256 bytes leave 255 entries only if
    // exactly one glyph is used twice.
    std::map<char32_t, int> uses;
    for (int byte = 0; byte < 256; ++byte) ++uses[Cp437ToUnicode(static_cast<std::uint8_t>(byte))];
    // Only the blank is shared, by 0 and 32; every other byte has a glyph of its own.
    EXPECT_EQ(uses.size(), 255u);
    EXPECT_EQ(uses[U' '], 2);
    // Starts at 1 because the blank leads back to 32, so byte 0 cannot return to itself.
    for (int byte = 1; byte < 256; ++byte) {
        std::optional<std::uint8_t> back =
            UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(byte)));
        ASSERT_TRUE(back.has_value()) << "byte " << byte;
        EXPECT_EQ(*back, byte) << "byte " << byte;
    }
}

// A code point is not taken for the byte of the same number: byte 127 shows ⌂ and byte 128 shows
// Ç, which leaves U+007F and U+0080 without a byte.
TEST(Cp437Test, CharactersOutsideTheCodePageHaveNoByte) {
    for (char32_t glyph : {U'€', U'ő', U'╭', U'\u00A9', U'😀', U'━', U'\u266C', U'\u0080', U'\x7F'})
        EXPECT_FALSE(UnicodeToCp437(glyph).has_value()) << static_cast<unsigned>(glyph);
}

TEST(Cp437Test, PlainLookOfGlyphs) {
    struct Case {
        int Byte;
        char Ascii;
        // 0 where the glyph has no line-drawing letter. Byte 179 has both looks: '|' as ASCII and
        // 'x' as the letter.
        char LineDrawing;
        // Set for the blocks, such as 219, whose ASCII look is a mere blank and would otherwise
        // vanish.
        bool Reverse = false;
    };
    const Case cases[] = {
        {'A', 'A', 0},       {'~', '~', 0},       {0, ' ', 0},         {1, 'o', 0},
        {27, '<', ','},      {127, '^', 0},       {130, 'e', 0},       {154, 'U', 0},
        {156, 'L', '}'},     {177, '#', 'a'},     {179, '|', 'x'},     {186, '|', 'x'},
        {191, '+', 'k'},     {192, '+', 'm'},     {196, '-', 'q'},     {205, '=', 'q'},
        {197, '+', 'n'},     {201, '+', 'l'},     {217, '+', 'j'},     {218, '+', 'l'},
        {195, '+', 't'},     {180, '+', 'u'},     {193, '+', 'v'},     {194, '+', 'w'},
        {219, ' ', 0, true}, {220, ' ', 0, true}, {221, ' ', 0, true}, {223, ' ', 0, true},
        {241, '+', 'g'},     {248, 'o', 'f'},     {255, ' ', 0},
    };
    for (const Case& c : cases) {
        PlainGlyph glyph = PlainGlyphOf(static_cast<std::uint8_t>(c.Byte));
        EXPECT_EQ(glyph.Ascii, c.Ascii) << "byte " << c.Byte;
        EXPECT_EQ(glyph.LineDrawing, c.LineDrawing) << "byte " << c.Byte;
        EXPECT_EQ(glyph.Reverse, c.Reverse) << "byte " << c.Byte;
    }
}

TEST(Cp437Test, EveryPlainLookIsPrintableAscii) {
    for (int byte = 0; byte < 256; ++byte) {
        PlainGlyph glyph = PlainGlyphOf(static_cast<std::uint8_t>(byte));
        EXPECT_TRUE(glyph.Ascii >= 32 && glyph.Ascii < 127) << "byte " << byte;
    }
}

TEST(Cp437Test, Utf8TextIsShownByItsGlyphs) {
    const std::pair<std::string, std::string> cases[] = {
        {"caf\xC3\xA9.dat", "caf\x82.dat"},  // é
        {"Gr\xC3\xBC\xC3\x9F"
         "e",
         "Gr\x81\xE1"
         "e"},                      // ü ß
        {"\xE2\x82\xAC 5", "? 5"},  // € has no glyph
        {"a\x07"
         "b",
         "a?b"},        // control characters never reach the screen
        {"\xC3", "?"},  // a character cut short
    };
    // One '?' replaces a whole character: the three bytes of the euro sign give a single '?', so
    // the columns after it keep their places.
    for (const auto& [utf8, shown] : cases) EXPECT_EQ(Utf8ToCp437(utf8), shown) << utf8;
    EXPECT_TRUE(IsUtf8("caf\xC3\xA9"));
    EXPECT_FALSE(IsUtf8("caf\xE9"));  // Latin-1
}

}  // namespace
}  // namespace labeldesk
