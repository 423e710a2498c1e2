#include "csv/label_csv.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <utility>

#include "console/cp437.h"
#include "console/utf8.h"
#include "csv/csv.h"
#include "store/data_file.h"

namespace labeldesk {

namespace {

// A character as a refusal shows it: itself in quotes and its code, or only its code for a
// control character, which would act on the terminal, and where `itself` is false.
std::string Shown(char32_t character, bool itself = true) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
    if (!itself || character < 0x20 || (character >= 0x7F && character < 0xA0)) return code;
    return "\"" + Utf8Of(character) + "\" (" + code + ")";
}

// Why a field cannot be taken, and whether a UTF-8 data file could take it.
struct FieldProblem {
    std::string Sentence;
    bool LacksCp437 = false;
    bool NotUtf8 = false;
};

// The code page 437 byte a field holds for a character: none where code page 437 has no form
// for it, or where its byte is one the data file gives a meaning of its own.
std::optional<std::uint8_t> Cp437FieldByte(char32_t character) {
    const std::optional<std::uint8_t> byte = UnicodeToCp437(character);
    if (!byte || *byte == '\r' || *byte == '\n' || *byte == EndOfFileMark) return std::nullopt;
    return byte;
}

bool IsLineBreak(char32_t character) { return character == U'\r' || character == U'\n'; }

// Puts a field's UTF-8 text, composed, into `bytes` in code page 437; what is wrong with it
// otherwise.
// What is left of a field cut to its width: its first characters, without the blanks they end
// with.
void CutToWidth(std::string& bytes, int width, TextEncoding encoding) {
    bytes = FitToWidth(bytes, width, encoding);
    while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
}

std::optional<FieldProblem> Cp437FieldBytes(std::string_view text, int width, bool cut,
                                            std::string& bytes) {
    for (const char32_t character : CharactersOf(text, TextEncoding::Utf8)) {
        if (IsLineBreak(character))
            return FieldProblem{
                "the text holds a line break, which a field of the data file cannot hold"};
        const std::optional<std::uint8_t> byte = UnicodeToCp437(character);
        if (!byte)
            return FieldProblem{"the character " + Shown(character) + " has no code page 437 form",
                                IsStorable(character)};
        // These glyphs stand for the bytes that end the data file's lines and the file itself:
        // written into a field they would split the label or cut off the labels after it.
        if (*byte == '\r' || *byte == '\n')
            return FieldProblem{"the character " + Shown(character) + " is code page 437's byte " +
                                    std::to_string(*byte) + ", which ends a line of the data file",
                                true};
        if (*byte == EndOfFileMark)
            return FieldProblem{"the character " + Shown(character) +
                                    " is code page 437's Ctrl-Z, which ends the data file",
                                true};
        bytes += static_cast<char>(*byte);
    }
    if (bytes.size() > static_cast<std::size_t>(width)) {
        if (!cut)
            return FieldProblem{"the text is longer than " + std::to_string(width) + " characters"};
        CutToWidth(bytes, width, TextEncoding::Cp437);
    }
    return std::nullopt;
}

// Puts a field's UTF-8 text, composed, into `bytes` as it is; what is wrong with it otherwise.
std::optional<FieldProblem> Utf8FieldBytes(std::string_view text, int width, bool cut,
                                           std::string& bytes) {
    for (const char32_t character : CharactersOf(text, TextEncoding::Utf8)) {
        if (IsLineBreak(character))
            return FieldProblem{
                "the text holds a line break, which a field of the data file cannot hold"};
        // As a code page 437 file refuses the controls it has no form for, a UTF-8 file refuses
        // every character the form would never store or show.
        if (!IsStorable(character))
            return FieldProblem{"the character " + Shown(character, false) +
                                " is a control or invisible character, which a field does not "
                                "hold"};
    }
    bytes = text;
    if (TextWidth(text, TextEncoding::Utf8) > width) {
        if (!cut)
            return FieldProblem{"the text is longer than " + std::to_string(width) +
                                " characters, a wide character counting two"};
        CutToWidth(bytes, width, TextEncoding::Utf8);
    }
    return std::nullopt;
}

// Puts a field's UTF-8 text into `bytes` in the encoding; what is wrong with it otherwise.
std::optional<FieldProblem> FieldBytes(std::string_view text, int width, TextEncoding encoding,
                                       bool cut, std::string& bytes) {
    bytes.clear();
    // Any other form could pass for some other text.
    if (!IsUtf8(text)) return FieldProblem{"the text is not valid UTF-8", false, true};
    const std::string composed = ComposedUtf8(text);
    return encoding == TextEncoding::Utf8 ? Utf8FieldBytes(composed, width, cut, bytes)
                                          : Cp437FieldBytes(composed, width, cut, bytes);
}

// Whether a field holds a character that a UTF-8 field stores and a code page 437 field cannot.
bool NeedsUtf8(std::string_view text) {
    if (!IsUtf8(text)) return false;
    for (const char32_t character : CharactersOf(ComposedUtf8(text), TextEncoding::Utf8))
        if (IsStorable(character) && !Cp437FieldByte(character)) return true;
    return false;
}

std::optional<Field> ColumnNamed(std::string_view name) {
    const std::string wanted = ColumnKey(name);
    for (Field field : AllFields)
        if (ColumnKey(CsvColumnNames[FieldIndex(field)]) == wanted ||
            ColumnKey(FormFieldTitles[FieldIndex(field)]) == wanted)
            return field;
    return std::nullopt;
}

bool IsHeader(const CsvRow& row) {
    for (const std::string& name : row)
        if (ColumnNamed(name)) return true;
    return false;
}

std::string AllColumnNames() {
    std::string names;
    for (std::string_view name : CsvColumnNames)
        names += (names.empty() ? "" : ", ") + std::string(name);
    return names;
}

std::string SeparatorShown(char separator) {
    return separator == '\t' ? "tabs" : "'" + std::string(1, separator) + "'";
}

// The end of a refusal for a row of too few fields, where another separator stands in it.
std::string SeparatorHint(const CsvRow& row, char separator) {
    for (const char other : CsvSeparators) {
        if (other == separator) continue;
        for (const std::string& field : row)
            if (field.find(other) != std::string::npos)
                return "; the file seems to be separated by " + SeparatorShown(other) +
                       ": say --separator " +
                       (other == '\t' ? std::string("tab") : SeparatorShown(other));
    }
    return "";
}

// Reads the header row into the field each column holds; why it cannot be taken otherwise.
std::optional<std::string> ReadHeader(const CsvRow& row, std::array<Field, FieldCount>& order) {
    std::array<bool, FieldCount> named{};
    for (std::size_t column = 0; column < row.size(); ++column) {
        const std::string place = "row 1, column " + std::to_string(column + 1) + ": ";
        const std::optional<Field> field = ColumnNamed(row[column]);
        if (!field)
            return place + "\"" + row[column] + "\" is not a column name; the columns are " +
                   AllColumnNames();
        if (named[FieldIndex(*field)])
            return place + "the column " + std::string(CsvColumnNames[FieldIndex(*field)]) +
                   " is named twice";
        if (column >= FieldCount) return place + "the header names more than seven columns";
        named[FieldIndex(*field)] = true;
        order[column] = *field;
    }
    for (Field field : AllFields)
        if (!named[FieldIndex(field)])
            return "row 1: the header row has no column " +
                   std::string(CsvColumnNames[FieldIndex(field)]);
    return std::nullopt;
}

bool HoldsNothing(const CsvRow& row) {
    for (const std::string& field : row)
        if (field.find_first_not_of(" \t") != std::string::npos) return false;
    return true;
}

// The row without the empty fields at its end past the first `columns`.
void DropEmptyEnd(CsvRow& row, std::size_t columns) {
    while (row.size() > columns && row.back().empty()) row.pop_back();
}

std::string FieldsShown(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " field" : " fields");
}

}  // namespace

