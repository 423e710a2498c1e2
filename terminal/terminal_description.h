// What the program knows of its terminal, as one value: every terminfo capability it uses, string,
// flag or number, read once at start (terminal/terminfo.h) and handed by value to the screen
// writer and the key decoder. A test, the fuzz target or the benchmark builds the same value from
// text in infocmp's form, so a description written out as a literal draws exactly as the one the
// terminal library reads. terminfo's padding is taken out where a string is stored (StoreString),
// and its parametrised strings are filled in by FilledIn, the one interpreter of their language.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace labeldesk {

struct TerminalDescription {
    // Strings, each empty where the terminal lacks it. The parametrised ones are terminfo's own,
    // filled in with FilledIn where they are used.
    std::string MoveCursor;        // cup (row, column)
    std::string MoveToColumn;      // hpa (column)
    std::string MoveToRow;         // vpa (row)
    std::string MoveRight;         // cuf (count)
    std::string MoveRightOne;      // cuf1
    std::string MoveLeftOne;       // cub1
    std::string ReturnToStart;     // cr
    std::string ClearScreen;       // clear
    std::string AttributesOff;     // sgr0
    std::string BoldOn;            // bold
    std::string BlinkOn;           // blink
    std::string ReverseOn;         // rev
    std::string Foreground;        // setaf (colour)
    std::string Background;        // setab (colour)
    std::string OwnColours;        // op: the terminal's own pair of colours again
    std::string OwnColourSets;     // oc: the terminal's own colour sets again
    std::string LineDrawingOn;     // smacs
    std::string LineDrawingOff;    // rmacs
    std::string LineDrawingMap;    // acsc: pairs of (VT100 glyph, the terminal's character)
    std::string LineDrawingStart;  // enacs: makes smacs select the line-drawing set
    std::string EraseLine;         // el: from the cursor to the end of the line
    std::string EraseChars;        // ech (count): from the cursor on, the cursor staying
    std::string EraseBelow;        // ed: from the cursor to the end of the screen
    std::string Repeat;            // rep (character, count)
    std::string Bell;              // bel
    std::string ScreenOwnOn;       // smcup: the program's own screen
    std::string ScreenOwnOff;      // rmcup
    std::string KeypadOn;          // smkx: the keypad sends its keys
    std::string KeypadOff;         // rmkx
    std::string CursorShown;       // cnorm

    // What the keys send.
    std::string KeyUp;              // kcuu1
    std::string KeyDown;            // kcud1
    std::string KeyLeft;            // kcub1
    std::string KeyRight;           // kcuf1
    std::string KeyHome;            // khome
    std::string KeyEnd;             // kend
    std::string KeyPageUp;          // kpp
    std::string KeyPageDown;        // knp
    std::string KeyInsert;          // kich1
    std::string KeyDelete;          // kdch1
    std::string KeypadTopLeft;      // ka1
    std::string KeypadTopRight;     // ka3
    std::string KeypadBottomLeft;   // kc1
    std::string KeypadBottomRight;  // kc3
    std::string KeyBackTab;         // kcbt
    std::string KeyF1;              // kf1 ...
    std::string KeyF2;
    std::string KeyF3;
    std::string KeyF4;
    std::string KeyF5;
    std::string KeyF6;
    std::string KeyF7;
    std::string KeyF8;
    std::string KeyF9;
    std::string KeyF10;
    std::string KeyF11;
    std::string KeyF12;        // ... kf12
    std::string KeyBackspace;  // kbs
    std::string KeypadEnter;   // kent

    // Flags.
    bool ErasesInColour = false;  // bce: an erased cell takes the current background
    bool AutoMargins = false;     // am: writing the last column moves the cursor on
    bool LateWrap = false;        // xenl: ...only at the next character

    // Numbers, 0 where the terminal's description has none.
    int Colours = 0;  // colors
    int Lines = 0;    // lines
    int Columns = 0;  // cols

    friend bool operator==(const TerminalDescription&, const TerminalDescription&) = default;
};

// The one table of the capabilities above by their terminfo names, each kind its own: the readers
// walk it, and so can whoever needs a capability by its name.
struct StringCapability {
    const char* Name;
    std::string TerminalDescription::*Field;
};
struct FlagCapability {
    const char* Name;
    bool TerminalDescription::*Field;
};
struct NumberCapability {
    const char* Name;
    int TerminalDescription::*Field;
};
struct CapabilityTable {
    std::span<const StringCapability> Strings;
    std::span<const FlagCapability> Flags;
    std::span<const NumberCapability> Numbers;
};
const CapabilityTable& Capabilities();

// Stores terminfo's string `value` as the capability `name`, its padding ("$<5>", "$<2*/>", a
// delay for terminals of long ago that written out would show as text) taken out. Every string
// of a description comes through here; a name the program does not use is passed over.
void StoreString(TerminalDescription& description, std::string_view name, std::string_view value);
// The string capability named so; empty where the description lacks it or the program does not
// use it.
std::string_view StringNamed(const TerminalDescription& description, std::string_view name);

// A description from a terminal's terminfo source as `infocmp -1` writes it: a line naming the
// terminal, then a capability a line (`am,`, `colors#256,`, `cup=\E[%i%p1%d;%p2%dH,`), the
// strings in terminfo's escapes (\E, ^X, \072). Comments and blank lines are passed over, and so
// are capabilities the program does not use and those cancelled (`rep@`).
TerminalDescription DescriptionFromInfocmp(std::string_view text);

// A parametrised string with its parameters put in, as terminfo's language has it (%p1 %d %c %i
// %{n} %'c' arithmetic, conditionals, variables, printf's flags and widths); empty where the string
// is empty or uses what the program never passes (%s, %l).
std::string FilledIn(std::string_view capability, int first = 0, int second = 0);

}  // namespace labeldesk
