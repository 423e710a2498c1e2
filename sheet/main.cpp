/*
 * Passes the command line unchanged to RunSheetTool, whose result becomes the exit status.
 */
#include "sheet/sheet_tool.h"

int main(int argc, char** argv) { return labeldesk::RunSheetTool(argc, argv); }
