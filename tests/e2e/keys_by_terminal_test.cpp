// The keys each terminal sends for PC keys its description may not name, each through the real
// program, at the main screen and in a field: Alt with every editing and function key (urxvt,
// GNU screen and the terminals that answer to vt100 and vt220 put Escape before the key's own
// sequence; st and tmux a modifier in it), Alt+Backspace, the keypad in application mode with Num
// Lock off (ESC O r ...), the shifted function keys (rxvt's ESC [ 25 ~ ...) and Shift+Tab. Each
// does what its PC key does: at the main screen the PC's extended code is echoed and runs the
// command it is the letter of, as on the PC (Alt+F10 quits, keypad 2, Down, steps back); in a
// field a key without a character is ignored and the keypad's signs and Enter are themselves.
// The program sees the keys as urxvt, st, tmux and GNU screen hand them on, as terminals that
// answer to vt100 and vt220 send them, and as an xterm sends them to a real tmux whose pane says
// xterm-256color. Each terminal's tally is printed, and every key is named that did otherwise.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_fixture.h"
#include "e2e/tmux_pane.h"

namespace labeldesk::e2e {
namespace {

// What a PC key gives the program: a key without a character, by its extended code, or the
// character it types (Enter among them).
struct PcKey {
    bool Extended;
    int Code;
};
constexpr PcKey Ext(int code) { return {true, code}; }
constexpr PcKey Typed(char character) { return {false, character}; }

struct KeyRow {
    std::string Name;
    std::string Bytes;  // as the terminal sends them
    PcKey Want;
};

struct TerminalKeys {
    std::string Name;
    std::string Term;  // the TERM the program runs under
    bool InTmux =
        false;  // the keys go to a tmux on the session's terminal, the program in its pane
    std::vector<KeyRow> Rows;
};

void PrintTo(const TerminalKeys& terminal, std::ostream* out) { *out << terminal.Name; }

// The code page 437 glyphs of the extended codes the keys below give, as the echo shows them.
std::string EchoOf(int code) {
    static const std::map<int, std::string> glyphs = {
        {14, "\u266B"},  {15, "\u263C"},  {28, "\u221F"},  {133, "\u00E0"}, {134, "\u00E5"},
        {135, "\u00E7"}, {136, "\u00EA"}, {139, "\u00EF"}, {140, "\u00EE"}, {151, "\u00F9"},
        {152, "\u00FF"}, {153, "\u00D6"}, {155, "\u00A2"}, {157, "\u00A5"}, {159, "\u0192"},
        {160, "\u00E1"}, {161, "\u00ED"}, {162, "\u00F3"}, {163, "\u00FA"}, {165, "\u00D1"}};
    if (code >= 32 && code < 127) return std::string(1, static_cast<char>(code));
    return glyphs.at(code);
}

// The editing and function keys, with the PC's codes alone and with Alt.
struct EditingKey {
    const char* Name;
    int Alone, Alt;
    const char* Rxvt;    // urxvt's sequence for the key alone
    const char* Screen;  // GNU screen's, in application cursor mode (as vt100's)
};
const EditingKey EditingKeys[] = {
    {"Up", 72, 152, "\x1b[A", "\x1bOA"},        {"Down", 80, 160, "\x1b[B", "\x1bOB"},
    {"Right", 77, 157, "\x1b[C", "\x1bOC"},     {"Left", 75, 155, "\x1b[D", "\x1bOD"},
    {"Home", 71, 151, "\x1b[7~", "\x1b[1~"},    {"End", 79, 159, "\x1b[8~", "\x1b[4~"},
    {"Page Up", 73, 153, "\x1b[5~", "\x1b[5~"}, {"Page Down", 81, 161, "\x1b[6~", "\x1b[6~"},
    {"Insert", 82, 162, "\x1b[2~", "\x1b[2~"},  {"Delete", 83, 163, "\x1b[3~", "\x1b[3~"},
    {"F1", 59, 104, "\x1b[11~", "\x1bOP"},      {"F2", 60, 105, "\x1b[12~", "\x1bOQ"},
    {"F3", 61, 106, "\x1b[13~", "\x1bOR"},      {"F4", 62, 107, "\x1b[14~", "\x1bOS"},
    {"F5", 63, 108, "\x1b[15~", "\x1b[15~"},    {"F6", 64, 109, "\x1b[17~", "\x1b[17~"},
    {"F7", 65, 110, "\x1b[18~", "\x1b[18~"},    {"F8", 66, 111, "\x1b[19~", "\x1b[19~"},
    {"F9", 67, 112, "\x1b[20~", "\x1b[20~"},    {"F10", 68, 113, "\x1b[21~", "\x1b[21~"},
    {"F11", 133, 139, "\x1b[23~", "\x1b[23~"},  {"F12", 134, 140, "\x1b[24~", "\x1b[24~"},
};

// xterm's form of an editing or function key with modifier parameter `m` (2 Shift, 3 Alt).
std::string XtermForm(const EditingKey& key, int m) {
    const std::string p = std::to_string(m);
    const std::string name = key.Name;
    // The keys xterm sends as ESC O and a letter alone: the letter after the modifier.
    if (key.Screen[1] == 'O') return "\x1b[1;" + p + std::string(1, key.Screen[2]);
    if (name == "Home") return "\x1b[1;" + p + "H";
    if (name == "End") return "\x1b[1;" + p + "F";
    // ESC [ n ~ with the modifier before the tilde.
    const std::string alone = key.Rxvt;
    return alone.substr(0, alone.size() - 1) + ";" + p + "~";
}

enum class AltForm { EscapeFirstRxvt, EscapeFirstScreen, EscapeFirstVt220, Xterm };

bool IsArrow(const EditingKey& key) { return key.Screen[1] == 'O' && key.Screen[2] < 'P'; }
bool IsFunctionKey(const EditingKey& key) { return key.Name[0] == 'F'; }

// Alt with each editing and function key; `everyKey` false for the arrows and function keys
// alone.
std::vector<KeyRow> AltRows(AltForm form, bool everyKey = true) {
    std::vector<KeyRow> rows;
    for (const EditingKey& key : EditingKeys) {
        const std::string name = key.Name;
        if (!everyKey && !IsArrow(key) && !IsFunctionKey(key)) continue;
        std::string bytes;
        switch (form) {
            case AltForm::EscapeFirstRxvt:
                bytes = std::string("\x1b") + key.Rxvt;
                break;
            case AltForm::EscapeFirstScreen:
                bytes = std::string("\x1b") + key.Screen;
                break;
            case AltForm::EscapeFirstVt220:
                // vt220 has no application cursor mode for its arrows.
                bytes = std::string("\x1b") + (IsArrow(key) ? std::string("\x1b[") + key.Screen[2]
                                                            : std::string(key.Screen));
                break;
            case AltForm::Xterm:
                bytes = XtermForm(key, 3);
                break;
        }
        rows.push_back({"Alt+" + name, bytes, Ext(key.Alt)});
    }
    rows.push_back({"Alt+Backspace", "\x1b\x7f", Ext(14)});
    return rows;
}

// The keypad in application mode, Num Lock off; `all` false for st, whose keypad sends only its
// arrows, Enter and signs so (the rest as the editing keys).
std::vector<KeyRow> KeypadRows(bool all = true) {
    struct Pad {
        const char* Name;
        char Last;
        PcKey Want;
        bool Arrow;
    };
    const Pad pads[] = {
        {"keypad 0 (Insert)", 'p', Ext(82), false},  {"keypad 1 (End)", 'q', Ext(79), false},
        {"keypad 2 (Down)", 'r', Ext(80), true},     {"keypad 3 (Page Down)", 's', Ext(81), false},
        {"keypad 4 (Left)", 't', Ext(75), true},     {"keypad 6 (Right)", 'v', Ext(77), true},
        {"keypad 7 (Home)", 'w', Ext(71), false},    {"keypad 8 (Up)", 'x', Ext(72), true},
        {"keypad 9 (Page Up)", 'y', Ext(73), false}, {"keypad point (Delete)", 'n', Ext(83), false},
        {"keypad +", 'k', Typed('+'), true},         {"keypad -", 'm', Typed('-'), true},
        {"keypad *", 'j', Typed('*'), true},         {"keypad /", 'o', Typed('/'), true},
        {"keypad Enter", 'M', Typed('\r'), true}};
    std::vector<KeyRow> rows;
    for (const Pad& pad : pads)
        if (all || pad.Arrow) rows.push_back({pad.Name, std::string("\x1bO") + pad.Last, pad.Want});
    return rows;
}

// Shift+F1 to Shift+F12 in xterm's form, or in rxvt's (Shift adds ten to F1 to F10, so that
// Shift+F1 and Shift+F2 are the bytes of F11 and F12, and are those keys; $ for F11 and F12).
std::vector<KeyRow> ShiftedRows(bool rxvt) {
    std::vector<KeyRow> rows;
    for (int f = 1; f <= 12; ++f) {
        const EditingKey& key = EditingKeys[9 + f];
        const int shifted = f <= 10 ? 83 + f : 124 + f;
        std::string name = "Shift+" + std::string(key.Name);
        if (!rxvt) {
            rows.push_back({name, XtermForm(key, 2), Ext(shifted)});
            continue;
        }
        static const char* const rxvtForms[] = {"\x1b[23~", "\x1b[24~", "\x1b[25~", "\x1b[26~",
                                                "\x1b[28~", "\x1b[29~", "\x1b[31~", "\x1b[32~",
                                                "\x1b[33~", "\x1b[34~", "\x1b[23$", "\x1b[24$"};
        if (f <= 2) {
            rows.push_back(
                {name + " (F1" + std::to_string(f) + "'s bytes)", rxvtForms[f - 1], Ext(132 + f)});
            continue;
        }
        rows.push_back({name, rxvtForms[f - 1], Ext(shifted)});
    }
    return rows;
}

std::vector<KeyRow> Joined(std::initializer_list<std::vector<KeyRow>> parts) {
    std::vector<KeyRow> rows;
    for (const std::vector<KeyRow>& part : parts) rows.insert(rows.end(), part.begin(), part.end());
    rows.push_back({"Shift+Tab", "\x1b[Z", Ext(15)});
    return rows;
}

std::vector<TerminalKeys> Terminals() {
    const std::vector<KeyRow> backspaceAsBs = {{"Alt+Backspace as BS", "\x1b\x08", Ext(14)}};
    return {
        {"urxvt", "rxvt-unicode-256color", false,
         Joined({AltRows(AltForm::EscapeFirstRxvt), KeypadRows(), ShiftedRows(true)})},
        // st sends Alt with Home, End, Page Up and Down, Insert and Delete as those keys alone,
        // which no program can tell from them; its Alt with the arrows and function keys has
        // xterm's form.
        {"st", "st-256color", false,
         Joined({AltRows(AltForm::Xterm, false), KeypadRows(false), ShiftedRows(false)})},
        {"tmux", "tmux-256color", false,
         Joined({AltRows(AltForm::Xterm), KeypadRows(), ShiftedRows(false)})},
        {"GNU screen", "screen", false,
         Joined({AltRows(AltForm::EscapeFirstScreen), KeypadRows(), ShiftedRows(false)})},
        {"vt100", "vt100", false,
         Joined({AltRows(AltForm::EscapeFirstScreen), backspaceAsBs, KeypadRows(),
                 ShiftedRows(false)})},
        {"vt220", "vt220", false,
         Joined({AltRows(AltForm::EscapeFirstVt220), backspaceAsBs, KeypadRows(),
                 ShiftedRows(false), ShiftedRows(true)})},
        {"xterm-256color in tmux", "xterm-256color", true,
         Joined({AltRows(AltForm::Xterm), KeypadRows(), ShiftedRows(false)})},
    };
}

// The labels the program starts with: B2, the last, is on the form.
const std::string Labels =
    LabelLines({"A1", "K", "one", "", "", "", ""}) + LabelLines({"B2", "K", "two", "", "", "", ""});

// How each key came out, and the keys that did otherwise than their PC key.
struct Tally {
    int AsThePc = 0, Nothing = 0, Wrong = 0;
    std::vector<std::string> Otherwise;
    std::string Said() const {
        return std::to_string(AsThePc) + " as the PC's key, " + std::to_string(Nothing) +
               " nothing, " + std::to_string(Wrong) + " something else";
    }
};

class KeysByTerminalTest : public ProgramTest, public ::testing::WithParamInterface<TerminalKeys> {
  protected:
    static constexpr int EscapeDelayMilliseconds = 50;
    static constexpr milliseconds Expected{3000};

