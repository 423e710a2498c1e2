// Start-up as the user sees it: the notice, the choice of the data file, the main screen with its
// frame, form and menu, and the labels loaded from the file.
#include <gtest/gtest.h>

#include <sstream>

#include "e2e/program_fixture.h"
#include "tests/expected_colours.h"
#include "tests/expected_menu.h"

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

// What one cell of the main screen should hold. A blank is checked for its background only: its
// foreground cannot be seen.
struct ExpectedCell {
    std::string Text = " ";
    int Foreground = expected::White;
    int Background = expected::Blue;
    bool Title = false;  // a title line's own wording: any glyph, White on Blue
};

using ExpectedScreen = std::array<std::array<ExpectedCell, 80>, 25>;

void Put(ExpectedScreen& screen, int col, int row, std::string_view ascii, int fg, int bg) {
    for (char c : ascii) screen[row - 1][col++ - 1] = {std::string(1, c), fg, bg};
}

// The main screen after an empty data file, while the command loop waits for a key.
ExpectedScreen EmptyMainScreen() {
    ExpectedScreen screen;
    auto glyph = [&](int col, int row, const char* text) { screen[row - 1][col - 1].Text = text; };
    for (int row = 1; row <= 24; ++row) {
        if (row % 3 == 1) {
            glyph(1, row, "O");
            glyph(80, row, "O");
        }
        glyph(2, row, "│");
        glyph(79, row, "│");
        bool top = row == 1 || row == 9 || row == 17;
        bool bottom = row == 8 || row == 16 || row == 24;
        glyph(4, row, top ? "┌" : bottom ? "└" : "│");
        glyph(77, row, top ? "┐" : bottom ? "┘" : "│");
        if (top || bottom)
            for (int col = 5; col <= 76; ++col) glyph(col, row, "─");
    }
    for (int row : {2, 4, 6})
        for (int col = 5; col <= 76; ++col) screen[row - 1][col - 1].Title = true;

    Put(screen, 17, 10, "Label Code  :", expected::White, expected::Blue);
    Put(screen, 30, 10, "...............:", expected::Yellow, expected::Blue);
    Put(screen, 46, 10, "        Sort Key :..........:", expected::White, expected::Blue);
    for (int n = 1; n <= 5; ++n) {
        Put(screen, 17, 10 + n, "Line # " + std::to_string(n) + "    :", expected::White,
            expected::Blue);
        Put(screen, 30, 10 + n, std::string(30, '.'), expected::Yellow, expected::Blue);
        Put(screen, 60, 10 + n, ":", expected::White, expected::Blue);
    }
    for (const expected::MenuText& text : expected::Menu)
        Put(screen, text.Column, text.Row, text.Text, text.Foreground, text.Background);
    // The command loop's marks around the key echo.
    Put(screen, 39, 21, "< >", expected::White, expected::Blue);
    return screen;
}

std::string Describe(const std::string& text, int fg, int bg) {
    return "\"" + text + "\" " + ColourName(fg) + "/" + ColourName(bg);
}

// Every cell against the expected screen; lists the cells that differ, then the screen.
::testing::AssertionResult MatchesScreen(const TerminalSession& session,
                                         const ExpectedScreen& expected) {
    std::ostringstream faults;
    int count = 0;
    for (int row = 1; row <= 25; ++row) {
        bool titleShown = false;
        for (int col = 1; col <= 80; ++col) {
            const ExpectedCell& want = expected[row - 1][col - 1];
            CellView got = session.Cell(col, row);
            bool ok;
            if (want.Title) {
                titleShown = titleShown || got.Text != " ";
                ok = got.Background == expected::Blue &&
                     (got.Text == " " || got.Foreground == expected::White);
            } else if (want.Text == " ") {
                ok = got.Text == " " && got.Background == want.Background;
            } else {
                ok = got.Text == want.Text && got.Foreground == want.Foreground &&
                     got.Background == want.Background;
            }
            if (!ok && ++count <= 30) {
                faults << "  column " << col << " row " << row << ": expected "
                       << (want.Title ? "title text White on Blue"
                                      : Describe(want.Text, want.Foreground, want.Background))
                       << ", got " << Describe(got.Text, got.Foreground, got.Background) << "\n";
            }
        }
        bool titleRow = row == 2 || row == 4 || row == 6;
        if (titleRow && !titleShown && ++count <= 30)
            faults << "  row " << row << ": no title text in columns 5 to 76\n";
    }
    if (count == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << count << " cells differ from the main screen:\n"
                                         << faults.str() << session.Dump();
}

TEST_F(StartUpTest, EmptyFileShowsMainScreen) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForCommandKey());
    EXPECT_TRUE(MatchesScreen(Session, EmptyMainScreen()));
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
