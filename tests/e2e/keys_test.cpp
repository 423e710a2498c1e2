// Keys that arrive as escape sequences the terminal's description may not list, or split by a
// slow line, are still the keys they are: never Escape and then letters that run commands.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "e2e/program_fixture.h"

namespace labeldesk::e2e {
namespace {

class KeysTest : public ProgramTest {};

// How long the program waits for the rest of a sequence after Escape, in every test here: far
// longer than the gap a split sequence is sent with, so that a busy machine does not split it.
constexpr const char* LongEscapeDelay = "3000";
constexpr std::chrono::milliseconds SplitGap{500};

// The split form is sent with a gap five times the usual wait of 100 ms, so it is one key only
// because ESCDELAY is taken.
TEST_F(KeysTest, ALeftArrowInEitherFormPrintsByKeyAndDeletesNothing) {
    struct Case {
        const char* Name;
        const char* First;
        const char* Rest;  // sent SplitGap after the first part
    };
    const Case cases[] = {
        {"normal cursor form", "\x1b[D", ""},
        {"application cursor form", "\x1bOD", ""},
        {"with Shift", "\x1b[1;2D", ""},
        {"Escape half a second before the rest", "\x1b", "[D"},
    };
    const std::string labels = LabelLines({"A1", "K", "one", "", "", "", ""}) +
                               LabelLines({"B2", "K", "two", "", "", "", ""});
    for (const Case& c : cases) {
        TerminalSession session;
        WriteFileBytes(DataFile(), labels);
        ASSERT_TRUE(session.Start(
            {}, {{"LABELDESK_PRINTER", PrinterFile().string()}, {"ESCDELAY", LongEscapeDelay}},
            Dir.Path()));
        ASSERT_TRUE(session.WaitForText(30, 10, "B2.............")) << c.Name;
        session.SendRaw(c.First);
        if (*c.Rest) {
            std::this_thread::sleep_for(SplitGap);
            session.SendRaw(c.Rest);
        }
        EXPECT_TRUE(session.WaitForScreenText("Enter the key Code that You Would Like to Print"))
            << c.Name;
        session.Type("NONE\r");
        ASSERT_TRUE(session.WaitForScreenText("Make Sure Printer is ON-LINE")) << c.Name;
        session.Type(" ");
        ASSERT_TRUE(session.WaitForText(30, 10, "B2.............")) << c.Name;
        EXPECT_TRUE(QuitWithQ(session)) << c.Name;
        EXPECT_EQ(ReadFileBytes(DataFile()), labels) << c.Name << ": no label was deleted";
    }
}

// Escape alone is taken once ESCDELAY has passed with nothing after it, not before: a wait
// well above the usual 100 ms shows that the setting is the wait.
TEST_F(KeysTest, EscapeAloneIsTakenOnlyOnceTheEscapeDelayHasPassed) {
    WriteFileBytes(DataFile(), LabelLines({"A1", "K", "one", "", "", "", ""}));
    ASSERT_TRUE(Start({}, {{"ESCDELAY", "1500"}}));
    ASSERT_TRUE(WaitForLabel("A1", "one"));
    const Clock::time_point sent = Clock::now();
    Session.Press(Key::Escape);
    ASSERT_TRUE(WaitForEcho("←"));
    EXPECT_GE(Clock::now() - sent, std::chrono::milliseconds(1000));
    ASSERT_TRUE(Quit());
}

// Up arrow is the PC's extended code 72, an H: no command. Sent as ESC [ A it must not start an
// Add with an Escape and then an A.
TEST_F(KeysTest, AnUpArrowInTheNormalFormIsNoAdd) {
    WriteFileBytes(DataFile(), LabelLines({"A1", "K", "one", "", "", "", ""}));
    ASSERT_TRUE(Start({}, {{"ESCDELAY", LongEscapeDelay}}));
    ASSERT_TRUE(WaitForLabel("A1", "one"));
    Session.SendRaw("\x1b[A");
    ASSERT_TRUE(WaitForEcho("H"));
    EXPECT_EQ(Session.TextAt(30, 10, 15), "A1.............") << Session.Dump();
    ASSERT_TRUE(Quit());
    EXPECT_EQ(ReadFileBytes(DataFile()), LabelLines({"A1", "K", "one", "", "", "", ""}));
}

class RxvtKeysTest : public ProgramTest {
  protected:
    // A short wait for the rest of a sequence, so that the keys below, each sent alone, come
    // long after it.
    static constexpr int EscapeDelayMilliseconds = 50;

