#include "sheet/label_face.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <memory>
#include <vector>

#include "console/text_encoding.h"

namespace labeldesk {

namespace {

struct FcDestroy {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
    void operator()(FcObjectSet* o) const { FcObjectSetDestroy(o); }
};
using OwnedPattern = std::unique_ptr<FcPattern, FcDestroy>;

const FcChar8* Fc(const std::string& text) {
    return reinterpret_cast<const FcChar8*>(text.c_str());
}

// The names that stand for a kind of face, not for a family: fontconfig gives its own choice.
constexpr std::string_view GenericFamilies[] = {"monospace", "sans-serif", "sans", "serif"};

bool IsGeneric(std::string_view family) {
    return std::find(std::begin(GenericFamilies), std::end(GenericFamilies), family) !=
           std::end(GenericFamilies);
}

// The family fontconfig's best match for `pattern` has, and whether that face is monospaced.
struct Matched {
    std::string Family;
    bool Monospaced = false;
};
Matched BestMatch(FcPattern* pattern) {
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    OwnedPattern match(FcFontMatch(nullptr, pattern, &result));
    Matched found;
    FcChar8* family = nullptr;
    int spacing = 0;
    if (match && FcPatternGetString(match.get(), FC_FAMILY, 0, &family) == FcResultMatch)
        found.Family = reinterpret_cast<const char*>(family);
    if (match && FcPatternGetInteger(match.get(), FC_SPACING, 0, &spacing) == FcResultMatch)
        found.Monospaced = spacing == FC_MONO;
    return found;
}

// Whether fontconfig has a font of the family itself (compared as fontconfig compares families,
// without case or spaces), not one it would put in its place.
bool HasFamily(const std::string& family) {
    OwnedPattern pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, Fc(family));
    std::unique_ptr<FcObjectSet, FcDestroy> objects(FcObjectSetBuild(FC_FAMILY, nullptr));
    std::unique_ptr<FcFontSet, FcDestroy> fonts(FcFontList(nullptr, pattern.get(), objects.get()));
    return fonts && fonts->nfont > 0;
}

// The CJK languages a font covers, among those a label is drawn as.
int CjkLanguagesCovered(FcPattern* font) {
    FcLangSet* languages = nullptr;
    if (FcPatternGetLangSet(font, FC_LANG, 0, &languages) != FcResultMatch) return 0;
    int covered = 0;
    for (std::string_view language : TextLanguages)
        if (FcLangSetHasLang(languages, Fc(std::string(language))) == FcLangEqual) ++covered;
    return covered;
}

// Which script a character is of, as far as the language of a label is judged.
enum class Script { Other, Kana, Hangul, Han };

Script ScriptOf(char32_t c) {
    if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) ||
        (c >= 0xFF66 && c <= 0xFF9F) || (c >= 0x1B000 && c <= 0x1B16F))
        return Script::Kana;
    if ((c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) ||
        (c >= 0xA960 && c <= 0xA97F) || (c >= 0xAC00 && c <= 0xD7FF) ||
        (c >= 0xFFA0 && c <= 0xFFDC))
        return Script::Hangul;
    // Han, its radicals and the CJK punctuation and full-width forms, which each language draws
    // in its own way.
    if ((c >= 0x2E80 && c <= 0x2FDF) || (c >= 0x3000 && c <= 0x303F) ||
        (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
        (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFF65) ||
        (c >= 0x20000 && c <= 0x3134F))
        return Script::Han;
    return Script::Other;
}

}  // namespace

std::string FontRefusal(std::string_view family) {
    const std::string name(family);
    if (IsGeneric(name)) {
        OwnedPattern pattern(FcNameParse(Fc(name)));
        if (pattern && !BestMatch(pattern.get()).Family.empty()) return {};
    } else if (HasFamily(name)) {
        return {};
    }
    return "font \"" + name + "\" is not a family fontconfig has (fc-list : family lists them)";
}

std::string LanguageOfLines(std::span<const std::string> lines, std::string_view hanLanguage) {
    bool kana = false;
    bool hangul = false;
    bool han = false;
    for (const std::string& line : lines)
        ForEachUtf8Character(line, [&](char32_t c, std::string_view) {
            const Script script = ScriptOf(c);
            kana = kana || script == Script::Kana;
            hangul = hangul || script == Script::Hangul;
            han = han || script == Script::Han;
            return true;
        });
    if (kana) return "ja";
    if (hangul) return "ko";
    if (han) return std::string(hanLanguage);
    return {};
}

