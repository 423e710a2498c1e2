// Keys that arrive as escape sequences the terminal's description may not list, or split by a
// slow line, are still the keys they are: never Escape and then letters that run commands.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "e2e/program_fixture.h"

namespace labeldesk::e2e {
namespace {

class KeysTest : public ProgramTest {};

TEST_F(KeysTest, ALeftArrowInEitherFormPrintsByKeyAndDeletesNothing) {
    struct Case {
        const char* Name;
        const char* First;
        const char* Rest;  // sent 60 ms after the first part
    };
    const Case cases[] = {
        {"normal cursor form", "\x1b[D", ""},
        {"application cursor form", "\x1bOD", ""},
        {"with Shift", "\x1b[1;2D", ""},
        {"Escape 60 ms before the rest", "\x1b", "[D"},
    };
    const std::string labels = LabelLines({"A1", "K", "one", "", "", "", ""}) +
                               LabelLines({"B2", "K", "two", "", "", "", ""});
    for (const Case& c : cases) {
        TerminalSession session;
        WriteFileBytes(DataFile(), labels);
        ASSERT_TRUE(session.Start({}, {{"LABELDESK_PRINTER", PrinterFile().string()}}, Dir.Path()));
        ASSERT_TRUE(session.WaitForText(30, 10, "B2.............")) << c.Name;
        session.SendRaw(c.First);
        if (*c.Rest) {
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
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

// Up arrow is the PC's extended code 72, an H: no command. Sent as ESC [ A it must not start an
// Add with an Escape and then an A.
TEST_F(KeysTest, AnUpArrowInTheNormalFormIsNoAdd) {
    WriteFileBytes(DataFile(), LabelLines({"A1", "K", "one", "", "", "", ""}));
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForLabel("A1", "one"));
    Session.SendRaw("\x1b[A");
    ASSERT_TRUE(WaitForEcho("H"));
    EXPECT_EQ(Session.TextAt(30, 10, 15), "A1.............") << Session.Dump();
    ASSERT_TRUE(Quit());
    EXPECT_EQ(ReadFileBytes(DataFile()), LabelLines({"A1", "K", "one", "", "", "", ""}));
}

}  // namespace
}  // namespace labeldesk::e2e
