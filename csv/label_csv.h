// Labels as rows of a CSV table: one row per label, its seven fields as columns, under a header
// row of the columns' names; UTF-8 text whichever encoding the data file's bytes are in.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "console/text_encoding.h"
#include "store/label_table.h"

namespace labeldesk {

// The columns' names in the header row, in record order.
constexpr std::array<std::string_view, FieldCount> CsvColumnNames{
    "code", "sort_key", "line1", "line2", "line3", "line4", "line5"};

// A field's bytes as CSV text holds them: code page 437 by its glyphs, UTF-8 as it is.
std::string Utf8OfField(std::string_view bytes, TextEncoding encoding);

// The header row and a label's row, in record order, each followed by `lineEnd`.
std::string CsvHeaderLine(std::string_view lineEnd);
std::string CsvLabelLine(const LabelRecord& record, std::string_view lineEnd,
                         TextEncoding encoding = TextEncoding::Cp437);

// The labels of a CSV text, or why it cannot be taken.
struct CsvLabels {
    std::vector<LabelRecord> Labels;
    // The row the first label is in: 2 after a header row, 1 without.
    std::size_t FirstRow = 1;
    // Empty when the text is taken; else one sentence naming the row and, where there is one,
    // the column ("row 3, column line2: the text is longer than 30 characters"), and then no
    // labels are given.
    std::string Refusal;
    // The encoding of the labels' bytes.
    TextEncoding Encoding = TextEncoding::Cp437;
    // The refusal is for a character that a code page 437 field cannot hold, which a UTF-8 data
    // file could.
    bool LacksCp437 = false;
};

// Takes labels from a CSV text (see ParseCsv). A first row that names any column (letter case
// and blanks around the names aside) is the header row: it must then name each column once, in
// any order. Without one the columns are in record order. Each further row is a label of exactly
// seven fields, each valid UTF-8, composed (NFC) before it is looked at; a line break in one is
// refused, and so is a 301st label.
// - `encoding` is the data file's, or none for a new file: then the labels are UTF-8 when a field
//   holds a character that a code page 437 field cannot hold, and code page 437 otherwise.
// - In code page 437 a field is taken when each of its characters has a code page 437 form, and
//   it is no longer than its field's width; a character whose byte the data file uses for its
//   line ends (♪ and ◙) or its end mark (→, Ctrl-Z) is refused.
// - In UTF-8 a character that is never stored (IsStorable: controls, zero-width and unassigned
//   characters) is refused, and the field's width is counted in cells, a wide character two.
CsvLabels LabelsFromCsv(std::string_view text, std::optional<TextEncoding> encoding = {});

}  // namespace labeldesk
