// The benchmark's data files are what its rows say they are.
#include "bench/labels_data.h"

#include <gtest/gtest.h>

namespace labeldesk::bench {
namespace {

TEST(LabelsData, FieldsOfALabelAreItsSevenLines) {
    const std::array<std::string, 7> second{
        "L00002", "K00002", "Line 1 of 2", "Line 2 of 2", "Line 3 of 2", "", ""};
    EXPECT_EQ(LabelFields(LabelFileBytes(3), 2), second);
    EXPECT_EQ(LabelFields(LabelFileBytes(3), 4), (std::array<std::string, 7>{}));
}

TEST(LabelsData, DistinctNeighboursDifferInEveryCharacterOfEveryLine) {
    const long count = 40;
    const std::string bytes = DistinctLabelFileBytes(count);
    EXPECT_EQ(bytes.size(), static_cast<std::size_t>(count) * (15 + 10 + 5 * 30 + 7 * 2));
    for (long label = 1; label < count; ++label) {
        const auto here = LabelFields(bytes, label);
        const auto next = LabelFields(bytes, label + 1);
        EXPECT_NE(here[0], next[0]) << "label " << label;
        for (std::size_t field = 1; field < here.size(); ++field) {
            ASSERT_EQ(here[field].size(), field == 1 ? 10u : 30u) << "label " << label;
            for (std::size_t at = 0; at < here[field].size(); ++at)
                EXPECT_NE(here[field][at], next[field][at])
                    << "label " << label << " field " << field << " character " << at;
        }
        for (std::size_t at = 6; at < 15; ++at) EXPECT_NE(here[0][at], next[0][at]);
    }
}

}  // namespace
}  // namespace labeldesk::bench
