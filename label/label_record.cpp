#include "label/label_record.h"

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

}  // namespace labeldesk
