// A CUPS queue whose module cannot be loaded: the program goes on, and printing says why.
#include <gtest/gtest.h>

#include "printer/cups_printer.h"

namespace labeldesk {
namespace {

TEST(CupsModuleTest, AModuleThatCannotBeLoadedFailsEachJobThatPrints) {
    struct Case {
        const char* Module;
        const char* Why;  // what the message names after its words
    };
    // No file there; a library that is not the module (it lacks the module's entry).
    const Case cases[] = {
        {"/nonexistent/labeldesk-cups.so", "labeldesk-cups.so"},
        {"libm.so.6", "LabeldeskCupsModuleEntry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Module);
        std::unique_ptr<CupsQueue> printer = OpenCupsPrinterFrom(c.Module, "labels");
        ASSERT_NE(printer, nullptr);
        printer->BeginJob("nothing");
        EXPECT_EQ(printer->EndJob().Status, PrintStatus::Done);
        printer->BeginJob("label");
        EXPECT_FALSE(printer->PrintLine("JOHN SMITH"));
        PrintOutcome outcome = printer->EndJob();
        EXPECT_EQ(outcome.Status, PrintStatus::Failed);
        EXPECT_EQ(outcome.Message.rfind("CUPS printing cannot be loaded: ", 0), 0u)
            << outcome.Message;
        EXPECT_NE(outcome.Message.find(c.Why), std::string::npos) << outcome.Message;
    }
}

}  // namespace
}  // namespace labeldesk
