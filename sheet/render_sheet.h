// Labels drawn as a PDF on their sheet or roll, ready for a printer that takes PDF.
#pragma once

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
// that barcode, PartsOf in label/sheet_layout.h), at the size the tightest label allows
// (TypeSizeWithin). Writes the PDF to `fd`. Gives "" or a sentence saying what failed; a code the
// barcode cannot carry fails the whole print before anything is written.
std::string RenderSheet(const std::vector<LabelRecord>& labels, const SheetSettings& settings,
                        int fd, TextEncoding encoding = TextEncoding::Cp437);
// The same to the file at `path`, which the PDF, drawn whole first, replaces whole
// (system/replace_file.h): a print that fails or is refused leaves what the file held as it was.
// A failure to write names the file as `shown` where given (the name the user typed for it).
std::string RenderSheetToFile(const std::vector<LabelRecord>& labels, const SheetSettings& settings,
                              const std::string& path, TextEncoding encoding = TextEncoding::Cp437,
                              const std::string& shown = "");

}  // namespace labeldesk
