// The whole frame whatever TERM claims. tmux answers to TERM=xterm-256color, as very many run it,
// without all of xterm: it repeats (rep) only a character it took as one byte, and it draws the
// arrows of terminfo's line-drawing set (+ , - . 0) in that set. The form and its banners show
// in a pane of tmux as the same program shows them on the terminal itself, in UTF-8 and in the C
// locale, and no stream of the program's holds a repeat after a character of more than one byte.
// On terminals without colours (vt100, vt220), where every blank is the terminal's own, a banner
// is a clear and its glyphs: each screen within 1.2 times its floor there.
#include <gtest/gtest.h>
#include <vterm.h>

#include <string>
#include <vector>

#include "bench/screen_floor.h"
#include "e2e/program_fixture.h"
#include "e2e/tmux_pane.h"

namespace labeldesk::e2e {
namespace {

// Where the output has ECMA-48's repeat (CSI n b) right after a byte of a UTF-8 character of
// more than one byte: the offset, or npos.
std::size_t RepeatAfterMultibyte(const std::string& output) {
    for (std::size_t at = output.find("\x1b["); at != std::string::npos;
         at = output.find("\x1b[", at + 1)) {
        std::size_t end = at + 2;
        while (end < output.size() && output[end] >= '0' && output[end] <= '9') ++end;
        if (end == at + 2 || end == output.size() || output[end] != 'b') continue;
        if (at > 0 && static_cast<unsigned char>(output[at - 1]) >= 0x80) return at;
    }
    return std::string::npos;
}

class FramesByTerminalTest : public ProgramTest {
  protected:
    // Each row of the two screens alike, glyph for glyph.
    static ::testing::AssertionResult SameRows(const TerminalSession& shown,
                                               const TerminalSession& direct) {
        for (int row = 1; row <= direct.Rows(); ++row)
            if (shown.RowText(row) != direct.RowText(row))
                return ::testing::AssertionFailure()
                       << "row " << row << " differs:\n"
                       << shown.Dump() << "\non the terminal itself:\n"
                       << direct.Dump();
        return ::testing::AssertionSuccess();
    }
};

TEST_F(FramesByTerminalTest, TheFormIsWholeInTmuxUnderXterm256colorInEitherLocale) {
    const std::string labels = LabelLines({"A1", "K", "one", "", "", "", ""}) +
                               LabelLines({"B2", "K", "two", "", "", "", ""});
    // A file of its own for each copy: one copy of the program holds its file alone.
    const std::filesystem::path inTmuxFile = Dir / "TMUX.DAT";
    WriteFileBytes(DataFile(), labels);
    WriteFileBytes(inTmuxFile, labels);
    for (const char* locale : {"C.UTF-8", "C"}) {
        SCOPED_TRACE(locale);
        const std::map<std::string, std::string> env{{"TERM", "xterm-256color"},
                                                     {"LANG", locale},
                                                     {"LC_ALL", locale},
                                                     {"LABELDESK_PRINTER", PrinterFile().string()}};
        TerminalSession direct;
        ASSERT_TRUE(direct.Start({DataFile().string()}, env, Dir.Path()));
        ASSERT_TRUE(WaitForLabelIn(direct, "B2", "two"));
        TmuxServer tmux(Dir.Path());
        TerminalSession inTmux;
        ASSERT_TRUE(tmux.Start(inTmux, {inTmuxFile.string()}, env, Dir.Path()));
        ASSERT_TRUE(WaitForLabelIn(inTmux, "B2", "two"));
        EXPECT_EQ(inTmux.TextAt(4, 1, 3), "\u250C\u2500\u2500") << inTmux.Dump();
        EXPECT_TRUE(SameRows(inTmux, direct));

        // The search banner: a bar, its shadow of half blocks in a run, the marks of the field.
        for (TerminalSession* session : {&direct, &inTmux}) session->Type("s");
        for (TerminalSession* session : {&direct, &inTmux})
            ASSERT_TRUE(session->WaitFor(
                [&] {
                    return session->ScreenContains(
                               "Enter the Code that You would Like to Locate") &&
                           session->Cursor() == std::pair{35, 12};
                },
                "the search banner"));
        EXPECT_TRUE(SameRows(inTmux, direct));
        for (TerminalSession* session : {&direct, &inTmux}) session->Type("B2\r");
        for (TerminalSession* session : {&direct, &inTmux})
            ASSERT_TRUE(WaitForLabelIn(*session, "B2", "two"));
        EXPECT_TRUE(SameRows(inTmux, direct));
        EXPECT_EQ(RepeatAfterMultibyte(direct.Output()), std::string::npos);
        for (TerminalSession* session : {&direct, &inTmux}) EXPECT_TRUE(QuitWithQ(*session));
    }
}

// Labels full of code page 437's glyphs in runs, on the terminals whose descriptions have rep, in
// either locale: each glyph of more than one byte is written as itself, never repeated.
TEST_F(FramesByTerminalTest, NoRepeatFollowsACharacterOfMoreThanOneByte) {
    const std::string runs =
        "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xCD\xCD\xCD\xCD\xCD\xCD"
        "\xCD\xCD\xDB\xDB\xDB\xDB\xDB\xDB\x82\x82\x82\x82\x82\x82";
    WriteFileBytes(DataFile(), LabelLines({"A1", "K", runs, runs, runs, "", ""}) +
                                   LabelLines({"B2", "K", "=========", "", "", "", ""}));
    for (const char* term : {"xterm-256color", "xterm", "alacritty"})
        for (const char* locale : {"C.UTF-8", "C"}) {
            SCOPED_TRACE(std::string(term) + " " + locale);
            TerminalSession session;
            ASSERT_TRUE(
                StartCopy(session, {}, {{"TERM", term}, {"LANG", locale}, {"LC_ALL", locale}}));
            ASSERT_TRUE(WaitForLabelIn(session, "B2"));
            session.Type("p");
            ASSERT_TRUE(WaitForLabelIn(session, "A1"));
            session.Type("s");
            ASSERT_TRUE(session.WaitForScreenText("Enter the Code that You would Like to Locate"));
            session.Type("A1\r");
            ASSERT_TRUE(WaitForLabelIn(session, "A1"));
            EXPECT_EQ(RepeatAfterMultibyte(session.Output()), std::string::npos);
            EXPECT_TRUE(QuitWithQ(session));
        }
}

std::vector<CellView> CellsOf(const TerminalSession& session) {
    std::vector<CellView> cells;
    for (int row = 1; row <= session.Rows(); ++row)
        for (int col = 1; col <= session.Columns(); ++col) cells.push_back(session.Cell(col, row));
    return cells;
}

// The pen and the character set `output` leaves a terminal with, as the floor starts from them.
bench::FloorStart StartAfter(const std::string& output, const bench::FloorAbilities& can) {
    VTerm* term = vterm_new(25, 80);
    vterm_set_utf8(term, 1);
    vterm_screen_reset(vterm_obtain_screen(term), 1);
    vterm_input_write(term, output.data(), output.size());
    bench::FloorStart start;
    start.Pen = bench::PenOf(PenCell(vterm_obtain_state(term)));
    vterm_free(term);
    const std::size_t on =
        can.LineDrawingOn.empty() ? std::string::npos : output.rfind(can.LineDrawingOn);
    const std::size_t off =
        can.LineDrawingOff.empty() ? std::string::npos : output.rfind(can.LineDrawingOff);
    start.LineDrawing = on != std::string::npos && (off == std::string::npos || on > off);
    return start;
}

// vt100's banner cost some 1,650 bytes, a screen of blanks written one by one, where a clear and
// the banner's glyphs take about 200 (1.7 s a banner at 9600 baud).
TEST_F(FramesByTerminalTest, OnTerminalsWithoutColoursEachScreenIsWithinItsFloor) {
    WriteFileBytes(DataFile(), LabelLines({"A1", "K", "one", "", "", "", ""}) +
                                   LabelLines({"B2", "K", "two", "", "", "", ""}));
    for (const char* term : {"vt100", "vt220"})
        for (const char* locale : {"C.UTF-8", "C"}) {
            SCOPED_TRACE(std::string(term) + " " + locale);
            const std::optional<bench::FloorAbilities> can = bench::FloorAbilitiesOf(term);
            ASSERT_TRUE(can.has_value());
            ASSERT_EQ(can->Colours, 0);
            const bool utf8 = std::string(locale) != "C";
            TerminalSession session;
            ASSERT_TRUE(
                StartCopy(session, {}, {{"TERM", term}, {"LANG", locale}, {"LC_ALL", locale}}));
            ASSERT_TRUE(WaitForLabelIn(session, "B2", "two"));
            session.Pump(milliseconds{100});
            // The screen a key brings, once `shown` holds: its bytes and their floor.
            auto screenAfter = [&](const std::string& keys, const std::function<bool()>& shown,
                                   const char* what) {
                const std::vector<CellView> before = CellsOf(session);
                const std::pair<int, int> cursor = session.Cursor();
                const bench::FloorStart start = StartAfter(session.Output(), *can);
                const std::size_t from = session.Output().size();
                session.Type(keys);
                EXPECT_TRUE(session.WaitFor(shown, what));
                session.Pump(milliseconds{50});
                const bench::FloorCount floor =
                    bench::ScreenFloor(before, CellsOf(session), 80, cursor, session.Cursor(), utf8,
                                       nullptr, *can, start);
                return std::pair{static_cast<int>(session.Output().size() - from), floor.Bytes};
            };
            const auto [banner, bannerFloor] = screenAfter(
                "s",
                [&] {
                    return session.ScreenContains("Enter the Code that You would Like to Locate") &&
                           session.Cursor() == std::pair{35, 12};
                },
                "the search banner");
            EXPECT_LE(banner, 1.2 * bannerFloor) << "the S banner";
            EXPECT_LT(banner, 300) << "the S banner";
            session.Type("B2");
            const auto [found, foundFloor] = screenAfter(
                "\r", [&] { return session.ScreenContains("Code Found!"); }, "the notice");
            EXPECT_LE(found, 1.2 * foundFloor) << "\"Code Found!\"";
            auto labelShown = [&](const std::string& code) {
                return session.TextAt(30, 10, 15) == code + std::string(15 - code.size(), '.') &&
                       session.Cursor() == std::pair{40, 21};
            };
            const auto [back, backFloor] = screenAfter(
                "", [&] { return labelShown("B2"); }, "the form back");
            EXPECT_LE(back, 1.2 * backFloor) << "the form back";
            const auto [step, stepFloor] = screenAfter(
                "p", [&] { return labelShown("A1"); }, "the step back");
            EXPECT_LE(step, 1.2 * stepFloor) << "a step";
            EXPECT_TRUE(QuitWithQ(session));
        }
}

}  // namespace
}  // namespace labeldesk::e2e
