// Labels as the form hands them to labeldesk-sheet on its standard input: every field of each
// label, written with its length, so that no byte of a label is ever taken for the format's own
// and nothing is counted off by lines.
//   labeldesk labels 1\n           the fields in code page 437, or
//   labeldesk labels 1 utf-8\n     the fields in UTF-8 (" cp437" may name code page 437 too)
//   then for each label its seven fields, code, sort key and the five lines, each as
//   LENGTH:BYTES\n
// The labels of one stream are in one encoding, their data file's.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "printer/printer.h"

namespace labeldesk {

// The start of a stream of code page 437 labels.
constexpr std::string_view LabelStreamStart = "labeldesk labels 1\n";
// The start of a stream of labels in `encoding`.
std::string LabelStreamStartIn(TextEncoding encoding);

// The label's fields, as they are, added to a stream that began with LabelStreamStartIn its
// encoding.
void AddToLabelStream(std::string& stream, const LabelToPrint& label);

struct StreamedLabel {
    std::string Code;
    std::string SortKey;
    std::array<std::string, PrintedLineCount> Lines;
};
// The labels of a stream, or a sentence saying where it is not one.
struct LabelStreamRead {
    std::vector<StreamedLabel> Labels;
    TextEncoding Encoding = TextEncoding::Cp437;  // of every label's fields
    std::string Failure;
};
LabelStreamRead ReadLabelStream(std::string_view stream);

}  // namespace labeldesk
