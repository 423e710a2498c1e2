#include "support/environment.h"

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace labeldesk {

namespace {

// What a program under test, and the test program, find their tools by.
constexpr const char* TestPath = "/usr/local/bin:/usr/bin:/bin";

// The sanitizers read their options (suppressions among them) in every process they are in.
constexpr const char* SanitizerOptions[] = {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"};

// The XDG folders, as the XDG rules place them under HOME.
constexpr std::pair<const char*, const char*> XdgFolders[] = {
    {"XDG_CONFIG_HOME", ".config"},
    {"XDG_CACHE_HOME", ".cache"},
    {"XDG_DATA_HOME", ".local/share"},
    {"XDG_STATE_HOME", ".local/state"},
};

// What the test program keeps of its own environment: the sanitizers' options, and what
// GoogleTest and CTest tell a test program while it runs (shards, output files).
bool KeptForTheTestProgram(const std::string& name) {
    for (const char* sanitizer : SanitizerOptions)
        if (name == sanitizer) return true;
    return name.starts_with("GTEST_") || name.starts_with("TEST_") || name == "XML_OUTPUT_FILE";
}

// The variables set alike in a program under test and in the test program.
Variables OwnWorld(const std::filesystem::path& home) {
    Variables variables{
        {"PATH", TestPath},
        {"HOME", home.string()},
        {"LANG", TestLocale},
        {"LC_ALL", TestLocale},
        {"FONTCONFIG_FILE", TestFontConfiguration()},
    };
    for (const auto& [name, under] : XdgFolders) variables[name] = (home / under).string();
    return variables;
}

}  // namespace

std::string TestFontConfiguration() { return LABELDESK_TEST_FONTS_CONF; }

Variables CleanEnvironment(const std::filesystem::path& home, const Variables& given) {
    const auto homeGiven = given.find("HOME");
    Variables variables =
        OwnWorld(homeGiven == given.end() ? home : std::filesystem::path(homeGiven->second));
    for (const char* name : SanitizerOptions)
        if (const char* value = std::getenv(name)) variables[name] = value;
    for (const auto& [name, value] : given) variables[name] = value;
    return variables;
}

std::vector<std::string> EnvironmentEntries(const Variables& variables) {
    std::vector<std::string> entries;
    for (const auto& [name, value] : variables) entries.push_back(name + "=" + value);
    return entries;
}

void KeepOnlyTheTestsEnvironment(const std::filesystem::path& home) {
    Variables kept = OwnWorld(home);
    for (char** entry = environ; *entry; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (!equals) continue;
        const std::string name(static_cast<const char*>(*entry), equals);
        if (KeptForTheTestProgram(name)) kept[name] = equals + 1;
    }
    ::clearenv();
    for (const auto& [name, value] : kept) ::setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace labeldesk
