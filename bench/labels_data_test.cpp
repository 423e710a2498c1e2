// The benchmark's data files are what its rows say they are.
#include "bench/labels_data.h"

#include <gtest/gtest.h>

namespace labeldesk::bench {
namespace {

// Label 4 of a three-label file tests the end of the data: LabelFields skips (4 - 1) * 7 = 21
// lines, which is the whole file, finds no further CR LF and returns seven empty fields.
TEST(LabelsData, FieldsOfALabelAreItsSevenLines) {
    const std::array<std::string, 7> second{
        "L00002", "K00002", "Line 1 of 2", "Line 2 of 2", "Line 3 of 2", "", ""};
    EXPECT_EQ(LabelFields(LabelFileBytes(3), 2), second);
    EXPECT_EQ(LabelFields(LabelFileBytes(3), 4), (std::array<std::string, 7>{}));
}

TEST(LabelsData, DistinctNeighboursDifferInEveryCharacterOfEveryLine) {
    const long count = 40;
    const std::string bytes = DistinctLabelFileBytes(count);
    // Each label takes 15 + 10 + 150 characters and seven two-byte line ends, 189 bytes, so 40
    // labels make 7560.
    EXPECT_EQ(bytes.size(), static_cast<std::size_t>(count) * (15 + 10 + 5 * 30 + 7 * 2));
    for (long label = 1; label < count; ++label) {
        const auto here = LabelFields(bytes, label);
        const auto next = LabelFields(bytes, label + 1);
        EXPECT_NE(here[0], next[0]) << "label " << label;
        // The code, field 0, is left out here because neighbouring codes share characters of their
        // number; its filled part is compared after this loop.
        for (std::size_t field = 1; field < here.size(); ++field) {
            ASSERT_EQ(here[field].size(), field == 1 ? 10u : 30u) << "label " << label;
            for (std::size_t at = 0; at < here[field].size(); ++at)
                EXPECT_NE(here[field][at], next[field][at])
                    << "label " << label << " field " << field << " character " << at;
        }
        // Places 0 to 5 hold "D" and five digits, and the glyphs start at 6. There label 1 has
        // glyph (7 + 30) % 62 = 37, "l", and label 2 has glyph 44, "s".
        for (std::size_t at = 6; at < 15; ++at) EXPECT_NE(here[0][at], next[0][at]);
    }
}

// The generator starts from a fixed state, so these checks see the same bytes on every run, and
// the share of differing cells below cannot vary by chance.
TEST(LabelsData, Cp437LabelsAreFullOfGlyphsInRunsAndNeighboursDiffer) {
    const long count = 40;
    const std::string bytes = Cp437LabelFileBytes(count);
    const std::string glyphs = std::string(Cp437Lines) + std::string(Cp437Joints) +
                               std::string(Cp437Letters) + std::string(Cp437Blocks);
    for (long label = 1; label <= count; ++label) {
        const auto here = LabelFields(bytes, label);
        EXPECT_EQ(here[0], Cp437Code(label));
        std::string lines;
        // Fields 0 and 1 are the ASCII code and sort key, so the glyph checks start at field 2.
        for (std::size_t line = 2; line < here.size(); ++line) lines += here[line];
        for (std::string_view kind : {Cp437Lines, Cp437Joints, Cp437Letters, Cp437Blocks})
            EXPECT_NE(lines.find_first_of(kind), std::string::npos) << "label " << label;
        for (std::size_t line = 2; line < here.size(); ++line) {
            // The cell count below reads 30 characters of each line, so a line of another length
            // ends the test here.
            ASSERT_EQ(here[line].size(), 30u) << "label " << label << " line " << line;
            EXPECT_EQ(here[line].find_first_not_of(glyphs), std::string::npos)
                << "label " << label << " line " << line;
        }
        // The last label has no neighbour to compare with, but its own lines have been checked by
        // now.
        if (label == count) break;
        const auto next = LabelFields(bytes, label + 1);
        int differ = 0;
        for (std::size_t line = 2; line < here.size(); ++line)
            for (std::size_t at = 0; at < 30; ++at) differ += here[line][at] != next[line][at];
        // The bound is 450 / 4 = 112 in whole numbers, so at least 113 of the 150 cells must
        // differ.
        EXPECT_GT(differ, 5 * 30 * 3 / 4) << "label " << label;
    }
}

// The characters of UTF-8 text, a byte past ASCII that continues none counting as none.
std::size_t CharactersIn(const std::string& utf8) {
    std::size_t count = 0;
    // "ü" is the bytes C3 BC: C3 masks to C0 and counts, BC masks to 80 and does not, which gives
    // one character.
    for (char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

TEST(LabelsData, AccentedLabelsHoldTheSameLettersInUtf8AndInTheirCodePage437Twin) {
    constexpr std::size_t FieldWidths[] = {15, 10, 30, 30, 30, 30, 30};
    const long count = 40;
    for (bool wide : {false, true}) {
        const std::string utf8 = AccentedLabelFileBytes(count, true, wide);
        const std::string twin = AccentedLabelFileBytes(count, false, wide);
        int accented = 0;
        for (long label = 1; label <= count; ++label) {
            const auto fields = LabelFields(utf8, label), twinFields = LabelFields(twin, label);
            EXPECT_EQ(fields[0], twinFields[0]) << "label " << label;
            EXPECT_EQ(fields[0].substr(0, 1), "U");
            for (std::size_t field = 0; field < fields.size(); ++field) {
                // The twin was converted as a whole file and then split, while here the split
                // comes first. Both agree because CR and LF pass through the conversion unchanged.
                EXPECT_EQ(AccentedInCp437(fields[field]), twinFields[field])
                    << "label " << label << " field " << field;
                EXPECT_EQ(CharactersIn(fields[field]), twinFields[field].size());
                if (wide) {
                    // Widths are in characters, so they are measured on the twin, where each
                    // character is one byte. Narrow fields vary in length and may be empty.
                    EXPECT_EQ(twinFields[field].size(), FieldWidths[field])
                        << "label " << label << " field " << field;
                }
                // A field differs from its twin only where it holds an accented letter, as ASCII
                // is the same in both.
                accented += fields[field] != twinFields[field];
            }
        }
        EXPECT_GT(accented, count * 3) << (wide ? "wide" : "narrow");
        // A byte that continues a UTF-8 character right after ASCII: the twin is no UTF-8.
        bool brokenUtf8 = false;
        // In "Köln" the twin has 4B then 94, and 94 masks to 80, so one such pair is enough. "ß"
        // is E1, which masks to C0 and would not count.
        for (std::size_t at = 1; at < twin.size(); ++at)
            brokenUtf8 = brokenUtf8 || (static_cast<unsigned char>(twin[at - 1]) < 0x80 &&
                                        (static_cast<unsigned char>(twin[at]) & 0xC0) == 0x80);
        EXPECT_TRUE(brokenUtf8);
    }
}

}  // namespace
}  // namespace labeldesk::bench
