#include "sheet/page_output.h"

#include <cairo-pdf.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <optional>

#include "system/files.h"
#include "system/replace_file.h"

namespace labeldesk {

namespace {

// Where a PDF goes: cairo hands it over in pieces of a few bytes each, which go to the file a
// buffer's worth at a time.
struct PdfSink {
    int Fd;
    int Error = 0;
    std::string Held;

    static constexpr std::size_t Buffered = 64 * 1024;
    void Flush() {
        if (Error == 0) Error = WriteAll(Fd, Held);
        Held.clear();
    }
};

cairo_status_t WriteTo(void* closure, const unsigned char* data, unsigned int length) {
    PdfSink& sink = *static_cast<PdfSink*>(closure);
    sink.Held.append(reinterpret_cast<const char*>(data), length);
    if (sink.Held.size() >= PdfSink::Buffered) sink.Flush();
    return sink.Error == 0 ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

std::string DrawingFailure(cairo_surface_t* surface, const char* what) {
    return std::string("cannot draw the ") + what + ": " +
           cairo_status_to_string(cairo_surface_status(surface));
}

class Pdf final : public PageOutput {
  public:
    Pdf(int fd, double width, double height)
        : Sink{fd, 0, {}},
          Drawn(cairo_pdf_surface_create_for_stream(WriteTo, &Sink, width, height)) {}
    ~Pdf() override { cairo_surface_destroy(Drawn); }

    cairo_surface_t* Surface() override { return Drawn; }
    void Prepare(cairo_t*) override {}
    void SetPageSize(double width, double height) override {
        cairo_pdf_surface_set_size(Drawn, width, height);
    }
    void EndPage(cairo_t* cr) override { cairo_show_page(cr); }
    std::string Finish() override {
        cairo_surface_finish(Drawn);
        Sink.Flush();
        if (Sink.Error) return std::string("cannot write the PDF: ") + std::strerror(Sink.Error);
        if (cairo_surface_status(Drawn) != CAIRO_STATUS_SUCCESS)
            return DrawingFailure(Drawn, "PDF");
        return {};
    }
    bool Preview() const override { return false; }

  private:
    PdfSink Sink;
    cairo_surface_t* Drawn;
};

// Pixels for a length in points.
int Pixels(double points) {
    return std::max(1, static_cast<int>(std::lround(points / 72 * PreviewDpi)));
}

// Every page is drawn on one picture as tall as the tallest page may be, then its own part of it
// is written out and the picture made white again for the next.
class Png final : public PageOutput {
  public:
    Png(std::string path, double width, double height, std::string shown)
        : Path(std::move(path)),
          Shown(shown.empty() ? Path : std::move(shown)),
          Width(width),
          Height(height),
          Drawn(cairo_image_surface_create(CAIRO_FORMAT_RGB24, Pixels(width), Pixels(height))) {}
    ~Png() override { cairo_surface_destroy(Drawn); }

    cairo_surface_t* Surface() override { return Drawn; }
    void Prepare(cairo_t* cr) override {
        Whiten(cr);
        cairo_scale(cr, PreviewDpi / 72, PreviewDpi / 72);
    }
    void SetPageSize(double width, double height) override {
        Width = width;
        Height = height;
    }
    void EndPage(cairo_t* cr) override {
        cairo_surface_flush(Drawn);
        TakePage();
        Whiten(cr);
    }
    std::string Finish() override {
        if (Failure.empty() && Pages > 0) {
            // One page is the file itself; of several, the last is written as the others were.
            if (Pages == 1)
                Write(Path, Held);
            else
                Write(PreviewPageName(Path, Pages), Held);
        }
        return Failure;
    }
    bool Preview() const override { return true; }

  private:
    static void Whiten(cairo_t* cr) {
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_restore(cr);
    }

    // The page just drawn, as PNG bytes; the one before it is written once it is known that there
    // are several, so that a print of one page names its file as it was given.
    void TakePage() {
        if (!Failure.empty()) return;
        if (Pages == 1) {
            if (Path.empty()) {
                Failure =
                    "a preview of several pages is several pictures: name them with -o "
                    "FILE.png";
                return;
            }
            Write(PreviewPageName(Path, 1), Held);
        } else if (Pages > 1) {
            Write(PreviewPageName(Path, Pages), Held);
        }
        ++Pages;
        cairo_surface_t* page =
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, Pixels(Width), Pixels(Height));
        cairo_t* cr = cairo_create(page);
        cairo_set_source_surface(cr, Drawn, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        Held.clear();
        if (cairo_surface_write_to_png_stream(page, Append, &Held) != CAIRO_STATUS_SUCCESS)
            Failure = DrawingFailure(page, "preview");
        cairo_surface_destroy(page);
    }

    void Write(const std::string& path, const std::string& png) {
        if (!Failure.empty()) return;
        if (path.empty()) {
            if (int error = WriteAll(STDOUT_FILENO, png))
                Failure = std::string("cannot write the preview: ") + std::strerror(error);
            return;
        }
        if (const std::optional<ReplaceFailure> failure = ReplaceFile(path, TextOf(png)))
            Failure = "cannot write \"" + (path == Path ? Shown : path) +
                      "\": " + std::strerror(failure->Error);
    }

    std::string Path;
    std::string Shown;
    double Width;
    double Height;
    cairo_surface_t* Drawn;
    int Pages = 0;     // taken so far
    std::string Held;  // the last page taken, not yet written
    std::string Failure;
};

}  // namespace

std::unique_ptr<PageOutput> PdfOutput(int fd, double width, double height) {
    return std::make_unique<Pdf>(fd, width, height);
}

std::unique_ptr<PageOutput> PngOutput(const std::string& path, double width, double height,
                                      const std::string& shown) {
    return std::make_unique<Png>(path, width, height, shown);
}

bool IsPreviewName(const std::string& path) {
    if (path.size() < 4) return false;
    std::string end = path.substr(path.size() - 4);
    std::transform(end.begin(), end.end(), end.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return end == ".png";
}

std::string PreviewPageName(const std::string& path, int page) {
    const std::string stem = IsPreviewName(path) ? path.substr(0, path.size() - 4) : path;
    const std::string ending = IsPreviewName(path) ? path.substr(path.size() - 4) : ".png";
    return stem + "-" + std::to_string(page) + ending;
}

}  // namespace labeldesk
