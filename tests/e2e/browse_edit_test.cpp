// Stepping through the labels, adding, editing and deleting them, with the keys a user presses,
// and what each of these does to the data file and when.
#include <gtest/gtest.h>

#include "e2e/program_fixture.h"

namespace labeldesk::e2e {
namespace {

class BrowseEditTest : public ProgramTest {
  protected:
    const std::string First = LabelLines({"C1", "K1", "first label", "", "", "", ""});
    const std::string Second = LabelLines({"C2", "K2", "second label", "", "", "", ""});
    const std::string Third = LabelLines({"C3", "K3", "third label", "", "", "", ""});
};

TEST_F(BrowseEditTest, StepsWithPreviousNextAndDownArrow) {
    WriteFileBytes(DataFile(), First + Second + Third);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForLabel("C3", "third label"));

    // Next on the last label changes nothing but the echo.
    ScreenSnapshot before = Snapshot();
    Session.Type("N");
    ASSERT_TRUE(WaitForEcho("N"));
    EXPECT_EQ(ChangedCells(before), std::vector<std::string>{"40,21"}) << Session.Dump();

    Session.Type("p");
    ASSERT_TRUE(WaitForLabel("C2", "second label"));
    // The main screen was drawn anew, so the echo is gone.
    EXPECT_EQ(Session.Cell(40, 21).Text, " ") << Session.Dump();

    // Down arrow's extended code is P.
    Session.Press(Key::Down);
    ASSERT_TRUE(WaitForLabel("C1", "first label"));

    before = Snapshot();
    Session.Press(Key::Down);
    ASSERT_TRUE(WaitForEcho("P"));
    EXPECT_EQ(ChangedCells(before), std::vector<std::string>{"40,21"}) << Session.Dump();

    Session.Type("n");
    ASSERT_TRUE(WaitForLabel("C2", "second label"));
    ASSERT_TRUE(Quit());
    EXPECT_EQ(ReadFileBytes(DataFile()), First + Second + Third);
}

TEST_F(BrowseEditTest, AddAppendsLabelToFileAtOnce) {
    const std::string only = LabelLines({"ABCDEFGHIJKLMNO", "KEY", "old", "", "", "", ""});
    WriteFileBytes(DataFile(), only);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForLabel("ABCDEFGHIJKLMNO", "old"));

    Session.Type("a");
    // The form is cleared with dots, the code field one column short: its last column keeps
    // the old code's last letter. The cursor waits in the code field.
    ASSERT_TRUE(Session.WaitFor(
        [&] {
            return Session.TextAt(30, 10, 15) == std::string(14, '.') + "O" &&
                   Session.TextAt(30, 11, 30) == std::string(30, '.') &&
                   Session.Cursor() == std::pair{30, 10};
        },
        "the entry form of Add"));

    // Escape, the terminal's own key, erases what was typed of the field.
    Session.Type("WRONG");
    ASSERT_TRUE(Session.WaitForText(30, 10, "WRONG"));
    Session.Press(Key::Escape);
    ASSERT_TRUE(Session.WaitFor(
        [&] {
            return Session.TextAt(30, 10, 5) == "     " && Session.Cursor() == std::pair{30, 10};
        },
        "the code entry erased"));
    // Only the first 15 letters of the code are kept.
    TypeLine("ABCDEFGHIJKLMNOPQRST");
    TypeLine("NEWKEY");
    for (const char* line : {"new line 1", "new line 2", "", "new line 4", "new line 5"})
        TypeLine(line);
    ASSERT_TRUE(WaitForLabel("ABCDEFGHIJKLMNO", "new line 1"));
    EXPECT_EQ(Session.TextAt(64, 10, 10), "NEWKEY....") << Session.Dump();

    const std::string added = LabelLines(
        {"ABCDEFGHIJKLMNO", "NEWKEY", "new line 1", "new line 2", "", "new line 4", "new line 5"});
    EXPECT_EQ(ReadFileBytes(DataFile()), only + added);
    ASSERT_TRUE(Quit());
    EXPECT_EQ(ReadFileBytes(DataFile()), only + added);
}

