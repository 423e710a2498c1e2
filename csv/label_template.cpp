/*
 * Turns written templates such as "{first} {last}|{city}" into label records filled from table
 * rows. ParseTemplates splits the text into lines and each line into parts, BindTemplates looks up
 * the column of each place in the header, and FillTemplates then makes one label from one row.
 * That order matters: a place holds column 0 until it is bound, so filling earlier would read the
 * first column everywhere. The first two steps report a problem as a sentence, while filling has
 * no refusal and leaves field width and encoding unchecked.
 */
#include "csv/label_template.h"

#include <tuple>
#include <utility>

namespace labeldesk {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Reads one template; a refusal, starting with what is wrong, otherwise.
std::optional<std::string> ParseTemplate(std::string_view written, FieldTemplate& parsed) {
    parsed.Written = written;
    // Neighbouring characters join one text part, so "No. {#}" parses to two parts: the text "No.
    // " and the number.
    auto addText = [&](std::string_view text) {
        if (parsed.Parts.empty() || parsed.Parts.back().What != TemplatePart::Kind::Text)
            parsed.Parts.push_back({TemplatePart::Kind::Text, "", 0});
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
        // Tested before a place is looked for, so "{{a}}" is the text "{a}" and not a place.
        if (at + 1 < written.size() && written[at + 1] == '{') {
            addText("{");
            ++at;
            continue;
        }
        // The first '}' closes a place, so a column name that holds one cannot be written.
        const std::size_t close = written.find('}', at);
        if (close == std::string_view::npos) return "a '{' is never closed";
        const std::string_view inside = written.substr(at + 1, close - at - 1);
        // Only the exact "{|}" and "{#}" are special: "{ # }" with blanks is a place for a column
        // named "#".
        if (inside == "|")
            addText("|");
        else if (inside == "#")
            parsed.Parts.push_back({TemplatePart::Kind::Number, "#", 0});
        else if (ColumnKey(inside).empty())
            return "the place {" + std::string(inside) + "} names no column";
        else
            parsed.Parts.push_back({TemplatePart::Kind::Place, std::string(inside), 0});
        at = close;
    }
    return std::nullopt;
}

// The templates of `lines`, split at each '|' that no place holds.
std::vector<std::string_view> SplitLines(std::string_view lines) {
    std::vector<std::string_view> split;
    std::size_t start = 0;
    bool inPlace = false;
    for (std::size_t at = 0; at < lines.size(); ++at) {
        const char c = lines[at];
        // Must read braces as ParseTemplate does, or a line would be cut at a '|' that belongs to
        // a place: "{a}|x{|}y" gives "{a}" and "x{|}y". After an unclosed '{' no further '|'
        // splits, and ParseTemplate then refuses that piece.
        if (inPlace) {
            inPlace = c != '}';
        } else if (c == '{' && at + 1 < lines.size() && lines[at + 1] == '{') {
            ++at;
        } else if (c == '{') {
            inPlace = true;
        } else if (c == '|') {
            split.push_back(lines.substr(start, at - start));
            start = at + 1;
        }
    }
    // The last piece is added even when empty, so empty `lines` give one empty template and "a||b"
    // gives three.
    split.push_back(lines.substr(start));
    return split;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Runs of blanks as one space, and none at either end.
std::string Collapsed(std::string_view text) {
    std::string collapsed;
    bool blank = false;
    for (char c : text) {
        if (IsBlank(c)) {
            blank = true;
            continue;
        }
        // The space is written only once another character follows, which is what drops blanks at
        // the end.
        if (blank && !collapsed.empty()) collapsed += ' ';
        blank = false;
        collapsed += c;
    }
    return collapsed;
}

// The template filled, and whether it had a place and all its places were empty.
std::pair<std::string, bool> Filled(const FieldTemplate& field, const CsvRow& row,
                                    std::size_t number) {
    std::string text;
    bool places = false, allEmpty = true;
    for (const TemplatePart& part : field.Parts) {
        switch (part.What) {
            case TemplatePart::Kind::Text:
                text += part.Text;
                break;
            case TemplatePart::Kind::Number:
                text += std::to_string(number);
                break;
            case TemplatePart::Kind::Place: {
                places = true;
                // A row shorter than the header reads as empty in its absent columns.
                const std::string value = part.Column < row.size() ? row[part.Column] : "";
                // A value of blanks alone counts as empty.
                if (!Collapsed(value).empty()) allEmpty = false;
                text += value;
                break;
            }
        }
    }
    // Collapsing comes after joining, so the gap of an empty place closes: "{first} {mid} {last}"
    // with no mid gives "Ann Lee". A template without places is never reported as empty, even when
    // its text is.
    return {Collapsed(text), places && allEmpty};
}

}  // namespace

TemplatesChoice ParseTemplates(std::string_view lines, std::optional<std::string_view> code,
                               std::optional<std::string_view> key) {
    TemplatesChoice choice;
    LabelTemplates templates;
    const std::vector<std::string_view> split = SplitLines(lines);
    // FillTemplates relies on this limit, as it writes at most one label line per template without
    // a check of its own.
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
    for (auto [option, written, parsed] :
         {std::tuple{"the code", code, &templates.Code},
          std::tuple{"the sort key", key, &templates.Key}}) {
        // An option that was not given stays unset, and FillTemplates then leaves that field
        // alone.
        if (!written) continue;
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
        // "Sort_Key" and "sort key" both become "sortkey". Only ASCII letters are lowered; other
        // bytes are compared as they are.
        if (c == ' ' || c == '\t' || c == '_') continue;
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
    std::vector<FieldTemplate*> all;
    for (FieldTemplate& line : templates.Lines) all.push_back(&line);
    if (templates.Code) all.push_back(&*templates.Code);
    if (templates.Key) all.push_back(&*templates.Key);
    for (FieldTemplate* field : all) {
        for (TemplatePart& part : field->Parts) {
            if (part.What != TemplatePart::Kind::Place) continue;
            const std::string wanted = ColumnKey(part.Text);
            std::optional<std::size_t> found;
            for (std::size_t column = 0; column < header.size(); ++column) {
                // The search goes on after a match to catch a second column of the same key.
                // Repeated names that no place uses are accepted.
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

FilledLabel FillTemplates(const LabelTemplates& templates, const CsvRow& row, std::size_t number) {
    FilledLabel filled;
    std::size_t line = 0;
    for (std::size_t from = 0; from < templates.Lines.size(); ++from) {
        auto [text, blank] = Filled(templates.Lines[from], row, number);
        if (blank) continue;
        filled.Label.Lines[line] = std::move(text);
        // Counted from 1, as RowsByTemplates takes 0 to mean that no template made the line.
        filled.FromTemplate[line++] = from + 1;
    }
    // The empty flag is ignored here, so "C-{id}" with an empty id still gives "C-".
    if (templates.Code) filled.Label.LabelCode = Filled(*templates.Code, row, number).first;
    if (templates.Key) filled.Label.SortKey = Filled(*templates.Key, row, number).first;
    return filled;
}

}  // namespace labeldesk
