// Where the pages of a drawn print go: a PDF written to a descriptor, or PNG pictures of the
// pages at PreviewDpi, for a look before printing. The labels are drawn the same on either, in
// points from the page's top left.
#pragma once

#include <cairo.h>

#include <memory>
#include <string>

namespace labeldesk {

constexpr double PreviewDpi = 150;

class PageOutput {
  public:
    virtual ~PageOutput() = default;
    // The surface every page is drawn on.
    virtual cairo_surface_t* Surface() = 0;
    // Sets up a new drawing of the surface: its scale from points, and how text is laid out on it.
    virtual void Prepare(cairo_t* cr) = 0;
    // The size of the page being drawn, in points, where it is not the first page's.
    virtual void SetPageSize(double width, double height) = 0;
    // The page is drawn, the last one too: the next one, if any, starts.
    virtual void EndPage(cairo_t* cr) = 0;
    // The last page is drawn and `cr` destroyed: gives "" or the sentence that says what failed.
    virtual std::string Finish() = 0;
    // A preview outlines each label, even where the print does not.
    virtual bool Preview() const = 0;
};

// A PDF whose first page is `width` x `height` points, written to `fd` as it is drawn.
std::unique_ptr<PageOutput> PdfOutput(int fd, double width, double height);

// PNG pictures of pages `width` points wide and at most `height` high, on white: a print of one
// page to `path`, one of several pages each to PreviewPageName(path, N). Each file is replaced
// whole once its page is drawn. Where `path` is "", the picture goes to standard output, and a
// print of more than one page fails before anything is written. A failure to write names the
// file as `shown` does where given.
std::unique_ptr<PageOutput> PngOutput(const std::string& path, double width, double height,
                                      const std::string& shown = "");

// The file of page `page` (1-based) of a preview of several pages to `path`: "labels.png" gives
// "labels-1.png", "labels-2.png"...; a name without ".png" gets the page and ".png" added.
std::string PreviewPageName(const std::string& path, int page);

// Whether a file of this name is a preview's: its name ends in ".png", in any case.
bool IsPreviewName(const std::string& path);

}  // namespace labeldesk
