#include "sheet/calibration_page.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>

#include "system/files.h"
#include "system/replace_file.h"

namespace labeldesk {

namespace {

constexpr const char* ScaleFamily = "DejaVu Sans";
// How far inside the label's edge each scale runs, in millimetres: a print that far off still
// has its scale on the label.
constexpr double ScaleInset = 5.0;
// How far before the label's edge each scale starts, where the page and the label before it
// leave room, in millimetres.
constexpr double ScaleReach = 5.0;
// The marks' lengths, in millimetres: each millimetre's, each fifth's, each tenth's.
constexpr double MarkLength = 1.0;
constexpr double FifthLength = 2.0;
constexpr double TenthLength = 3.0;
constexpr double FigureSize = 4.5;  // points
// The sentence's size, in points, at most and at least: as large as the page's width lets it be.
constexpr double LargestLineSize = 7.0;
constexpr double SmallestLineSize = 3.0;
constexpr double LineRoom = 2.0;  // millimetres kept clear at its ends
// Where the sentence starts inside the first label, across and down, in millimetres: past the
// scales' marks and figures.
constexpr double SentenceStart = ScaleInset + 6.0;
constexpr double CrossArm = 4.0;  // millimetres

cairo_status_t AddBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

struct Destroy {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
    void operator()(cairo_t* c) const { cairo_destroy(c); }
    void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
    void operator()(PangoLayout* l) const { g_object_unref(l); }
};

// Text drawn with its top left at (x, y) points, `size` points high.
class Writer {
  public:
    explicit Writer(cairo_t* cr)
        : Cr(cr),
          Layout(pango_cairo_create_layout(cr)),
          Description(pango_font_description_from_string(ScaleFamily)) {
        pango_layout_set_single_paragraph_mode(Layout.get(), TRUE);
    }

    // The text's width and height at `size` points, broken at its spaces into lines of at most
    // `width` points where that is given.
    PangoRectangle Extent(std::string_view text, double size, double width = -1) {
        Set(text, size, width);
        PangoRectangle logical{};
        pango_layout_get_extents(Layout.get(), nullptr, &logical);
        return {0, 0, logical.width / PANGO_SCALE, logical.height / PANGO_SCALE};
    }
    double Width(std::string_view text, double size) { return Extent(text, size).width; }

    void Show(std::string_view text, double size, double x, double y, double width = -1) {
        Set(text, size, width);
        pango_cairo_update_layout(Cr, Layout.get());
        cairo_move_to(Cr, x, y);
        pango_cairo_show_layout(Cr, Layout.get());
    }

  private:
    void Set(std::string_view text, double size, double width) {
        pango_font_description_set_absolute_size(Description.get(), size * PANGO_SCALE);
        pango_layout_set_font_description(Layout.get(), Description.get());
        pango_layout_set_width(Layout.get(),
                               width < 0 ? -1 : static_cast<int>(width * PANGO_SCALE));
        pango_layout_set_wrap(Layout.get(), PANGO_WRAP_WORD);
        pango_layout_set_text(Layout.get(), text.data(), static_cast<int>(text.size()));
    }