std::string CsvHeaderLine(std::string_view lineEnd) {
    return CsvLine(CsvRow(CsvColumnNames.begin(), CsvColumnNames.end()), lineEnd);
}

std::string Utf8OfField(std::string_view bytes, TextEncoding encoding) {
    return encoding == TextEncoding::Utf8 ? std::string(bytes) : Cp437ToUtf8(bytes);
}

namespace {

bool StartsFormula(std::string_view text) {
    return !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos;
}

// Starts with "'"s and then a character that begins a formula, or with none of them where
// `apostrophes` is 0.
bool IsFormulaAfter(std::string_view text, std::size_t& apostrophes) {
    apostrophes = text.find_first_not_of('\'');
    return apostrophes != std::string_view::npos && StartsFormula(text.substr(apostrophes));
}

// ="TEXT", TEXT holding no quote.
bool IsTextFormula(std::string_view text) {
    return text.size() >= 3 && text.starts_with("=\"") && text.ends_with('"') &&
           text.substr(2, text.size() - 3).find('"') == std::string_view::npos;
}

bool LooksLikeNumber(std::string_view text) {
    return text.find_first_of("0123456789") != std::string_view::npos &&
           text.find_first_not_of("0123456789 .,/:-%eE") == std::string_view::npos;
}

}  // namespace

