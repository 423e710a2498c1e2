// Terminals unlike the 80 x 25 UTF-8 one: 80 x 24 shows rows 1 to 24 and works, a smaller one
// asks to be enlarged until it is, a larger one shows the program at its top-left, a resize
// repaints, and a terminal without UTF-8 draws with its own line-drawing set.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "e2e/program_fixture.h"
#include "tests/expected_colours.h"

namespace labeldesk::e2e {
namespace {

class OtherTerminalsTest : public ProgramTest {
  protected:
    ::testing::AssertionResult StartSized(int rows, int cols) {
        return Session.Start({}, {{"LABELDESK_PRINTER", PrinterFile().string()}}, Dir.Path(), rows,
                             cols);
    }
};

TEST_F(OtherTerminalsTest, EightyByTwentyFourShowsTheWholeFormAndWorks) {
    WriteFileBytes(DataFile(), LabelLines({"A1", "K", "one", "", "", "", ""}) +
                                   LabelLines({"B2", "K", "two", "", "", "", ""}));
    ASSERT_TRUE(StartSized(24, 80));
    ASSERT_TRUE(WaitForLabel("B2", "two"));
    EXPECT_EQ(Session.TextAt(1, 24, 4), " \u2502 \u2514") << Session.Dump();
    Session.Type("p");
    ASSERT_TRUE(WaitForLabel("A1", "one"));
    // A line feed on row 25 of the program's screen would scroll; the search banner and the
    // redraw after it must leave the form where it was.
    Session.Type("s");
    ASSERT_TRUE(Session.WaitForText(19, 9, "Enter the Code that You would Like to Locate"));
    Session.Type("B2");
    Session.Press(Key::Enter);
    ASSERT_TRUE(WaitForLabel("B2", "two"));
    EXPECT_TRUE(Quit());
}

TEST_F(OtherTerminalsTest, ASmallTerminalAsksToBeEnlargedUntilItIs) {
    ASSERT_TRUE(StartSized(20, 70));
    ASSERT_TRUE(Session.WaitForScreenText("at least 80 x 24"));
    // The cursor stands after the request, where writing it left it.
    ASSERT_TRUE(Session.WaitFor(
        [&] {
            return Session.Cursor() == std::pair{25, 3};
        },
        "the cursor after \"or press Ctrl-C to leave\""));
    // Keys typed at a screen the user cannot see are not taken as commands.
    Session.Type("a");
    Session.Resize(25, 80);
    ASSERT_TRUE(WaitForCommandKey());
    EXPECT_NE(Session.Cell(40, 21).Text, "a") << Session.Dump();
    EXPECT_EQ(Session.TextAt(30, 10, 15), std::string(15, '.'));
    EXPECT_TRUE(Quit());
}

// The labels are loaded before the request: the way out knows them all, unchanged, in the file.
TEST_F(OtherTerminalsTest, CtrlCAtTheEnlargeRequestLeavesWithTheLabelsKept) {
    const std::string labels = LabelLines({"A1", "K", "one", "", "", "", ""});
    WriteFileBytes(DataFile(), labels);
    ASSERT_TRUE(StartSized(20, 70));
    ASSERT_TRUE(Session.WaitForScreenText("or press Ctrl-C to leave"));
    Session.Ctrl('c');
    EXPECT_EQ(Session.WaitExit(), 255) << Session.Dump();
    EXPECT_TRUE(Session.TerminalGivenBack());
    EXPECT_EQ(ReadFileBytes(DataFile()), labels);
    EXPECT_NE(Session.ErrorOutput().find("no label was changed"), std::string::npos)
        << Session.ErrorOutput();
    EXPECT_EQ(FileNames(Dir.Path()), std::set<std::string>{"QEVA.DAT"});
}

TEST_F(OtherTerminalsTest, ALargerTerminalShowsTheProgramAtItsTopLeftAndARepaintKeepsIt) {
    WriteFileBytes(DataFile(), LabelLines({"A1", "K", "one", "", "", "", ""}));
    ASSERT_TRUE(StartSized(30, 100));
    ASSERT_TRUE(WaitForLabel("A1", "one"));
    EXPECT_EQ(Session.Cell(1, 1).Text, "O");
    EXPECT_EQ(Session.Cell(81, 1).Text, " ");
    Session.Resize(25, 80);
    Session.Resize(30, 90);
    ASSERT_TRUE(WaitForLabel("A1", "one"));
    EXPECT_EQ(Session.Cell(1, 1).Text, "O") << Session.Dump();
    EXPECT_EQ(Session.TextAt(13, 23, 27), " Press <P>revious or <N>ext");
    EXPECT_TRUE(Quit());
}

// On a line whose modes say 9600 baud the program reckons with the time each frame takes there:
// keys held down while the line still carries a frame are answered by the last screen alone.
TEST_F(OtherTerminalsTest, OnASlowLineHeldKeysSendOnlyTheScreenOfTheLast) {
    std::string labels;
    for (char letter = 'A'; letter <= 'L'; ++letter)
        labels += LabelLines(
            {std::string(1, letter) + "1", "K", std::string(30, letter), "", "", "", ""});
    WriteFileBytes(DataFile(), labels);
    Session.LineSpeed = B9600;
    ASSERT_TRUE(StartSized(25, 80));
    ASSERT_TRUE(WaitForLabel("L1", std::string(30, 'L')));
    Session.Pump(std::chrono::milliseconds(100));
    const std::size_t before = Session.Output().size();
    for (int press = 0; press < 10; ++press) {
        Session.Type("p");
        std::this_thread::sleep_for(std::chrono::milliseconds(33));
    }
    // The start-up screen alone keeps a 9600-baud line busy for over three seconds.
    ASSERT_TRUE(WaitForLabel("B1", std::string(30, 'B')));
    Session.Pump(std::chrono::milliseconds(200));
    // One step redraws the code and the first line: about 35 bytes; ten would be 350.
    EXPECT_LT(Session.Output().size() - before, 80u) << Session.Dump();
    EXPECT_TRUE(Quit());
}

// Outside a UTF-8 locale the frame comes from the terminal's line-drawing set and the colours are
// those of an 8-colour terminal, bright foregrounds in bold.
TEST_F(OtherTerminalsTest, ATerminalWithoutUtf8StillDrawsTheFrameAndItsColours) {
    ASSERT_TRUE(Session.Start({},
                              {{"LABELDESK_PRINTER", PrinterFile().string()},
                               {"LANG", "C"},
                               {"LC_ALL", "C"},
                               {"TERM", "xterm"}},
                              Dir.Path()));
    ASSERT_TRUE(WaitForCommandKey());
    EXPECT_EQ(Session.TextAt(1, 1, 5), "O\u2502 \u250C\u2500") << Session.Dump();
    EXPECT_EQ(Session.Cell(77, 16).Text, "\u2518");
    CellView dots = Session.Cell(30, 10);
    EXPECT_EQ(dots.Text, ".");
    EXPECT_TRUE(dots.Bold) << "Yellow is bright brown on 8 colours";
    EXPECT_EQ(dots.Background, expected::Blue);

    // A banner's shadow, the half blocks beside and under its bar, reads as a shadow: blanks in
    // the shadow's black, not a row of '#'.
    Session.Type("s");
    ASSERT_TRUE(Session.WaitForScreenText("Enter the Code that You would Like to Locate"));
    for (auto [column, row] : {std::pair{63, 9}, {20, 10}, {40, 10}, {63, 10}}) {
        CellView shadow = Session.Cell(column, row);
        EXPECT_EQ(shadow.Text, " ") << column << "," << row << Session.Dump();
        EXPECT_EQ(shadow.Background, expected::Black) << column << "," << row;
    }
    TypeLine("");
    ASSERT_TRUE(WaitForCommandKey());
    EXPECT_TRUE(Quit());
}

// Terminals whose line drawing goes through Shift Out show their lines in the C locale, on the
// form and on the form drawn again after a search, never the letters Shift Out would give without
// the terminal's set being chosen first.
TEST_F(OtherTerminalsTest, ShiftOutTerminalsDrawLinesOutsideUtf8) {
    for (const char* term : {"tmux-256color", "screen", "vt100", "linux"}) {
        TerminalSession session;
        ASSERT_TRUE(StartCopy(session, {}, {{"LANG", "C"}, {"LC_ALL", "C"}, {"TERM", term}}));
        ASSERT_TRUE(WaitForCommandKeyIn(session)) << term;
        EXPECT_EQ(session.TextAt(1, 1, 5), "O\u2502 \u250C\u2500") << term << session.Dump();
        EXPECT_EQ(session.Cell(77, 16).Text, "\u2518") << term;
        EXPECT_FALSE(session.ScreenContains("qqq")) << term << session.Dump();
        session.Type("s");
        ASSERT_TRUE(session.WaitForScreenText("Enter the Code that You would Like to Locate"))
            << term;
        session.Type("\r");
        ASSERT_TRUE(WaitForCommandKeyIn(session)) << term;
        EXPECT_EQ(session.TextAt(1, 1, 5), "O\u2502 \u250C\u2500") << term << session.Dump();
        EXPECT_TRUE(QuitWithQ(session)) << term;
    }
}

TEST_F(OtherTerminalsTest, ACharacterTheLocaleCannotReadLosesNothingAfterIt) {
    ASSERT_TRUE(Session.Start(
        {}, {{"LABELDESK_PRINTER", PrinterFile().string()}, {"LANG", "C"}, {"LC_ALL", "C"}},
        Dir.Path()));
    ASSERT_TRUE(WaitForCommandKey());
    Session.Type("a");
    ASSERT_TRUE(Session.WaitFor(
        [&] {
            return Session.Cursor() == std::pair{30, 10};
        },
        "the code field to wait for typing"));
    Session.Type("M\u00FCller");  // sent as UTF-8, which the C locale has no character for
    for (int field = 0; field < 7; ++field) Session.Press(Key::Enter);
    ASSERT_TRUE(WaitForCommandKey());
    ASSERT_TRUE(Quit());
    std::string saved = ReadFileBytes(DataFile()).value_or("");
    EXPECT_EQ(saved.substr(0, saved.find('\r')), "Mller") << Session.Dump();
}

TEST_F(OtherTerminalsTest, ATerminalTypeThatCannotBeUsedIsReportedAndNothingIsTouched) {
    struct Case {
        const char* term;
        const char* words;
    };
    for (Case c : {Case{"labeldesk-no-such-terminal",
                        "labeldesk: cannot use the terminal \"labeldesk-no-such-terminal\": "
                        "unknown terminal type"},
                   Case{"", "labeldesk: cannot use the terminal: TERM is not set"}}) {
        TerminalSession session;
        // The terminal library keeps a little memory when it gives up; that is not ours to free.
        ASSERT_TRUE(
            session.Start({}, {{"TERM", c.term}, {"LSAN_OPTIONS", "detect_leaks=0"}}, Dir.Path()));
        EXPECT_EQ(session.WaitExit(), 1) << c.term;
        EXPECT_NE(session.ErrorOutput().find(c.words), std::string::npos) << session.ErrorOutput();
        EXPECT_FALSE(std::filesystem::exists(DataFile())) << "the data file is left alone";
    }
}

}  // namespace
}  // namespace labeldesk::e2e
