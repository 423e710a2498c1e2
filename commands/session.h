// The program's data for one run, owned by the shell and handed to every command.
#pragma once

#include "platform/console.h"
#include "platform/printer.h"
#include "store/data_file.h"
#include "store/label_table.h"

namespace labeldesk {

struct Session {
    Console& Screen;
    Printer& LabelPrinter;
    LabelStore Store;
    DataFile File;
};

}  // namespace labeldesk