std::string ProtectedField(std::string_view text, CsvForm form) {
    std::size_t apostrophes = 0;
    const bool formula = IsFormulaAfter(text, apostrophes);
    if (form == CsvForm::Plain)
        return (formula && apostrophes > 0) || IsTextFormula(text) ? "'" + std::string(text)
                                                                   : std::string(text);
    if (formula) return "'" + std::string(text);
    if (LooksLikeNumber(text)) return "=\"" + std::string(text) + "\"";
    return std::string(text);
}

std::string UnprotectedField(std::string_view field) {
    std::size_t apostrophes = 0;
    if (IsFormulaAfter(field, apostrophes) && apostrophes > 0) return std::string(field.substr(1));
    if (IsTextFormula(field)) return std::string(field.substr(2, field.size() - 3));
    return std::string(field);
}

std::string CsvLabelLine(const LabelRecord& record, std::string_view lineEnd, TextEncoding encoding,
                         CsvForm form) {
    std::string line;
    AppendCsvLabelLine(line, record, lineEnd, encoding, form);
    return line;
}

void AppendCsvLabelLine(std::string& out, const LabelRecord& record, std::string_view lineEnd,
                        TextEncoding encoding, CsvForm form) {
    std::string converted, protectedText;
    for (Field field : AllFields) {
        if (field != Field::Code) out += ',';
        // Most fields are written as they are: UTF-8, or code page 437 bytes of printable ASCII,
        // whose glyphs are those same characters.
        std::string_view text = FieldOf(record, field);
        if (encoding == TextEncoding::Cp437 &&
            !std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c < '\x7F'; })) {
            converted = Cp437ToUtf8(text);
            text = converted;
        }
        std::size_t apostrophes = 0;
        if (form != CsvForm::Plain || (IsFormulaAfter(text, apostrophes) && apostrophes > 0) ||
            IsTextFormula(text)) {
            protectedText = ProtectedField(text, form);
            text = protectedText;
        }
        AppendCsvField(out, text);
    }
    out += lineEnd;
}

std::optional<char> SeparatorNamed(std::string_view name) {
    if (name == "tab" || name == "\t") return '\t';
    if (name == "," || name == ";") return name[0];
    return std::nullopt;
}

LabelSource SourceOfFilled(const LabelTemplates& templates, const FilledLabel& filled,
                           std::string_view columnWord) {
    LabelSource label;
    label.Fields = filled.Label;
    auto named = [&](std::string_view column, const FieldTemplate* from) {
        return std::string(columnWord) + std::string(column) +
               (from ? " (" + from->Written + ")" : "");
    };
    label.Columns[0] = named("code", templates.Code ? &*templates.Code : nullptr);
    label.Columns[1] = named("sort_key", templates.Key ? &*templates.Key : nullptr);
    for (std::size_t line = 0; line < LineCount; ++line)
        label.Columns[2 + line] = named(
            CsvColumnNames[2 + line],
            filled.FromTemplate[line] ? &templates.Lines[filled.FromTemplate[line] - 1] : nullptr);
    return label;
}

