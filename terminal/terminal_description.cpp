/*
 * Turns terminfo source text into a TerminalDescription, and fills in a description's parametrised
 * strings with up to two numbers. Three tables pair terminfo names with member pointers, and
 * reading, storing and looking up by name all walk them. In DescriptionFromInfocmp the text loses
 * its comments and names, is split by SourceFields, has its strings decoded by SourceBytes and
 * reaches the description through StoreString. FilledIn walks one string with a single Expansion,
 * which holds the stack and variables, and an index that its helpers move. A helper that succeeds
 * leaves that index on the last character it used, because the loop then steps past it.
 */
#include "terminal/terminal_description.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace labeldesk {

namespace {

using D = TerminalDescription;

// Names are compared whole and with their case, and the order of the rows does not matter while
// each name stands once. A string field without a row here can be neither filled by StoreString
// nor found by StringNamed.
constexpr StringCapability StringCapabilities[] = {
    {"cup", &D::MoveCursor},
    {"hpa", &D::MoveToColumn},
    {"vpa", &D::MoveToRow},
    {"cuf", &D::MoveRight},
    {"cuf1", &D::MoveRightOne},
    {"cub1", &D::MoveLeftOne},
    {"cr", &D::ReturnToStart},
    {"clear", &D::ClearScreen},
    {"sgr0", &D::AttributesOff},
    {"bold", &D::BoldOn},
    {"blink", &D::BlinkOn},
    {"rev", &D::ReverseOn},
    {"setaf", &D::Foreground},
    {"setab", &D::Background},
    {"op", &D::OwnColours},
    {"oc", &D::OwnColourSets},
    {"smacs", &D::LineDrawingOn},
    {"rmacs", &D::LineDrawingOff},
    {"acsc", &D::LineDrawingMap},
    {"enacs", &D::LineDrawingStart},
    {"el", &D::EraseLine},
    {"ech", &D::EraseChars},
    {"ed", &D::EraseBelow},
    {"rep", &D::Repeat},
    {"bel", &D::Bell},
    {"smcup", &D::ScreenOwnOn},
    {"rmcup", &D::ScreenOwnOff},
    {"smkx", &D::KeypadOn},
    {"rmkx", &D::KeypadOff},
    {"cnorm", &D::CursorShown},
    {"kcuu1", &D::KeyUp},
    {"kcud1", &D::KeyDown},
    {"kcub1", &D::KeyLeft},
    {"kcuf1", &D::KeyRight},
    {"khome", &D::KeyHome},
    {"kend", &D::KeyEnd},
    {"kpp", &D::KeyPageUp},
    {"knp", &D::KeyPageDown},
    {"kich1", &D::KeyInsert},
    {"kdch1", &D::KeyDelete},
    {"ka1", &D::KeypadTopLeft},
    {"ka3", &D::KeypadTopRight},
    {"kc1", &D::KeypadBottomLeft},
    {"kc3", &D::KeypadBottomRight},
    {"kcbt", &D::KeyBackTab},
    {"kf1", &D::KeyF1},
    {"kf2", &D::KeyF2},
    {"kf3", &D::KeyF3},
    {"kf4", &D::KeyF4},
    {"kf5", &D::KeyF5},
    {"kf6", &D::KeyF6},
    {"kf7", &D::KeyF7},
    {"kf8", &D::KeyF8},
    {"kf9", &D::KeyF9},
    {"kf10", &D::KeyF10},
    {"kf11", &D::KeyF11},
    {"kf12", &D::KeyF12},
    {"kbs", &D::KeyBackspace},
    {"kent", &D::KeypadEnter},
};

// The source only names a flag that is present, so reading can turn one on but never off; a flag
// not named keeps the false it starts with.
constexpr FlagCapability FlagCapabilities[] = {
    {"bce", &D::ErasesInColour},
    {"am", &D::AutoMargins},
    {"xenl", &D::LateWrap},
};

constexpr NumberCapability NumberCapabilities[] = {
    {"colors", &D::Colours},
    {"lines", &D::Lines},
    {"cols", &D::Columns},
};

// Only digits, '.', '*' and '/' may stand between "$<" and ">". "\E[J$<50/>" comes out as "\E[J",
// while "$<a>" or an unclosed "$<5" stays as ordinary text.
std::string WithoutPadding(std::string_view text) {
    std::string plain;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text.compare(at, 2, "$<") == 0) {
            std::size_t end = at + 2;
            while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) ||
                                         text[end] == '.' || text[end] == '*' || text[end] == '/'))
                ++end;
            if (end < text.size() && text[end] == '>') {
                // Left on the '>', which the loop's own step then passes; the whole delay is gone
                // and the next character is read as usual.
                at = end;
                continue;
            }
        }
        plain += text[at];
    }
    return plain;
}

