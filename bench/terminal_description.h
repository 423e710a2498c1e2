// A terminal's terminfo description for the benchmark, read through infocmp, so that no curses
// header comes outside the terminal room: its strings in their bytes, put together with their
// parameters as the terminal library does.
#pragma once

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace labeldesk::bench {

// A terminfo string with its parameters put in, as tparm puts them; nothing where it uses what
// this does not know (%l, %s: the floor's parameters are numbers).
inline std::optional<std::string> ExpandAbility(std::string_view ability,
                                                std::array<int, 9> parameters) {
    // Parameters and constants go on the stack, operators replace their operands with the result,
    // and the output codes pop what they print. For \E[%i%p1%d;%p2%dH with 4 and 9, %i makes them
    // 5 and 10, and ESC[5;10H comes out.
    std::string out;
    std::vector<int> stack;
    // Both sets of variables start at zero on each call, so what %P puts in a capital-letter one
    // is gone when the next string is expanded.
    std::array<int, 26> dynamic{}, fixed{};
    auto pop = [&] {
        // An empty stack yields 0 instead of failing, so a string that takes more than it pushed
        // still expands.
        if (stack.empty()) return 0;
        int top = stack.back();
        stack.pop_back();
        return top;
    };
    // Skips to the %e or %; that ends the branch at this depth; with `toEnd`, past any %e.
    auto skip = [&](std::size_t& at, bool toEnd) {
        // `at` comes in on the first character after the %t or %e and goes out on the letter of
        // the mark found, which the main loop's ++at then steps over. A nested %? raises the
        // depth, so that its own %e and %; are passed by.
        for (int depth = 0; at + 1 < ability.size(); ++at) {
            if (ability[at] != '%') continue;
            char op = ability[++at];
            if (op == '?') ++depth;
            if (op == ';' && depth-- == 0) return;
            if (op == 'e' && depth == 0 && !toEnd) return;
        }
        // Without a closing mark the rest of the string is dropped, and the main loop ends.
        at = ability.size();
    };
    for (std::size_t at = 0; at < ability.size(); ++at) {
        if (ability[at] != '%') {
            out += ability[at];
            continue;
        }
        if (++at >= ability.size()) return std::nullopt;
        char op = ability[at];
        auto binary = [&](auto apply) {
            // The right operand was pushed last, so it comes off first: %p1%{8}%- is the parameter
            // less 8.
            int right = pop(), left = pop();
            stack.push_back(apply(left, right));
        };
        switch (op) {
            case '%':
                out += '%';
                break;
            case 'c':
                // \EY%p1%' '%+%c with 4 adds 32 to it and sends the 36 as one byte, $.
                out += static_cast<char>(pop());
                break;
            case 'p':
                if (++at >= ability.size() || ability[at] < '1' || ability[at] > '9')
                    return std::nullopt;
                stack.push_back(parameters[static_cast<std::size_t>(ability[at] - '1')]);
                break;
            case 'P':
            case 'g': {
                if (++at >= ability.size()) return std::nullopt;
                char name = ability[at];
                int* slot = name >= 'a' && name <= 'z'   ? &dynamic[name - 'a']
                            : name >= 'A' && name <= 'Z' ? &fixed[name - 'A']
                                                         : nullptr;
                if (!slot) return std::nullopt;
                if (op == 'P')
                    *slot = pop();
                else
                    stack.push_back(*slot);
                break;
            }
            case '\'':
                // The constant is exactly one character between its quotes, so escapes have to be
                // decoded beforehand: %'\s' fits only once DescriptionBytes has made it %' '.
                if (at + 2 >= ability.size() || ability[at + 2] != '\'') return std::nullopt;
                stack.push_back(static_cast<unsigned char>(ability[at + 1]));
                at += 2;
                break;
            case '{': {
                std::size_t end = ability.find('}', at);
                if (end == std::string_view::npos) return std::nullopt;
                stack.push_back(std::stoi(std::string(ability.substr(at + 1, end - at - 1))));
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
                // A zero divisor gives 0, here and for %m, where the division itself would be
                // undefined.
                binary([](int l, int r) { return r ? l / r : 0; });
                break;
            case 'm':
                binary([](int l, int r) { return r ? l % r : 0; });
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
                binary([](int l, int r) { return l == r; });
                break;
            case '<':
                binary([](int l, int r) { return l < r; });
                break;
            case '>':
                binary([](int l, int r) { return l > r; });
                break;
            case 'A':
                binary([](int l, int r) { return l && r; });
                break;
            case 'O':
                binary([](int l, int r) { return l || r; });
                break;
            case '!':
                stack.push_back(!pop());
                break;
            case '~':
                stack.push_back(~pop());
                break;
            case 'i':
                // Only a %p that comes after this sees the raised values; the array is this call's
                // own copy, so the caller's stays as it was.
                ++parameters[0], ++parameters[1];
                break;
            // Only `skip` needs this mark, to count nesting; here the condition simply runs on to
            // its %t.
            case '?':
                break;
            case 't':
                // With 9, %?%p1%{8}%<%tA%eB%; finds 9 < 8 false, stops at the e and puts out B. In
                // a longer chain what follows that %e is the next condition, which is then worked
                // out in its turn.
                if (!pop()) {
                    ++at;
                    skip(at, false);
                }
                break;
            case 'e':
                // Reached only by running to the end of a branch that was taken, since a failed %t
                // lands on the e and the loop moves past it. The other alternatives are therefore
                // all skipped, up to the %; of this depth.
                ++at;
                skip(at, true);
                break;
            case ';':
                break;
            // The colon lets in a - or + flag that would otherwise be taken for the operator, as
            // in %:-4d. Letters the switch does not know, such as s and l, also come here and are
            // refused at the conversion test.
            default: {
                // %[[:]flags][width[.precision]][doxX], as printf formats a number.
                if (ability[at] == ':') ++at;
                std::size_t end = ability.find_first_not_of("-+# 0", at);
                if (end == std::string_view::npos) return std::nullopt;
                const std::string_view flags = ability.substr(at, end - at);
                int width = 0, precision = -1;
                for (;
                     end < ability.size() && std::isdigit(static_cast<unsigned char>(ability[end]));
                     ++end)
                    width = width * 10 + (ability[end] - '0');
                // Precision stays -1 without a point, while a bare point makes it 0; the steps
                // below treat the two differently.
                if (end < ability.size() && ability[end] == '.')
                    for (precision = 0; ++end < ability.size() &&
                                        std::isdigit(static_cast<unsigned char>(ability[end]));)
                        precision = precision * 10 + (ability[end] - '0');
                if (end >= ability.size() ||
                    std::string_view("doxX").find(ability[end]) == std::string_view::npos)
                    return std::nullopt;
                const char conversion = ability[end];
                at = end;
                auto has = [&](char flag) { return flags.find(flag) != std::string_view::npos; };
                const int value = pop();
                const bool negative = conversion == 'd' && value < 0;
                // Negating as unsigned also holds for the lowest int, whose positive value an int
                // cannot hold. Octal and hexadecimal take the bits of a negative number as they
                // are, without a sign.
                unsigned magnitude =
                    negative ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
                const unsigned base = conversion == 'd' ? 10 : conversion == 'o' ? 8 : 16;
                const char* numerals = conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
                std::string digits;
                // Digits come lowest first, so each goes in at the front; the loop runs at least
                // once, so that 0 gives "0".
                do digits.insert(digits.begin(), numerals[magnitude % base]);
                while ((magnitude /= base) != 0);
                // As in printf, zero with a precision of zero has no digits at all.
                if (precision == 0 && value == 0) digits.clear();
                // Precision is the least number of digits, sign not counted: %.3d of 5 gives 005.
                if (precision > static_cast<int>(digits.size()))
                    digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
                std::string sign = negative            ? "-"
                                   : conversion != 'd' ? ""
                                   : has('+')          ? "+"
                                   : has(' ')          ? " "
                                                       : "";
                if (has('#') && conversion == 'o' && digits.front() != '0') digits.insert(0, "0");
                // The prefix joins the sign, not the digits, so that zero padding falls between
                // them: %#06x of 255 gives 0x00ff.
                if (has('#') && (conversion == 'x' || conversion == 'X') && value != 0)
                    sign += conversion == 'x' ? "0x" : "0X";
                const std::size_t length = sign.size() + digits.size();
                // Comparing first keeps the unsigned subtraction from wrapping when the number is
                // wider than the field.
                const std::size_t pad = static_cast<std::size_t>(width) > length
                                            ? static_cast<std::size_t>(width) - length
                                            : 0;
                // The - flag wins over 0, and a precision cancels 0. So %03d of -7 gives -07, and
                // %3d gives the same number with a space before its sign.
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

// A terminfo string without its padding marks ($<5>, $<2*/>).
inline std::string WithoutPadding(std::string_view ability) {
    std::string out;
    for (std::size_t at = 0; at < ability.size(); ++at) {
        std::size_t end = ability.find('>', at);
        // A $< that no > follows is ordinary text and stays. Otherwise `at` moves to the >, and
        // the loop steps past it: \E[J$<50> leaves \E[J.
        if (ability.substr(at, 2) == "$<" && end != std::string_view::npos) {
            at = end;
            continue;
        }
        out += ability[at];
    }
    return out;
}

// One capability's value as infocmp writes it (\E, ^X, \072 and the like) in its bytes.
inline std::string DescriptionBytes(std::string_view text) {
    std::string bytes;
    for (std::size_t at = 0; at < text.size(); ++at) {
        char c = text[at];
        if (c == '^' && at + 1 < text.size()) {
            char next = text[++at];
            // The low five bits make the control character: ^G is 0x47, which gives 7. ^? needs
            // its own case, as the mask would make it 0x1f.
            bytes += next == '?' ? '\x7f' : static_cast<char>(next & 0x1f);
        } else if (c == '\\' && at + 1 < text.size()) {
            char next = text[++at];
            if (next >= '0' && next <= '7') {
                // Up to three octal digits are taken: \072 is 7 * 8 + 2 = 58, a colon.
                int value = 0;
                for (int digit = 0;
                     digit < 3 && at < text.size() && text[at] >= '0' && text[at] <= '7';
                     ++digit, ++at)
                    value = value * 8 + (text[at] - '0');
                // The digit loop ends one past the last digit, and the outer loop adds one more;
                // without this step the character after the number would be lost.
                --at;
                // \0 stands for a NUL, which terminfo keeps as \200.
                bytes += static_cast<char>(value == 0 ? 0x80 : value);
                continue;
            }
            switch (next) {
                case 'E':
                case 'e':
                    bytes += '\x1b';
                    break;
                case 'n':
                case 'l':
                    bytes += '\n';
                    break;
                case 'r':
                    bytes += '\r';
                    break;
                case 't':
                    bytes += '\t';
                    break;
                case 'b':
                    bytes += '\b';
                    break;
                case 'f':
                    bytes += '\f';
                    break;
                case 's':
                    bytes += ' ';
                    break;
                default:
                    bytes += next;  // \\ \, \: \^
            }
        } else {
            bytes += c;
        }
    }
    return bytes;
}

// A terminal's description as `infocmp -1` writes it, a capability a line: its flags, and its
// numbers, and strings in their bytes, padding and parameters as they stand.
struct Description {
    // A flag is set by being here; a capability the terminal lacks has no entry in any of the
    // three.
    std::set<std::string> Flags;
    std::map<std::string, int> Numbers;
    // Escapes are already decoded, but $<5> and %p1 still stand, for WithoutPadding and
    // ExpandAbility to work on.
    std::map<std::string, std::string> Strings;
};

// Takes one capability from each line, so text with several on a line would be misread. If a
// number or string comes twice, the later line wins.
inline Description ReadDescription(std::string_view text) {
    Description description;
    bool named = false;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        // The last line may lack its newline; `at` then goes past the end and the loop stops.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        // Comments have to go before the test for the name line, or infocmp's heading comment
        // would be taken for the names and the names for a flag.
        if (line.empty() || line[0] == '#') continue;
        // The first line names the terminal; its names may hold anything but a comma.
        if (!named) {
            named = true;
            continue;
        }
        while (!line.empty() && (line.front() == '\t' || line.front() == ' '))
            line.remove_prefix(1);
        // Only the separator goes; a comma within a value is written \, and is left for
        // DescriptionBytes.
        if (!line.empty() && line.back() == ',') line.remove_suffix(1);
        // The first = splits the line, as a value may hold more of them: smkx=\E[?1h\E= keeps its
        // last one. A value may hold # too, so # marks a number only where there is no =.
        const std::size_t equals = line.find('=');
        const std::size_t hash = line.find('#');
        if (equals == std::string_view::npos && hash != std::string_view::npos)
            // colors#8, colors#0x100: as C writes a number.
            description.Numbers[std::string(line.substr(0, hash))] = static_cast<int>(
                std::strtol(std::string(line.substr(hash + 1)).c_str(), nullptr, 0));
        else if (equals == std::string_view::npos)
            description.Flags.insert(std::string(line));
        else
            description.Strings[std::string(line.substr(0, equals))] =
                DescriptionBytes(line.substr(equals + 1));
    }
    return description;
}

// The description of the terminal named `terminal`, read by infocmp from the system's
// descriptions only, as the program in a session finds them (its HOME holds no .terminfo);
// nothing where it cannot be read.
inline std::optional<Description> DescriptionOf(const std::string& terminal) {
    // The name becomes part of a shell command, so a name with any other character, such as a
    // space or a semicolon, is turned down before a shell starts. An empty one would make infocmp
    // describe the terminal in TERM instead.
    if (terminal.empty() ||
        terminal.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                   "0123456789.+-_") != std::string::npos)
        return std::nullopt;
    // The error output is dropped because the exit status already tells of an unknown terminal.
    const std::string command = "env -u TERMINFO -u TERMINFO_DIRS HOME=/nonexistent infocmp -1 " +
                                terminal + " 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string text;
    char chunk[4096];
    // The pipe is read to its end before it is closed, so that infocmp can finish writing and its
    // exit status counts. The chunk has no closing NUL, hence the length.
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        text.append(chunk, got);
    // The close comes first in the test so that it happens even when nothing was read. A missing
    // infocmp and an unknown terminal both give a status other than 0.
    if (::pclose(pipe) != 0 || text.empty()) return std::nullopt;
    return ReadDescription(text);
}

}  // namespace labeldesk::bench