TEST_F(BrowseEditTest, EditReachesFileOnlyAtQuit) {
    const std::string edited =
        LabelLines({"LONGCODE12345", "KEY", "a long first line", "two", "three", "four", "five"});
    WriteFileBytes(DataFile(), First + edited);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForLabel("LONGCODE12345", "a long first line"));

    Session.Type("e");
    ASSERT_TRUE(Session.WaitFor(
        [&] {
            return Session.Cursor() == std::pair{30, 10};
        },
        "the cursor in the code field"));
    // Backspace as the terminal sends it erases the last character typed.
    Session.Type("E1X");
    Session.Press(Key::Backspace);
    Session.Press(Key::Enter);
    for (const char* field : {"", "short", "", "3", "4", "5"}) TypeLine(field);
    // Nothing is redrawn: the ends of the longer old texts still show.
    ASSERT_TRUE(Session.WaitFor(
        [&] {
            return Session.TextAt(30, 15, 5) == "5ive." && Session.Cursor() == std::pair{40, 21};
        },
        "the last field typed and the command loop waiting"));
    EXPECT_EQ(Session.TextAt(30, 10, 15), "E1 GCODE12345..") << Session.Dump();
    EXPECT_EQ(Session.TextAt(30, 11, 30), "shortg first line.............") << Session.Dump();
    EXPECT_EQ(ReadFileBytes(DataFile()), First + edited);

    ASSERT_TRUE(Quit());
    EXPECT_EQ(ReadFileBytes(DataFile()),
              First + LabelLines({"E1", "", "short", "", "3", "4", "5"}));
}

TEST_F(BrowseEditTest, DeleteReachesFileOnlyAtQuit) {
    WriteFileBytes(DataFile(), First + Second + Third);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForLabel("C3"));
    Session.Type("p");
    ASSERT_TRUE(WaitForLabel("C2"));

    // The label that followed moves up and is shown; the frame is not redrawn, so the echo stays.
    Session.Type("d");
    ASSERT_TRUE(WaitForLabel("C3", "third label"));
    EXPECT_EQ(Session.Cell(40, 21).Text, "d") << Session.Dump();
    EXPECT_EQ(ReadFileBytes(DataFile()), First + Second + Third);

    // F10's extended code is D. Deleting the last label leaves its blanked slot on show.
    Session.Press(Key::F10);
    ASSERT_TRUE(WaitForLabel(" ", " "));
    EXPECT_EQ(Session.Cell(40, 21).Text, "D") << Session.Dump();
    EXPECT_EQ(Session.TextAt(64, 10, 10), " .........") << Session.Dump();

    ASSERT_TRUE(Quit());
    EXPECT_EQ(ReadFileBytes(DataFile()), First);
}

// A full table takes no label: the bell says so, so that what the user goes on typing is not
// taken for the new label's fields unawares; the screen and the file stay as they were.
TEST_F(BrowseEditTest, AddOnAFullTableRingsTheBell) {
    std::string labels;
    for (int n = 1; n <= 300; ++n)
        labels += LabelLines({"C" + std::to_string(n), "K", "line", "", "", "", ""});
    WriteFileBytes(DataFile(), labels);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForLabel("C300", "line"));
    const std::size_t sent = Session.Output().size();
    Session.Type("a");
    ASSERT_TRUE(WaitForEcho("a"));
    ASSERT_TRUE(Session.WaitFor(
        [&] { return Session.Output().find('\a', sent) != std::string::npos; }, "the bell"));
    EXPECT_EQ(Session.TextAt(30, 10, 15), "C300...........") << Session.Dump();
    EXPECT_TRUE(Quit());
    EXPECT_EQ(ReadFileBytes(DataFile()), labels);
}

}  // namespace
}  // namespace labeldesk::e2e
