/*
 * Takes the padding marks out of a terminal's strings both after the lookup by name and after the
 * parameters are filled in; a missing capability comes out empty and stays empty when filled.
 */
#include "terminal/terminfo.h"

#include <curses.h>
#include <term.h>

namespace labeldesk {

namespace {

// terminfo's padding ("$<5>", "$<2*/>") is a delay for terminals of long ago; written out it
// would show as text.
std::string WithoutPadding(const char* text) {
    std::string plain;
    for (const char* at = text; *at != '\0'; ++at) {
        if (at[0] == '$' && at[1] == '<') {
            const char* end = at + 2;
            while ((*end >= '0' && *end <= '9') || *end == '.' || *end == '*' || *end == '/') ++end;
            if (*end == '>') {
                // The loop's own ++at then steps past '>', so "a$<5>b" gives "ab"; an unclosed
                // "$<" stays as text.
                at = end;
                continue;
            }
        }
        plain += *at;
    }
    return plain;
}

}  // namespace

std::string TerminfoString(const char* name) {
    char* text = tigetstr(name);
    // tigetstr answers -1 for a name that is no string capability, null for an absent one.
    if (text == nullptr || text == reinterpret_cast<char*>(-1)) return {};
    return WithoutPadding(text);
}

std::string TerminfoFilled(const std::string& capability, int first, int second) {
    if (capability.empty()) return {};
    const char* text = tiparm(capability.c_str(), first, second);
    return text == nullptr ? std::string{} : WithoutPadding(text);
}

}  // namespace labeldesk
