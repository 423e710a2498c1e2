// The table of 300 slots with its two indexes, and the entry buffer commands type into.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/text_encoding.h"
#include "label/label_record.h"

namespace labeldesk {

constexpr int MaxLabels = 300;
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
// The slots past the labels (past RecordCount) as ClearAllSlots leaves them.
void ClearSlotsPastLabels(LabelStore& store);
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