// A string's value in terminfo's source (\E, ^X, \072 and the like) in its bytes.
std::string SourceBytes(std::string_view text) {
    std::string bytes;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '^' && at + 1 < text.size()) {
            const char next = text[++at];
            // A control character is the low five bits of the one named: ^[ is 0x5b & 0x1f, which
            // is 0x1b, the escape. DEL does not follow that rule, so ^? is told apart.
            bytes += next == '?' ? '\x7f' : static_cast<char>(next & 0x1f);
        } else if (c == '\\' && at + 1 < text.size()) {
            const char next = text[++at];
            // Up to three octal digits make one byte: \072 gives 7 * 8 + 2 = 58, a colon. A fourth
            // digit is a character of its own.
            if (next >= '0' && next <= '7') {
                int value = 0;
                for (int digit = 0;
                     digit < 3 && at < text.size() && text[at] >= '0' && text[at] <= '7';
                     ++digit, ++at)
                    value = value * 8 + (text[at] - '0');
                // The digit loop stops one past the last digit, and the outer loop steps on again;
                // without going back one, the character after the number would be lost.
                --at;
                // \0 stands for a NUL, which terminfo keeps as \200.
                bytes += static_cast<char>(value == 0 ? 0x80 : value);
                continue;
            }
            static constexpr std::pair<char, char> Escapes[] = {
                {'E', '\x1b'}, {'e', '\x1b'}, {'n', '\n'}, {'l', '\n'}, {'r', '\r'},
                {'t', '\t'},   {'b', '\b'},   {'f', '\f'}, {'s', ' '}};
            char meant = next;  // \\ \, \: \^ are the character itself
            for (auto [escape, byte] : Escapes)
                if (escape == next) meant = byte;
            bytes += meant;
        } else {
            bytes += c;
        }
    }
    return bytes;
}

// The fields of terminfo's source after the terminal's names, split at the commas that are no
// part of an escape.
std::vector<std::string_view> SourceFields(std::string_view text) {
    // The fields are views into `text`, so it must outlive them. The loop runs one past the end so
    // that a last field with no comma after it is still taken.
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (std::size_t at = 0; at <= text.size(); ++at) {
        // An escape is skipped as a pair, so "\," and "^," do not end a field, while in "\\," the
        // backslashes pair up and the comma does end it.
        if (at < text.size() && (text[at] == '\\' || text[at] == '^')) {
            ++at;
            continue;
        }
        if (at < text.size() && text[at] != ',') continue;
        std::string_view field = text.substr(start, at - start);
        // Trimming takes off the line ends and the indentation around a field, which would
        // otherwise become part of a capability's name and keep it from matching.
        while (!field.empty() && std::isspace(static_cast<unsigned char>(field.front())))
            field.remove_prefix(1);
        while (!field.empty() && std::isspace(static_cast<unsigned char>(field.back())))
            field.remove_suffix(1);
        if (!field.empty()) fields.push_back(field);
        start = at + 1;
    }
    return fields;
}

}  // namespace

// The table's spans point at arrays that last as long as the program, so a caller may keep the
// reference or copy the spans.
const CapabilityTable& Capabilities() {
    static constexpr CapabilityTable table{StringCapabilities, FlagCapabilities,
                                           NumberCapabilities};
    return table;
}

// The value must already be in bytes, with its escapes decoded. A name stored twice keeps the
// later value.
void StoreString(TerminalDescription& description, std::string_view name, std::string_view value) {
    for (const StringCapability& capability : StringCapabilities)
        if (name == capability.Name) description.*capability.Field = WithoutPadding(value);
}

// The view points into `description` itself, so it holds only while that object lives and the
// field is not changed.
std::string_view StringNamed(const TerminalDescription& description, std::string_view name) {
    for (const StringCapability& capability : StringCapabilities)
        if (name == capability.Name) return description.*capability.Field;
    return {};
}

