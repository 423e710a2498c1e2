// The terminal's terminfo strings, read one way: every capability the program sends or matches
// comes through here.
#pragma once

#include <string>

namespace labeldesk {

// A string capability of the terminfo entry set up last (setupterm), its padding taken out; empty
// where the terminal lacks it. Every terminfo string the program sends comes through here, so no
// padding mark of an old terminal's delays ever shows as text.
std::string TerminfoString(const char* name);
// A parametrised capability from TerminfoString filled in with its parameters.
std::string TerminfoFilled(const std::string& capability, int first, int second = 0);

}  // namespace labeldesk
