/*
 * Keeps the labels packed in slots 1 to RecordCount, with CurrentIndex naming the one shown.
 * Adding and stepping move only these indexes, so a slot opened by AddSlot holds the text it
 * already had until a caller fills it. Removing copies the later labels down and blanks the freed
 * slot.
 */
#include "store/label_table.h"

#include <algorithm>

namespace labeldesk {

LabelRecord PlaceholderText() {
    LabelRecord record;
    for (Field field : AllFields)
        FieldOf(record, field).assign(static_cast<std::size_t>(FieldWidth(field)), '.');
    return record;
}

LabelRecord BlankedSlot() { return LabelRecord{" ", " ", {" ", " ", " ", " ", " "}}; }

void ClearAllSlots(LabelStore& store) { store.LabelTable.fill(PlaceholderText()); }

void ClearSlotsPastLabels(LabelStore& store) {
    const LabelRecord placeholder = PlaceholderText();
    // A negative RecordCount counts as 0, since Slot(0) would throw.
    for (int slot = std::max<int>(store.RecordCount, 0) + 1; slot <= MaxLabels; ++slot)
        store.Slot(slot) = placeholder;
}

bool AddSlot(LabelStore& store) {
    if (store.RecordCount >= MaxLabels) return false;
    ++store.RecordCount;
    store.CurrentIndex = store.RecordCount;
    return true;
}

void RemoveCurrent(LabelStore& store) {
    // With no label shown (none yet current, or the blanked slot after the last was removed)
    // there is nothing to remove.
    if (!store.CurrentIsLabel()) return;
    // Removing label 2 of 4 copies slot 3 to 2 and slot 4 to 3, then blanks slot 4. CurrentIndex
    // stays at 2, on the label that moved up; after the last label is removed it names the blanked
    // slot.
    for (int slot = store.CurrentIndex; slot < store.RecordCount; ++slot)
        store.Slot(slot) = store.Slot(slot + 1);
    store.Slot(store.RecordCount) = BlankedSlot();
    --store.RecordCount;
}

bool StepPrevious(LabelStore& store) {
    if (store.CurrentIndex <= 1) return false;
    --store.CurrentIndex;
    return true;
}

bool StepNext(LabelStore& store) {
    if (store.CurrentIndex >= store.RecordCount) return false;
    ++store.CurrentIndex;
    return true;
}

std::optional<int> FindFirstByCode(const LabelStore& store, std::string_view code) {
    for (int slot = 1; slot <= store.RecordCount; ++slot)
        if (store.Slot(slot).LabelCode == code) return slot;
    return std::nullopt;
}

void ForEachWithKey(LabelStore& store, std::string_view key,
                    const std::function<bool(const LabelRecord&)>& visit) {
    bool visiting = true;
    for (int slot = 1; slot <= store.RecordCount; ++slot) {
        // Set before the visit, so that the visitor finds CurrentIndex on the label it is given.
        store.CurrentIndex = static_cast<std::int16_t>(slot);
        if (visiting && store.Slot(slot).SortKey == key) visiting = visit(store.Slot(slot));
    }
}

}  // namespace labeldesk
