// labeldesk-csv: moves labels from a data file to CSV text for a spreadsheet, and back.
#pragma once

namespace labeldesk {

constexpr const char* CsvToolName = "labeldesk-csv";

// Exit statuses beside 0 for done.
constexpr int CsvRefused = 1;  // bad input, a data file that may not be written, a failed call
constexpr int CsvBadUsage = 2;

// The whole program: reads the command line, does the command, and gives the exit status.
//   labeldesk-csv export [--crlf] [-o FILE] DATAFILE
//   labeldesk-csv import [--append] CSVFILE DATAFILE
//   labeldesk-csv --help | -h | --version
int RunCsvTool(int argc, char** argv);

}  // namespace labeldesk
