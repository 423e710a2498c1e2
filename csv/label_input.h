// Labels from the file a user has: the CSV text of any spreadsheet, or a vCard file of any
// address book, told apart by what they hold, in whatever encoding they were written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/text_encoding.h"
#include "csv/label_csv.h"

namespace labeldesk {

// Takes labels from a file's bytes, read as ReadInputText reads them (a byte-order mark, else
// `reading.InputEncoding`): a vCard file (IsVcardText) by LabelsFromVcards, any other text by
// LabelsFromCsv. Text that is not valid in the encoding it is converted from is refused by its row
// (for a vCard, its line); a field that is not valid UTF-8 says to name the encoding with
// --input-encoding.
CsvLabels LabelsFromInput(std::string_view bytes, std::optional<TextEncoding> encoding = {},
                          const CsvReading& reading = {});

// Whether the file's bytes are a vCard file, from its start alone.
bool IsVcardFile(std::string_view bytes, const std::optional<std::string>& encoding);

}  // namespace labeldesk