    // The program on the form with B2, on a terminal of its own.
    ::testing::AssertionResult Open() {
        Term.reset();
        Tmux.reset();
        WriteFileBytes(DataFile(), Labels);
        Term = std::make_unique<TerminalSession>();
        const std::map<std::string, std::string> env{
            {"TERM", GetParam().Term},
            {"LABELDESK_PRINTER", PrinterFile().string()},
            {"ESCDELAY", std::to_string(EscapeDelayMilliseconds)}};
        ::testing::AssertionResult started = ::testing::AssertionSuccess();
        if (GetParam().InTmux) {
            Tmux = std::make_unique<TmuxServer>(Dir.Path());
            started = Tmux->Start(*Term, {DataFile().string()}, env, Dir.Path());
        } else {
            started = Term->Start({DataFile().string()}, env, Dir.Path());
        }
        if (!started) return started;
        return WaitForLabelIn(*Term, "B2", "two");
    }

    bool Within(const std::function<bool()>& ready) {
        return Term->WaitFor(ready, "the key's outcome", Expected);
    }

    bool EchoShows(const std::string& echo) const {
        return Term->Cell(40, 21).Text == echo && Term->Cell(39, 21).Text == "<" &&
               Term->Cursor() == std::pair{40, 21};
    }

    ScreenSnapshot SnapshotOf() const {
        ScreenSnapshot cells;
        for (int row = 1; row <= Term->Rows(); ++row)
            for (int col = 1; col <= Term->Columns(); ++col) cells.push_back(Term->Cell(col, row));
        return cells;
    }

