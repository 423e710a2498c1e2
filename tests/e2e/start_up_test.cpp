// Start-up as the user sees it: the notice, the choice of the data file, the main screen with its
// frame, form and menu, and the labels loaded from the file.
#include <gtest/gtest.h>

#include <sstream>

#include "e2e/program_fixture.h"
#include "tests/expected_colours.h"
#include "tests/golden_screen.h"

namespace labeldesk::e2e {
namespace {

class StartUpTest : public ProgramTest {};

TEST_F(StartUpTest, NoticeNamesDefaultFileInTerminalColours) {
    ASSERT_TRUE(Start());
    const std::string notice = "Opening DataFile ---> QEVA.DAT";
    ASSERT_TRUE(Session.WaitForText(1, 1, notice));
    for (int col = 1; col <= 80; ++col) {
        CellView cell = Session.Cell(col, 1);
        SCOPED_TRACE("column " + std::to_string(col));
        EXPECT_EQ(cell.Background, DefaultColour);
        if (col > static_cast<int>(notice.size())) {
            EXPECT_EQ(cell.Text, " ");
        } else {
            EXPECT_EQ(cell.Foreground, DefaultColour);
        }
    }
    for (int row = 2; row <= 25; ++row) EXPECT_EQ(Session.RowText(row), std::string(80, ' '));
    ASSERT_TRUE(WaitForCommandKey());
    ASSERT_TRUE(Quit());
    EXPECT_EQ(ReadFileBytes(DataFile()), "");
}

TEST_F(StartUpTest, LastArgumentNamesDataFile) {
    ASSERT_TRUE(Start({"A.DAT", "B.DAT"}));
    ASSERT_TRUE(Session.WaitForText(1, 1, "Opening DataFile ---> B.DAT "));
    ASSERT_TRUE(WaitForCommandKey());
    // The missing file is created at once, before anything is saved.
    EXPECT_EQ(ReadFileBytes(Dir / "B.DAT"), "");
    ASSERT_TRUE(Quit());
    EXPECT_EQ(ReadFileBytes(Dir / "B.DAT"), "");
    EXPECT_FALSE(std::filesystem::exists(Dir / "A.DAT"));
    EXPECT_FALSE(std::filesystem::exists(DataFile()));
}

// The main screen after an empty data file, while the command loop waits for a key: the screen
// the unit tests hold the program's own screen model to, and the loop's marks around the key
// echo.
expected::GoldenRead EmptyMainScreen() {
    expected::GoldenRead screen =
        expected::ReadGoldenScreen(expected::GoldenPath("main_screen.txt"));
    if (screen.Screen)
        for (int col = 39; col <= 41; ++col)
            screen.Screen->At(col, 21) = {col == 40   ? " "
                                          : col == 39 ? "<"
                                                      : ">",
                                          expected::Attribute(expected::White, expected::Blue)};
    return screen;
}

std::string Describe(const std::string& text, int fg, int bg) {
    return "\"" + text + "\" " + ColourName(fg) + "/" + ColourName(bg);
}

// Every cell against the expected screen; lists the cells that differ, then the screen. A blank
// is checked for its background only: its foreground cannot be seen.
::testing::AssertionResult MatchesScreen(const TerminalSession& session,
                                         const expected::GoldenScreen& expected) {
    std::ostringstream faults;
    int count = 0;
    for (int row = 1; row <= 25; ++row) {
        for (int col = 1; col <= 80; ++col) {
            const expected::GoldenCell& want = expected.At(col, row);
            const int foreground = want.Attribute & 15;
            const int background = (want.Attribute >> 4) & 7;
            CellView got = session.Cell(col, row);
            const bool ok = got.Text == want.Glyph && got.Background == background &&
                            (want.Glyph == " " || got.Foreground == foreground);
            if (!ok && ++count <= 30) {
                faults << "  column " << col << " row " << row << ": expected "
                       << Describe(want.Glyph, foreground, background) << ", got "
                       << Describe(got.Text, got.Foreground, got.Background) << "\n";
            }
        }
    }
    if (count == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << count << " cells differ from the main screen:\n"
                                         << faults.str() << session.Dump();
}

TEST_F(StartUpTest, EmptyFileShowsMainScreen) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForCommandKey());
    const expected::GoldenRead screen = EmptyMainScreen();
    ASSERT_TRUE(screen.Screen) << screen.Fault;
    EXPECT_TRUE(MatchesScreen(Session, *screen.Screen));
    ASSERT_TRUE(Quit());
    EXPECT_EQ(ReadFileBytes(DataFile()), "");
}

// A field painted from a label: its text from the field's first column, then White dots up to
// its width.
::testing::AssertionResult ShowsField(const TerminalSession& session, int col, int row,
                                      const std::string& text, int width) {
    std::string want = text + std::string(static_cast<std::size_t>(width) - text.size(), '.');
    std::string got = session.TextAt(col, row, width);
    bool white = true;
    for (int c = col; c < col + width; ++c) {
        CellView cell = session.Cell(c, row);
        white = white && cell.Background == expected::Blue &&
                (cell.Text == " " || cell.Foreground == expected::White);
    }
    if (got == want && white) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "field at column " << col << " row " << row << ": expected \"" << want
           << "\" White on Blue, got \"" << got << "\"\n"
           << session.Dump();
}

TEST_F(StartUpTest, LoadShowsLastLabelAndQuitRewritesFile) {
    const std::string first =
        LabelLines({"FIRST-CODE-LONG", "KEY-ONE-10", "a first line that is long here", "two",
                    "three", "four", "five"});
    // Code page 437: 0x81 (octal 201) is ü and 0xE1 (octal 341) ß.
    const std::string second =
        LabelLines({"SECOND", "K2", "Line one", "Gr\201\341e", "", "Line four", "Line five"});
    // Nothing after the Ctrl-Z is read, so the rewritten file no longer has it.
    WriteFileBytes(DataFile(), first + second + "\032junk after the end\r\n");

    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForCommandKey());
    EXPECT_TRUE(ShowsField(Session, 30, 10, "SECOND", 15));
    EXPECT_TRUE(ShowsField(Session, 64, 10, "K2", 10));
    EXPECT_TRUE(ShowsField(Session, 30, 11, "Line one", 30));
    EXPECT_EQ(Session.TextAt(30, 12, 6), "Grüße.") << Session.Dump();
    EXPECT_TRUE(ShowsField(Session, 30, 13, "", 30));
    EXPECT_TRUE(ShowsField(Session, 30, 14, "Line four", 30));
    EXPECT_TRUE(ShowsField(Session, 30, 15, "Line five", 30));
    // The form's colons stay as the main screen drew them.
    EXPECT_EQ(Session.Cell(45, 10), (CellView{":", expected::Yellow, expected::Blue}))
        << Session.Dump();
    EXPECT_EQ(Session.Cell(74, 10), (CellView{":", expected::White, expected::Blue}))
        << Session.Dump();

    ScreenSnapshot before = Snapshot();
    Session.Type("x");
    ASSERT_TRUE(WaitForEcho("x"));
    EXPECT_EQ(Session.Cell(40, 21), (CellView{"x", expected::White, expected::Blue}))
        << Session.Dump();
    EXPECT_EQ(ChangedCells(before), std::vector<std::string>{"40,21"}) << Session.Dump();

    ASSERT_TRUE(Quit());
    EXPECT_EQ(ReadFileBytes(DataFile()), first + second);
}

}  // namespace
}  // namespace labeldesk::e2e
