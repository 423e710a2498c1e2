// What a character is worth in a field and on the screen, in either encoding of a data file.
#include "console/text_encoding.h"

#include <gtest/gtest.h>

namespace labeldesk {
namespace {

// The zero rows are characters that take no cell of their own: controls, format and combining
// marks, private use, unassigned, surrogates and values past Unicode. The two-cell rows are the
// CJK sign, the emoji and the fullwidth letter.
TEST(TextEncodingTest, ACharacterTakesTheCellsATerminalGivesIt) {
    struct Case {
        const char* Name;
        char32_t Character;
        int Cells;
    };
    const Case cases[] = {
        {"a letter", U'A', 1},
        {"a Polish letter", U'Ł', 1},
        {"Greek", U'λ', 1},
        {"Cyrillic", U'Ж', 1},
        {"a box line", U'─', 1},
        {"CJK", U'東', 2},
        {"a wide emoji", U'😀', 2},
        {"a fullwidth letter", U'Ａ', 2},
        {"a control", U'\x07', 0},
        {"DEL", U'\x7F', 0},
        {"a C1 control", U'\x85', 0},
        {"zero-width space", U'\u200B', 0},
        {"zero-width joiner", U'\u200D', 0},
        {"a right-to-left mark", U'\u200F', 0},
        {"a lone combining acute", U'\u0301', 0},
        {"line separator", U'\u2028', 0},
        {"private use", U'\uE000', 0},
        {"unassigned", char32_t{0x50000}, 0},
        {"a surrogate", char32_t{0xD800}, 0},
        {"past Unicode", char32_t{0x110000}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CellWidth(c.Character), c.Cells) << c.Name;
}

TEST(TextEncodingTest, FieldsAreCutByCellsNeverInsideACharacter) {
    struct Case {
        std::string Text;
        int Width;
        TextEncoding Encoding;
        std::string Kept;
        // The width of what was kept, which may be less than Width.
        int Cells;
    };
    // Some literals are split because a hex escape runs on through every hex digit: joined up, the
    // d after \xB3 would become part of the escape.
    const Case cases[] = {
        // Code page 437: a byte a cell, as on the PC, whatever the byte.
        {"caf\x82 au lait", 4, TextEncoding::Cp437, "caf\x82", 4},
        {"\xC5\x81\xC3\xB3", 3, TextEncoding::Cp437, "\xC5\x81\xC3", 3},
        // UTF-8: by characters and their cells.
        {"\xC5\x81\xC3\xB3"
         "d\xC5\xBA",
         3, TextEncoding::Utf8,
         "\xC5\x81\xC3\xB3"
         "d",
         3},
        {"\xE6\x9D\xB1\xE4\xBA\xAC", 3, TextEncoding::Utf8, "\xE6\x9D\xB1", 2},
        {"a\xE6\x9D\xB1", 2, TextEncoding::Utf8, "a", 1},
        {"abc", 0, TextEncoding::Utf8, "", 0},
    };
    for (const Case& c : cases) {
        const std::string kept = FitToWidth(c.Text, c.Width, c.Encoding);
        EXPECT_EQ(kept, c.Kept) << c.Text;
        // A wide character that does not fit leaves its cell unfilled. Of two CJK characters at
        // width 3 the first takes 2 cells, the second would reach 4, so one is kept and the width
        // is 2.
        EXPECT_EQ(TextWidth(kept, c.Encoding), c.Cells) << c.Text;
    }
}

TEST(TextEncodingTest, TextIsComposedAndEachEncodingHoldsWhatItCan) {
    // The e and the combining acute CC 81 become the single character C3 A9.
    EXPECT_EQ(ComposedUtf8("Rene\xCC\x81"), "Ren\xC3\xA9");
    EXPECT_EQ(ComposedUtf8("\xC0\x80"), "\xC0\x80") << "what is not UTF-8 stays as it was";
    EXPECT_EQ(CharactersOf("\x82\xC9", TextEncoding::Cp437), U"é╔");
    // The stray FF gives one replacement character, and the é before it is kept.
    EXPECT_EQ(CharactersOf("\xC3\xA9\xFF", TextEncoding::Utf8), U"é\uFFFD");
    EXPECT_EQ(BytesOf(U'é', TextEncoding::Cp437), std::string("\x82"));
    // Code page 437 has no Ł, and the empty optional says so instead of giving a substitute byte.
    EXPECT_EQ(BytesOf(U'Ł', TextEncoding::Cp437), std::nullopt);
    EXPECT_EQ(BytesOf(U'Ł', TextEncoding::Utf8), std::string("\xC5\x81"));
}

}  // namespace
}  // namespace labeldesk
