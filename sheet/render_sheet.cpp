#include "sheet/render_sheet.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>

#include <cstring>
#include <memory>

#include "console/cp437.h"
#include "system/files.h"

namespace labeldesk {

namespace {

constexpr const char* FallbackFamily = "DejaVu Sans Mono";

// The monospaced face fontconfig prefers, or the fallback family where what it offers is not
// monospaced (the lines would not line up, nor would 30 characters fit as sized).
cairo_font_face_t* MonospacedFace() {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("monospace"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    int spacing = 0;
    if (match == nullptr || FcPatternGetInteger(match, FC_SPACING, 0, &spacing) != FcResultMatch ||
        spacing != FC_MONO) {
        if (match) FcPatternDestroy(match);
        pattern = FcNameParse(reinterpret_cast<const FcChar8*>(FallbackFamily));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        match = FcFontMatch(nullptr, pattern, &result);
        FcPatternDestroy(pattern);
    }
    if (match == nullptr) return nullptr;
    cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(match);
    FcPatternDestroy(match);
    return face;
}

bool IsBlank(const std::string& line) {
    for (char byte : line)
        if (byte != ' ' && byte != '\0' && byte != '\xFF') return false;
    return true;
}

struct Output {
    int Fd;
    int Error = 0;
};

cairo_status_t WriteOut(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<Output*>(closure);
    if (out->Error == 0)
        out->Error =
            WriteAll(out->Fd, std::string_view(reinterpret_cast<const char*>(data), length));
    return out->Error == 0 ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

struct Destroy {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
    void operator()(cairo_t* c) const { cairo_destroy(c); }
    void operator()(cairo_font_face_t* f) const { cairo_font_face_destroy(f); }
};

}  // namespace

int DrawnLineCount(const LabelRecord& label) {
    int count = LineCount;
    while (count > 0 && IsBlank(label.Lines[static_cast<std::size_t>(count - 1)])) --count;
    return count;
}

std::string RenderSheet(const std::vector<LabelRecord>& labels, const SheetSettings& settings,
                        int fd) {
    const SheetLayout& layout = settings.Layout;
    const double mm = PointsPerMillimetre;
    Output out{fd};
    std::unique_ptr<cairo_surface_t, Destroy> surface(cairo_pdf_surface_create_for_stream(
        WriteOut, &out, layout.PageWidth * mm, layout.PageHeight * mm));
    std::unique_ptr<cairo_t, Destroy> cr(cairo_create(surface.get()));
    std::unique_ptr<cairo_font_face_t, Destroy> face(MonospacedFace());
    if (!face)
        return "no monospaced font was found (fontconfig finds none, nor " +
               std::string(FallbackFamily) + ")";
    cairo_set_font_face(cr.get(), face.get());

    // Sized by the face's own advance, so that 30 of its characters fill the width.
    cairo_set_font_size(cr.get(), 100);
    cairo_text_extents_t zero{};
    cairo_text_extents(cr.get(), "0", &zero);
    const double advance = zero.x_advance > 0 ? zero.x_advance / 100 : NominalAdvance;
    const double size = TypeSizeFor(layout, advance);
    cairo_set_font_size(cr.get(), size);
    cairo_font_extents_t font{};
    cairo_font_extents(cr.get(), &font);
    const double lineHeight = size * LineSpacing;
    // The baseline within a line's height, the glyphs' ascent and descent centred in it.
    const double baseline = (lineHeight - (font.ascent + font.descent)) / 2 + font.ascent;

    cairo_set_source_rgb(cr.get(), 0, 0, 0);
    cairo_set_line_width(cr.get(), 0.5);
    const int perPage = layout.LabelsPerPage();
    int position = settings.Start - 1;
    for (std::size_t index = 0; index < labels.size(); ++index, ++position) {
        if (position == perPage) {
            cairo_show_page(cr.get());
            position = 0;
        }
        const double x =
            layout.Left + (position % layout.Columns) * layout.ColumnPitch + settings.OffsetX;
        const double y =
            layout.Top + (position / layout.Columns) * layout.RowPitch + settings.OffsetY;
        if (settings.Outline) {
            cairo_rectangle(cr.get(), x * mm, y * mm, layout.LabelWidth * mm,
                            layout.LabelHeight * mm);
            cairo_stroke(cr.get());
        }
        const LabelRecord& label = labels[index];
        const int lines = DrawnLineCount(label);
        const double blockTop = y * mm + (layout.LabelHeight * mm - lines * lineHeight) / 2;
        for (int line = 0; line < lines; ++line) {
            cairo_move_to(cr.get(), (x + LabelPadding) * mm,
                          blockTop + line * lineHeight + baseline);
            cairo_show_text(cr.get(),
                            Cp437ToUtf8(label.Lines[static_cast<std::size_t>(line)]).c_str());
        }
    }
    cairo_show_page(cr.get());
    cr.reset();
    cairo_surface_finish(surface.get());
    if (out.Error) return std::string("cannot write the PDF: ") + std::strerror(out.Error);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return std::string("cannot draw the PDF: ") +
               cairo_status_to_string(cairo_surface_status(surface.get()));
    return {};
}

std::string RenderSheetToFile(const std::vector<LabelRecord>& labels, const SheetSettings& settings,
                              const std::string& path) {
    FileDescriptor file;
    if (int error = OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666, file))
        return "cannot open \"" + path + "\": " + std::strerror(error);
    std::string failure = RenderSheet(labels, settings, file.Get());
    if (failure.empty())
        if (int error = file.Close())
            return "cannot write \"" + path + "\": " + std::strerror(error);
    return failure;
}

}  // namespace labeldesk
