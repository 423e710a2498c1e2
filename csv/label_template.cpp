/*
 * Makes labels from table rows by way of templates, in three steps that must keep their order.
 * ParseTemplates splits what was typed into lines and each line into parts: text, places and
 * running numbers. BindTemplates then looks up each place's column in the header and stores its
 * index in the part, and FillTemplates uses those indexes to build a label from each row.
 * ColumnKey is used both in parsing and in binding, so a name and a header match under one rule.
 * Problems come back as sentences for the user, and TooManyLines words the one that only shows
 * once a row is filled.
 */
#include "csv/label_template.h"

#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace labeldesk {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// The digits of `text` as a number no greater than `most`; none for anything else.
std::optional<std::size_t> NumberOf(std::string_view text, std::size_t most) {
    // The length is checked before the sum is made, so a 64-bit size_t cannot overflow whatever is
    // typed. Leading zeros count towards the ten digits.
    if (text.empty() || text.size() > 10) return std::nullopt;
    std::size_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + static_cast<std::size_t>(c - '0');
    }
    if (number > most) return std::nullopt;
    return number;
}

// Reads a running number's form after its '#': "", "+FROM", ":DIGITS" or "+FROM:DIGITS".
std::optional<std::string> ParseNumber(std::string_view form, TemplatePart& number) {
    // Gives no value when the form is good and an empty string when it is bad; the caller only
    // asks whether there is a value and words the refusal itself. For "+1000:6", from is "+1000"
    // and digits is "6", so label 1 is written 001001.
    std::string_view from = form, digits;
    if (const std::size_t colon = form.find(':'); colon != std::string_view::npos) {
        from = form.substr(0, colon);
        digits = form.substr(colon + 1);
        const std::optional<std::size_t> count = NumberOf(digits, MostNumberDigits);
        // A colon with nothing after it is refused here too, since NumberOf takes no empty text.
        if (!count || *count == 0) return "";
        number.Digits = *count;
    }
    // With nothing before the colon, as in ":4", From stays 0 and the labels count from 1.
    if (!from.empty()) {
        if (from[0] != '+') return "";
        const std::optional<std::size_t> start = NumberOf(from.substr(1), 999999999);
        if (!start) return "";
        number.From = *start;
    }
    return std::nullopt;
}

// Reads one template; a refusal, starting with what is wrong, otherwise.
std::optional<std::string> ParseTemplate(std::string_view written, FieldTemplate& parsed) {
    parsed.Written = written;
    // Joins neighbouring characters into one Text part, so "a{{b" becomes the single part "a{b"
    // and not three.
    auto addText = [&](std::string_view text) {
        if (parsed.Parts.empty() || parsed.Parts.back().What != TemplatePart::Kind::Text)
            parsed.Parts.push_back({TemplatePart::Kind::Text, "", 0, 0, 0});
        parsed.Parts.back().Text += text;
    };
    for (std::size_t at = 0; at < written.size(); ++at) {
        const char c = written[at];
        if (c == '}') {
            if (at + 1 < written.size() && written[at + 1] == '}') {
                addText("}");
                ++at;
                continue;
            }
            return "a '}' stands alone (write \"}}\" for one)";
        }
        if (c != '{') {
            addText(written.substr(at, 1));
            continue;
        }
        // The doubled brace has to be looked for before a place is, or "{{" would be read as the
        // start of a column's name.
        if (at + 1 < written.size() && written[at + 1] == '{') {
            addText("{");
            ++at;
            continue;
        }
        // The first '}' ends the place, so a column whose name holds one cannot be named.
        // SplitLines ends a place by the same rule, and the two must agree on where a '|' is
        // inside one.
        const std::size_t close = written.find('}', at);
        if (close == std::string_view::npos) return "a '{' is never closed";
        const std::string_view inside = written.substr(at + 1, close - at - 1);
        // SplitLines has left this '|' alone because it stood between braces; here it becomes
        // plain text.
        if (inside == "|")
            addText("|");
        else if (inside == "#" || inside.starts_with("#+") || inside.starts_with("#:")) {
            // Only "#" alone or followed by '+' or ':' is a number. "{#1}" falls through to the
            // places and means a column named "#1".
            TemplatePart number{TemplatePart::Kind::Number, std::string(inside), 0, 0, 0};
            if (ParseNumber(inside.substr(1), number))
                return "{" + std::string(inside) +
                       "} is no running number: {#} numbers the labels from 1, {#:4} with four "
                       "digits (0001), {#+1000} from 1001";
            parsed.Parts.push_back(std::move(number));
        } else if (ColumnKey(inside).empty())
            return "the place {" + std::string(inside) + "} names no column";
        else
            parsed.Parts.push_back({TemplatePart::Kind::Place, std::string(inside), 0, 0, 0});
        // The loop's own step then moves past the closing brace.
        at = close;
    }
    return std::nullopt;
}