TerminalDescription DescriptionFromInfocmp(std::string_view text) {
    // Comments and blank lines out; the first line left names the terminal, up to its comma.
    std::string source;
    bool named = false;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        // With no newline left, this lands one past the end of the text, which also ends the loop.
        at = end + 1;
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string_view::npos || line[first] == '#') continue;
        if (!named) {
            named = true;
            const std::size_t comma = line.find(',');
            // Capabilities on the same line as the names are kept, from the first comma on; a
            // naming line without a comma has none to give and is dropped whole.
            if (comma == std::string_view::npos) continue;
            line.remove_prefix(comma + 1);
        }
        source.append(line);
        source += '\n';
    }
    TerminalDescription description;
    for (std::string_view field : SourceFields(source)) {
        const std::size_t equals = field.find('=');
        const std::size_t hash = field.find('#');
        // The equals sign is looked for first because a string's value may itself hold a '#':
        // "x=a#b" is a string, not a number. A cancelled "rep@" has neither sign and falls through
        // to the flags, where no name matches it.
        if (equals != std::string_view::npos) {
            StoreString(description, field.substr(0, equals),
                        SourceBytes(field.substr(equals + 1)));
        } else if (hash != std::string_view::npos) {
            // colors#8, colors#0x100: as C writes a number.
            const std::string_view name = field.substr(0, hash);
            // The copy gives strtol the closing NUL that a view lacks. Base 0 takes the base from
            // the prefix, so 0x100 is 256; text that is no number gives 0.
            const int value = static_cast<int>(
                std::strtol(std::string(field.substr(hash + 1)).c_str(), nullptr, 0));
            for (const NumberCapability& capability : NumberCapabilities)
                if (name == capability.Name) description.*capability.Field = value;
        } else {
            for (const FlagCapability& capability : FlagCapabilities)
                if (field == capability.Name) description.*capability.Field = true;
        }
    }
    return description;
}

namespace {

// What a parametrised string is filled in with: its nine parameters (%i adds one to the first
// two), the stack its operators work on, and its variables, dynamic (a-z) and static (A-Z).
struct Expansion {
    std::array<int, 9> Parameters{};
    std::vector<int> Stack;
    // Both sets start at zero with each Expansion, and FilledIn makes a new one per call, so a
    // value set in one string is never seen by the next.
    std::array<int, 26> Dynamic{}, Static{};

