// How a print sets each label's lines: the font family, the lines' alignment, a bold first line,
// and the language that CJK text without kana or hangul is drawn as. Part of a print's settings
// (SheetSettings in label/sheet_layout.h), so that the form's print and labeldesk-sheet's are one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace labeldesk {

// The family the lines are drawn in unless one is asked for.
constexpr std::string_view DefaultFontFamily = "DejaVu Sans Mono";

enum class TextAlignment { Left, Centre, Right };

// The languages a label's CJK text may be drawn as, by the tags fontconfig and Pango know them:
// Japanese, Korean, Simplified Chinese, Traditional Chinese of Taiwan and of Hong Kong.
constexpr std::string_view TextLanguages[] = {"ja", "ko", "zh-cn", "zh-tw", "zh-hk"};
// Han characters alone show no language of their own: they are drawn as Chinese unless the print
// says otherwise.
constexpr std::string_view DefaultHanLanguage = "zh-cn";

struct TypeSettings {
    // A fontconfig family, proportional or monospaced; labeldesk-sheet refuses one fontconfig
    // does not have rather than draw in another.
    std::string Font{DefaultFontFamily};
    TextAlignment Align = TextAlignment::Left;
    bool BoldFirstLine = false;
    // The language of a label whose CJK characters are Han alone (one of TextLanguages); a label
    // with kana is drawn as Japanese, one with hangul as Korean, whatever this says.
    std::string HanLanguage{DefaultHanLanguage};
};

// The alignment's name as a print's settings write it: "left", "centre", "right".
std::string_view AlignmentName(TextAlignment align);

// The type settings as text, each checked on its own: a family that is one name (no comma, which
// would make it a list of families, and no control character), an alignment "left", "centre" (or
// "center") or "right", a bold-first-line flag of 0 or 1, a language of TextLanguages ("zh" is
// "zh-cn"). Empty texts mean the defaults. Whether fontconfig has the family is for
// labeldesk-sheet to say (FontRefusal in sheet/label_face.h). Gives the refusal sentence in place
// of settings.
struct TypeChoice {
    std::optional<TypeSettings> Type;
    std::string Refusal;
};
TypeChoice ParseTypeSettings(std::string_view font, std::string_view align,
                             std::string_view boldFirstLine, std::string_view language);

// Each setting's reader, true where its text is written as its setting must be, the value set
// where it is; the described settings' reader and ParseTypeSettings share them.
bool ReadFontFamily(std::string_view text, std::string& font);
bool ReadAlignment(std::string_view text, TextAlignment& align);
bool ReadTextLanguage(std::string_view text, std::string& language);

constexpr const char* SheetFontVariable = "LABELDESK_SHEET_FONT";
constexpr const char* SheetAlignVariable = "LABELDESK_SHEET_ALIGN";
constexpr const char* SheetBoldFirstVariable = "LABELDESK_SHEET_BOLD_FIRST";
constexpr const char* SheetLanguageVariable = "LABELDESK_SHEET_LANGUAGE";

}  // namespace labeldesk
