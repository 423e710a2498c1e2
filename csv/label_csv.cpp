#include "csv/label_csv.h"

#include <cstdint>
#include <cstdio>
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
std::optional<FieldProblem> Cp437FieldBytes(std::string_view text, int width, std::string& bytes) {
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
    if (bytes.size() > static_cast<std::size_t>(width))
        return FieldProblem{"the text is longer than " + std::to_string(width) + " characters"};
    return std::nullopt;
}

// Puts a field's UTF-8 text, composed, into `bytes` as it is; what is wrong with it otherwise.
std::optional<FieldProblem> Utf8FieldBytes(std::string_view text, int width, std::string& bytes) {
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
    if (TextWidth(text, TextEncoding::Utf8) > width)
        return FieldProblem{"the text is longer than " + std::to_string(width) +
                            " characters, a wide character counting two"};
    bytes = text;
    return std::nullopt;
}

// Puts a field's UTF-8 text into `bytes` in the encoding; what is wrong with it otherwise.
std::optional<FieldProblem> FieldBytes(std::string_view text, int width, TextEncoding encoding,
                                       std::string& bytes) {
    bytes.clear();
    // Any other form could pass for some other text.
    if (!IsUtf8(text)) return FieldProblem{"the text is not valid UTF-8"};
    const std::string composed = ComposedUtf8(text);
    return encoding == TextEncoding::Utf8 ? Utf8FieldBytes(composed, width, bytes)
                                          : Cp437FieldBytes(composed, width, bytes);
}

// Whether a field holds a character that a UTF-8 field stores and a code page 437 field cannot.
bool NeedsUtf8(std::string_view text) {
    if (!IsUtf8(text)) return false;
    for (const char32_t character : CharactersOf(ComposedUtf8(text), TextEncoding::Utf8))
        if (IsStorable(character) && !Cp437FieldByte(character)) return true;
    return false;
}

// A header name as it is matched: without the blanks around it, in lower case.
std::string HeaderName(std::string_view name) {
    const std::size_t first = name.find_first_not_of(" \t");
    if (first == std::string_view::npos) return "";
    name = name.substr(first, name.find_last_not_of(" \t") - first + 1);
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

std::optional<Field> ColumnNamed(std::string_view name) {
    const std::string wanted = HeaderName(name);
    for (Field field : AllFields)
        if (CsvColumnNames[FieldIndex(field)] == wanted) return field;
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
        named[FieldIndex(*field)] = true;
        order[column] = *field;
    }
    for (Field field : AllFields)
        if (!named[FieldIndex(field)])
            return "row 1: the header row has no column " +
                   std::string(CsvColumnNames[FieldIndex(field)]);
    return std::nullopt;
}

}  // namespace

std::string CsvHeaderLine(std::string_view lineEnd) {
    return CsvLine(CsvRow(CsvColumnNames.begin(), CsvColumnNames.end()), lineEnd);
}

std::string Utf8OfField(std::string_view bytes, TextEncoding encoding) {
    return encoding == TextEncoding::Utf8 ? std::string(bytes) : Cp437ToUtf8(bytes);
}

std::string CsvLabelLine(const LabelRecord& record, std::string_view lineEnd,
                         TextEncoding encoding) {
    CsvRow fields;
    for (Field field : AllFields) fields.push_back(Utf8OfField(FieldOf(record, field), encoding));
    return CsvLine(fields, lineEnd);
}

CsvLabels LabelsFromCsv(std::string_view text, std::optional<TextEncoding> encoding) {
    const CsvTable table = ParseCsv(text);
    CsvLabels taken;
    auto refuse = [&](std::string refusal) {
        taken.Labels.clear();
        taken.Refusal = std::move(refusal);
        return std::move(taken);
    };
    auto refuseField = [&](std::string place, FieldProblem problem) {
        taken.LacksCp437 = problem.LacksCp437;
        return refuse(std::move(place) + ": " + problem.Sentence);
    };
    std::array<Field, FieldCount> order = AllFields;  // the field each column holds
    std::size_t first = 0;
    if (!table.Rows.empty() && IsHeader(table.Rows[0])) {
        if (std::optional<std::string> refusal = ReadHeader(table.Rows[0], order))
            return refuse(*refusal);
        first = 1;
    }
    taken.FirstRow = first + 1;
    if (!encoding) {
        encoding = TextEncoding::Cp437;
        for (std::size_t at = first; at < table.Rows.size(); ++at)
            for (const std::string& field : table.Rows[at])
                if (NeedsUtf8(field)) encoding = TextEncoding::Utf8;
    }
    taken.Encoding = *encoding;
    auto column = [&](std::size_t number) {
        if (number >= 1 && number <= FieldCount)
            return std::string(CsvColumnNames[FieldIndex(order[number - 1])]);
        return std::to_string(number);
    };

    // Rows are looked at in turn, and those before a broken one first, so the refusal names the
    // first row that is wrong, and the rows before it hold no line break: its number is its line.
    for (std::size_t at = first; at < table.Rows.size(); ++at) {
        const std::string row = "row " + std::to_string(at + 1);
        if (taken.Labels.size() == MaxLabels)
            return refuse(row + ": more than " + std::to_string(MaxLabels) +
                          " labels; a data file holds at most " + std::to_string(MaxLabels));
        const CsvRow& fields = table.Rows[at];
        if (fields.size() != FieldCount) {
            const std::string has = fields.size() == 1 && fields[0].empty()
                                        ? "the row is empty"
                                        : "the row has " + std::to_string(fields.size()) +
                                              (fields.size() == 1 ? " field" : " fields");
            return refuse(row + ": " + has + "; a label has " + std::to_string(FieldCount));
        }
        LabelRecord& record = taken.Labels.emplace_back();
        for (std::size_t k = 0; k < FieldCount; ++k) {
            const Field field = order[k];
            if (std::optional<FieldProblem> problem = FieldBytes(
                    fields[k], FieldWidth(field), taken.Encoding, FieldOf(record, field)))
                return refuseField(row + ", column " + column(k + 1), std::move(*problem));
        }
    }
    if (table.Error)
        return refuse("row " + std::to_string(table.Error->Row) + ", column " +
                      column(table.Error->Column) + ": " + table.Error->Problem);
    return taken;
}

}  // namespace labeldesk
