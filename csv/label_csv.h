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
#include "csv/label_template.h"
#include "csv/vcard.h"
#include "store/label_table.h"

namespace labeldesk {

// The columns' names in the header row, in record order.
constexpr std::array<std::string_view, FieldCount> CsvColumnNames{
    "code", "sort_key", "line1", "line2", "line3", "line4", "line5"};

// The same columns by the titles the form shows its fields under, which a header may use too.
constexpr std::array<std::string_view, FieldCount> FormFieldTitles{
    "Label Code", "Sort Key", "Line # 1", "Line # 2", "Line # 3", "Line # 4", "Line # 5"};

// How a field is written for a spreadsheet that opens the CSV text.
// - Plain: as it is, except that a field which import would take for one written by Spreadsheet
//   (below) gets a "'" before it, so that every label comes back as it was: a field that starts
//   with "'"s and then one of = + - @ tab CR, and a field of the form ="TEXT" (TEXT without a
//   quote).
// - Spreadsheet: besides, no field reaches a spreadsheet as a formula, and none that it would
//   take for a number or a date is turned into one. A field that starts with = + - @ tab or CR,
//   after any "'"s, gets a "'" before it; a field of digits with only blanks and . , / : - % e E
//   among them ("00042", "1/2", "1E5") is written ="00042", which Excel and LibreOffice both show
//   as the text 00042.
// Import (UnprotectedField) takes exactly these two forms back: the first "'" of "'"s before
// = + - @ tab or CR goes, and ="TEXT" becomes TEXT.
enum class CsvForm { Plain, Spreadsheet };
std::string ProtectedField(std::string_view text, CsvForm form);
std::string UnprotectedField(std::string_view field);

// A field's bytes as CSV text holds them: code page 437 by its glyphs, UTF-8 as it is.
std::string Utf8OfField(std::string_view bytes, TextEncoding encoding);

// The header row and a label's row, in record order, each followed by `lineEnd`.
std::string CsvHeaderLine(std::string_view lineEnd);
std::string CsvLabelLine(const LabelRecord& record, std::string_view lineEnd,
                         TextEncoding encoding = TextEncoding::Cp437,
                         CsvForm form = CsvForm::Plain);
// Appends the label's row, as CsvLabelLine gives it, to `out`: made in place, for export's
// thousands of rows.
void AppendCsvLabelLine(std::string& out, const LabelRecord& record, std::string_view lineEnd,
                        TextEncoding encoding = TextEncoding::Cp437, CsvForm form = CsvForm::Plain);

// The labels of a CSV text, or why it cannot be taken.
struct CsvLabels {
    std::vector<LabelRecord> Labels;
    // The row the first label is in: 2 after a header row, 1 without.
    std::size_t FirstRow = 1;
    // The row each label is in, counted from 1 as a refusal counts them (for a vCard file, its
    // card), and how a refusal names it: "row 3", "card 2 (line 14)".
    std::vector<std::size_t> Rows;
    std::vector<std::string> Places;
    // Empty when the text is taken; else one sentence naming the row and, where there is one,
    // the column ("row 3, column line2: the text is longer than 30 characters"), and then no
    // labels are given.
    std::string Refusal;
    // The encoding of the labels' bytes.
    TextEncoding Encoding = TextEncoding::Cp437;
    // The refusal is for a character that a code page 437 field cannot hold, which a UTF-8 data
    // file could.
    bool LacksCp437 = false;
    // The refusal is for text that is not UTF-8, as a file in another encoding would be.
    bool NotUtf8 = false;
    // The labels are a vCard file's contacts, a label a card.
    bool FromVcards = false;
};

// How a CSV text is read beside its encoding.
struct CsvReading {
    // What separates the fields; found from the header row (FindCsvSeparator) where not given.
    std::optional<char> Separator;
    // The labels are made by templates from the columns a header row names, in place of the
    // seven columns of a label.
    std::optional<LabelTemplates> Templates;
    // A field longer than its width keeps as many of its first characters as it holds, and the
    // blanks it then ends with go, where it would be refused.
    bool Cut = false;
    // The encoding of a file without a byte-order mark, an iconv name; UTF-8 where none is given
    // (see ReadInputText).
    std::optional<std::string> InputEncoding;
    // Which of a contact's addresses a vCard's label takes.
    VcardChoice Address = VcardChoice::Preferred;
    // The labels are a mailing drawn on sheets, not a data file's: any number of them, and lines
    // of any length, which labeldesk-sheet fits to each label. The code and the sort key keep
    // their widths.
    bool Mailing = false;
};

// The separator an option names: "," ";" or "tab" (or a tab itself); none for any other.
std::optional<char> SeparatorNamed(std::string_view name);

// Takes labels from a CSV text (see ParseCsv), read as `reading` says. Rows that hold nothing
// (every field empty or of blanks alone) are passed over wherever they stand, but for a row of
// seven fields without templates, which is an empty or blank label; and so are empty
// fields at the end of a row past the columns it is to have (seven, or the header's; the header
// row's own empty names at its end go first). Each field of a row is first taken back from the
// forms ProtectedField writes (UnprotectedField).
// With templates, the first row is the header row and each further row a label, of no more
// fields than the header names, made by FillTemplates; its fields are then taken as below.
// Without them: a first row that names any column (by CsvColumnNames or FormFieldTitles, as
// ColumnKey matches names) is the header row: it must then name each column once, in any order.
// Without one the columns are in record order, and a first row of other than seven fields is
// refused as a header that names no column. Each further row is a label of exactly
// seven fields, each valid UTF-8, composed (NFC) before it is looked at; a line break in one is
// refused, and so is a 301st label.
// - `encoding` is the data file's, or none for a new file: then the labels are UTF-8 when a field
//   holds a character that a code page 437 field cannot hold, and code page 437 otherwise.
// - In code page 437 a field is taken when each of its characters has a code page 437 form, and
//   it is no longer than its field's width; a character whose byte the data file uses for its
//   line ends (♪ and ◙) or its end mark (→, Ctrl-Z) is refused.
// - In UTF-8 a character that is never stored (IsStorable: controls, zero-width and unassigned
//   characters) is refused, and the field's width is counted in cells, a wide character two.
// A refusal for a row of fewer fields than it is to have says so when the row holds another of
// the separators, which the file seems to be separated by.
CsvLabels LabelsFromCsv(std::string_view text, std::optional<TextEncoding> encoding = {},
                        const CsvReading& reading = {});

// A label's fields as UTF-8 from a row or a card, before they are put in the data file's encoding:
// where it comes from, and what a refusal calls each field.
struct LabelSource {
    std::size_t Number = 0;  // its row or card, counted from 1
    std::string Place;       // "row 3", "card 2 (line 14)"
    LabelRecord Fields;
    std::array<std::string, FieldCount> Columns;  // "column line2 ({Street})"
    std::array<bool, FieldCount> Cut{};           // cut to its width whatever is asked
};

// The label the templates filled, each field called in a refusal by its column as CSV names it,
// after `columnWord`, and the template it came from: "column line2 ({Street})".
LabelSource SourceOfFilled(const LabelTemplates& templates, const FilledLabel& filled,
                           std::string_view columnWord);

// Puts the labels' fields into `taken` in `encoding`, or in the one they choose where none is
// given, and checks each as LabelsFromCsv does (a line of any length where `anyLength` says so);
// false, with the refusal of the first field that cannot be taken and no labels, otherwise.
bool TakeLabelSources(const std::vector<LabelSource>& sources, std::optional<TextEncoding> encoding,
                      bool cut, CsvLabels& taken, bool anyLength = false);

// The labels of a CSV text read a row at a time, as LabelsFromCsv reads them whole, in the
// encoding given: only the row in hand is held, so that a mailing of any length is read in little
// memory. With `reading.Mailing` the labels are not counted and their lines not measured.
class CsvLabelRows {
  public:
    CsvLabelRows(std::string_view text, TextEncoding encoding, const CsvReading& reading);
    // The next label and how a refusal names it ("row 3"); false at the end of the text and where
    // the text is refused (Refused).
    bool Next(LabelRecord& label, std::string& place);
    // Empty while the text is taken; else the sentence LabelsFromCsv would refuse it with, and
    // whether it is for text that is not UTF-8.
    const std::string& Refused() const { return Refusal_; }
    bool NotUtf8() const { return NotUtf8_; }

  private:
    bool Refuse(std::string refusal);

    TextEncoding Encoding_;
    CsvReading Reading_;
    char Separator_;
    CsvRowReader Rows_;
    bool Started_ = false;
    CsvRow Header_;                          // with templates: the columns they are bound to
    std::array<Field, FieldCount> Order_{};  // without: the field each column holds
    std::vector<std::string> Columns_;       // each column's name, for a broken quote
    std::size_t Count_ = 0;                  // labels given so far
    std::string Refusal_;
    bool NotUtf8_ = false;
};

}  // namespace labeldesk
