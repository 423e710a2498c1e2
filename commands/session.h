// The program's data for one run, owned by the shell and handed to every command.
#pragma once

#include "console/console.h"
#include "printer/printer.h"
#include "store/data_file.h"
#include "store/label_table.h"

namespace labeldesk {

struct Session {
    Console& TheConsole;
    Printer& LabelPrinter;
    LabelStore Store;
    DataFile File;

    ScreenModel& Screen() { return TheConsole.Screen; }
};

}  // namespace labeldesk
