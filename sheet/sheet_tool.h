// labeldesk-sheet: draws labels of a data file as a PDF of a sheet or roll of labels, for a
// printer that takes PDF, without the form. The form runs it to print on sheets, so that cairo
// and the fonts are never loaded into the form.
#pragma once

#include "label/sheet_layout.h"

namespace labeldesk {

constexpr const char* SheetToolName = "labeldesk-sheet";

// Exit statuses beside 0 for done.
constexpr int SheetFailed = 1;  // the data file cannot be read, no label to draw, a failed write
constexpr int SheetBadUsage = 2;
constexpr int SheetLayoutRefused = 3;  // the layout or a setting is refused

// The whole program: reads the command line, draws the PDF, and gives the exit status.
//   labeldesk-sheet [--key KEY | --code CODE] [--copies N] [--sheet LAYOUT] [--start N]
//                   [--offset X,Y] [--outline] [--barcode KIND] [--padding MM]
//                   [--margins L,T,R,B] [-o FILE | --queue NAME] DATAFILE|-
//   labeldesk-sheet --csv CSVFILE|- [--separator SEP] [--lines TEMPLATES [--code-template T]
//                   [--key-template T]] [--cut] and the options above
int RunSheetTool(int argc, char** argv);

}  // namespace labeldesk
