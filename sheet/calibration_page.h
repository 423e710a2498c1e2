// A page that shows how far a printer puts a print off its labels: on the print's layout, each
// label's outline where the settings would print it, a millimetre scale along each label's top
// and left edges, a cross at the first label's top left corner, and a line saying how the
// offset to set is read off the scales.
#pragma once

#include <string>

#include "label/sheet_layout.h"

namespace labeldesk {

// The sentence the page says it with.
constexpr const char* CalibrationInstruction =
    "Set LABELDESK_SHEET_OFFSET=X,Y: X is the top scale's mark on the label's own left edge, Y "
    "the left scale's mark on its top edge";

// Each scale is fixed to where the layout puts the label's edge, whatever the offset set: its
// marks are numbered in millimetres from there (negative before the edge), so that the mark the
// label's own edge meets is the whole offset to set. The outlines and the cross are drawn moved
// by the offset set, as a print would be. A continuous roll's page is its longest label's (five
// lines). The barcode setting leaves the page as it is. The PDF is added to `pdf`; gives "" or
// a sentence saying what failed.
std::string RenderCalibration(const SheetSettings& settings, std::string& pdf);

// The page written to `fd`, or replacing the file at `path` whole once drawn (shown as `shown`
// in a failure where given): "" or a sentence saying what failed.
std::string WriteCalibration(const SheetSettings& settings, int fd);
std::string WriteCalibrationToFile(const SheetSettings& settings, const std::string& path,
                                   const std::string& shown);

}  // namespace labeldesk