bool TakeLabelSources(const std::vector<LabelSource>& sources, std::optional<TextEncoding> encoding,
                      bool cut, CsvLabels& taken, bool anyLength) {
    if (!encoding) {
        encoding = TextEncoding::Cp437;
        for (const LabelSource& label : sources)
            for (Field field : AllFields)
                if (NeedsUtf8(FieldOf(label.Fields, field))) encoding = TextEncoding::Utf8;
    }
    taken.Encoding = *encoding;
    for (const LabelSource& label : sources) {
        LabelRecord& record = taken.Labels.emplace_back();
        taken.Rows.push_back(label.Number);
        taken.Places.push_back(label.Place);
        for (Field field : AllFields) {
            const std::size_t k = FieldIndex(field);
            const bool line = field != Field::Code && field != Field::SortKey;
            std::optional<FieldProblem> problem =
                FieldBytes(FieldOf(label.Fields, field),
                           anyLength && line ? std::numeric_limits<int>::max() : FieldWidth(field),
                           taken.Encoding, cut || label.Cut[k], FieldOf(record, field));
            if (!problem) continue;
            taken.Labels.clear();
            taken.Rows.clear();
            taken.Places.clear();
            taken.LacksCp437 = problem->LacksCp437;
            taken.NotUtf8 = problem->NotUtf8;
            taken.Refusal = label.Place + ", " + label.Columns[k] + ": " + problem->Sentence;
            return false;
        }
    }
    return true;
}