// The templates of `lines`, split at each '|' that no place holds.
std::vector<std::string_view> SplitLines(std::string_view lines) {
    // "{A|B}|C" gives "{A|B}" and "C". An empty text gives one empty template, and a '|' at the
    // end gives an empty last one. A place that is never closed takes in the rest of the text,
    // which ParseTemplate then refuses.
    std::vector<std::string_view> split;
    std::size_t start = 0;
    bool inPlace = false;
    for (std::size_t at = 0; at < lines.size(); ++at) {
        const char c = lines[at];
        if (inPlace) {
            inPlace = c != '}';
        } else if (c == '{' && at + 1 < lines.size() && lines[at + 1] == '{') {
            // Steps over the second brace, so that "{{" opens no place and a '|' after it still
            // splits.
            ++at;
        } else if (c == '{') {
            inPlace = true;
        } else if (c == '|') {
            split.push_back(lines.substr(start, at - start));
            start = at + 1;
        }
    }
    split.push_back(lines.substr(start));
    return split;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Runs of blanks as one space, and none at either end.
std::string Collapsed(std::string_view text) {
    std::string collapsed;
    // A blank is only remembered, and written as a space once another character follows text
    // already kept. That drops blanks at both ends without a second pass: "  a \t b " becomes "a
    // b".
    bool blank = false;
    for (char c : text) {
        if (IsBlank(c)) {
            blank = true;
            continue;
        }
        if (blank && !collapsed.empty()) collapsed += ' ';
        blank = false;
        collapsed += c;
    }
    return collapsed;
}

// Whether a value holds nothing but blanks and line breaks.
bool HoldsNothing(std::string_view value) {
    for (char c : value)
        if (!IsBlank(c) && !IsLineBreak(c)) return false;
    return true;
}

std::string RunningNumber(const TemplatePart& part, std::size_t number) {
    std::string digits = std::to_string(number + part.From);
    // A number with more digits than asked for is kept whole: with Digits 4, 7 becomes "0007" and
    // 12345 stays "12345".
    if (digits.size() < part.Digits) digits.insert(0, part.Digits - digits.size(), '0');
    return digits;
}

// The template filled as it stands, line breaks and all, and whether it had a place and all its
// places were empty.
std::pair<std::string, bool> Filled(const FieldTemplate& field, const CsvRow& row,
                                    std::size_t number) {
    std::string text;
    // Only places decide whether the line is empty, not text or numbers: "Attn: {Name}" and "{#}
    // {Name}" both count as empty when Name is, while "{#}" alone never does.
    bool places = false, allEmpty = true;
    for (const TemplatePart& part : field.Parts) {
        switch (part.What) {
            case TemplatePart::Kind::Text:
                text += part.Text;
                break;
            case TemplatePart::Kind::Number:
                text += RunningNumber(part, number);
                break;
            case TemplatePart::Kind::Place: {
                places = true;
                // Column is 0 until BindTemplates sets it, so an unbound place would quietly take
                // the row's first field.
                const std::string value = part.Column < row.size() ? row[part.Column] : "";
                if (!HoldsNothing(value)) allEmpty = false;
                text += value;
                break;
            }
        }
    }
    return {std::move(text), places && allEmpty};
}

// The lines of a filled text: split at each CR LF, LF or CR, each collapsed, the empty ones gone.
std::vector<std::string> LinesOfText(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Runs one step past the last character, so that the end of the text closes the last line as a
    // break would.
    for (std::size_t at = 0; at <= text.size(); ++at) {
        if (at < text.size() && !IsLineBreak(text[at])) continue;
        std::string line = Collapsed(text.substr(start, at - start));
        if (!line.empty()) lines.push_back(std::move(line));
        // Takes CR LF as one break: in "A\r\nB" the next line starts at index 3, the B.
        if (at + 1 < text.size() && text[at] == '\r' && text[at + 1] == '\n') ++at;
        start = at + 1;
    }
    return lines;
}

// A code or a sort key filled: one line, its line breaks blanks.
std::string FilledOneLine(const FieldTemplate& field, const CsvRow& row, std::size_t number) {
    // The flag for empty places is not used here, so the template's own text stays: "C-{Id}" with
    // an empty Id gives "C-".
    std::string text = Filled(field, row, number).first;
    for (char& c : text)
        if (IsLineBreak(c)) c = ' ';
    return Collapsed(text);
}

}  // namespace

TemplatesChoice ParseTemplates(std::string_view lines, std::optional<std::string_view> code,
                               std::optional<std::string_view> key) {
    // Templates is set only at the end, once everything has parsed, so a choice holds either
    // templates or a refusal and never half-read ones.
    TemplatesChoice choice;
    LabelTemplates templates;
    const std::vector<std::string_view> split = SplitLines(lines);
    if (split.size() > static_cast<std::size_t>(LineCount)) {
        choice.Refusal = "the lines " + Quoted(lines) + " are " + std::to_string(split.size()) +
                         " lines; a label has " + std::to_string(LineCount) +
                         " (write {|} for a '|' in a line)";
        return choice;
    }
    for (std::size_t line = 0; line < split.size(); ++line) {
        FieldTemplate& parsed = templates.Lines.emplace_back();
        if (std::optional<std::string> problem = ParseTemplate(split[line], parsed)) {
            choice.Refusal = "line " + std::to_string(line + 1) + " of the lines, " +
                             Quoted(split[line]) + ": " + *problem;
            return choice;
        }
    }
    for (auto [option, written, parsed] : {std::tuple{"the code", code, &templates.Code},
                                           std::tuple{"the sort key", key, &templates.Key}}) {
        // An option that was not given leaves its template without a value, and FillTemplates then
        // leaves that field of the label alone. One given as an empty text does make a template,
        // which fills the field with nothing.
        if (!written) continue;
        // emplace makes the template inside `templates` itself, so ParseTemplate fills it in
        // place.
        if (std::optional<std::string> problem = ParseTemplate(*written, parsed->emplace())) {
            choice.Refusal = std::string(option) + " " + Quoted(*written) + ": " + *problem;
            return choice;
        }
    }
    choice.Templates = std::move(templates);
    return choice;
}