    // The cells that differ from `before`, but for the echo's.
    bool OnlyTheEchoChanged(const ScreenSnapshot& before) const {
        const ScreenSnapshot now = SnapshotOf();
        for (std::size_t at = 0; at < now.size() && at < before.size(); ++at)
            if (now[at] != before[at] && at != static_cast<std::size_t>(20 * 80 + 39)) return false;
        return true;
    }

    // What the key did at the main screen, the command it ran seen through and the form back.
    enum class Came { AsThePc, Nothing, Wrong };
    Came AtTheMainScreen(const KeyRow& row) {
        Term->Type("x");
        if (!Within([&] { return EchoShows("x"); })) return Came::Wrong;
        const ScreenSnapshot before = SnapshotOf();
        Term->SendRaw(row.Bytes);
        int command = row.Want.Extended ? row.Want.Code : 0;
        if (command >= 'a' && command <= 'z') command -= 'a' - 'A';
        const std::string echo =
            row.Want.Extended || row.Want.Code != '\r' ? EchoOf(row.Want.Code) : std::string();
        bool done = false;
        switch (command) {
            case 'P':  // Previous: A1, and back
                done = WaitForLabelIn(*Term, "A1", "one", Expected);
                if (done) Term->Type("n");
                break;
            case 'S':
                done = Within([&] {
                    return Term->ScreenContains("Enter the Code that You would Like to Locate") &&
                           Term->Cursor() == std::pair{35, 12};
                });
                // No code: the first label, then the next.
                if (done) Term->Type("\r");
                if (done) done = WaitForLabelIn(*Term, "A1", "one");
                if (done) Term->Type("n");
                break;
            case 'K':
                done = Within([&] {
                    return Term->ScreenContains("Enter the key Code that You Would Like to Print");
                });
                if (done) Term->Type("NONE\r");
                if (done) done = Term->WaitForScreenText("Make Sure Printer is ON-LINE");
                if (done) Term->Type(" ");
                break;
            case 'L':
                done = Within([&] {
                    return Term->ScreenContains(
                        "How many times would you like to print this label");
                });
                if (done) Term->Type("0\r");
                if (done) done = Term->WaitForScreenText("Make Sure Printer is ON-LINE");
                if (done) Term->Type(" ");
                break;
            case 'Q':
                done = Term->WaitExit(Expected) == 0;
                if (done) done = static_cast<bool>(Open());
                return done ? Came::AsThePc : Came::Wrong;
            case 'A':
            case 'D':
            case 'E':
                ADD_FAILURE() << row.Name << ": the table has no way back from this command";
                return Came::Wrong;
            default:
                if (echo.empty()) {
                    // Enter moves the cursor and back: the next key's echo says it is over.
                    Term->Type("y");
                    done = Within([&] { return EchoShows("y"); });
                } else {
                    done = Within([&] { return EchoShows(echo); });
                }
                done = done && OnlyTheEchoChanged(before);
                break;
        }
        if (done && command != 0 && command != 'N') done = WaitForLabelIn(*Term, "B2", "two");
        if (done) return Came::AsThePc;
        Term->Pump(milliseconds{300});
        const Came came = Term->Running() && SnapshotOf() == before ? Came::Nothing : Came::Wrong;
        Open();
        return came;
    }

