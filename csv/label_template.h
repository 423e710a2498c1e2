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
    std::string Text;        // the text, or the column's name as the place writes it
    std::size_t Column = 0;  // a place's column in the row, from 0, once bound to a header
    std::size_t From = 0;    // the running number: added to the label's number
    std::size_t Digits = 0;  // the running number: written with zeros before it to this many
};

// The most digits a running number is padded to: a code's width.
constexpr std::size_t MostNumberDigits = 15;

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
// "{|}" stand for '{', '}' and '|'. The number may be written "{#:4}", padded with zeros to four
// digits (0001), "{#+1000}", counted from 1001, or both ("{#+1000:6}"). A place left open, a '}'
// alone, an empty place, a number of any other form and a sixth line are refused.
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
    // The lines the templates came to, and how many each gave; more than a label holds when
    // the values' own lines make them so, and then Label holds the first five.
    std::size_t LineTotal = 0;
    std::vector<std::size_t> LinesOf;
};

// Fills the bound templates with the row's fields (a column the row lacks is empty); `number`
// is the label's running number. A line is split where its filled text holds a line break (CR
// LF, LF or CR, as a spreadsheet's cell of several lines holds them), each part a line of its
// own and the lines below moving down; parts left empty go. In each line, runs of blanks
// (spaces and tabs) become one space and the blanks at either end go. A line whose places are
// all empty (of blanks and line breaks alone) leaves no line: the lines below it move up. A line
// with no place at all is kept as written. In the code and the sort key a line break is a blank.
FilledLabel FillTemplates(const LabelTemplates& templates, const CsvRow& row, std::size_t number);

// Why a label the templates filled does not fit one, as "the lines come to 6, {Street} giving
// 2; a label has 5"; empty where it fits.
std::string TooManyLines(const LabelTemplates& templates, const FilledLabel& filled);

}  // namespace labeldesk
