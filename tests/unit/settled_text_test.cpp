// The quick way with text that is composed already against the long way through utf8proc: one
// look at each character must tell all that composing, leaving out and cutting would.
#include <gtest/gtest.h>
#include <utf8proc.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "console/text_encoding.h"
#include "console/utf8.h"
#include "store/label_table.h"

namespace labeldesk {
namespace {

// Gives the canonical decomposition of the text. utf8proc reads up to the first NUL and returns
// memory from malloc, hence std::free as the deleter; the returned string is copied before that
// memory goes. utf8proc returns null for invalid UTF-8, which a std::string cannot be built from,
// so pass only valid text.
std::string Nfd(const std::string& utf8) {
    std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> decomposed(
        utf8proc_NFD(reinterpret_cast<const utf8proc_uint8_t*>(utf8.c_str())), &std::free);
    return reinterpret_cast<const char*>(decomposed.get());
}

TEST(SettledTextTest, TheQuickLookTellsWhatUtf8procsTablesTellOfEveryCharacter) {
    // Runs one past the last code point, so both ways must also agree on a value outside Unicode.
    // The asserts stop at the first difference rather than reporting up to a million.
    for (char32_t character = 0; character <= LastUnicode + 1; ++character) {
        const CharacterLook quick = LookAt(character), full = LookUpProperties(character);
        ASSERT_EQ(quick.Cells, full.Cells) << std::hex << static_cast<unsigned>(character);
        ASSERT_EQ(quick.Settled, full.Settled) << std::hex << static_cast<unsigned>(character);
    }
}

// A settled character is composed as it stands, and nothing settled beside it composes with it:
// it is no character's second half, nor is what it decomposes into. Every second half of a
// composition is the last character of some composed character's decomposition.
TEST(SettledTextTest, CompositionLeavesEverySettledCharacterAndItsNeighboursAsTheyStand) {
    std::set<char32_t> secondHalves;
    // ASCII characters do not decompose, so the search starts after them.
    for (char32_t composed = 0x80; composed <= LastUnicode; ++composed) {
        if (!HasUtf8Form(composed)) continue;
        const std::string itself = Utf8Of(composed), decomposed = Nfd(itself);
        // Passes over characters that do not decompose and those that composition never produces.
        // The Angstrom sign U+212B, for one, decomposes to A and a ring, which compose to U+00C5
        // instead. é passes both checks and adds U+0301.
        if (decomposed == itself || ComposedUtf8ByUtf8proc(decomposed) != itself) continue;
        secondHalves.insert(CharactersOf(decomposed, TextEncoding::Utf8).back());
    }
    // Two known members show that the set was really filled; with an empty set the lookups below
    // would pass without testing anything.
    ASSERT_TRUE(secondHalves.count(0x0301)) << "the combining acute, as in é";
    ASSERT_TRUE(secondHalves.count(0x1161)) << "a Hangul vowel, as in 가";
    int settled = 0;
    for (char32_t character = 0x80; character <= LastUnicode; ++character) {
        // Settled is read from the full lookup here. The test above ties the quick look to it, so
        // what is shown here holds for both.
        if (!HasUtf8Form(character) || !LookUpProperties(character).Settled) continue;
        ++settled;
        const std::string itself = Utf8Of(character);
        ASSERT_EQ(ComposedUtf8ByUtf8proc(itself), itself)
            << std::hex << static_cast<unsigned>(character);
        ASSERT_FALSE(secondHalves.count(character)) << std::hex << static_cast<unsigned>(character);
        // Composing begins by decomposing, so a character whose decomposition started with a
        // second half could lose that part to the character before it. Looking up the character
        // itself would not show this.
        ASSERT_FALSE(secondHalves.count(CharactersOf(Nfd(itself), TextEncoding::Utf8).front()))
            << std::hex << static_cast<unsigned>(character);
    }
    // Guards against a loop that skips nearly everything and so passes. Unicode has 0x110000 code
    // points, which leaves room for about 65,000 unsettled ones.
    EXPECT_GT(settled, 0x100000) << "nearly every code point is settled";
}

TEST(SettledTextTest, AFieldStoresTheSameTextTheQuickWayAndTheLongWay) {
    struct Case {
        const char* Name;
        std::string Text;
        bool Quick;  // stored as it stands, without composing
    };
    // Some literals are split because a hex escape swallows every hex digit after it: "\xB3"
    // followed directly by "d" would be read as one escape. The text with a NUL is given its
    // length, or it would end at the NUL. The texts with Quick false include broken UTF-8 as well
    // as characters that compose, change order or are left out.
    const Case cases[] = {
        {"ASCII", "Label 42, Main Street", true},
        {"composed Latin", "Caf\xC3\xA9 M\xC3\xBCller, \xC3\x85ngstr\xC3\xB6m", true},
        {"Latin Extended",
         "\xC5\x81\xC3\xB3"
         "d\xC5\xBA \xC8\x98tef\xC4\x83n",
         true},
        {"decomposed Latin", "Cafe\xCC\x81 Mu\xCC\x88ller", false},
        {"a mark past the cut composes with the last character kept", "abce\xCC\x81", false},
        {"two marks to be put in order", "a\xCC\xA3\xCC\x87", false},
        {"a combining mark alone",
         "\xCC\x81"
         "abc",
         false},
        {"the Angstrom sign, whose composed form is another letter", "\xE2\x84\xAB", false},
        {"the ohm sign", "5 \xE2\x84\xA6", false},
        {"Greek with tonos", "\xCE\xAC\xCE\xAD\xCE\xAE", true},
        {"Greek with oxia, which stands for tonos", "\xE1\xBD\xB1", false},
        {"Hangul syllables, wide", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4", true},
        {"Hangul letters that compose into a syllable", "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB",
         false},
        {"a Hangul syllable and a trailing consonant", "\xEA\xB0\x80\xE1\x86\xA8", false},
        {"CJK, wide, cut inside the second character",
         "\xE6\x9D\xB1\xE4\xBA\xAC\xE3\x82\xBF\xE3\x83\xAF\xE3\x83\xBC", true},
        {"a CJK compatibility ideograph", "\xEF\xA4\x80", false},
        {"a wide emoji", "ok \xF0\x9F\x98\x80", true},
        {"code page 437 glyphs", "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90\xE2\x96\x91\xE2\x99\xA5",
         true},
        {"a Tamil vowel sign that composes", "\xE0\xAE\x95\xE0\xAF\x86\xE0\xAE\xBE", false},
        {"a zero-width joiner, left out",
         "a\xE2\x80\x8D"
         "b",
         false},
        {"a soft hyphen, left out",
         "co\xC2\xAD"
         "op",
         false},
        {"a tab", "a\tb", false},
        {"NUL", std::string("a\0b", 3), false},
        {"a lone continuation byte",
         "abc\x80"
         "def",
         false},
        {"a lead without its continuation", "\xC3(", false},
        {"a character cut short at the end", "abc\xE2\x82", false},
        {"an over-long slash", "\xC0\xAF", false},
        {"a surrogate", "\xED\xA0\x80", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"0xFF",
         "\xFF"
         "abc",
         false},
        {"a joiner between e and a combining acute", "e\xE2\x80\x8D\xCC\x81", false},
        {"empty", "", true},
    };
    for (const Case& c : cases) {
        // The longest text is 21 cells wide, so 30 cuts none of them, and the result depends on
        // the characters alone.
        EXPECT_EQ(SettledFit(c.Text, 30).has_value(), c.Quick) << c.Name;
        EXPECT_EQ(ComposedUtf8(c.Text), ComposedUtf8ByUtf8proc(c.Text)) << c.Name;
        // The widths put the cut before, inside and after the characters. The five wide CJK
        // characters take ten cells, so width 3 falls in the middle of the second one and 10 holds
        // them all. For "abce" and a combining acute, width 4 is the telling one: the mark takes
        // no cell and belongs to the last letter that fits.
        for (int width = 0; width <= 12; ++width)
            EXPECT_EQ(StoredText(c.Text, width, TextEncoding::Utf8),
                      StoredUtf8ByComposition(c.Text, width))
                << c.Name << ", " << width << " cells";
    }
}

}  // namespace
}  // namespace labeldesk