std::string ColumnKey(std::string_view name) {
    std::string key;
    for (char c : name) {
        if (c == ' ' || c == '\t' || c == '_') continue;
        // Bytes outside A to Z are kept as they are, so accented letters must match in case as
        // well. A name of blanks and '_' alone gives an empty key, which ParseTemplate refuses as
        // a place.
        key += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return key;
}

std::string BindTemplates(LabelTemplates& templates, const CsvRow& header) {
    auto columns = [&] {
        std::string listed;
        for (const std::string& name : header)
            if (!name.empty()) listed += (listed.empty() ? "" : ", ") + name;
        return listed.empty() ? std::string("none") : listed;
    };
    // Pointers into `templates`, so that the columns found are written to the caller's own parts.
    // After a refusal some places may be bound and others not.
    std::vector<FieldTemplate*> all;
    for (FieldTemplate& line : templates.Lines) all.push_back(&line);
    if (templates.Code) all.push_back(&*templates.Code);
    if (templates.Key) all.push_back(&*templates.Key);
    for (FieldTemplate* field : all) {
        for (TemplatePart& part : field->Parts) {
            if (part.What != TemplatePart::Kind::Place) continue;
            const std::string wanted = ColumnKey(part.Text);
            std::optional<std::size_t> found;
            // Goes through the whole header even after a match, to catch a second one: "First
            // Name" in column 1 and "first_name" in column 3 are refused, but only if a template
            // uses that column.
            for (std::size_t column = 0; column < header.size(); ++column) {
                if (ColumnKey(header[column]) != wanted) continue;
                if (found)
                    return "row 1: the header names the column of {" + part.Text +
                           "} twice, in columns " + std::to_string(*found + 1) + " and " +
                           std::to_string(column + 1);
                found = column;
            }
            if (!found)
                return "row 1: the header has no column " + Quoted(part.Text) + " for {" +
                       part.Text + "}; its columns are " + columns();
            part.Column = *found;
        }
    }
    return "";
}

// With "{Name}|{Street}|{City}" and a Street of "Unit 4" and "Mill Road" on two lines, LinesOf is
// 1, 2, 1 and LineTotal is 4; the city lands in Lines[3] with FromTemplate 3. Had Street been
// empty, the city would be in Lines[1].
FilledLabel FillTemplates(const LabelTemplates& templates, const CsvRow& row, std::size_t number) {
    FilledLabel filled;
    for (std::size_t from = 0; from < templates.Lines.size(); ++from) {
        auto [text, blank] = Filled(templates.Lines[from], row, number);
        std::vector<std::string> lines;
        if (!blank) lines = LinesOfText(text);
        // A template of no place, even empty, is a line as written.
        if (!blank && lines.empty()) lines.emplace_back();
        filled.LinesOf.push_back(lines.size());
        for (std::string& line : lines) {
            // Lines past the label's last are counted but not stored, so the caller has to ask
            // TooManyLines before using the label, or the rest is lost unnoticed.
            if (filled.LineTotal < static_cast<std::size_t>(LineCount)) {
                filled.Label.Lines[filled.LineTotal] = std::move(line);
                filled.FromTemplate[filled.LineTotal] = from + 1;
            }
            ++filled.LineTotal;
        }
    }
    if (templates.Code) filled.Label.LabelCode = FilledOneLine(*templates.Code, row, number);
    if (templates.Key) filled.Label.SortKey = FilledOneLine(*templates.Key, row, number);
    return filled;
}

std::string TooManyLines(const LabelTemplates& templates, const FilledLabel& filled) {
    if (filled.LineTotal <= static_cast<std::size_t>(LineCount)) return "";
    std::string giving;
    // ParseTemplates lets through no more templates than a label has lines, so an excess must come
    // from templates that gave several; only those are named. `templates` must be the ones the
    // label was filled from, as LinesOf is matched to them by index.
    for (std::size_t from = 0; from < filled.LinesOf.size(); ++from)
        if (filled.LinesOf[from] > 1)
            giving += (giving.empty() ? ", " : " and ") + templates.Lines[from].Written +
                      " giving " + std::to_string(filled.LinesOf[from]);
    return "the lines come to " + std::to_string(filled.LineTotal) + giving + "; a label has " +
           std::to_string(LineCount);
}

}  // namespace labeldesk
