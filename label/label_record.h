// One label: its seven fields, their widths, and how a text becomes a field's bytes. What a label
// is, whichever room holds it: the form's table, a print, a label stream or a CSV row.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "console/text_encoding.h"

namespace labeldesk {

constexpr int CodeWidth = 15;
constexpr int KeyWidth = 10;
constexpr int LineWidth = 30;
constexpr int LineCount = 5;
constexpr int FieldCount = 2 + LineCount;

// Field texts are the data file's bytes, in its encoding (LabelStore::Encoding): code page 437,
// a byte a cell, or UTF-8; never wider than their field.
struct LabelRecord {
    std::string LabelCode;
    std::string SortKey;
    std::array<std::string, LineCount> Lines;
    friend bool operator==(const LabelRecord&, const LabelRecord&) = default;
};

// The seven fields of a label, in record order: the order of the data file's lines and of the
// form's typing.
enum class Field { Code, SortKey, Line1, Line2, Line3, Line4, Line5 };
// A field's place in record order, 0 for the code.
constexpr std::size_t FieldIndex(Field field) { return static_cast<std::size_t>(field); }
constexpr std::array<Field, FieldCount> AllFields{Field::Code,  Field::SortKey, Field::Line1,
                                                  Field::Line2, Field::Line3,   Field::Line4,
                                                  Field::Line5};
static_assert(
    [] {
        for (std::size_t at = 0; at < AllFields.size(); ++at)
            if (FieldIndex(AllFields[at]) != at) return false;
        return true;
    }(),
    "AllFields lists every field once, in record order");

// How many characters each field keeps, in record order.
constexpr std::array<int, FieldCount> FieldWidths{CodeWidth, KeyWidth,  LineWidth, LineWidth,
                                                  LineWidth, LineWidth, LineWidth};
constexpr int FieldWidth(Field field) { return FieldWidths[FieldIndex(field)]; }

std::string& FieldOf(LabelRecord& record, Field field);
const std::string& FieldOf(const LabelRecord& record, Field field);

// Puts text into a field of the given width, keeping only its first characters: bytes in code page
// 437, whole characters by the cells they take in UTF-8.
void PutText(std::string& field, std::string_view text, int width,
             TextEncoding encoding = TextEncoding::Cp437);
// A text as a field of the given width stores it: in code page 437 its first bytes; in UTF-8
// composed (NFC), without the characters that are never stored, and cut by cells, bytes that are
// no UTF-8 taken as U+FFFD. Read back, the field stores as itself. Text a field stores as it
// stands, as most is, is only cut.
std::string StoredText(std::string_view text, int width, TextEncoding encoding);
// The same for UTF-8 the long way, every text taken apart and composed: what the quick way gives.
std::string StoredUtf8ByComposition(std::string_view text, int width);

}  // namespace labeldesk