namespace {

std::string TooManyLabels(const std::string& place) {
    return place + ": more than " + std::to_string(MaxLabels) +
           " labels; a data file holds at most " + std::to_string(MaxLabels);
}

// Binds the templates to the header row; a refusal otherwise.
std::optional<std::string> TemplatesHeader(CsvRow& header, LabelTemplates& templates,
                                           char separator) {
    DropEmptyEnd(header, 0);
    if (std::string refusal = BindTemplates(templates, header); !refusal.empty())
        return refusal + (header.size() == 1 ? SeparatorHint(header, separator) : "");
    return std::nullopt;
}

// The label of row `number` below the header, the `count`th label, made by the bound templates;
// a refusal otherwise.
std::optional<std::string> TemplateRow(CsvRow& fields, std::size_t number, const CsvRow& header,
                                       const LabelTemplates& templates, char separator,
                                       std::size_t count, LabelSource& label) {
    const std::string row = "row " + std::to_string(number);
    DropEmptyEnd(fields, header.size());
    if (fields.size() != header.size())
        return row + ": the row has " + FieldsShown(fields.size()) + "; the header has " +
               std::to_string(header.size()) +
               (fields.size() < header.size() ? SeparatorHint(fields, separator) : "");
    for (std::string& field : fields) field = UnprotectedField(field);
    const FilledLabel filled = FillTemplates(templates, fields, count);
    if (std::string tooMany = TooManyLines(templates, filled); !tooMany.empty())
        return row + ": " + tooMany;
    label = SourceOfFilled(templates, filled, "column ");
    label.Number = number;
    label.Place = row;
    return std::nullopt;
}

// The labels of the rows below the header, made by the templates; a refusal otherwise.
std::optional<std::string> RowsByTemplates(std::vector<CsvRow>& rows,
                                           const std::vector<std::size_t>& numbers,
                                           LabelTemplates templates, char separator,
                                           std::vector<LabelSource>& labels) {
    CsvRow& header = rows[0];
    if (std::optional<std::string> refusal = TemplatesHeader(header, templates, separator))
        return refusal;
    for (std::size_t at = 1; at < rows.size(); ++at) {
        if (labels.size() == MaxLabels) return TooManyLabels("row " + std::to_string(numbers[at]));
        LabelSource label;
        if (std::optional<std::string> refusal = TemplateRow(
                rows[at], numbers[at], header, templates, separator, labels.size() + 1, label))
            return refusal;
        labels.push_back(std::move(label));
    }
    return std::nullopt;
}

// Reads the first row of a table of the seven columns: a header, into the field each column
// holds and the columns' names, or the first label's row in record order, which must then have
// seven fields. A refusal otherwise; `header` says which it was.
std::optional<std::string> ColumnsHeader(CsvRow& first, std::size_t number, char separator,
                                         std::array<Field, FieldCount>& order,
                                         std::vector<std::string>& columns, bool& header) {
    order = AllFields;
    columns.clear();
    for (Field field : order) columns.emplace_back(CsvColumnNames[FieldIndex(field)]);
    header = IsHeader(first);
    if (header) {
        DropEmptyEnd(first, 0);
        if (std::optional<std::string> refusal = ReadHeader(first, order)) {
            const std::string hint =
                first.size() < FieldCount ? SeparatorHint(first, separator) : "";
            return *refusal + hint;
        }
        for (std::size_t k = 0; k < FieldCount; ++k)
            columns[k] = CsvColumnNames[FieldIndex(order[k])];
        return std::nullopt;
    }
    DropEmptyEnd(first, FieldCount);
    // A list with columns of its own: seven fields of it would pass for a label.
    if (first.size() != FieldCount)
        return "row " + std::to_string(number) + ": the row has " + FieldsShown(first.size()) +
               "; a label has " + std::to_string(FieldCount) +
               (first.size() < FieldCount && !SeparatorHint(first, separator).empty()
                    ? SeparatorHint(first, separator)
                    : "; as a header the row names none of the columns " + AllColumnNames() +
                          " (or the form's Label Code, Sort Key, Line # 1 to Line # 5): say "
                          "which column makes which line with --lines");
    return std::nullopt;
}

// The label of row `number` as the seven columns of a label; a refusal otherwise.
std::optional<std::string> ColumnRow(CsvRow& fields, std::size_t number, char separator,
                                     const std::array<Field, FieldCount>& order,
                                     const std::vector<std::string>& columns, LabelSource& label) {
    const std::string row = "row " + std::to_string(number);
    DropEmptyEnd(fields, FieldCount);
    if (fields.size() != FieldCount)
        return row + ": the row has " + FieldsShown(fields.size()) + "; a label has " +
               std::to_string(FieldCount) +
               (fields.size() < FieldCount ? SeparatorHint(fields, separator) : "");
    label = LabelSource{};
    label.Number = number;
    label.Place = row;
    for (std::size_t k = 0; k < FieldCount; ++k) {
        FieldOf(label.Fields, order[k]) = UnprotectedField(fields[k]);
        label.Columns[FieldIndex(order[k])] = "column " + columns[k];
    }
    return std::nullopt;
}

// The labels of the rows as the seven columns of a label, under a header or in record order; a
// refusal otherwise. `first` is where the labels' rows start.
std::optional<std::string> RowsByColumns(std::vector<CsvRow>& rows,
                                         const std::vector<std::size_t>& numbers, char separator,
                                         std::vector<LabelSource>& labels, std::size_t& first,
                                         std::vector<std::string>& columns) {
    std::array<Field, FieldCount> order = AllFields;  // the field each column holds
    for (Field field : order) columns.emplace_back(CsvColumnNames[FieldIndex(field)]);
    first = 0;
    if (!rows.empty()) {
        bool header = false;
        if (std::optional<std::string> refusal =
                ColumnsHeader(rows[0], numbers[0], separator, order, columns, header))
            return refusal;
        first = header ? 1 : 0;
    }
    for (std::size_t at = first; at < rows.size(); ++at) {
        if (labels.size() == MaxLabels) return TooManyLabels("row " + std::to_string(numbers[at]));
        LabelSource label;
        if (std::optional<std::string> refusal =
                ColumnRow(rows[at], numbers[at], separator, order, columns, label))
            return refusal;
        labels.push_back(std::move(label));
    }
    return std::nullopt;
}

}  // namespace

