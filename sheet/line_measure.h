// How wide a label's line is drawn: laid out by Pango in the line's face, or, for a line of
// characters the print's own face draws each as it draws it alone, added up from its characters'
// widths, each laid out once for the print. Both give the same measure to the last unit.
#pragma once

#include <pango/pango.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "sheet/label_face.h"

namespace labeldesk {

class LineMeasurer {
  public:
    // Measures on `layout` (single-paragraph, on the drawing's context); `quick` false lays every
    // line out whole.
    explicit LineMeasurer(PangoLayout* layout, bool quick = true) : Layout(layout), Quick(quick) {}
    ~LineMeasurer();
    LineMeasurer(const LineMeasurer&) = delete;
    LineMeasurer& operator=(const LineMeasurer&) = delete;

    // How wide the line `line` (0 the first; a line wrapped onto a later one keeps its number) of
    // a label of face `face` is drawn, in ems (points for each point of type size), `text` UTF-8.
    double Ems(const PrintFaces::LabelFace& face, std::size_t line, std::string_view text);

  private:
    // What is known of one weight of the print's face: its font, its characters' widths, and
    // which pairs of them it draws side by side as it draws each alone (no kerning, no ligature).
    struct Known {
        PangoFont* Font = nullptr;
        bool Loaded = false;
        std::unordered_map<char32_t, int> Widths;  // -1: a character laid out in its line only
        std::unordered_map<std::uint64_t, bool> Pairs;
    };

    // The line's width in Pango's units at the measuring size.
    int Units(const PrintFaces::LabelFace& face, std::size_t line, std::string_view text);
    int LaidOut(const PrintFaces::LabelFace& face, std::size_t line, std::string_view text);
    int Width(Known& known, const PrintFaces::LabelFace& face, std::size_t line, char32_t c);
    bool Apart(Known& known, const PrintFaces::LabelFace& face, std::size_t line, char32_t first,
               char32_t second);
    void Forget();

    PangoLayout* Layout;
    bool Quick;
    std::string Families;  // whose fonts Weights know
    Known Weights[2];      // regular, bold
};

// A layout to measure lines on as a print measures them before anything is drawn: on a PDF that
// is never written, glyphs where the font puts them, a line one line whatever it holds.
class PdfMeasuringLayout {
  public:
    PdfMeasuringLayout();
    ~PdfMeasuringLayout();
    PdfMeasuringLayout(const PdfMeasuringLayout&) = delete;
    PdfMeasuringLayout& operator=(const PdfMeasuringLayout&) = delete;
    PangoLayout* Get() const;

  private:
    struct Parts;
    std::unique_ptr<Parts> Held;
};

}  // namespace labeldesk
