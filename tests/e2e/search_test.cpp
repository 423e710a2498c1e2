// Search by label code through the real keyboard: the question banner, the notice when a code is
// found, and the label made current.
#include <gtest/gtest.h>

#include "e2e/program_fixture.h"
#include "tests/expected_colours.h"

namespace labeldesk::e2e {
namespace {

class SearchTest : public ProgramTest {
  protected:
    // Asks for `code` at the search banner.
    ::testing::AssertionResult Search(const std::string& code) {
        if (auto shown = Session.WaitForText(19, 9, "Enter the Code that You would Like to Locate");
            !shown)
            return shown;
        if (auto entry = Session.WaitFor(
                [&] {
                    return Session.Cell(34, 12).Text == ":" && Session.Cell(50, 12).Text == ":" &&
                           Session.Cursor() == std::pair{35, 12};
                },
                "the code entry between its colons");
            !entry)
            return entry;
        TypeLine(code);
        return ::testing::AssertionSuccess();
    }
};

TEST_F(SearchTest, FindsFirstLabelWithCodeAfterNotice) {
    WriteFileBytes(DataFile(), LabelLines({"A1", "", "slot one", "", "", "", ""}) +
                                   LabelLines({"B2", "", "slot two", "", "", "", ""}) +
                                   LabelLines({"A1", "", "slot three", "", "", "", ""}));
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForLabel("A1", "slot three"));

    // Upper and lower case differ: nothing is found, and slot 1 is shown without the notice.
    Session.Type("s");
    ASSERT_TRUE(Search("a1"));
    std::size_t searched = Session.Output().size();
    ASSERT_TRUE(WaitForLabel("A1", "slot one"));
    EXPECT_EQ(Session.Output().find("Code Found!", searched), std::string::npos);

    // Delete's extended code is S.
    Session.Press(Key::Delete);
    ASSERT_TRUE(Search("B2"));
    ASSERT_TRUE(Session.WaitForText(36, 11, "Code Found!▄"));
    for (int col = 36; col <= 46; ++col)
        EXPECT_EQ(Session.Cell(col, 11).Background, expected::Cyan) << "column " << col << "\n"
                                                                    << Session.Dump();
    EXPECT_EQ(Session.Cell(36, 11).Foreground, expected::Black) << Session.Dump();
    EXPECT_EQ(Session.TextAt(37, 12, 11), "▀▀▀▀▀▀▀▀▀▀▀") << Session.Dump();
    EXPECT_EQ(Session.Cell(47, 12), (CellView{"▀", expected::Black, expected::Blue}))
        << Session.Dump();
    ASSERT_TRUE(WaitForLabel("B2", "slot two"));
    EXPECT_EQ(Session.Cell(30, 10).Foreground, expected::White);

    // The scan stops at the first label with the code.
    Session.Type("S");
    ASSERT_TRUE(Search("A1"));
    ASSERT_TRUE(Session.WaitForText(36, 11, "Code Found!"));
    ASSERT_TRUE(WaitForLabel("A1", "slot one"));
    ASSERT_TRUE(Quit());
}

}  // namespace
}  // namespace labeldesk::e2e
