/*
 * Checks the text of a print's type settings and turns it into values. Each reader writes its
 * output only once the text has passed, so a refused text leaves the caller's value as it was.
 * ParseTypeSettings starts from the defaults, runs the readers over the texts that are not empty,
 * and stops at the first refusal. Nothing here keeps state between calls.
 */
#include "label/type_settings.h"

#include <algorithm>
#include <iterator>

namespace labeldesk {

namespace {

// Longer than any family's name; a longer text is a slip, not a font.
constexpr std::size_t MostFamilyBytes = 200;

// Both spellings of centre read as the same value; AlignmentName writes it back as "centre".
constexpr struct {
    std::string_view Name;
    TextAlignment Align;
} Alignments[] = {{"left", TextAlignment::Left},
                  {"centre", TextAlignment::Centre},
                  {"center", TextAlignment::Centre},
                  {"right", TextAlignment::Right}};

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

std::string_view AlignmentName(TextAlignment align) {
    switch (align) {
        case TextAlignment::Centre:
            return "centre";
        case TextAlignment::Right:
            return "right";
        case TextAlignment::Left:
            break;
    }
    return "left";
}

bool ReadFontFamily(std::string_view text, std::string& font) {
    // The empty test comes first because front() and back() need a character. The cast keeps the
    // bytes of UTF-8 names, 0x80 and up, from comparing as negative where char is signed, and so
    // as control characters.
    if (text.empty() || text.size() > MostFamilyBytes || text.front() == ' ' ||
        text.back() == ' ' || text.find(',') != std::string_view::npos ||
        std::any_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        return false;
    font = text;
    return true;
}

bool ReadAlignment(std::string_view text, TextAlignment& align) {
    for (const auto& known : Alignments)
        if (text == known.Name) {
            align = known.Align;
            return true;
        }
    return false;
}

bool ReadTextLanguage(std::string_view text, std::string& language) {
    // Replaced before the search, since TextLanguages has no plain "zh"; the caller's language
    // becomes "zh-cn".
    if (text == "zh") text = "zh-cn";
    if (std::find(std::begin(TextLanguages), std::end(TextLanguages), text) ==
        std::end(TextLanguages))
        return false;
    language = text;
    return true;
}

TypeChoice ParseTypeSettings(std::string_view font, std::string_view align,
                             std::string_view boldFirstLine, std::string_view language) {
    TypeSettings type;
    // An empty text must skip its reader, which would refuse it. The refusal quotes at most
    // MostFamilyBytes of an overlong name.
    if (!font.empty() && !ReadFontFamily(font, type.Font))
        return {std::nullopt, "font " + Quoted(font.substr(0, MostFamilyBytes)) +
                                  " is not one font family's name (fc-list : family lists "
                                  "them)"};
    if (!align.empty() && !ReadAlignment(align, type.Align))
        return {std::nullopt, "alignment " + Quoted(align) + " is not left, centre or right"};
    if (boldFirstLine == "1")
        type.BoldFirstLine = true;
    else if (!boldFirstLine.empty() && boldFirstLine != "0")
        return {std::nullopt, "bold first line " + Quoted(boldFirstLine) + " is not 0 or 1"};
    if (!language.empty() && !ReadTextLanguage(language, type.HanLanguage)) {
        std::string known;
        for (std::string_view name : TextLanguages)
            known += (known.empty() ? "" : ", ") + std::string(name);
        return {std::nullopt, "language " + Quoted(language) + " is none of " + known};
    }
    return {type, {}};
}

}  // namespace labeldesk
