// Labels as the form hands them to labeldesk-sheet on its standard input: every field of each
// label, written with its length, so that no byte of a label is ever taken for the format's own
// and nothing is counted off by lines.
//   labeldesk labels 1\n
//   then for each label its seven fields, code, sort key and the five lines, each as
//   LENGTH:BYTES\n
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "printer/printer.h"

namespace labeldesk {

constexpr std::string_view LabelStreamStart = "labeldesk labels 1\n";

// The label's fields added to a stream that began with LabelStreamStart.
void AddToLabelStream(std::string& stream, const LabelToPrint& label);

struct StreamedLabel {
    std::string Code;
    std::string SortKey;
    std::array<std::string, PrintedLineCount> Lines;
};
// The labels of a stream, or a sentence saying where it is not one.
struct LabelStreamRead {
    std::vector<StreamedLabel> Labels;
    std::string Failure;
};
LabelStreamRead ReadLabelStream(std::string_view stream);

}  // namespace labeldesk
