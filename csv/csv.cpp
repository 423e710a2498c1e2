/*
 * Turns CSV text into rows of fields, and rows back into CSV lines. ParseCsv walks the text once
 * with a single index and, at the first malformed field, returns the rows finished so far with the
 * error. FindCsvSeparator looks no further than the first row that holds anything, so its answer
 * can be had before parsing. CsvLine joins with commas what CsvField has quoted.
 */
#include "csv/csv.h"

#include <utility>

namespace labeldesk {

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

bool EndsField(char c, char separator) { return c == separator || c == '\r' || c == '\n'; }

}  // namespace

CsvTable ParseCsv(std::string_view text, char separator) {
    // The NUL ends the list, which find_first_of takes as a C string; a NUL byte in the text is
    // ordinary field content.
    const char stops[] = {separator, '\r', '\n', '"', '\0'};
    if (text.starts_with(ByteOrderMark)) text.remove_prefix(ByteOrderMark.size());
    CsvTable table;
    CsvRow row;
    std::size_t at = 0;
    // The field being read is not in `row` yet, hence the added ones: after two whole rows and one
    // field, the error is at row 3, column 2.
    auto fail = [&](const char* problem) {
        table.Error = CsvError{table.Rows.size() + 1, row.size() + 1, problem};
        return std::move(table);
    };
    // Each turn reads one field from its first byte, then what ends it.
    while (at < text.size()) {
        std::string field;
        if (text[at] == '"') {
            for (++at;; ++at) {
                if (at >= text.size()) return fail("the quoted field has no closing quote");
                if (text[at] != '"') {
                    field += text[at];
                } else if (at + 1 < text.size() && text[at + 1] == '"') {
                    // Two quotes stand for one; this step and the loop's own pass both.
                    field += '"';
                    ++at;
                } else {
                    break;
                }
            }
            ++at;  // the closing quote
            if (at < text.size() && !EndsField(text[at], separator))
                return fail("text follows the closing quote of the field");
        } else {
            std::size_t end = text.find_first_of(stops, at);
            if (end == std::string_view::npos) end = text.size();
            if (end < text.size() && text[end] == '"')
                return fail("a quote stands inside a field that does not start with one");
            field.assign(text.substr(at, end - at));
            at = end;
        }
        row.push_back(std::move(field));
        if (at >= text.size()) break;
        if (text[at++] == separator) {
            // A separator at the very end leaves an empty last field, which no turn reads.
            if (at == text.size()) row.emplace_back();
            continue;
        }
        if (text[at - 1] == '\r' && at < text.size() && text[at] == '\n') ++at;
        table.Rows.push_back(std::move(row));
        row.clear();
    }
    // Keeps a last row without a line end; after "a\n" `row` is empty, so no extra row appears.
    if (!row.empty()) table.Rows.push_back(std::move(row));
    return table;
}

char FindCsvSeparator(std::string_view text) {
    if (text.starts_with(ByteOrderMark)) text.remove_prefix(ByteOrderMark.size());
    std::size_t counts[CsvSeparators.size()] = {};
    bool quoted = false, seen = false;
    for (char c : text) {
        // A doubled quote flips this twice and so leaves it as it was.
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
    // For A;B,C;D the counts are 1, 2 and 0, so the semicolon wins.
    for (std::size_t which = 1; which < CsvSeparators.size(); ++which)
        if (counts[which] > counts[best]) best = which;
    return CsvSeparators[best];
}

std::string CsvField(std::string_view field) {
    // A semicolon or tab needs no quotes here, as CsvLine separates with commas alone.
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(field);
    std::string quoted = "\"";
    for (char c : field) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string CsvLine(const CsvRow& fields, std::string_view lineEnd) {
    std::string line;
    for (std::size_t at = 0; at < fields.size(); ++at) {
        if (at > 0) line += ',';
        line += CsvField(fields[at]);
    }
    line += lineEnd;
    return line;
}

}  // namespace labeldesk
