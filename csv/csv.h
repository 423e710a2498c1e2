// CSV text, the way spreadsheets hand over a table (RFC 4180), read and written without knowing
// what its fields mean.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace labeldesk {

using CsvRow = std::vector<std::string>;

// Where a CSV text stops making sense: its row and the field in that row, both counted from 1.
struct CsvError {
    std::size_t Row = 0;
    std::size_t Column = 0;
    std::string Problem;  // in words, e.g. "the quoted field has no closing quote"
};

struct CsvTable {
    // Every row read; after an error, the whole rows before the one it is in.
    std::vector<CsvRow> Rows;
    std::optional<CsvError> Error;
};

// Reads a whole CSV text into its rows of fields. Takes any bytes and never fails otherwise, so
// it may be given anything at all.
// - A UTF-8 byte-order mark at the very start is skipped.
// - Fields are separated by `separator` (a comma unless told: spreadsheets in much of Europe
//   write semicolons, and some write tabs); a row ends at CR LF, LF or CR, and the last row's line
//   end may be left out. An empty text has no rows; an empty line is a row of one empty field.
// - A field that starts with a quote runs to its closing quote and may hold commas, line breaks
//   and quotes (doubled); a separator, a line end or the end of the text must follow it.
// - A field that does not start with a quote holds none.
// - Other bytes are kept as they are: the bytes acted on are ASCII, which never stands inside a
//   UTF-8 character, so UTF-8 text passes whole and is checked by whoever uses the fields.
// An error names the row and field where it is found; for a quote that is never closed, where
// the field began. Rows are counted as records, so a line break inside quotes starts no row.
CsvTable ParseCsv(std::string_view text, char separator = ',');

// Reads a CSV text a row at a time, as ParseCsv reads it whole, so that only the row in hand is
// held: a table of any length is read in little memory.
class CsvRowReader {
  public:
    explicit CsvRowReader(std::string_view text, char separator = ',');
    // The next row; false at the end of the text, and where it stops making sense (Error).
    bool Next(CsvRow& row);
    const std::optional<CsvError>& Error() const { return Error_; }
    // How many rows were read: the number of the last one.
    std::size_t RowsRead() const { return Rows_; }

  private:
    std::string_view Text_;
    char Separator_;
    std::size_t At_ = 0;
    std::size_t Rows_ = 0;
    std::optional<CsvError> Error_;
};

// The separators a CSV text may be read with, and the one its first row that holds anything
// (its header) is written with: the one of comma, semicolon and tab that stands there most often
// outside quotes, the earlier of them in that order on a tie, and the comma where none does.
constexpr std::string_view CsvSeparators = ",;\t";
char FindCsvSeparator(std::string_view text);

// A field as CSV writes it: in quotes, with its quotes doubled, when it holds a comma, a quote,
// a CR or an LF; as it is otherwise.
std::string CsvField(std::string_view field);
// Appends `field` to `out` as CsvField writes it, for a text made a field at a time.
void AppendCsvField(std::string& out, std::string_view field);
// The fields, each as CsvField writes it, separated by commas and followed by `lineEnd`.
std::string CsvLine(const CsvRow& fields, std::string_view lineEnd);

}  // namespace labeldesk