    ::testing::AssertionResult StartRxvt() {
        return Start({}, {{"TERM", "rxvt-unicode-256color"},
                          {"ESCDELAY", std::to_string(EscapeDelayMilliseconds)}});
    }

    // A key as urxvt sends it, alone on the line: the next key comes only once the program's
    // wait for the rest of a sequence is long over.
    void PressAlone(std::string_view bytes) {
        Session.SendRaw(bytes);
        std::this_thread::sleep_for(std::chrono::milliseconds(6 * EscapeDelayMilliseconds));
    }

    ::testing::AssertionResult WaitForCodeField() {
        return Session.WaitFor(
            [&] {
                return Session.Cursor() == std::pair{30, 10};
            },
            "the cursor in the code field");
    }
};

// urxvt's Shift+Delete and Shift+Home once read as Escape and "[3$": the Escape erased the field,
// so AB, Shift+Delete, Shift+Home saved a label coded "[7$". Keys without a character, in rxvt's
// forms with Shift, Ctrl or both, and sequences of keys the program does not know, type nothing
// and erase nothing.
TEST_F(RxvtKeysTest, ModifiedKeysAndUnknownSequencesTypeNothingInAField) {
    ASSERT_TRUE(StartRxvt());
    ASSERT_TRUE(WaitForCommandKey());
    Session.Type("a");
    ASSERT_TRUE(WaitForCodeField());
    Session.Type("AB");
    PressAlone("\x1b[3$");  // Shift+Delete
    PressAlone("\x1b[7$");  // Shift+Home
    for (int field = 0; field < 7; ++field) Session.Press(Key::Enter);
    ASSERT_TRUE(WaitForLabel("AB"));

    Session.Type("a");
    ASSERT_TRUE(WaitForCodeField());
    TypeLine("CD");
    Session.Type("K");
    PressAlone("\x1b[3^");  // Ctrl+Delete
    PressAlone("\x1b[8@");  // Ctrl+Shift+End
    Session.Press(Key::Enter);
    Session.Type("one");
    PressAlone("\x1b[a");  // Shift+Up
    PressAlone("\x1bOd");  // Ctrl+Left
    Session.Press(Key::Enter);
    Session.Type("two");
    PressAlone("\x1b[25$");  // rxvt's Shift form of a key the PC lacks
    PressAlone("\x1b[99z");
    PressAlone("\x1b[?1;2c");
    TypeLine("!");
    for (int field = 0; field < 3; ++field) Session.Press(Key::Enter);
    ASSERT_TRUE(WaitForLabel("CD", "one"));
    ASSERT_TRUE(Quit());
    EXPECT_EQ(ReadFileBytes(DataFile()), LabelLines({"AB", "", "", "", "", "", ""}) +
                                             LabelLines({"CD", "K", "one", "two!", "", "", ""}));
}

// A sequence the program does not know, at the main screen, writes nothing: what follows it
// writes just what it writes alone.
TEST_F(RxvtKeysTest, AnUnknownSequenceAtTheMainScreenShowsNothing) {
    WriteFileBytes(DataFile(), LabelLines({"A1", "K", "one", "", "", "", ""}));
    ASSERT_TRUE(StartRxvt());
    ASSERT_TRUE(WaitForLabel("A1", "one"));
    Session.Type("x");
    ASSERT_TRUE(WaitForEcho("x"));
    std::size_t from = Session.Output().size();
    Session.SendRaw("\x1b[A");
    ASSERT_TRUE(WaitForEcho("H"));
    const std::string upAlone = Session.Output().substr(from);

    Session.Type("x");
    ASSERT_TRUE(WaitForEcho("x"));
    const ScreenSnapshot before = Snapshot();
    from = Session.Output().size();
    for (const char* unknown : {"\x1b[25$", "\x1b[99z", "\x1b[?1;2c", "\x1b[200~"})
        PressAlone(unknown);
    Session.SendRaw("\x1b[A");
    ASSERT_TRUE(WaitForEcho("H"));
    EXPECT_EQ(Session.Output().substr(from), upAlone) << Session.Dump();
    EXPECT_EQ(ChangedCells(before), std::vector<std::string>{"40,21"}) << Session.Dump();
    ASSERT_TRUE(Quit());
}

}  // namespace
}  // namespace labeldesk::e2e
