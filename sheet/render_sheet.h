// Labels drawn as a PDF on their sheet or roll, ready for a printer that takes PDF.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "console/text_encoding.h"
#include "label/sheet_layout.h"
#include "store/label_table.h"

namespace labeldesk {

// Draws the labels, in order, at the layout's positions from settings.Start on, left to right and
// top to bottom, a new page where one is full (on a continuous roll each label a page of its own,
// of the length PageSizeFor gives it); each label's five lines (in `encoding`, their data
// file's) in a monospaced font, a character it lacks in a font that has it, the fonts embedded, the
// block left-aligned and centred down the room the label's padding and the printer's margins
// leave (LabelTextArea), or the part of it a barcode leaves (settings.Barcode: the label's code as
// that barcode, PartsOf in label/sheet_layout.h), at the largest size up to the layout's
// (LayoutTypeSize) at which its own lines fit (CheckSheet). Writes the PDF to `fd`. Gives "" or a
// sentence saying what failed; a code the barcode cannot carry, or a label whose lines fit at no
// size, fails the whole print before anything is written.
std::string RenderSheet(const std::vector<LabelRecord>& labels, const SheetSettings& settings,
                        int fd, TextEncoding encoding = TextEncoding::Cp437);
// A print's labels, handed over a page's worth at a time and read again from the first for each
// pass over them, so that a mailing of any length is drawn in little memory.
class LabelPages {
  public:
    virtual ~LabelPages() = default;
    // Starts again from the first label.
    virtual void Restart() = 0;
    // The next labels, at most `count`, into `labels`, and how a refusal names each into
    // `places` ("row 12", "label 3"), both emptied first. False where no label is left, and
    // where reading them failed (Failure).
    virtual bool Next(std::size_t count, std::vector<LabelRecord>& labels,
                      std::vector<std::string>& places) = 0;
    // The sentence that says why reading the labels failed, or "".
    virtual std::string Failure() const { return {}; }
};

// The labels of a vector, each named by its place in it ("label 3").
class LabelsInMemory : public LabelPages {
  public:
    explicit LabelsInMemory(const std::vector<LabelRecord>& labels) : Labels(labels) {}
    void Restart() override { At = 0; }
    bool Next(std::size_t count, std::vector<LabelRecord>& labels,
              std::vector<std::string>& places) override;

  private:
    const std::vector<LabelRecord>& Labels;
    std::size_t At = 0;
};

// What a look at every label of a print found, before anything is drawn: the failure to read
// them or to make a barcode, or the labels whose lines fit their label at no size from
// SmallestTypeSize up (Unfit: the sentence lists every one of them); how many labels there are
// and the most lines any has as drawn, wrapped lines counted.
struct SheetCheck {
    std::string Failure;
    bool Unfit = false;
    std::size_t Labels = 0;
    int MostDrawnLines = 0;
    // The room the longest symbol the print draws keeps (none without barcodes), so that a print
    // drawn after this check draws without looking at every label again.
    std::optional<BarcodeRoom> Room;
};
// Each label is drawn at the largest size up to LayoutTypeSize at which its own lines fit its
// TextArea (FitLines in sheet/label_fit.h, measured in the face drawn); `cut` cuts the lines
// that fit at no size to what SmallestTypeSize holds, in place of refusing the label.
SheetCheck CheckSheet(LabelPages& labels, const SheetSettings& settings, TextEncoding encoding,
                      bool cut = false);
// Draws the labels as RenderSheet does, a page at a time, after CheckSheet has found each fit
// (else its sentence is given and nothing is written).
// `checked`, where given, is CheckSheet's passing look at the same labels with the same settings,
// encoding and `cut`, which the drawing then takes in place of its own.
std::string RenderSheetPages(LabelPages& labels, const SheetSettings& settings, int fd,
                             TextEncoding encoding, bool cut = false,
                             const SheetCheck* checked = nullptr);
std::string RenderSheetPagesToFile(LabelPages& labels, const SheetSettings& settings,
                                   const std::string& path, TextEncoding encoding, bool cut,
                                   const std::string& shown = "",
                                   const SheetCheck* checked = nullptr);

// The same to the file at `path`, which the PDF, drawn whole first, replaces whole
// (system/replace_file.h): a print that fails or is refused leaves what the file held as it was.
// A failure to write names the file as `shown` where given (the name the user typed for it).
std::string RenderSheetToFile(const std::vector<LabelRecord>& labels, const SheetSettings& settings,
                              const std::string& path, TextEncoding encoding = TextEncoding::Cp437,
                              const std::string& shown = "");
// The same drawn as PNG pictures at PreviewDpi (sheet/page_output.h), on white, each label's
// border outlined (in grey where the print draws none), so that the print can be looked at before
// it is made: one page to `path` ("" standard output), several to PATH-1.png, PATH-2.png...
// (PreviewPageName). The lines are in the print's face (settings.Type, sheet/label_face.h: its
// family, a bold first line, one CJK face of each label's language), each aligned as
// settings.Type says (centred or right-aligned by its words), on the PDF as on a preview.
std::string RenderPreview(const std::vector<LabelRecord>& labels, const SheetSettings& settings,
                          const std::string& path, TextEncoding encoding = TextEncoding::Cp437,
                          const std::string& shown = "");
std::string RenderPreviewPages(LabelPages& labels, const SheetSettings& settings,
                               const std::string& path, TextEncoding encoding, bool cut,
                               const std::string& shown = "", const SheetCheck* checked = nullptr);

}  // namespace labeldesk
