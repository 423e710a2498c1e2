// The world a test's programs run in, and the test program's own: an environment built from
// nothing, so that no setting of the shell that runs the tests (LABELDESK_SHEET, LPDEST, a
// locale, a terminal type, its fonts) reaches a program under test, and fonts of the tests' own.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace labeldesk {

using Variables = std::map<std::string, std::string>;

// The locale a test's program runs in unless the test names another (LANG and LC_ALL).
constexpr const char* TestLocale = "C.UTF-8";

// The fontconfig configuration the build wrote for the tests: the fonts of the packages the
// tests install, and nothing else the machine has, with a cache in the build folder.
std::string TestFontConfiguration();

// The whole environment of a program a test runs: PATH, HOME at `home` and the XDG folders under
// it, the locale TestLocale, FONTCONFIG_FILE at the tests' fonts, and the sanitizers' options
// the test itself was given; then `given`, which wins. A HOME given moves the XDG folders with it,
// where they are not given too.
Variables CleanEnvironment(const std::filesystem::path& home, const Variables& given = {});

// NAME=VALUE strings, as execve takes them.
std::vector<std::string> EnvironmentEntries(const Variables& variables);

// For the test program itself, before any test runs: its environment keeps only the
// sanitizers' options and GoogleTest's and CTest's own variables, and gets PATH, HOME at `home`,
// the XDG folders under it, the locale TestLocale and FONTCONFIG_FILE, as a program under test
// does; so the programs it starts in-process (labeldesk-sheet behind a sheet printer) and the
// tools it reads PDFs with see that world too. Every other setting is gone: the LABELDESK_
// ones, LPDEST and PRINTER, CUPS_SERVER, TERM and ESCDELAY, XDG_DATA_DIRS, POSIXLY_CORRECT,
// TMPDIR, FC_LANG...
void KeepOnlyTheTestsEnvironment(const std::filesystem::path& home);

}  // namespace labeldesk
