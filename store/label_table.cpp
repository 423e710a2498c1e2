#include "store/label_table.h"

#include "console/utf8.h"

namespace labeldesk {

std::string& FieldOf(LabelRecord& record, Field field) {
    if (field == Field::Code) return record.LabelCode;
    if (field == Field::SortKey) return record.SortKey;
    return record.Lines.at(FieldIndex(field) - FieldIndex(Field::Line1));
}

const std::string& FieldOf(const LabelRecord& record, Field field) {
    return FieldOf(const_cast<LabelRecord&>(record), field);
}

void PutText(std::string& field, std::string_view text, int width, TextEncoding encoding) {
    field = FitToWidth(text, width, encoding);
}

std::string StoredText(std::string_view text, int width, TextEncoding encoding) {
    if (encoding == TextEncoding::Cp437) return FitToWidth(text, width, encoding);
    if (const std::optional<std::size_t> fit = SettledFit(text, width))
        return std::string(text.substr(0, *fit));
    return StoredUtf8ByComposition(text, width);
}

std::string StoredUtf8ByComposition(std::string_view text, int width) {
    std::string stored;
    for (char32_t character : CharactersOf(text, TextEncoding::Utf8)) AppendUtf8(stored, character);
    // A character left out can bring two together that then compose: the steps are taken again
    // until they change nothing. Each only composes, leaves out or cuts, so a few rounds settle
    // any text.
    std::string before;
    for (int round = 0; round < 8 && stored != before; ++round) {
        before = stored;
        stored.clear();
        for (char32_t character : CharactersOf(ComposedUtf8ByUtf8proc(before), TextEncoding::Utf8))
            if (IsStorable(character)) AppendUtf8(stored, character);
        stored = FitToWidth(stored, width, TextEncoding::Utf8);
    }
    return stored;
}

LabelRecord PlaceholderText() {
    LabelRecord record;
    for (Field field : AllFields)
        FieldOf(record, field).assign(static_cast<std::size_t>(FieldWidth(field)), '.');
    return record;
}

LabelRecord BlankedSlot() { return LabelRecord{" ", " ", {" ", " ", " ", " ", " "}}; }

void ClearAllSlots(LabelStore& store) { store.LabelTable.fill(PlaceholderText()); }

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
        store.CurrentIndex = static_cast<std::int16_t>(slot);
        if (visiting && store.Slot(slot).SortKey == key) visiting = visit(store.Slot(slot));
    }
}

}  // namespace labeldesk
