// A CUPS queue whose module cannot be loaded: the program goes on, and printing says why.
#include <gtest/gtest.h>

#include "printer/cups_printer.h"

namespace labeldesk {
namespace {

TEST(CupsModuleTest, AMissingModuleFailsEachJobThatPrints) {
    auto printer =
        OpenCupsPrinterFrom("/nonexistent/labeldesk-cups.so", "labels");
    ASSERT_NE(printer, nullptr);
    printer->BeginJob("nothing");
    EXPECT_EQ(printer->EndJob().Status, PrintStatus::Done);
    printer->BeginJob("label");
    EXPECT_FALSE(printer->PrintLine("JOHN SMITH"));
    PrintOutcome outcome = printer->EndJob();
    EXPECT_EQ(outcome.Status, PrintStatus::Failed);
    EXPECT_EQ(outcome.Message.rfind("CUPS printing cannot be loaded: ", 0), 0u) << outcome.Message;
    EXPECT_NE(outcome.Message.find("labeldesk-cups.so"), std::string::npos) << outcome.Message;
}

}  // namespace
}  // namespace labeldesk
