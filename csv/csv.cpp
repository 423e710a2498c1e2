/*
 * Reads CSV text into rows, guesses which separator a text uses, and writes fields back out.
 * CsvRowReader does all the parsing: each call of Next carries on from the offset the last one
 * left, and ParseCsv just calls it until it gives false, then takes over its error. Writing goes
 * through AppendCsvField, which alone decides about quotes, and uses commas whatever separator was
 * read.
 */
#include "csv/csv.h"

#include <algorithm>
#include <utility>

namespace labeldesk {

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

bool EndsField(char c, char separator) { return c == separator || c == '\r' || c == '\n'; }

}  // namespace

CsvTable ParseCsv(std::string_view text, char separator) {
    CsvTable table;
    CsvRowReader reader(text, separator);
    // Next clears the row before filling it, so the moved-from one can be used again. A row broken
    // off by an error never gets here.
    for (CsvRow row; reader.Next(row);) table.Rows.push_back(std::move(row));
    table.Error = reader.Error();
    return table;
}

// Keeps a view of the text, not a copy: the text must outlive the reader.
CsvRowReader::CsvRowReader(std::string_view text, char separator)
    : Text_(text), Separator_(separator) {
    if (Text_.starts_with(ByteOrderMark)) Text_.remove_prefix(ByteOrderMark.size());
}

bool CsvRowReader::Next(CsvRow& row) {
    // The closing '\0' only ends the set for find_first_of, so a zero byte in the text is kept as
    // part of a field.
    const char stops[] = {Separator_, '\r', '\n', '"', '\0'};
    const std::string_view text = Text_;
    std::size_t& at = At_;
    row.clear();
    // An error is final: every later call gives false again and leaves the row empty.
    if (Error_ || at >= text.size()) return false;
    // The field in hand is not yet in `row`, so its number is the size plus one: in `a,"b` the
    // open quote is reported at row 1, column 2.
    auto fail = [&](const char* problem) {
        Error_ = CsvError{Rows_ + 1, row.size() + 1, problem};
        row.clear();
        return false;
    };
    // Each turn reads one field from its first byte, then what ends it.
    while (at < text.size()) {
        std::string field;
        if (text[at] == '"') {
            // Separators and line ends are plain bytes in here. Of two quotes in a row one is kept
            // and both are passed, so `"a""b"` reads as `a"b`.
            for (++at;; ++at) {
                if (at >= text.size()) return fail("the quoted field has no closing quote");
                if (text[at] != '"') {
                    field += text[at];
                } else if (at + 1 < text.size() && text[at + 1] == '"') {
                    field += '"';
                    ++at;
                } else {
                    break;
                }
            }
            ++at;  // the closing quote
            if (at < text.size() && !EndsField(text[at], Separator_))
                return fail("text follows the closing quote of the field");
        } else {
            // May stop where it starts, which gives an empty field; that is how an empty line
            // becomes a row of one.
            std::size_t end = text.find_first_of(stops, at);
            if (end == std::string_view::npos) end = text.size();
            if (end < text.size() && text[end] == '"')
                return fail("a quote stands inside a field that does not start with one");
            field.assign(text.substr(at, end - at));
            at = end;
        }
        row.push_back(std::move(field));
        if (at >= text.size()) break;
        if (text[at++] == Separator_) {
            // A separator at the very end leaves an empty last field, which no turn reads.
            if (at == text.size()) row.emplace_back();
            continue;
        }
        // CR LF is taken as one line end; otherwise the LF would be read as an empty row of its
        // own.
        if (text[at - 1] == '\r' && at < text.size() && text[at] == '\n') ++at;
        break;
    }
    ++Rows_;
    return true;
}

char FindCsvSeparator(std::string_view text) {
    if (text.starts_with(ByteOrderMark)) text.remove_prefix(ByteOrderMark.size());
    std::size_t counts[CsvSeparators.size()] = {};
    bool quoted = false, seen = false;
    for (char c : text) {
        // A doubled quote flips this twice and so changes nothing. Separators and line breaks
        // inside quotes are skipped, so a header field may span lines.
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        // Empty lines above the header say nothing.
        if (c == '\r' || c == '\n') {
            if (seen) break;
            continue;
        }
        seen = true;
        if (const std::size_t which = CsvSeparators.find(c); which != std::string_view::npos)
            ++counts[which];
    }
    std::size_t best = 0;
    // Only a strictly higher count wins, which keeps the earlier separator on a tie and the comma
    // when all are 0. For `a;b;c,d` the counts are 1, 2 and 0, so the semicolon is chosen.
    for (std::size_t which = 1; which < CsvSeparators.size(); ++which)
        if (counts[which] > counts[best]) best = which;
    return CsvSeparators[best];
}

std::string CsvField(std::string_view field) {
    std::string written;
    AppendCsvField(written, field);
    return written;
}

// `field` must not be a view into `out`, whose storage can move as it grows. A field `a"b` is
// appended as `"a""b"`.
void AppendCsvField(std::string& out, std::string_view field) {
    // A loop of its own: find_first_of looks each byte up in the set with a call of its own.
    const bool quoted = std::any_of(field.begin(), field.end(), [](char c) {
        // Semicolons and tabs need no quotes, because CsvLine separates by commas only.
        return c == ',' || c == '"' || c == '\r' || c == '\n';
    });
    if (!quoted) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// No fields give the line end alone, which ParseCsv would read back as a row of one empty field.
std::string CsvLine(const CsvRow& fields, std::string_view lineEnd) {
    std::string line;
    for (std::size_t at = 0; at < fields.size(); ++at) {
        if (at > 0) line += ',';
        AppendCsvField(line, fields[at]);
    }
    line += lineEnd;
    return line;
}

}  // namespace labeldesk
