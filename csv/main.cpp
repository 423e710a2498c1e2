/*
 * Hands the command line to RunCsvTool, whose result becomes the exit status.
 */
#include "csv/csv_tool.h"

int main(int argc, char** argv) { return labeldesk::RunCsvTool(argc, argv); }
