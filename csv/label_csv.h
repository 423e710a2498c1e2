// Labels as rows of a CSV table: one row per label, its seven fields as columns, under a header
// row of the columns' names; UTF-8 text in place of the code page 437 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "store/label_table.h"

namespace labeldesk {

// The columns' names in the header row, in record order.
constexpr std::array<std::string_view, FieldCount> CsvColumnNames{
    "code", "sort_key", "line1", "line2", "line3", "line4", "line5"};

// The header row and a label's row, in record order, each followed by `lineEnd`.
std::string CsvHeaderLine(std::string_view lineEnd);
std::string CsvLabelLine(const LabelRecord& record, std::string_view lineEnd);

// The labels of a CSV text, or why it cannot be taken.
struct CsvLabels {
    std::vector<LabelRecord> Labels;
    // The row the first label is in: 2 after a header row, 1 without.
    std::size_t FirstRow = 1;
    // Empty when the text is taken; else one sentence naming the row and, where there is one,
    // the column ("row 3, column line2: the text is longer than 30 characters"), and then no
    // labels are given.
    std::string Refusal;
};

// Takes labels from a CSV text (see ParseCsv). A first row that names any column (letter case
// and blanks around the names aside) is the header row: it must then name each column once, in
// any order. Without one the columns are in record order. Each further row is a label of exactly
// seven fields. A field is taken when it is UTF-8 whose characters all have a code page 437 form,
// and no longer than its field's width; a line break, or a character whose byte the data file
// uses for its line ends (♪ and ◙) or its end mark (→, Ctrl-Z), is refused, and so is a 301st
// label.
CsvLabels LabelsFromCsv(std::string_view text);

}  // namespace labeldesk