    // The code field of an Add, holding AB and waiting for more.
    bool InTheCodeField() {
        Term->Type("a");
        if (!Within([&] { return Term->Cursor() == std::pair{30, 10}; })) return false;
        Term->Type("AB");
        return Within([&] {
            return Term->TextAt(30, 10, 15) == "AB............." &&
                   Term->Cursor() == std::pair{32, 10};
        });
    }

    // What the key did in the code field holding AB: a key without a character is ignored, a
    // character typed, Enter ends the field.
    Came InAField(const KeyRow& row) {
        Term->SendRaw(row.Bytes);
        if (!row.Want.Extended && row.Want.Code == '\r') {
            if (Within([&] { return Term->Cursor() == std::pair{64, 10}; })) return Came::AsThePc;
            return Came::Wrong;
        }
        const std::string typed =
            "AB" + (row.Want.Extended ? std::string() : std::string(1, char(row.Want.Code)));
        // What stands before the cursor (a character erased leaves a blank, not a dot).
        auto fieldShows = [&](const std::string& text) {
            const int length = static_cast<int>(text.size());
            return Term->TextAt(30, 10, length) == text &&
                   Term->Cursor() == std::pair{30 + length, 10};
        };
        Term->Type("x");
        Came came = Came::AsThePc;
        if (!Within([&] { return fieldShows(typed + "x"); }))
            came = fieldShows("ABx") ? Came::Nothing : Came::Wrong;
        // Back to AB: Backspace in the field, or, where the key left the field, from anew.
        if (came == Came::AsThePc) {
            for (std::size_t extra = 2; extra < typed.size() + 1; ++extra)
                Term->Press(Key::Backspace);
            if (Within([&] { return fieldShows("AB"); })) return came;
        } else if (Term->Running() && Term->Cursor().second == 10 && Term->Cursor().first < 45) {
            Term->Press(Key::Escape);
            std::this_thread::sleep_for(milliseconds{6 * EscapeDelayMilliseconds});
            Term->Type("AB");
            if (Within([&] { return fieldShows("AB"); })) return came;
        }
        if (!Open() || !InTheCodeField()) ADD_FAILURE() << "the code field cannot be had again";
        return came;
    }

