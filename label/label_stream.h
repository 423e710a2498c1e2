// Labels as the form hands them to labeldesk-sheet on its standard input: every field of each
// label, written with its length, so that no byte of a label is ever taken for the format's own
// and nothing is counted off by lines.
//   labeldesk labels 3\n           the fields in code page 437, or
//   labeldesk labels 3 utf-8\n     the fields in UTF-8 (" cp437" may name code page 437 too)
//   then the print's settings, whole, one line each (DescribeSettings, label/sheet_layout.h)
//   then for each label its seven fields, code, sort key and the five lines, each as
//   LENGTH:BYTES\n
// Version 3 is the form's: it carries the print as the form resolved and checked it, so that
// labeldesk-sheet draws it without reading a setting of its own or looking a layout up again.
// Version 2, an older form's, carries the settings before the type's (font, alignment...), which
// are then the defaults. Version 1 is the same without the settings, which the one who runs
// labeldesk-sheet gives it.
// The labels of one stream are in one encoding, their data file's.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/text_encoding.h"
#include "label/label_record.h"
#include "label/sheet_layout.h"

namespace labeldesk {

// The start of a stream of code page 437 labels without their settings (version 1).
constexpr std::string_view LabelStreamStart = "labeldesk labels 1\n";
// The start of a stream of labels in `encoding` without their settings.
std::string LabelStreamStartIn(TextEncoding encoding);
// The start of the form's stream (version 3): its labels in `encoding`, printed with `settings`.
std::string LabelStreamStartFor(const SheetSettings& settings, TextEncoding encoding);
constexpr int SettingsStreamVersion = 3;

// The label's fields, as they are, added to a stream that began with LabelStreamStartIn or
// LabelStreamStartFor its encoding.
void AddToLabelStream(std::string& stream, const LabelRecord& label);

// The most bytes a field of a stream may hold. The widest field the form hands over is a line of
// 30 cells, at most 120 bytes of UTF-8; 4 KiB is over thirty times that, and a label's seven
// fields at the bound still draw in a moment. A field past it is no field of a label: it is
// refused before it is taken, so that a stream of one huge field cannot make the drawing's text
// layout take gigabytes and minutes.
constexpr std::size_t MostFieldBytes = 4096;

// The labels of a stream, or a sentence saying where it is not one: a stream of another version
// than 1 to 3, of another encoding, a version 2 or 3 stream whose settings lack one it carries or
// have one not in their form (ReadDescribedSettings), or labels cut short or garbled.
struct LabelStreamRead {
    std::vector<LabelRecord> Labels;
    TextEncoding Encoding = TextEncoding::Cp437;  // of every label's fields
    std::optional<SheetSettings> Settings;        // a version 2 or 3 stream's
    std::string Failure;
};
LabelStreamRead ReadLabelStream(std::string_view stream);

}  // namespace labeldesk
