// Labels from the file a user has: the CSV text of any spreadsheet, or a vCard file of any
// address book, told apart by what they hold, in whatever encoding they were written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/text_encoding.h"
#include "csv/input_text.h"
#include "csv/label_csv.h"

namespace labeldesk {

// Takes labels from a file's bytes, read as ReadInputText reads them (a byte-order mark, else
// `reading.InputEncoding`): a vCard file (IsVcardText) by LabelsFromVcards, any other text by
// LabelsFromCsv. Text that is not valid in the encoding it is converted from is refused by its row
// (for a vCard, its line); a field that is not valid UTF-8 says to name the encoding with
// --input-encoding.
CsvLabels LabelsFromInput(std::string_view bytes, std::optional<TextEncoding> encoding = {},
                          const CsvReading& reading = {});

// The labels of a file's bytes as LabelsFromInput takes them, in the encoding given, read from the
// first again as often as asked: a CSV text a row at a time (CsvLabelRows), so that a mailing of
// any length takes little memory beside its text; a vCard file's cards whole.
class InputLabels {
  public:
    InputLabels(std::string_view bytes, TextEncoding encoding, const CsvReading& reading);
    bool FromVcards() const { return Vcard; }
    // Starts again from the first label.
    void Restart();
    // The next label and how a refusal names it ("row 3", "card 2 (line 14)"); false at the end
    // and where the file is refused (Refusal).
    bool Next(LabelRecord& label, std::string& place);
    // "" while the file is taken; else the sentence LabelsFromInput refuses it with.
    const std::string& Refusal() const { return Refused; }

  private:
    InputText Input;
    TextEncoding Encoding;
    CsvReading Reading;
    bool Vcard = false;
    std::optional<CsvLabelRows> Rows;
    CsvLabels Cards;
    std::size_t At = 0;
    std::string Refused;
};

// Whether the file's bytes are a vCard file, from its start alone.
bool IsVcardFile(std::string_view bytes, const std::optional<std::string>& encoding);

}  // namespace labeldesk
