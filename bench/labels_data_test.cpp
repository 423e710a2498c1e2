// The benchmark's data files are what its rows say they are.
#include "bench/labels_data.h"

#include <gtest/gtest.h>

namespace labeldesk::bench {
namespace {

TEST(LabelsData, FieldsOfALabelAreItsSevenLines) {
    // Rows 4 and 5 of a narrow label are bare line ends, so they come back as empty fields and
    // still count towards the seven.
    const std::array<std::string, 7> second{
        "L00002", "K00002", "Line 1 of 2", "Line 2 of 2", "Line 3 of 2", "", ""};
    EXPECT_EQ(LabelFields(LabelFileBytes(3), 2), second);
    // Label 4 skips (4 - 1) * 7 = 21 line ends, all that three labels have, so no field is filled.
    EXPECT_EQ(LabelFields(LabelFileBytes(3), 4), (std::array<std::string, 7>{}));
}

TEST(LabelsData, DistinctNeighboursDifferInEveryCharacterOfEveryLine) {
    const long count = 40;
    const std::string bytes = DistinctLabelFileBytes(count);
    // Each label takes 189 bytes, 175 of text and 14 of line ends, so 40 labels make 7560.
    EXPECT_EQ(bytes.size(), static_cast<std::size_t>(count) * (15 + 10 + 5 * 30 + 7 * 2));
    for (long label = 1; label < count; ++label) {
        const auto here = LabelFields(bytes, label);
        const auto next = LabelFields(bytes, label + 1);
        // Codes are compared whole because neighbours share characters: D00001 and D00002 differ
        // only in the last.
        EXPECT_NE(here[0], next[0]) << "label " << label;
        for (std::size_t field = 1; field < here.size(); ++field) {
            ASSERT_EQ(here[field].size(), field == 1 ? 10u : 30u) << "label " << label;
            for (std::size_t at = 0; at < here[field].size(); ++at)
                EXPECT_NE(here[field][at], next[field][at])
                    << "label " << label << " field " << field << " character " << at;
        }
        // The glyphs start after the six characters of "D" and the number; at any one place
        // neighbours are 7 apart modulo 62, so never equal.
        for (std::size_t at = 6; at < 15; ++at) EXPECT_NE(here[0][at], next[0][at]);
    }
}

TEST(LabelsData, Cp437LabelsAreFullOfGlyphsInRunsAndNeighboursDiffer) {
    const long count = 40;
    const std::string bytes = Cp437LabelFileBytes(count);
    const std::string glyphs = std::string(Cp437Lines) + std::string(Cp437Joints) +
                               std::string(Cp437Letters) + std::string(Cp437Blocks);
    for (long label = 1; label <= count; ++label) {
        const auto here = LabelFields(bytes, label);
        EXPECT_EQ(here[0], Cp437Code(label));
        std::string lines;
        for (std::size_t line = 2; line < here.size(); ++line) lines += here[line];
        // The kinds are looked for across all five lines together, since a single line may by
        // chance lack one.
        for (std::string_view kind : {Cp437Lines, Cp437Joints, Cp437Letters, Cp437Blocks})
            EXPECT_NE(lines.find_first_of(kind), std::string::npos) << "label " << label;
        for (std::size_t line = 2; line < here.size(); ++line) {
            // The comparison below reads 30 characters by index, so a wrong length must end the
            // test here.
            ASSERT_EQ(here[line].size(), 30u) << "label " << label << " line " << line;
            EXPECT_EQ(here[line].find_first_not_of(glyphs), std::string::npos)
                << "label " << label << " line " << line;
        }
        // The last label has no neighbour, but its own checks above have run.
        if (label == count) break;
        const auto next = LabelFields(bytes, label + 1);
        int differ = 0;
        for (std::size_t line = 2; line < here.size(); ++line)
            for (std::size_t at = 0; at < 30; ++at) differ += here[line][at] != next[line][at];
        // In whole numbers the bound is 450 / 4 = 112, so at least 113 of the 150 cells must
        // differ.
        EXPECT_GT(differ, 5 * 30 * 3 / 4) << "label " << label;
    }
}

}  // namespace
}  // namespace labeldesk::bench