    cairo_t* Cr;
    std::unique_ptr<PangoLayout, Destroy> Layout;
    std::unique_ptr<PangoFontDescription, Destroy> Description;
};

double MarkOf(long value) {
    return value % 10 == 0 ? TenthLength : value % 5 == 0 ? FifthLength : MarkLength;
}

// A scale along a label's edge: `across` for the top edge's, whose marks stand at x = edge +
// value millimetres on a line `inset` below the edge, else the left edge's, down the page. Marks
// from `first` to `last`, a figure at each fifth. All in millimetres of the page.
struct Scale {
    bool Across;
    double EdgeX, EdgeY;  // the label's corner, as the layout places it
    long First, Last;
};

void DrawScale(cairo_t* cr, Writer& writer, const Scale& s) {
    const double mm = PointsPerMillimetre;
    const double lineX = s.EdgeX + ScaleInset;
    const double lineY = s.EdgeY + ScaleInset;
    if (s.Across) {
        cairo_move_to(cr, (s.EdgeX + s.First) * mm, lineY * mm);
        cairo_line_to(cr, (s.EdgeX + s.Last) * mm, lineY * mm);
    } else {
        cairo_move_to(cr, lineX * mm, (s.EdgeY + s.First) * mm);
        cairo_line_to(cr, lineX * mm, (s.EdgeY + s.Last) * mm);
    }
    for (long value = s.First; value <= s.Last; ++value) {
        const double mark = MarkOf(value);
        // The marks reach toward the edge they measure; the figures stand on the other side.
        if (s.Across) {
            const double x = (s.EdgeX + value) * mm;
            cairo_move_to(cr, x, lineY * mm);
            cairo_line_to(cr, x, (lineY - mark) * mm);
        } else {
            const double y = (s.EdgeY + value) * mm;
            cairo_move_to(cr, lineX * mm, y);
            cairo_line_to(cr, (lineX - mark) * mm, y);
        }
    }
    cairo_stroke(cr);
    for (long value = s.First; value <= s.Last; ++value) {
        // Where the two scales cross, the other's marks stand: no figure.
        if (value % 5 != 0 || value == static_cast<long>(ScaleInset)) continue;
        const std::string figure = std::to_string(value);
        const double width = writer.Width(figure, FigureSize);
        // A figure at the page's edge stands whole on it.
        if (s.Across)
            writer.Show(figure, FigureSize, std::max(0.0, (s.EdgeX + value) * mm - width / 2),
                        lineY * mm + 0.5);
        else
            writer.Show(figure, FigureSize, lineX * mm + 1.0,
                        std::max(0.0, (s.EdgeY + value) * mm - FigureSize * 0.6));
    }
}

}  // namespace

std::string RenderCalibration(const SheetSettings& settings, std::string& pdf) {
    const SheetLayout& layout = settings.Layout;
    const double mm = PointsPerMillimetre;
    const PageSize page = layout.Continuous
                              ? PageSizeFor(layout, LineCount, BarcodeKind::None, settings.Margins)
                              : PageSize{layout.PageWidth, layout.PageHeight};
    const double labelHeight = layout.Continuous ? page.Height : layout.LabelHeight;
    std::unique_ptr<cairo_surface_t, Destroy> surface(
        cairo_pdf_surface_create_for_stream(AddBytes, &pdf, page.Width * mm, page.Height * mm));
    std::unique_ptr<cairo_t, Destroy> owned(cairo_create(surface.get()));
    cairo_t* cr = owned.get();
    Writer writer(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 0.3);

    const int positions = layout.LabelsPerPage();
    for (int position = 0; position < positions; ++position) {
        const LabelPlace place = layout.PlaceOf(position);
        // The outline where a print would stand, the offset set moving it.
        cairo_rectangle(cr, (place.X + settings.OffsetX) * mm, (place.Y + settings.OffsetY) * mm,
                        layout.LabelWidth * mm, labelHeight * mm);
        cairo_stroke(cr);
        // Each scale starts before the edge as far as the page allows, and ends as far before
        // the far edge, so that a neighbour's scale never runs over it.
        const auto first = [](double room) {
            return -static_cast<long>(std::floor(std::clamp(room, 0.0, ScaleReach)));
        };
        DrawScale(cr, writer,
                  {true, place.X, place.Y, first(place.X),
                   static_cast<long>(std::floor(layout.LabelWidth - ScaleReach))});
        DrawScale(cr, writer,
                  {false, place.X, place.Y, first(place.Y),
                   static_cast<long>(std::floor(labelHeight - ScaleReach))});
    }
    const LabelPlace corner = layout.PlaceOf(0);
    const double crossX = (corner.X + settings.OffsetX) * mm;
    const double crossY = (corner.Y + settings.OffsetY) * mm;
    cairo_move_to(cr, crossX - CrossArm * mm, crossY);
    cairo_line_to(cr, crossX + CrossArm * mm, crossY);
    cairo_move_to(cr, crossX, crossY - CrossArm * mm);
    cairo_line_to(cr, crossX, crossY + CrossArm * mm);
    cairo_stroke(cr);

    // The sentence inside the first label, past its scales' figures, broken into lines as its
    // room needs and as large as the room lets it be; along a turned label's length, as its
    // lines are.
    const double along =
        (layout.Turned ? labelHeight : layout.LabelWidth) - SentenceStart - LineRoom;
    const double down =
        (layout.Turned ? layout.LabelWidth : labelHeight) - SentenceStart - LineRoom;
    double size = LargestLineSize;
    while (size > SmallestLineSize &&
           writer.Extent(CalibrationInstruction, size, along * mm).height > down * mm)
        size -= 0.25;
    cairo_save(cr);
    if (layout.Turned) {
        cairo_translate(cr, (corner.X + layout.LabelWidth - LineRoom) * mm,
                        (corner.Y + SentenceStart) * mm);
        cairo_rotate(cr, M_PI / 2);
    } else {
        cairo_translate(cr, (corner.X + SentenceStart) * mm, (corner.Y + SentenceStart) * mm);
    }
    writer.Show(CalibrationInstruction, size, 0, 0, along * mm);
    cairo_restore(cr);

    cairo_show_page(cr);
    owned.reset();
    cairo_surface_finish(surface.get());
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return std::string("cannot draw the calibration page: ") +
               cairo_status_to_string(cairo_surface_status(surface.get()));
    return {};
}

std::string WriteCalibration(const SheetSettings& settings, int fd) {
    std::string pdf;
    if (std::string failure = RenderCalibration(settings, pdf); !failure.empty()) return failure;
    if (int error = WriteAll(fd, pdf))
        return std::string("cannot write the PDF: ") + std::strerror(error);
    return {};
}

std::string WriteCalibrationToFile(const SheetSettings& settings, const std::string& path,
                                   const std::string& shown) {
    std::string pdf;
    if (std::string failure = RenderCalibration(settings, pdf); !failure.empty()) return failure;
    if (const std::optional<ReplaceFailure> failure = ReplaceFile(path, TextOf(pdf)))
        return "cannot write \"" + (shown.empty() ? path : shown) +
               "\": " + std::strerror(failure->Error);
    return {};
}

}  // namespace labeldesk
