// labeldesk-sheet --labels takes a label stream's header whole or not at all: a stream that lacks
// any one line of the header the form writes is refused, naming the line, and nothing is drawn.
// The lines are those DescribeSettings writes, so a setting added to the header is covered here
// as soon as it is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "label/label_record.h"
#include "label/label_stream.h"
#include "label/sheet_layout.h"
#include "support/run_program.h"
#include "support/test_folder.h"

namespace labeldesk {
namespace {

namespace fs = std::filesystem;

// The header's first line, then a line a setting, as the form writes them for `settings`.
std::vector<std::string> HeaderLines(const SheetSettings& settings, TextEncoding encoding) {
    const std::string header = LabelStreamStartFor(settings, encoding);
    std::vector<std::string> lines;
    for (std::size_t from = 0, end; (end = header.find('\n', from)) != std::string::npos;
         from = end + 1)
        lines.push_back(header.substr(from, end + 1 - from));
    return lines;
}

TEST(SheetProgramStreamHeader, AStreamThatLacksAnyOneSettingIsRefusedAndNothingDrawn) {
    TempDir dir;
    LabelRecord label;
    label.LabelCode = "R1";
    label.SortKey = "X";
    label.Lines = {"Anna Berg", "Storgatan 1", "Oslo", "", ""};
    std::string labels;
    AddToLabelStream(labels, label);
    const struct {
        const char* Name;
        const char* Layout;
        const char* Start;
        const char* Offset;
        const char* Outline;
        const char* Barcode;
        const char* Padding;
        TextEncoding Encoding;
    } prints[] = {
        {"a4-3x7 as it comes", "a4-3x7", "", "", "", "", "", TextEncoding::Cp437},
        {"a sheet of several grids from 3, moved, outlined, with QR codes",
         "custom:210x297:2x4:99x50:6,10:99,52:1x1:6,230:99,0", "3", "1.5,-2", "1", "qr", "3",
         TextEncoding::Utf8},
        {"the continuous roll with Code 128", "roll-62", "", "", "", "code128", "",
         TextEncoding::Utf8},
        {"the turned roll", "roll-29x90", "", "", "", "", "", TextEncoding::Cp437},
    };
    for (const auto& print : prints) {
        SCOPED_TRACE(print.Name);
        const SettingsChoice choice = ParseSettings(print.Layout, print.Start, print.Offset,
                                                    print.Outline, print.Barcode, print.Padding);
        ASSERT_TRUE(choice.Settings) << choice.Refusal;
        const std::vector<std::string> lines = HeaderLines(*choice.Settings, print.Encoding);
        // The first line, and a setting a line after it.
        ASSERT_EQ(lines.size(), DescribedSettingCount + 1);
        std::string whole;
        for (const std::string& line : lines) whole += line;
        // The header whole draws the labels: the refusals below are of the line left out.
        const ProgramRun drawn = RunProgram(
            LABELDESK_SHEET_BINARY, {"--labels", "-o", "out.pdf", "-"}, dir.Path(), whole + labels);
        ASSERT_EQ(drawn.Status, 0) << Shown(drawn);
        ASSERT_TRUE(ReadFileBytes(dir / "out.pdf").value_or("").starts_with("%PDF-"));
        fs::remove(dir / "out.pdf");
        for (std::size_t left = 1; left < lines.size(); ++left) {
            const std::string name = lines[left].substr(0, lines[left].find(' '));
            SCOPED_TRACE("without the line " + lines[left]);
            std::string lacking;
            for (std::size_t at = 0; at < lines.size(); ++at)
                if (at != left) lacking += lines[at];
            const ProgramRun run =
                RunProgram(LABELDESK_SHEET_BINARY, {"--labels", "-o", "out.pdf", "-"}, dir.Path(),
                           lacking + labels);
            EXPECT_EQ(run.Status, 1) << Shown(run);
            EXPECT_NE(run.Err.find("the label stream's header has no \"" + name +
                                   "\" line where it is due"),
                      std::string::npos)
                << run.Err;
            EXPECT_EQ(run.Out, "");
            EXPECT_FALSE(fs::exists(dir / "out.pdf"));
            fs::remove(dir / "out.pdf");
        }
    }
}

}  // namespace
}  // namespace labeldesk
