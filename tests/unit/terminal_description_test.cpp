#include "terminal/terminal_description.h"

#include <curses.h>
#include <gtest/gtest.h>
#include <term.h>

#include <string>
#include <vector>

#include "terminal/terminfo.h"
#include "terminal_descriptions.h"

namespace labeldesk {
namespace {

// Each description written out is what the terminal library reads from the installed terminfo,
// capability by capability, so a literal the tests draw with cannot drift from the real one.
TEST(TerminalDescriptionsTest, EachLiteralIsWhatTheInstalledTerminfoSays) {
    const CapabilityTable& table = Capabilities();
    for (const LiteralTerminal& literal : LiteralTerminals) {
        SCOPED_TRACE(literal.Type);
        const TerminalDescription written = DescriptionFromInfocmp(literal.Source);
        const std::optional<TerminalDescription> read = ReadTerminfo(literal.Type);
        ASSERT_TRUE(read.has_value()) << "not in the installed terminfo";
        ASSERT_FALSE(written.MoveCursor.empty());
        for (const StringCapability& capability : table.Strings)
            EXPECT_EQ(written.*capability.Field, (*read).*capability.Field) << capability.Name;
        for (const FlagCapability& capability : table.Flags)
            EXPECT_EQ(written.*capability.Field, (*read).*capability.Field) << capability.Name;
        for (const NumberCapability& capability : table.Numbers)
            EXPECT_EQ(written.*capability.Field, (*read).*capability.Field) << capability.Name;
        EXPECT_TRUE(written == *read);
    }
    EXPECT_FALSE(ReadTerminfo("no-such-terminal").has_value());
}

// infocmp's escapes become their bytes, padding goes wherever a string is stored, a cancelled
// capability is none, and one the program does not use is passed over.
TEST(TerminalDescriptionsTest, TerminfoSourceIsReadInItsBytes) {
    const TerminalDescription read = DescriptionFromInfocmp(R"(# a comment
made-up|a terminal of the test, with a comma\, in its name,
	am, bce,
	xenl@,
	colors#0x100, cols#132,
	lines#040,
	bel=^G, clear=\E[H\E[2J$<50>, cup=\E[%i%p1%d;%p2%dH$<5*/>,
	acsc=``aa\,\,\072\:\\\^^?\0\s,
	kbs=\177, kent=\EOM,
	rep@,
	csr=\E[%i%p1%d;%p2%dr,
	el=\E[K$<x>, ed=$<2.5*>\E[J,
)");
    EXPECT_TRUE(read.AutoMargins);
    EXPECT_TRUE(read.ErasesInColour);
    EXPECT_FALSE(read.LateWrap);
    EXPECT_EQ(read.Colours, 256);
    EXPECT_EQ(read.Columns, 132);
    EXPECT_EQ(read.Lines, 32);  // octal, as C reads it
    EXPECT_EQ(read.Bell, "\a");
    EXPECT_EQ(read.ClearScreen, "\x1b[H\x1b[2J");
    EXPECT_EQ(read.MoveCursor, "\x1b[%i%p1%d;%p2%dH");
    EXPECT_EQ(read.LineDrawingMap, "``aa,,::\\^\x7f\x80 ");
    EXPECT_EQ(read.KeyBackspace, "\x7f");
    EXPECT_EQ(read.KeypadEnter, "\x1bOM");
    EXPECT_EQ(read.Repeat, "");
    // Only a delay of digits, '.', '*' and '/' is padding.
    EXPECT_EQ(read.EraseLine, "\x1b[K$<x>");
    EXPECT_EQ(read.EraseBelow, "\x1b[J");
    EXPECT_EQ(StringNamed(read, "cup"), read.MoveCursor);
    EXPECT_EQ(StringNamed(read, "csr"), "");

    TerminalDescription stored;
    StoreString(stored, "bold", "\x1b[1m$<2>");
    StoreString(stored, "no-such-capability", "x");
    EXPECT_EQ(stored.BoldOn, "\x1b[1m");
    EXPECT_TRUE(stored == DescriptionFromInfocmp("t,\n\tbold=\\E[1m,\n"));
}

// Padding never survives the reading, whichever way a description is built.
TEST(TerminalDescriptionsTest, NoStringKeepsItsPadding) {
    const CapabilityTable& table = Capabilities();
    for (const LiteralTerminal& literal : LiteralTerminals) {
        const TerminalDescription read = DescriptionFromInfocmp(literal.Source);
        for (const StringCapability& capability : table.Strings)
            EXPECT_EQ((read.*capability.Field).find("$<"), std::string::npos)
                << literal.Type << " " << capability.Name;
    }
}

std::string ByTheLibrary(const std::string& capability, int first, int second) {
    const char* filled = tiparm(capability.c_str(), first, second);
    return filled == nullptr ? std::string() : std::string(filled);
}

// The one filler of parametrised strings gives what the terminal library's tiparm gives, for
// every parametrised string the program uses on every terminal of the table, over the places,
// counts and colours it passes; and for the rest of terminfo's language.
TEST(FilledInTest, FillsInAsTheTerminalLibraryDoes) {
    const int places[] = {0, 1, 2, 8, 9, 10, 23, 24, 79, 80, 99, 100, 255};
    for (const LiteralTerminal& literal : LiteralTerminals) {
        SCOPED_TRACE(literal.Type);
        const TerminalDescription can = DescriptionFromInfocmp(literal.Source);
        int status = 0;
        ASSERT_EQ(setupterm(literal.Type, -1, &status), OK);
        for (const std::string* one :
             {&can.MoveToColumn, &can.MoveToRow, &can.MoveRight, &can.EraseChars}) {
            if (one->empty()) continue;
            for (int n : places) EXPECT_EQ(FilledIn(*one, n), ByTheLibrary(*one, n, 0)) << n;
        }
        for (int row : places)
            for (int column : places)
                EXPECT_EQ(FilledIn(can.MoveCursor, row, column),
                          ByTheLibrary(can.MoveCursor, row, column))
                    << row << "," << column;
        for (const std::string* colour : {&can.Foreground, &can.Background}) {
            if (colour->empty()) continue;
            for (int n = 0; n < 256; ++n)
                EXPECT_EQ(FilledIn(*colour, n), ByTheLibrary(*colour, n, 0)) << n;
        }
        if (!can.Repeat.empty()) {
            for (int n : places)
                EXPECT_EQ(FilledIn(can.Repeat, 'x', n), ByTheLibrary(can.Repeat, 'x', n)) << n;
        }
        del_curterm(cur_term);
    }
    const std::vector<std::string> language = {
        "%p1%02d|%p1%x|%p1%X|%p1%#o|%p1%#x|%p1%:-4d|%p1%+d|%p1%5.3d",
        "%?%p1%{5}%>%tbig%e%p1%{2}%>%tmiddle%esmall%;",
        "%p1%p2%+%d %p1%p2%-%d %p1%p2%*%d %p1%p2%/%d %p1%p2%m%d",
        "%p1%p2%&%d %p1%p2%|%d %p1%p2%^%d %p1%~%d %p1%!%d %p1%p2%=%d %p1%p2%<%d",
        "%p1%p2%A%d %p1%p2%O%d %'A'%c %{66}%c %p1%Pa%ga%d %p2%PZ%gZ%d %%",
        "%i%p1%d;%p2%d",
    };
    int status = 0;
    ASSERT_EQ(setupterm("xterm-256color", -1, &status), OK);
    for (const std::string& text : language)
        for (auto [first, second] : {std::pair{0, 0}, std::pair{3, 7}, std::pair{7, 3},
                                     std::pair{42, 0}, std::pair{-5, 2}})
            EXPECT_EQ(FilledIn(text, first, second), ByTheLibrary(text, first, second))
                << text << " with " << first << ", " << second;
    del_curterm(cur_term);
    EXPECT_EQ(FilledIn("", 1, 2), "");
    // A string parameter the program never passes: nothing, not a guess.
    EXPECT_EQ(FilledIn("\x1b]0;%p1%s\a", 1), "");
}

}  // namespace
}  // namespace labeldesk
