#include "terminal/terminal_description.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <vector>

namespace labeldesk {

namespace {

using D = TerminalDescription;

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

std::string WithoutPadding(std::string_view text) {
    std::string plain;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text.compare(at, 2, "$<") == 0) {
            std::size_t end = at + 2;
            while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) ||
                                         text[end] == '.' || text[end] == '*' || text[end] == '/'))
                ++end;
            if (end < text.size() && text[end] == '>') {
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
            bytes += next == '?' ? '\x7f' : static_cast<char>(next & 0x1f);
        } else if (c == '\\' && at + 1 < text.size()) {
            const char next = text[++at];
            if (next >= '0' && next <= '7') {
                int value = 0;
                for (int digit = 0;
                     digit < 3 && at < text.size() && text[at] >= '0' && text[at] <= '7';
                     ++digit, ++at)
                    value = value * 8 + (text[at] - '0');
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
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (std::size_t at = 0; at <= text.size(); ++at) {
        if (at < text.size() && (text[at] == '\\' || text[at] == '^')) {
            ++at;
            continue;
        }
        if (at < text.size() && text[at] != ',') continue;
        std::string_view field = text.substr(start, at - start);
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

const CapabilityTable& Capabilities() {
    static constexpr CapabilityTable table{StringCapabilities, FlagCapabilities,
                                           NumberCapabilities};
    return table;
}

void StoreString(TerminalDescription& description, std::string_view name, std::string_view value) {
    for (const StringCapability& capability : StringCapabilities)
        if (name == capability.Name) description.*capability.Field = WithoutPadding(value);
}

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
        at = end + 1;
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string_view::npos || line[first] == '#') continue;
        if (!named) {
            named = true;
            const std::size_t comma = line.find(',');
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
        if (equals != std::string_view::npos) {
            StoreString(description, field.substr(0, equals),
                        SourceBytes(field.substr(equals + 1)));
        } else if (hash != std::string_view::npos) {
            // colors#8, colors#0x100: as C writes a number.
            const std::string_view name = field.substr(0, hash);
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

std::string FilledIn(std::string_view capability, int first, int second) {
    if (capability.empty()) return {};
    std::array<int, 9> parameters{first, second};
    std::string out;
    std::vector<int> stack;
    std::array<int, 26> dynamic{}, fixed{};
    auto pop = [&] {
        if (stack.empty()) return 0;
        const int top = stack.back();
        stack.pop_back();
        return top;
    };
    // Skips to the %e or %; that ends the branch at this depth; with `toEnd`, past any %e.
    auto skip = [&](std::size_t& at, bool toEnd) {
        for (int depth = 0; at + 1 < capability.size(); ++at) {
            if (capability[at] != '%') continue;
            const char op = capability[++at];
            if (op == '?') ++depth;
            if (op == ';' && depth-- == 0) return;
            if (op == 'e' && depth == 0 && !toEnd) return;
        }
        at = capability.size();
    };
    auto binary = [&](auto apply) {
        const int right = pop(), left = pop();
        stack.push_back(apply(left, right));
    };
    for (std::size_t at = 0; at < capability.size(); ++at) {
        if (capability[at] != '%') {
            out += capability[at];
            continue;
        }
        if (++at >= capability.size()) return {};
        const char op = capability[at];
        switch (op) {
            case '%':
                out += '%';
                break;
            case 'c':
                out += static_cast<char>(pop());
                break;
            case 'p':
                if (++at >= capability.size() || capability[at] < '1' || capability[at] > '9')
                    return {};
                stack.push_back(parameters[static_cast<std::size_t>(capability[at] - '1')]);
                break;
            case 'P':
            case 'g': {
                if (++at >= capability.size()) return {};
                const char name = capability[at];
                int* slot = name >= 'a' && name <= 'z'   ? &dynamic[name - 'a']
                            : name >= 'A' && name <= 'Z' ? &fixed[name - 'A']
                                                         : nullptr;
                if (slot == nullptr) return {};
                if (op == 'P')
                    *slot = pop();
                else
                    stack.push_back(*slot);
                break;
            }
            case '\'':
                if (at + 2 >= capability.size() || capability[at + 2] != '\'') return {};
                stack.push_back(static_cast<unsigned char>(capability[at + 1]));
                at += 2;
                break;
            case '{': {
                const std::size_t end = capability.find('}', at);
                if (end == std::string_view::npos) return {};
                stack.push_back(
                    std::atoi(std::string(capability.substr(at + 1, end - at - 1)).c_str()));
                at = end;
                break;
            }
            case '+':
                binary([](int l, int r) { return l + r; });
                break;
            case '-':
                binary([](int l, int r) { return l - r; });
                break;
            case '*':
                binary([](int l, int r) { return l * r; });
                break;
            case '/':
                binary([](int l, int r) { return r != 0 ? l / r : 0; });
                break;
            case 'm':
                binary([](int l, int r) { return r != 0 ? l % r : 0; });
                break;
            case '&':
                binary([](int l, int r) { return l & r; });
                break;
            case '|':
                binary([](int l, int r) { return l | r; });
                break;
            case '^':
                binary([](int l, int r) { return l ^ r; });
                break;
            case '=':
                binary([](int l, int r) { return int{l == r}; });
                break;
            case '<':
                binary([](int l, int r) { return int{l < r}; });
                break;
            case '>':
                binary([](int l, int r) { return int{l > r}; });
                break;
            case 'A':
                binary([](int l, int r) { return int{l && r}; });
                break;
            case 'O':
                binary([](int l, int r) { return int{l || r}; });
                break;
            case '!':
                stack.push_back(int{!pop()});
                break;
            case '~':
                stack.push_back(~pop());
                break;
            case 'i':
                ++parameters[0], ++parameters[1];
                break;
            case '?':
            case ';':
                break;
            case 't':
                if (pop() == 0) {
                    ++at;
                    skip(at, false);
                }
                break;
            case 'e':
                ++at;
                skip(at, true);
                break;
            default: {
                // %[[:]flags][width[.precision]][doxX], as printf formats a number.
                if (capability[at] == ':') ++at;
                std::size_t end = capability.find_first_not_of("-+# 0", at);
                if (end == std::string_view::npos) return {};
                const std::string_view flags = capability.substr(at, end - at);
                int width = 0, precision = -1;
                for (; end < capability.size() &&
                       std::isdigit(static_cast<unsigned char>(capability[end]));
                     ++end)
                    width = width * 10 + (capability[end] - '0');
                if (end < capability.size() && capability[end] == '.')
                    for (precision = 0; ++end < capability.size() &&
                                        std::isdigit(static_cast<unsigned char>(capability[end]));)
                        precision = precision * 10 + (capability[end] - '0');
                if (end >= capability.size() ||
                    std::string_view("doxX").find(capability[end]) == std::string_view::npos)
                    return {};
                const char conversion = capability[end];
                at = end;
                auto has = [&](char flag) { return flags.find(flag) != std::string_view::npos; };
                const int value = pop();
                const bool negative = conversion == 'd' && value < 0;
                unsigned magnitude =
                    negative ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
                const unsigned base = conversion == 'd' ? 10 : conversion == 'o' ? 8 : 16;
                const char* numerals = conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
                std::string digits;
                do digits.insert(digits.begin(), numerals[magnitude % base]);
                while ((magnitude /= base) != 0);
                if (precision == 0 && value == 0) digits.clear();
                if (precision > static_cast<int>(digits.size()))
                    digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
                std::string sign = negative            ? "-"
                                   : conversion != 'd' ? ""
                                   : has('+')          ? "+"
                                   : has(' ')          ? " "
                                                       : "";
                if (has('#') && conversion == 'o' && (digits.empty() || digits.front() != '0'))
                    digits.insert(0, "0");
                if (has('#') && (conversion == 'x' || conversion == 'X') && value != 0)
                    sign += conversion == 'x' ? "0x" : "0X";
                const std::size_t length = sign.size() + digits.size();
                const std::size_t pad = static_cast<std::size_t>(width) > length
                                            ? static_cast<std::size_t>(width) - length
                                            : 0;
                if (has('-'))
                    out += sign + digits + std::string(pad, ' ');
                else if (has('0') && precision < 0)
                    out += sign + std::string(pad, '0') + digits;
                else
                    out += std::string(pad, ' ') + sign + digits;
            }
        }
    }
    return out;
}

}  // namespace labeldesk
