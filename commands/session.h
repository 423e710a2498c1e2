// What every command works on: the console, the printer, the label table and the data file. The
// shell owns them all, for the whole run, and hands them to the commands through this.
#pragma once

#include "console/console.h"
#include "printer/printer.h"
#include "store/data_file.h"
#include "store/label_table.h"

namespace labeldesk {

struct Session {
    Console& TheConsole;
    Printer& LabelPrinter;
    LabelStore& Store;
    DataFile& File;

    ScreenModel& Screen() { return TheConsole.Screen; }
};

}  // namespace labeldesk
