// The face each label's lines are drawn in: the print's font family, bold for the first line
// where the print asks, and for a label with CJK text one CJK face, of the language its
// characters show, so that faces never mix within a label. Every measure and every drawing of a
// label's line goes through SetLineFace, so that a line is measured in the face it is drawn in.
#pragma once

#include <pango/pango.h>

#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "label/type_settings.h"

namespace labeldesk {

// Why fontconfig cannot draw in `family` ("" where it can): it has no font of that family, or of
// the family the generic names "monospace", "sans-serif" and "serif" stand for. Asked once at the
// start of a print, so that no family is silently drawn as another.
std::string FontRefusal(std::string_view family);

// The language a label's lines (UTF-8) show: "ja" where any character is kana, else "ko" where
// any is hangul, else `hanLanguage` where any is Han or CJK punctuation; "" for a label without
// CJK text, whose lines are laid out in the locale's language as before.
std::string LanguageOfLines(std::span<const std::string> lines, std::string_view hanLanguage);

// The faces of one print: its family resolved once, and each language's CJK face found once.
class PrintFaces {
  public:
    // Gives "" or the sentence that refuses the print's family (FontRefusal); the default family
    // that fontconfig lacks is the monospaced face it prefers instead.
    std::string Choose(const TypeSettings& type);

    // The face of a label whose lines are `lines` (UTF-8, as drawn).
    struct LabelFace {
        std::string Families;  // Pango's list: the print's family, then the language's CJK face
        std::string Language;  // "" or the language the layout is given
        bool BoldFirstLine = false;
    };
    LabelFace FaceOf(std::span<const std::string> lines);

    const std::string& Family() const { return Drawn; }

  private:
    // The family of the face fontconfig has for `language` that draws the label's CJK characters
    // `wanted`: of the faces that cover the language, in fontconfig's order for it, one that has
    // every character (else the most of them) and covers the fewest other CJK languages (a
    // Japanese face before a pan-CJK one); "" where none covers the language.
    std::string CjkFamilyOf(const std::string& language, const std::vector<char32_t>& wanted);

    struct Candidates;  // each language's faces, as fontconfig sorts them
    TypeSettings Type;
    std::string Drawn;
    std::map<std::string, std::shared_ptr<Candidates>> CjkFaces;
};

// Sets `layout` to draw the label's line `line` (0 the first; a line wrapped onto a later line
// keeps the number of the line it came from) in the label's face at `size` points: the font
// description of its families, bold where it is the first line and the print asks, and the
// label's language on the whole text. Call it after pango_layout_set_text: the language is set
// on the text the layout holds.
void SetLineFace(PangoLayout* layout, const PrintFaces::LabelFace& face, int line, double size);

}  // namespace labeldesk
