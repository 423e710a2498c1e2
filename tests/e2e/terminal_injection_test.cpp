// Label texts are shown by their glyphs: escape sequences and C1 control bytes in a data file
// never reach the user's terminal as such.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/utf8.h"
#include "e2e/program_fixture.h"

namespace labeldesk::e2e {
namespace {

class TerminalInjectionTest : public ProgramTest {};

// The code points of a UTF-8 text; a byte that is no part of a character gives -1.
std::vector<long> CodePoints(std::string_view text) {
    std::vector<long> points;
    while (!text.empty()) {
        const Utf8Character read = DecodeUtf8(text);
        const bool whole = read.How == Utf8Character::Read::Whole;
        points.push_back(whole ? static_cast<long>(read.Character) : -1);
        text.remove_prefix(whole ? read.Length : 1);
    }
    return points;
}

TEST_F(TerminalInjectionTest, ControlSequencesInLabelsShowAsGlyphs) {
    WriteFileBytes(DataFile(),
                   LabelLines({"\x1b]0;PWNED\x07", "\x1b[2J", "\x1b[5;5Hmoved", "\x90\x9b\x9d",
                               "\x9b"
                               "31m",
                               "", ""}));
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForCommandKey());
    // The bell at its end rings, as the console writes character 7, and shows nothing.
    EXPECT_EQ(Session.TextAt(30, 10, 15), "←]0;PWNED......") << Session.Dump();
    EXPECT_EQ(Session.TextAt(64, 10, 10), "←[2J......") << Session.Dump();
    EXPECT_EQ(Session.TextAt(30, 11, 11), "←[5;5Hmoved") << Session.Dump();
    EXPECT_EQ(Session.TextAt(30, 12, 3), "É¢¥") << Session.Dump();
    EXPECT_EQ(Session.TextAt(30, 13, 4), "¢31m") << Session.Dump();
    ASSERT_TRUE(Quit());

    const std::string& sent = Session.Output();
    EXPECT_EQ(sent.find("\x1b]"), std::string::npos) << "an operating system command went out";
    EXPECT_EQ(sent.find("PWNED\x07"), std::string::npos);
    EXPECT_EQ(sent.find("\x1b[5;5Hmoved"), std::string::npos);
    for (long point : CodePoints(sent)) {
        EXPECT_NE(point, -1) << "a byte that is no UTF-8 went out";
        EXPECT_FALSE(point >= 0x80 && point <= 0x9F) << "a C1 control went out: " << point;
        if (point == -1 || (point >= 0x80 && point <= 0x9F)) break;
    }
}

// A name that holds an escape sequence is quoted in the sentence on standard error, and so is a
// terminal type.
TEST_F(TerminalInjectionTest, NamesOnStandardErrorAreQuoted) {
    ASSERT_TRUE(Start({"no-such-dir\x1b]0;PWNED\x07/QEVA.DAT"}));
    EXPECT_EQ(Session.WaitExit(), 2) << Session.Dump();
    EXPECT_NE(Session.ErrorOutput().find("no-such-dir\\033]0;PWNED\\007/QEVA.DAT"),
              std::string::npos)
        << Session.ErrorOutput();
    EXPECT_EQ(Session.ErrorOutput().find('\x1b'), std::string::npos) << Session.ErrorOutput();

    TerminalSession other;
    ASSERT_TRUE(other.Start({}, {{"TERM", "x\x1b[2Jterm"}, {"LSAN_OPTIONS", "detect_leaks=0"}},
                            Dir.Path()));
    EXPECT_EQ(other.WaitExit(), 1);
    EXPECT_NE(other.ErrorOutput().find("\"x\\033[2Jterm\""), std::string::npos)
        << other.ErrorOutput();
}

}  // namespace
}  // namespace labeldesk::e2e