    static void Count(Tally& tally, Came came, const std::string& what) {
        if (came == Came::AsThePc) ++tally.AsThePc;
        if (came == Came::Nothing) ++tally.Nothing;
        if (came == Came::Wrong) ++tally.Wrong;
        if (came != Came::AsThePc)
            tally.Otherwise.push_back(what + (came == Came::Nothing ? ": nothing" : ": otherwise"));
    }

    std::unique_ptr<TmuxServer> Tmux;
    std::unique_ptr<TerminalSession> Term;
};

TEST_P(KeysByTerminalTest, EachKeyDoesWhatItsPcKeyDoes) {
    const TerminalKeys& terminal = GetParam();
    ASSERT_TRUE(Open());
    Tally atMain, inField;
    for (const KeyRow& row : terminal.Rows) Count(atMain, AtTheMainScreen(row), row.Name);

    ASSERT_TRUE(Open());
    ASSERT_TRUE(InTheCodeField());
    // Enter ends the field: it comes last.
    std::vector<KeyRow> fieldRows;
    for (const KeyRow& row : terminal.Rows)
        if (row.Want.Extended || row.Want.Code != '\r') fieldRows.push_back(row);
    for (const KeyRow& row : terminal.Rows)
        if (!row.Want.Extended && row.Want.Code == '\r') fieldRows.push_back(row);
    for (const KeyRow& row : fieldRows) Count(inField, InAField(row), row.Name);

    std::cout << "[ keys ] " << terminal.Name << ", " << terminal.Rows.size()
              << " keys: at the main screen " << atMain.Said() << "; in a field " << inField.Said()
              << "\n";
    for (const std::string& key : atMain.Otherwise)
        ADD_FAILURE() << terminal.Name << " at the main screen, " << key;
    for (const std::string& key : inField.Otherwise)
        ADD_FAILURE() << terminal.Name << " in a field, " << key;

    // The label typed is AB and nothing else, and the file holds it after the two it had.
    if (Term->Cursor() == std::pair{64, 10}) {
        for (int field = 0; field < 6; ++field) Term->Press(Key::Enter);
        ASSERT_TRUE(WaitForLabelIn(*Term, "AB"));
        ASSERT_TRUE(QuitWithQ(*Term));
        EXPECT_EQ(ReadFileBytes(DataFile()), Labels + LabelLines({"AB", "", "", "", "", "", ""}));
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeysByTerminalTest, ::testing::ValuesIn(Terminals()),
                         [](const ::testing::TestParamInfo<TerminalKeys>& test) {
                             std::string name;
                             for (char c : test.param.Name)
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name;
                         });

}  // namespace
}  // namespace labeldesk::e2e
