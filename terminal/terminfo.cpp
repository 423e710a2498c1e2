#include "terminal/terminfo.h"

#include <curses.h>
#include <term.h>

#include <algorithm>

namespace labeldesk {

std::optional<TerminalDescription> ReadTerminfo(const std::string& type, int fd) {
    int status = 0;
    TERMINAL* before = cur_term;
    // The description's own lines and columns, not the library's guess at the window's size: the
    // terminal room asks the terminal itself for that (terminal.cpp).
    use_env(FALSE);
    if (setupterm(type.c_str(), fd, &status) != OK) return std::nullopt;
    TerminalDescription description;
    const CapabilityTable& table = Capabilities();
    for (const StringCapability& capability : table.Strings) {
        const char* text = tigetstr(capability.Name);
        if (text != nullptr && text != reinterpret_cast<char*>(-1))
            StoreString(description, capability.Name, text);
    }
    for (const FlagCapability& capability : table.Flags)
        description.*capability.Field = tigetflag(capability.Name) > 0;
    for (const NumberCapability& capability : table.Numbers)
        description.*capability.Field = std::max(0, tigetnum(capability.Name));
    // Nothing more is read from it: the library's own copy goes at once.
    del_curterm(cur_term);
    if (before != nullptr) set_curterm(before);
    return description;
}

}  // namespace labeldesk
