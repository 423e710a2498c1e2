// Templates that make a label from the columns of any CSV table, as a mail merge does:
// "{FirstName} {LastName}|{Company}|{Street}|{Postcode} {City}|{Country}" gives the five lines,
// one template each, and a code and a sort key may be made the same way.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "csv/csv.h"
#include "store/label_table.h"

namespace labeldesk {

// A piece of a template: text as it is, a place that takes a column's text, or the running
// number of the label.
struct TemplatePart {
    enum class Kind { Text, Place, Number };
    Kind What = Kind::Text;
    std::string Text;         // the text, or the column's name as the place writes it
    std::size_t Column = 0;   // a place's column in the row, from 0, once bound to a header
};

struct FieldTemplate {
    std::string Written;  // as typed, to name it in a refusal
    std::vector<TemplatePart> Parts;
};

struct LabelTemplates {
    std::vector<FieldTemplate> Lines;  // one to five, for lines 1 on
    std::optional<FieldTemplate> Code;
    std::optional<FieldTemplate> Key;
};

struct TemplatesChoice {
    std::optional<LabelTemplates> Templates;
    std::string Refusal;  // why not, naming the option, when there are none
};

// Reads the templates: `lines` holds up to five separated by '|'. In each, "{Column}" is a
// place, "{#}" the label's number (1 for the first label of the table), and "{{", "}}" and
// "{|}" stand for '{', '}' and '|'. A place left open, a '}' alone, an empty place and a sixth
// line are refused.
TemplatesChoice ParseTemplates(std::string_view lines,
                               std::optional<std::string_view> code = std::nullopt,
                               std::optional<std::string_view> key = std::nullopt);

// The name a column is known by: its ASCII letters in lower case, without blanks and '_', so that
// "First Name", "first_name" and "FIRSTNAME" are one column.
std::string ColumnKey(std::string_view name);

// Gives each place the column of `header` that it names. Empty, or a sentence saying which place
// names no column (or a column named twice), and listing the header's columns.
std::string BindTemplates(LabelTemplates& templates, const CsvRow& header);

// A label made from one row, its fields UTF-8 as the row holds them.
struct FilledLabel {
    LabelRecord Label;
    // The template each line came from, counted from 1; 0 for a line none filled.
    std::array<std::size_t, LineCount> FromTemplate{};
};

// Fills the bound templates with the row's fields (a column the row lacks is empty); `number`
// is the label's running number. In each filled text, runs of blanks (spaces and tabs) become one
// space and the blanks at either end go. A line whose places are all empty (of blanks alone)
// leaves no line: the lines below it move up. A line with no place at all is kept as written.
FilledLabel FillTemplates(const LabelTemplates& templates, const CsvRow& row, std::size_t number);

}  // namespace labeldesk
