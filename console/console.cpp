#include "console/console.h"

#include <cctype>
#include <utility>

namespace labeldesk {

std::uint8_t Console::ReadKey() {
    if (PendingExtended) {
        std::uint8_t code = *PendingExtended;
        PendingExtended.reset();
        return code;
    }
    KeyEvent key = Port.WaitKey(Screen);
    if (key.Extended) {
        PendingExtended = key.Code;
        return 0;
    }
    return key.Code;
}

void Console::Delay(int milliseconds) { Port.Wait(Screen, milliseconds); }

std::string Console::EnterLine() {
    PendingExtended.reset();
    std::string& line = Typing;
    line.clear();
    // Typing goes into the held line too, so it can be brought back up to its own end, or up to
    // the furthest place this entry has typed.
    std::string& held = HeldLine;
    auto put = [&](std::uint8_t c) {
        if (line.size() >= MaxEntryLength) return;
        if (line.size() < held.size())
            held[line.size()] = static_cast<char>(c);
        else
            held.push_back(static_cast<char>(c));
        line.push_back(static_cast<char>(c));
        Screen.WriteText(std::string(1, static_cast<char>(c)));
    };
    auto eraseOne = [&] {
        if (line.empty()) return;
        line.pop_back();
        Screen.WriteText("\b \b");
    };
    for (;;) {
        KeyEvent key = Port.WaitKey(Screen);
        if (key.Extended) continue;
        std::uint8_t c = key.Code;
        switch (c) {
            case EntryKey::Enter:
                held.resize(line.size());
                Screen.WriteText("\r\n");
                return std::exchange(line, {});
            case EntryKey::Backspace:
            case EntryKey::CtrlS:
                eraseOne();
                break;
            case EntryKey::Escape:
            case EntryKey::CtrlA:
                while (!line.empty()) eraseOne();
                break;
            case EntryKey::CtrlD:
                if (line.size() < held.size()) put(static_cast<std::uint8_t>(held[line.size()]));
                break;
            case EntryKey::CtrlF:
                while (line.size() < held.size() && line.size() < MaxEntryLength)
                    put(static_cast<std::uint8_t>(held[line.size()]));
                break;
            default:
                if (c >= 32) put(c);
        }
    }
}

std::string Console::ReadLine(int maxLength) {
    std::string line = EnterLine();
    if (maxLength < 0) maxLength = 0;
    if (static_cast<int>(line.size()) > maxLength) line.resize(static_cast<std::size_t>(maxLength));
    return line;
}

std::optional<std::int32_t> ParseNumberRun(std::string_view run) {
    if (run.size() > 32) run = run.substr(0, 32);
    bool negative = false;
    if (!run.empty() && (run[0] == '+' || run[0] == '-')) {
        negative = run[0] == '-';
        run.remove_prefix(1);
    }
    std::uint64_t value = 0;
    if (!run.empty() && run[0] == '$') {
        run.remove_prefix(1);
        if (run.empty() || run.size() > 8) return std::nullopt;
        for (char c : run) {
            if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
            int digit =
                std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
            value = value << 4 | static_cast<std::uint64_t>(digit);
        }
    } else {
        if (run.empty()) return std::nullopt;
        for (char c : run) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
            if (value > 0x7FFFFFFFu) return std::nullopt;
        }
    }
    auto pattern = static_cast<std::uint32_t>(value);
    if (negative) pattern = 0u - pattern;
    return static_cast<std::int32_t>(pattern);
}

std::optional<std::int32_t> Console::ReadNumber() {
    for (;;) {
        std::string line = EnterLine();
        std::size_t start = 0;
        while (start < line.size() && static_cast<std::uint8_t>(line[start]) <= 32) ++start;
        if (start == line.size()) continue;  // nothing but blanks: wait for the next line
        std::size_t end = start;
        while (end < line.size() && static_cast<std::uint8_t>(line[end]) > 32) ++end;
        return ParseNumberRun(std::string_view(line).substr(start, end - start));
    }
}

}  // namespace labeldesk
