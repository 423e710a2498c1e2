// One label, the table of 300 slots with its two indexes, and the entry buffer commands type into.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/text_encoding.h"

namespace labeldesk {

constexpr int MaxLabels = 300;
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

LabelRecord PlaceholderText();
LabelRecord BlankedSlot();

struct LabelStore {
    std::array<LabelRecord, MaxLabels> LabelTable{};  // slot n is LabelTable[n - 1]
    std::int16_t RecordCount = 0;
    std::int16_t CurrentIndex = 0;
    LabelRecord EditBuffer;
    // The encoding of every field's bytes: the data file's.
    TextEncoding Encoding = TextEncoding::Cp437;

    LabelRecord& Slot(int slot) { return LabelTable.at(static_cast<std::size_t>(slot - 1)); }
    const LabelRecord& Slot(int slot) const {
        return LabelTable.at(static_cast<std::size_t>(slot - 1));
    }
    // True when CurrentIndex names a slot of the table at all (1 to 300).
    bool CurrentIsSlot() const { return CurrentIndex >= 1 && CurrentIndex <= MaxLabels; }
    // True when CurrentIndex names one of the labels.
    bool CurrentIsLabel() const { return CurrentIndex >= 1 && CurrentIndex <= RecordCount; }
};

void ClearAllSlots(LabelStore& store);
// False, with nothing changed, when the table is full.
bool AddSlot(LabelStore& store);
// Removes the label at CurrentIndex; the labels behind it move up. Does nothing unless
// CurrentIndex names a label.
void RemoveCurrent(LabelStore& store);
bool StepPrevious(LabelStore& store);
bool StepNext(LabelStore& store);
std::optional<int> FindFirstByCode(const LabelStore& store, std::string_view code);
// Steps CurrentIndex through the labels and visits those whose sort key is `key`; afterwards
// CurrentIndex is RecordCount (unchanged when there is no label). A visit returning false stops
// the visiting, not the stepping.
void ForEachWithKey(LabelStore& store, std::string_view key,
                    const std::function<bool(const LabelRecord&)>& visit);

}  // namespace labeldesk