    // An empty stack gives 0.
    int Pop() {
        if (Stack.empty()) return 0;
        const int top = Stack.back();
        Stack.pop_back();
        return top;
    }
    void Push(int value) { Stack.push_back(value); }
    // The variable a letter names; none for another character.
    int* Variable(char name) {
        if (name >= 'a' && name <= 'z') return &Dynamic[static_cast<std::size_t>(name - 'a')];
        if (name >= 'A' && name <= 'Z') return &Static[static_cast<std::size_t>(name - 'A')];
        return nullptr;
    }
};

// The operators that take the two values on top of the stack, the lower one on the left, and
// push what they make; a division by zero makes 0.
constexpr std::pair<char, int (*)(int, int)> BinaryOperators[] = {
    {'+', [](int l, int r) { return l + r; }},
    {'-', [](int l, int r) { return l - r; }},
    {'*', [](int l, int r) { return l * r; }},
    {'/', [](int l, int r) { return r != 0 ? l / r : 0; }},
    {'m', [](int l, int r) { return r != 0 ? l % r : 0; }},
    {'&', [](int l, int r) { return l & r; }},
    {'|', [](int l, int r) { return l | r; }},
    {'^', [](int l, int r) { return l ^ r; }},
    {'=', [](int l, int r) { return int{l == r}; }},
    {'<', [](int l, int r) { return int{l < r}; }},
    {'>', [](int l, int r) { return int{l > r}; }},
    {'A', [](int l, int r) { return int{l && r}; }},
    {'O', [](int l, int r) { return int{l || r}; }},
};

// False where `op` is no binary operator.
bool ApplyBinaryOperator(char op, Expansion& expansion) {
    for (auto [name, apply] : BinaryOperators)
        if (name == op) {
            // The value pushed last is the right operand, so it has to be popped first:
            // "%p1%{8}%-" with 10 pops 8, then 10, and pushes 2.
            const int right = expansion.Pop(), left = expansion.Pop();
            expansion.Push(apply(left, right));
            return true;
        }
    return false;
}

// %p1 to %p9, `at` on the p: false where no parameter is named.
bool PushParameter(std::string_view capability, std::size_t& at, Expansion& expansion) {
    if (++at >= capability.size() || capability[at] < '1' || capability[at] > '9') return false;
    expansion.Push(expansion.Parameters[static_cast<std::size_t>(capability[at] - '1')]);
    return true;
}

// %Px sets variable x from the stack, %gx pushes it; `at` on the P or g.
bool UseVariable(std::string_view capability, std::size_t& at, Expansion& expansion) {
    // The operator is read before `at` moves on to the variable's letter, since it decides below
    // whether the stack is popped or pushed.
    const char op = capability[at];
    if (++at >= capability.size()) return false;
    int* variable = expansion.Variable(capability[at]);
    if (variable == nullptr) return false;
    if (op == 'P')
        *variable = expansion.Pop();
    else
        expansion.Push(*variable);
    return true;
}

// The constants %'c' (a character's code) and %{n} (a number), `at` on the quote or the brace.
bool PushConstant(std::string_view capability, std::size_t& at, Expansion& expansion) {
    if (capability[at] == '\'') {
        // The character is taken by its place between the quotes, so it may be a quote too: %'''
        // pushes 39.
        if (at + 2 >= capability.size() || capability[at + 2] != '\'') return false;
        // Without the unsigned step, a byte above 127 could be pushed as a negative number where
        // char is signed.
        expansion.Push(static_cast<unsigned char>(capability[at + 1]));
        at += 2;
        return true;
    }
    const std::size_t end = capability.find('}', at);
    if (end == std::string_view::npos) return false;
    expansion.Push(std::atoi(std::string(capability.substr(at + 1, end - at - 1)).c_str()));
    at = end;
    return true;
}

// From `at`, just after a %t whose condition failed or a %e, to the %e or %; that ends the
// branch at this depth; with `toEnd`, past any %e, to the %;. Left on its last character.
void SkipBranch(std::string_view capability, std::size_t& at, bool toEnd) {
    // Each % is read together with the character after it, so the second half of a "%%" is not
    // taken for the start of another operator. `depth` counts the conditionals opened inside the
    // skipped text, whose own %e and %; must not end it.
    for (int depth = 0; at + 1 < capability.size(); ++at) {
        if (capability[at] != '%') continue;
        const char op = capability[++at];
        if (op == '?') ++depth;
        if (op == ';' && depth-- == 0) return;
        if (op == 'e' && depth == 0 && !toEnd) return;
    }
    // A conditional that is never closed takes the rest of the string with it: FilledIn then stops
    // and returns what it has written so far.
    at = capability.size();
}

// %[[:]flags][width[.precision]][doxX], as printf formats a number.
struct NumberFormat {
    std::string_view Flags;
    int Width = 0;
    int Precision = -1;  // none given
    char Conversion = 'd';
    bool Has(char flag) const { return Flags.find(flag) != std::string_view::npos; }
};

// The format from `at`, just after its %, on; `at` is left on its conversion. None where the
// text is no format.
std::optional<NumberFormat> ReadNumberFormat(std::string_view capability, std::size_t& at) {
    NumberFormat format;
    if (capability[at] == ':') ++at;
    // A leading 0 is taken as a flag and never as part of the width: "%02d" has the flag 0 and the
    // width 2.
    std::size_t end = capability.find_first_not_of("-+# 0", at);
    if (end == std::string_view::npos) return std::nullopt;
    format.Flags = capability.substr(at, end - at);
    for (; end < capability.size() && std::isdigit(static_cast<unsigned char>(capability[end]));
         ++end)
        format.Width = format.Width * 10 + (capability[end] - '0');
    // A point with no digits after it means a precision of 0, which is not the same as the -1 of
    // none given.
    if (end < capability.size() && capability[end] == '.')
        for (format.Precision = 0; ++end < capability.size() &&
                                   std::isdigit(static_cast<unsigned char>(capability[end]));)
            format.Precision = format.Precision * 10 + (capability[end] - '0');
    // This is where %s and %l are turned away, along with any other unknown character after a %.
    if (end >= capability.size() ||
        std::string_view("doxX").find(capability[end]) == std::string_view::npos)
        return std::nullopt;
    format.Conversion = capability[end];
    at = end;
    return format;
}

std::string FormattedNumber(int value, const NumberFormat& format) {
    const char conversion = format.Conversion;
    const bool negative = conversion == 'd' && value < 0;
    // Negating as unsigned keeps the lowest int in range, which has no positive counterpart as an
    // int. The other conversions show a negative number's bits, so -1 in x is ffffffff.
    unsigned magnitude =
        negative ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    const unsigned base = conversion == 'd' ? 10 : conversion == 'o' ? 8 : 16;
    const char* numerals = conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string digits;
    // The digits come lowest first and are put in at the front; the body runs once even for 0,
    // which gives "0".
    do digits.insert(digits.begin(), numerals[magnitude % base]);
    while ((magnitude /= base) != 0);
    if (format.Precision == 0 && value == 0) digits.clear();
    // Compared as ints because the precision may be -1, which as an unsigned size would be larger
    // than any length.
    if (format.Precision > static_cast<int>(digits.size()))
        digits.insert(0, static_cast<std::size_t>(format.Precision) - digits.size(), '0');
    std::string sign = negative            ? "-"
                       : conversion != 'd' ? ""
                       : format.Has('+')   ? "+"
                       : format.Has(' ')   ? " "
                                           : "";
    // The octal prefix is a digit, not a sign, and is added only where no zero leads already, so a
    // 0 with precision 0 still shows as "0".
    if (format.Has('#') && conversion == 'o' && (digits.empty() || digits.front() != '0'))
        digits.insert(0, "0");
    // The prefix joins the sign so that zero padding goes in after it: 255 under "%#06x" gives
    // "0x00ff".
    if (format.Has('#') && (conversion == 'x' || conversion == 'X') && value != 0)
        sign += conversion == 'x' ? "0x" : "0X";
    const std::size_t length = sign.size() + digits.size();
    const auto width = static_cast<std::size_t>(format.Width);
    const std::size_t pad = width > length ? width - length : 0;
    // The minus flag is tested first and so wins over the 0 flag, and a given precision turns zero
    // padding off, both as printf has it.
    if (format.Has('-')) return sign + digits + std::string(pad, ' ');
    if (format.Has('0') && format.Precision < 0) return sign + std::string(pad, '0') + digits;
    return std::string(pad, ' ') + sign + digits;
}

// One %-sequence, `at` on the character after the %, which is left on its last character; false
// where it is none the language has.
bool ExpandPercent(std::string_view capability, std::size_t& at, Expansion& expansion,
                   std::string& out) {
    const char op = capability[at];
    // The operators come first, so a bare %+ or %- is arithmetic; as flags they need the colon
    // before them, as in "%:-5d".
    if (ApplyBinaryOperator(op, expansion)) return true;
    switch (op) {
        case '%':
            out += '%';
            return true;
        case 'c':
            out += static_cast<char>(expansion.Pop());
            return true;
        case 'p':
            return PushParameter(capability, at, expansion);
        case 'P':
        case 'g':
            return UseVariable(capability, at, expansion);
        case '\'':
        case '{':
            return PushConstant(capability, at, expansion);
        case '!':
            expansion.Push(int{!expansion.Pop()});
            return true;
        case '~':
            expansion.Push(~expansion.Pop());
            return true;
        // Only parameters pushed after the %i are affected: "%i%p1%d;%p2%d" with 4 and 9 gives
        // "5;10", turning positions counted from 0 into ones counted from 1.
        case 'i':
            ++expansion.Parameters[0], ++expansion.Parameters[1];
            return true;
        case '?':
        case ';':
            return true;
        case 't':
            // A failed condition goes on after the next %e, where another condition may follow. In
            // "%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%;", 9 fails the first test, passes
            // the second and writes "91".
            if (expansion.Pop() == 0) {
                ++at;
                SkipBranch(capability, at, false);
            }
            return true;
        // Expansion comes upon a %e only at the end of a branch that was taken, since a failed %t
        // skips past its own; whatever alternatives are left are passed over.
        case 'e':
            ++at;
            SkipBranch(capability, at, true);
            return true;
        default: {
            const std::optional<NumberFormat> format = ReadNumberFormat(capability, at);
            if (!format) return false;
            out += FormattedNumber(expansion.Pop(), *format);
            return true;
        }
    }
}

}  // namespace

std::string FilledIn(std::string_view capability, int first, int second) {
    if (capability.empty()) return {};
    Expansion expansion;
    // The parameters not given here become 0, so %p3 to %p9 push 0.
    expansion.Parameters = {first, second};
    std::string out;
    for (std::size_t at = 0; at < capability.size(); ++at) {
        if (capability[at] != '%') {
            out += capability[at];
            continue;
        }
        if (++at >= capability.size()) return {};
        // One bad sequence empties the whole result, so a caller never gets half a control string
        // to send.
        if (!ExpandPercent(capability, at, expansion, out)) return {};
    }
    return out;
}

}  // namespace labeldesk
