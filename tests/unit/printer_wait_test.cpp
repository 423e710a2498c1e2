/*
 * Checks how the text of LABELDESK_PRINTER_WAIT becomes a wait. The first test hands texts
 * straight to ParsePrinterWait and looks at the seconds or the refusal; the second goes through
 * the environment and looks at the milliseconds a printer would get. The environment is shared by
 * the whole process, so the second test sets or unsets the variable for each case and leaves it
 * unset.
 */
#include "printer/printer_wait.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace labeldesk {
namespace {

// Both limits are tried from either side, 0 and 1, 3600 and 3601, and the twenty-digit number is
// too large even for 64 bits, so it must be refused and not wrap round into range.
TEST(PrinterWait, TakesWholeSecondsFromOneToAnHourAndRefusesTheRestNamingTheSetting) {
    struct Case {
        const char* Text;
        std::optional<int> Seconds;  // none: refused
    } cases[] = {
        {"", 10},  // no setting: the usual ten seconds
        {"2", 2},
        {"1", 1},
        {"3600", 3600},
        {"007", 7},
        {"0", std::nullopt},
        {"3601", std::nullopt},
        {"-5", std::nullopt},
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"10s", std::nullopt},
        {"1.5", std::nullopt},
        {"ten", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.Text + "\"");
        const PrinterWaitChoice choice = ParsePrinterWait(c.Text);
        if (c.Seconds) {
            EXPECT_EQ(choice.Refusal, "");
            EXPECT_EQ(choice.Seconds, *c.Seconds);
        } else {
            EXPECT_EQ(choice.Refusal, std::string("LABELDESK_PRINTER_WAIT \"") + c.Text +
                                          "\" is not a number of seconds from 1 to 3600");
        }
    }
}

// Every printer asks for the wait where it waits: the environment as it is then.
TEST(PrinterWait, MillisecondsFollowTheEnvironmentAndARefusedSettingKeepsTheDefault) {
    struct Case {
        const char* Value;  // nullptr: unset
        int Milliseconds;
    } cases[] = {{nullptr, 10000}, {"", 10000}, {"2", 2000}, {"3600", 3600000}, {"x", 10000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Value ? c.Value : "unset");
        if (c.Value)
            ::setenv("LABELDESK_PRINTER_WAIT", c.Value, 1);
        else
            ::unsetenv("LABELDESK_PRINTER_WAIT");
        EXPECT_EQ(PrinterWaitMilliseconds(), c.Milliseconds);
        // The null check comes first because a std::string cannot be made from a null pointer.
        // Only "x" has a refusal, though its wait is the same 10000 as when unset.
        EXPECT_EQ(PrinterWaitFromEnvironment().Refusal.empty(),
                  c.Value == nullptr || std::string(c.Value) != "x");
    }
    ::unsetenv("LABELDESK_PRINTER_WAIT");
}

}  // namespace
}  // namespace labeldesk