std::string PrintFaces::Choose(const TypeSettings& type) {
    Type = type;
    CjkFaces.clear();
    if (Type.Font == DefaultFontFamily && !HasFamily(Type.Font)) {
        // Without it the lines are drawn in the monospaced face fontconfig prefers, as long as
        // it is one: a face that is not would not be the default's.
        OwnedPattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>("monospace")));
        const Matched mono = BestMatch(pattern.get());
        if (mono.Family.empty() || !mono.Monospaced)
            return "no monospaced font was found (fontconfig has neither " +
                   std::string(DefaultFontFamily) + " nor another)";
        Drawn = mono.Family;
        return {};
    }
    if (std::string refusal = FontRefusal(Type.Font); !refusal.empty()) return refusal;
    // As fontconfig spells it; a generic name as the family fontconfig puts for it.
    OwnedPattern pattern(FcNameParse(Fc(Type.Font)));
    Drawn = BestMatch(pattern.get()).Family;
    return {};
}

// The faces that cover a language, in fontconfig's order for it, with the other CJK languages
// each covers; the set that holds them is kept for their characters.
struct PrintFaces::Candidates {
    std::unique_ptr<FcFontSet, FcDestroy> Sorted;
    struct Face {
        FcPattern* Font;
        std::string Family;
        int Languages;
    };
    std::vector<Face> Faces;
};

std::string PrintFaces::CjkFamilyOf(const std::string& language,
                                    const std::vector<char32_t>& wanted) {
    std::shared_ptr<Candidates>& known = CjkFaces[language];
    if (!known) {
        known = std::make_shared<Candidates>();
        OwnedPattern pattern(FcPatternCreate());
        FcPatternAddString(pattern.get(), FC_FAMILY, Fc(Drawn));
        FcPatternAddString(pattern.get(), FC_LANG, Fc(language));
        FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
        FcDefaultSubstitute(pattern.get());
        FcResult result = FcResultNoMatch;
        known->Sorted.reset(FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
        for (int n = 0; known->Sorted && n < known->Sorted->nfont; ++n) {
            FcPattern* font = known->Sorted->fonts[n];
            FcLangSet* languages = nullptr;
            FcChar8* family = nullptr;
            if (FcPatternGetLangSet(font, FC_LANG, 0, &languages) == FcResultMatch &&
                FcLangSetHasLang(languages, Fc(language)) == FcLangEqual &&
                FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch)
                known->Faces.push_back(
                    {font, reinterpret_cast<const char*>(family), CjkLanguagesCovered(font)});
        }
    }
    const Candidates::Face* chosen = nullptr;
    std::size_t mostHad = 0;
    for (const Candidates::Face& face : known->Faces) {
        FcCharSet* characters = nullptr;
        std::size_t had = 0;
        if (FcPatternGetCharSet(face.Font, FC_CHARSET, 0, &characters) == FcResultMatch)
            for (char32_t c : wanted) had += FcCharSetHasChar(characters, c) ? 1 : 0;
        if (!chosen || had > mostHad || (had == mostHad && face.Languages < chosen->Languages)) {
            chosen = &face;
            mostHad = had;
        }
    }
    return chosen ? chosen->Family : std::string();
}

PrintFaces::LabelFace PrintFaces::FaceOf(std::span<const std::string> lines) {
    LabelFace face;
    face.Families = Drawn;
    face.Language = LanguageOfLines(lines, Type.HanLanguage);
    face.BoldFirstLine = Type.BoldFirstLine;
    if (!face.Language.empty()) {
        std::vector<char32_t> wanted;
        for (const std::string& line : lines)
            ForEachUtf8Character(line, [&](char32_t c, std::string_view) {
                if (ScriptOf(c) != Script::Other &&
                    std::find(wanted.begin(), wanted.end(), c) == wanted.end())
                    wanted.push_back(c);
                return true;
            });
        // The print's family draws what it has, Latin letters and digits among them; all else
        // comes from the one CJK face, which Pango takes before any other fallback.
        const std::string cjk = CjkFamilyOf(face.Language, wanted);
        if (!cjk.empty() && cjk != Drawn) face.Families += "," + cjk;
    }
    return face;
}

void SetLineFace(PangoLayout* layout, const PrintFaces::LabelFace& face, int line, double size) {
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, face.Families.c_str());
    pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
    if (face.BoldFirstLine && line == 0)
        pango_font_description_set_weight(description, PANGO_WEIGHT_BOLD);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    PangoAttrList* attributes = pango_attr_list_new();
    if (!face.Language.empty())
        pango_attr_list_insert(
            attributes, pango_attr_language_new(pango_language_from_string(face.Language.c_str())));
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
}

}  // namespace labeldesk