CsvLabels LabelsFromCsv(std::string_view text, std::optional<TextEncoding> encoding,
                        const CsvReading& reading) {
    const char separator = reading.Separator.value_or(FindCsvSeparator(text));
    CsvTable table = ParseCsv(text, separator);
    CsvLabels taken;
    auto refuse = [&](std::string refusal) {
        taken.Labels.clear();
        taken.Rows.clear();
        taken.Places.clear();
        taken.Refusal = std::move(refusal);
        return std::move(taken);
    };
    // The rows that hold anything, and the number each has in a refusal. The rows before a
    // broken one hold no line break, so their number is their line.
    std::vector<CsvRow> rows;
    std::vector<std::size_t> numbers;
    for (std::size_t at = 0; at < table.Rows.size(); ++at) {
        // Seven empty fields are an empty label, as export writes one; any other row of
        // nothing is a spreadsheet's empty row.
        if (HoldsNothing(table.Rows[at]) &&
            (reading.Templates || table.Rows[at].size() != FieldCount))
            continue;
        rows.push_back(std::move(table.Rows[at]));
        numbers.push_back(at + 1);
    }
    std::vector<LabelSource> labels;
    std::optional<std::string> refusal;
    std::size_t first = 1;
    // The name of each column of the table, for a broken quote.
    std::vector<std::string> columns;
    if (reading.Templates) {
        if (!rows.empty()) {
            refusal = RowsByTemplates(rows, numbers, *reading.Templates, separator, labels);
            columns = rows[0];
        }
    } else {
        refusal = RowsByColumns(rows, numbers, separator, labels, first, columns);
    }
    taken.FirstRow = first < numbers.size() ? numbers[first] : first + 1;
    // The labels before a row that is refused are looked at first, so that the refusal names the
    // first row that is wrong: a broken quote stands after every row read.
    if (!TakeLabelSources(labels, encoding, reading.Cut, taken)) return taken;
    if (refusal) return refuse(*refusal);
    if (table.Error) {
        const std::size_t number = table.Error->Column;
        std::string column = std::to_string(number);
        if (number >= 1 && number <= columns.size() && !columns[number - 1].empty())
            column = columns[number - 1];
        return refuse("row " + std::to_string(table.Error->Row) + ", column " + column + ": " +
                      table.Error->Problem);
    }
    return taken;
}

CsvLabelRows::CsvLabelRows(std::string_view text, TextEncoding encoding, const CsvReading& reading)
    : Encoding_(encoding),
      Reading_(reading),
      Separator_(reading.Separator.value_or(FindCsvSeparator(text))),
      Rows_(text, Separator_) {}

bool CsvLabelRows::Refuse(std::string refusal) {
    Refusal_ = std::move(refusal);
    return false;
}

bool CsvLabelRows::Next(LabelRecord& label, std::string& place) {
    if (!Refusal_.empty()) return false;
    CsvRow row;
    for (;;) {
        if (!Rows_.Next(row)) {
            if (!Rows_.Error()) return false;
            const CsvError& error = *Rows_.Error();
            std::string column = std::to_string(error.Column);
            if (error.Column >= 1 && error.Column <= Columns_.size() &&
                !Columns_[error.Column - 1].empty())
                column = Columns_[error.Column - 1];
            return Refuse("row " + std::to_string(error.Row) + ", column " + column + ": " +
                          error.Problem);
        }
        // Seven empty fields are an empty label, as export writes one; any other row of
        // nothing is a spreadsheet's empty row.
        if (HoldsNothing(row) && (Reading_.Templates || row.size() != FieldCount)) continue;
        const std::size_t number = Rows_.RowsRead();
        if (!Started_) {
            Started_ = true;
            if (Reading_.Templates) {
                Header_ = row;
                if (std::optional<std::string> refusal =
                        TemplatesHeader(Header_, *Reading_.Templates, Separator_))
                    return Refuse(*refusal);
                Columns_ = Header_;
                continue;
            }
            bool header = false;
            if (std::optional<std::string> refusal =
                    ColumnsHeader(row, number, Separator_, Order_, Columns_, header))
                return Refuse(*refusal);
            if (header) continue;
        }
        if (!Reading_.Mailing && Count_ == MaxLabels)
            return Refuse(TooManyLabels("row " + std::to_string(number)));
        LabelSource source;
        const std::optional<std::string> refusal =
            Reading_.Templates ? TemplateRow(row, number, Header_, *Reading_.Templates, Separator_,
                                             Count_ + 1, source)
                               : ColumnRow(row, number, Separator_, Order_, Columns_, source);
        if (refusal) return Refuse(*refusal);
        CsvLabels taken;
        if (!TakeLabelSources({source}, Encoding_, Reading_.Cut, taken, Reading_.Mailing)) {
            NotUtf8_ = taken.NotUtf8;
            return Refuse(taken.Refusal);
        }
        ++Count_;
        label = std::move(taken.Labels.front());
        place = source.Place;
        return true;
    }
}

}  // namespace labeldesk
