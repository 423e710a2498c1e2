// How LABELDESK_PRINTER is read, and the labels the form hands to labeldesk-sheet.
#include <gtest/gtest.h>

#include <optional>

#include "label/label_stream.h"
#include "printer/printer.h"
#include "printer/sheet_printer.h"

namespace labeldesk {
namespace {

// Checks how a printer setting's text becomes a kind and a target, which pairs of printer and
// sheet OpenPrinter accepts, where the next print starts on a sheet, and the label stream. The
// stream is one start line, then labels of seven fields, each field written as its length, a
// colon, its bytes and a line end. The tests build streams with AddToLabelStream or by hand and
// pass them to ReadLabelStream, which must give back either the labels or a failure text and no
// labels.
TEST(PrinterSettingTest, EachValueNamesOneKindOfPrinter) {
    struct Case {
        const char* Value;
        PrinterKind Kind;
        const char* Target;
    };
    const Case cases[] = {
        {"", PrinterKind::Device, "LPT1.PRN"},
        {"/dev/usb/lp0", PrinterKind::Device, "/dev/usb/lp0"},
        {"cups:", PrinterKind::CupsQueue, ""},
        {"cups:labels/small", PrinterKind::CupsQueue, "labels/small"},
        // A PDF file whether or not a sheet is set: without one it is refused, not made a file.
        {"pdf:out.pdf", PrinterKind::PdfFile, "out.pdf"},
        // No path after it: the file of that name, as before.
        {"pdf:", PrinterKind::Device, "pdf:"},
        {"CUPS:labels", PrinterKind::Device, "CUPS:labels"},
    };
    for (const Case& c : cases) {
        const PrinterSetting setting = ReadPrinterSetting(c.Value);
        EXPECT_EQ(setting.Kind, c.Kind) << c.Value;
        EXPECT_EQ(setting.Target, c.Target) << c.Value;
        // The text as given is kept beside what was read from it: an empty setting has the target
        // LPT1.PRN but still an empty Value.
        EXPECT_EQ(setting.Value, c.Value);
    }
}

// Goes through the pairings of printer and sheet: a refusal is a null ThePrinter with the reason
// in Refusal. A sheet needs a PDF printer here and a PDF printer needs a sheet, while a text
// device opens without one.
TEST(PrinterSettingTest, ASheetGoesOnlyToAPrinterThatTakesOne) {
    const std::optional<SheetSettings> sheet = ParseSettings("a4-3x7", "", "", "").Settings;
    ASSERT_TRUE(sheet);
    PrinterChoice device = OpenPrinter(ReadPrinterSetting(""), sheet, "QEVA.DAT");
    EXPECT_EQ(device.ThePrinter, nullptr);
    // The setting was empty, so the message has to name the file it stands for. Only this part of
    // the wording is pinned.
    EXPECT_NE(device.Refusal.find("not to the file LPT1.PRN, which takes text"), std::string::npos)
        << device.Refusal;
    // The target is the data file's name, as passed in the third argument, with a tilde added. The
    // next check opens the same sheet on another PDF name, so it is the name that is refused here.
    PrinterChoice own = OpenPrinter(ReadPrinterSetting("pdf:QEVA.DAT~"), sheet, "QEVA.DAT");
    EXPECT_EQ(own.ThePrinter, nullptr);
    EXPECT_NE(own.Refusal.find("would write each PDF over the data file's backup"),
              std::string::npos)
        << own.Refusal;
    EXPECT_NE(OpenPrinter(ReadPrinterSetting("pdf:out.pdf"), sheet, "QEVA.DAT").ThePrinter,
              nullptr);
    EXPECT_NE(OpenPrinter(ReadPrinterSetting(""), std::nullopt, "QEVA.DAT").ThePrinter, nullptr);
    PrinterChoice pdf = OpenPrinter(ReadPrinterSetting("pdf:out.pdf"), std::nullopt, "QEVA.DAT");
    EXPECT_EQ(pdf.ThePrinter, nullptr);
    EXPECT_NE(pdf.Refusal.find("needs a sheet layout: set LABELDESK_SHEET"), std::string::npos)
        << pdf.Refusal;
}

TEST(SheetPositionTest, EachPrintStartsAfterTheLastPositionUsed) {
    struct Case {
        // Start and Next count positions from 1, so a full page leads back to 1 and not to 0. The
        // cases fit (Start - 1 + Labels) % PerPage + 1: 5 and 44 labels of 21 give 48 % 21 + 1 =
        // 7.
        int Start, Labels, PerPage, Next;
    };
    const Case cases[] = {
        {8, 3, 21, 11}, {1, 1, 21, 2},  {19, 3, 21, 1}, {20, 3, 21, 2}, {21, 1, 21, 1},
        {5, 42, 21, 5}, {5, 44, 21, 7}, {1, 0, 21, 1},  {1, 1, 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextStart(c.Start, c.Labels, c.PerPage), c.Next)
            << c.Labels << " labels from " << c.Start << " of " << c.PerPage;
}

// The awkward text is built with its length, 12, because a string made from the literal alone
// would end at the NUL, after 8 bytes.
TEST(LabelStreamTest, EveryByteOfALabelComesBackAsItWas) {
    // Line ends, the format's own colon and digits, code page 437 bytes and a NUL are all text.
    const std::string awkward("12:\n\r\n\x82\xDB\0end", 12);
    std::string stream(LabelStreamStart);
    AddToLabelStream(stream, {"A1", "KEY", {"JOHN", "", awkward, " ", "5"}});
    // A label whose seven fields are all empty still counts as a label, so two must come back.
    AddToLabelStream(stream, {"", "", {"", "", "", "", ""}});
    const LabelStreamRead read = ReadLabelStream(stream);
    ASSERT_EQ(read.Failure, "");
    ASSERT_EQ(read.Labels.size(), 2u);
    EXPECT_EQ(read.Labels[0].LabelCode, "A1");
    EXPECT_EQ(read.Labels[0].SortKey, "KEY");
    EXPECT_EQ(read.Labels[0].Lines, (std::array<std::string, 5>{"JOHN", "", awkward, " ", "5"}));
    EXPECT_EQ(read.Labels[1].Lines, (std::array<std::string, 5>{}));
}

TEST(LabelStreamTest, AStreamCutShortOrGarbledIsRefusedWhole) {
    std::string stream(LabelStreamStart);
    AddToLabelStream(stream, {"A1", "KEY", {"JOHN", "", "", "", ""}});
    // Holds the start line and one complete label. Several bad streams begin with it, which shows
    // that a good first label is dropped too when a later one fails.
    const std::string whole = stream;
    AddToLabelStream(stream, {"B2", "KEY", {"MARY", "", "", "", ""}});
    const std::string bad[] = {
        whole + "2:B2\n3:KEY\n4:MARY\n",      // a label without its last lines
        stream.substr(0, stream.size() - 1),  // the last field's end is missing
        whole + "9:B2\n",                     // a length past the end
        whole + "x:B2\n",                     // no length
        "labeldesk labels 2\n",               // another format
        "CODE\r\nKEY\r\n",                    // a data file's text
    };
    for (const std::string& text : bad) {
        const LabelStreamRead read = ReadLabelStream(text);
        EXPECT_TRUE(read.Labels.empty()) << text;
        EXPECT_NE(read.Failure, "") << text;
    }
    // Labels are counted from 1 in the message: the first is complete, and the second has one
    // field of its seven.
    EXPECT_EQ(ReadLabelStream(whole + "2:B2\n").Failure,
              "label 2 of the label stream is cut short or garbled");
}

TEST(LabelStreamTest, TheStreamSaysItsLabelsEncodingAndRefusesOneItDoesNotKnow) {
    // A UTF-8 label goes as its bytes, and is read back as UTF-8, not as code page 437.
    const std::string greek = "\u0391\u03b8\u03ae\u03bd\u03b1 \u5317\u4eac";
    std::string stream = LabelStreamStartIn(TextEncoding::Utf8);
    EXPECT_EQ(stream, "labeldesk labels 1 utf-8\n");
    AddToLabelStream(stream, {"\u0141\u00f3d\u017a", "KEY", {greek, "", "", "", ""}});
    const LabelStreamRead read = ReadLabelStream(stream);
    ASSERT_EQ(read.Failure, "");
    EXPECT_EQ(read.Encoding, TextEncoding::Utf8);
    ASSERT_EQ(read.Labels.size(), 1u);
    EXPECT_EQ(read.Labels[0].LabelCode, "\u0141\u00f3d\u017a");
    EXPECT_EQ(read.Labels[0].Lines[0], greek);
    // A code page 437 stream starts as it always did.
    EXPECT_EQ(LabelStreamStartIn(TextEncoding::Cp437), LabelStreamStart);

    // One complete label: the code A1 and six empty fields. It follows every start line below, so
    // a refusal can come only from the start line.
    const std::string label = "2:A1\n0:\n0:\n0:\n0:\n0:\n0:\n";
    const struct {
        std::string Start;
        std::optional<TextEncoding> Read;  // none: refused
    } starts[] = {
        {"labeldesk labels 1\n", TextEncoding::Cp437},
        {"labeldesk labels 1 cp437\n", TextEncoding::Cp437},
        {"labeldesk labels 1 utf-8\n", TextEncoding::Utf8},
        {"labeldesk labels 1 UTF-8\n", std::nullopt},
        {"labeldesk labels 1 latin1\n", std::nullopt},
        {"labeldesk labels 1 utf-8 \n", std::nullopt},
        {"labeldesk labels 1 \n", std::nullopt},
        {"labeldesk labels 1utf-8\n", std::nullopt},
        {"labeldesk labels 11\n", std::nullopt},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.Start);
        const LabelStreamRead got = ReadLabelStream(start.Start + label);
        if (start.Read) {
            EXPECT_EQ(got.Failure, "");
            EXPECT_EQ(got.Encoding, *start.Read);
            EXPECT_EQ(got.Labels.size(), 1u);
        } else {
            EXPECT_NE(got.Failure, "");
            EXPECT_TRUE(got.Labels.empty());
        }
    }
    // The message quotes the encoding's name as it stood in the start line.
    EXPECT_EQ(ReadLabelStream("labeldesk labels 1 latin1\n" + label).Failure,
              "the label stream's labels are in \"latin1\", which is neither cp437 nor utf-8");
}

}  // namespace
}  // namespace labeldesk
