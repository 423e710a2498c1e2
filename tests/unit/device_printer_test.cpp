/*
 * Drives a printer opened on a path through BeginJob, PrintLine or PrintLabel, and EndJob, then
 * compares the bytes left on disk and the outcome reported. Ordinary files in a temporary folder
 * stand in for the device, so output can be read back exactly. The later tests use a path that
 * cannot be opened and a named pipe without a reader. There the print call returns false, and
 * EndJob carries the failure and its message.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "printer/printer.h"
#include "support/test_folder.h"
#include "system/signals.h"

namespace labeldesk {
namespace {

namespace fs = std::filesystem;

class DevicePrinterTest : public ::testing::Test {
  protected:
    // Binary mode keeps each CR LF as two bytes for the comparison. A file that cannot be opened
    // reads as an empty string, not as an error.
    std::string Bytes(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    const TempDir Folder;
    // Initialised from Folder, so it must stay declared after it: members are built in declaration
    // order.
    const fs::path Dir = Folder.Path();
};

TEST_F(DevicePrinterTest, AppendsEachLineWithCrLfAndMakesTheFileOnlyWhenSomethingIsPrinted) {
    fs::path file = Dir / "LPT1.PRN";
    auto printer = OpenDevicePrinter(file);
    EXPECT_FALSE(fs::exists(file)) << "no empty printer file is left behind by a mere start";
    printer->BeginJob("nothing");
    EXPECT_EQ(printer->EndJob().Status, PrintStatus::Done);
    EXPECT_FALSE(fs::exists(file));

    printer->BeginJob("two lines");
    EXPECT_TRUE(printer->PrintLine("A"));
    EXPECT_TRUE(printer->PrintLine(""));
    EXPECT_EQ(printer->EndJob().Status, PrintStatus::Done);
    // A second printer on the same path, opened while the first still exists, must add to the file
    // and not truncate it. Its single space comes after the "A" and the empty line already there.
    auto again = OpenDevicePrinter(file);
    again->BeginJob("one more");
    EXPECT_TRUE(again->PrintLine(" "));
    again->EndJob();
    EXPECT_EQ(Bytes(file), "A\r\n\r\n \r\n");

    // A label is its five lines as they are stored, then one blank line.
    again->BeginJob("a label");
    EXPECT_TRUE(again->PrintLabel({"CODE", "KEY", {"JOHN", "", " 2 HIGH ST ", "", "Z"}},
                                  TextEncoding::Cp437));
    EXPECT_EQ(again->EndJob().Status, PrintStatus::Done);
    // The blank line after a label is a space and CR LF, while an empty line inside the label is
    // CR LF alone.
    EXPECT_EQ(Bytes(file), "A\r\n\r\n \r\nJOHN\r\n\r\n 2 HIGH ST \r\n\r\nZ\r\n \r\n");
}

TEST_F(DevicePrinterTest, ALabelReachesTheDeviceInItsDataFilesEncodingByteForByte) {
    // The same label held by a code page 437 file and by a UTF-8 one: each goes as it is held.
    const struct {
        TextEncoding Encoding;
        std::string Name;
        std::string Town;
    } labels[] = {
        {TextEncoding::Cp437,
         "Ren\x82"
         "e Lef\x8A"
         "vre \xDB",
         "\x9C 5"},
        {TextEncoding::Utf8, "Ren\u00e9e Lef\u00e8vre \u2588",
         "\u0141\u00f3d\u017a \u041c\u043e\u0441\u043a\u0432\u0430 \u5317\u4eac"},
    };
    for (const auto& label : labels) {
        SCOPED_TRACE(label.Name);
        // Output is appended, so each case needs its own file. The first three bytes are "Ren" in
        // both cases, and only the encoding's number tells the names apart.
        const fs::path file =
            Dir / (label.Name.substr(0, 3) + std::to_string(static_cast<int>(label.Encoding)));
        auto printer = OpenDevicePrinter(file);
        printer->BeginJob("a label");
        EXPECT_TRUE(printer->PrintLabel({"C1", "KEY", {label.Name, label.Town, "", "", ""}},
                                        label.Encoding));
        EXPECT_EQ(printer->EndJob().Status, PrintStatus::Done);
        EXPECT_EQ(Bytes(file), label.Name + "\r\n" + label.Town + "\r\n\r\n\r\n\r\n \r\n");
    }
}

TEST_F(DevicePrinterTest, APrinterThatIsNotThereFailsOnlyWhenALineIsPrinted) {
    auto printer = OpenDevicePrinter((Dir / "no-such-dir" / "lp").string());
    printer->BeginJob("nothing to print");
    EXPECT_EQ(printer->EndJob().Status, PrintStatus::Done);

    printer->BeginJob("one line");
    EXPECT_FALSE(printer->PrintLine("A"));
    EXPECT_FALSE(printer->PrintLine("B")) << "the rest of a failed job is dropped";
    PrintOutcome outcome = printer->EndJob();
    EXPECT_EQ(outcome.Status, PrintStatus::Failed);
    // rfind from position 0 matches only at the start, so the text after the colon is left open.
    EXPECT_EQ(outcome.Message.rfind("No such file or directory: ", 0), 0u) << outcome.Message;
}

TEST_F(DevicePrinterTest, AnUnpluggedDeviceDoesNotBecomeAFile) {
    const std::string device = "/dev/labeldesk-test-no-such-printer";
    auto printer = OpenDevicePrinter(device);
    printer->BeginJob("label");
    EXPECT_FALSE(printer->PrintLine("A"));
    EXPECT_EQ(printer->EndJob().Status, PrintStatus::Failed);
    EXPECT_FALSE(fs::exists(device));
}

TEST_F(DevicePrinterTest, APipeWithoutItsReaderFailsInsteadOfHangingOrKilling) {
    CatchBreakSignals();  // as at start-up: a broken pipe is an error of the write
    fs::path pipe = Dir / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    {
        auto printer = OpenDevicePrinter(pipe);
        printer->BeginJob("no reader");
        EXPECT_FALSE(printer->PrintLine("A"));
        EXPECT_EQ(printer->EndJob().Status, PrintStatus::Failed);
    }
    // A non-blocking open for reading succeeds without a writer. The order matters: the reader
    // must be there when the printer is opened and gone before the line is printed, because
    // "Broken pipe" is the error of a write to a pipe already open.
    int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    auto printer = OpenDevicePrinter(pipe);
    ::close(reader);
    printer->BeginJob("reader gone");
    EXPECT_FALSE(printer->PrintLine("A"));
    PrintOutcome outcome = printer->EndJob();
    EXPECT_EQ(outcome.Status, PrintStatus::Failed);
    EXPECT_NE(outcome.Message.find("Broken pipe"), std::string::npos) << outcome.Message;
}

}  // namespace
}  // namespace labeldesk
