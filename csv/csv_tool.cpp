#include "csv/csv_tool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "csv/label_csv.h"
#include "store/data_file.h"
#include "store/every_label.h"
#include "system/failure.h"
#include "system/file_calls.h"
#include "system/files.h"
#include "system/options.h"
#include "system/replace_file.h"
#include "system/signals.h"

namespace labeldesk {

namespace {

// 300 labels take well under a megabyte of CSV however they are written; a bigger text is no
// list of labels, and reading it whole (a device that never ends) must not fill the memory.
constexpr std::size_t MaxCsvBytes = 4 * 1024 * 1024;
// How much export gathers before it writes.
constexpr std::size_t OutputChunk = 64 * 1024;

constexpr const char* Usage =
    "Usage: labeldesk-csv export [--crlf] DATAFILE\n"
    "       labeldesk-csv import [--append] CSVFILE DATAFILE\n"
    "       labeldesk-csv --help | --version\n";

constexpr const char* Help =
    "\n"
    "Moves labels between a labeldesk data file and CSV text for spreadsheets.\n"
    "\n"
    "  export DATAFILE          writes the labels as CSV (UTF-8, with a header row)\n"
    "                           to standard output\n"
    "  import CSVFILE DATAFILE  writes the labels of the CSV file (- for\n"
    "                           standard input) to a new data file; bad input is\n"
    "                           refused by its row and column\n"
    "  --crlf                   ends the CSV rows with CR LF instead of LF (export)\n"
    "  --append                 adds the labels at the end of the data file (import)\n"
    "  -h, --help               shows this help\n"
    "  --version                shows the version\n"
    "\n"
    "Exit status: 0 done, 1 refused or failed (nothing written), 2 bad usage.\n";

// One sentence on standard error, named by the program and quoted as the program's are.
void Say(std::string_view sentence) { SayOnStandardError(sentence, CsvToolName); }

int BadUsage(std::string_view sentence) {
    Say(sentence);
    std::fputs(Usage, stderr);
    return CsvBadUsage;
}

std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

int CannotWriteOutput(int error) {
    Say(std::string("cannot write the CSV text to standard output: ") + std::strerror(error));
    return CsvRefused;
}

int Export(const std::string& name, bool crlf) {
    const std::string_view lineEnd = crlf ? "\r\n" : "\n";
    std::string out = CsvHeaderLine(lineEnd);
    int writeError = 0;
    const EveryLabelRead read = ReadEveryLabel({name}, [&](const LabelRecord& record) {
        out += CsvLabelLine(record, lineEnd);
        if (out.size() >= OutputChunk && writeError == 0) {
            writeError = WriteAll(STDOUT_FILENO, out);
            out.clear();
        }
    });
    if (!read.Failure.empty()) {
        Say(read.Failure);
        return CsvRefused;
    }
    if (writeError == 0) writeError = WriteAll(STDOUT_FILENO, out);
    if (writeError) return CannotWriteOutput(writeError);
    if (read.LeftOut)
        Say("data file " + Quoted(name) +
            " holds text that labeldesk does not read (a line longer than its field, text after "
            "a Ctrl-Z, or line ends of the other kind): the labels are written as labeldesk "
            "reads them");
    return 0;
}

// Reads the whole CSV text. 0 or the errno; EFBIG for a text too big to be labels.
int ReadCsvText(int fd, std::string& text) { return ReadWholeInput(fd, text, MaxCsvBytes); }

std::string DataFileExists(const std::string& name) {
    return "data file " + Quoted(name) + " exists already; --append adds the labels at its end";
}

// Writes the labels as a data file of their own, under a name nothing else may hold yet.
int ImportAsNewFile(const std::vector<LabelRecord>& labels, const std::string& name) {
    std::string text;
    for (const LabelRecord& record : labels) text += RecordLines(record);
    const SavedAs saved = SaveUnderNewName(
        DirectoryOf(name), [&](int) { return name; }, 1, TextOf(text));
    if (saved.Error == EEXIST) {
        Say(DataFileExists(name));
        return CsvRefused;
    }
    if (saved.Error) {
        Say("cannot write data file " + Quoted(name) + ": " + std::strerror(saved.Error));
        return CsvRefused;
    }
    return 0;
}

// Adds the labels after those of the file, as if typed in with Add and saved: the file is read
// and written by the program's own rules, under its lock, in one replace.
int ImportAtEnd(const CsvLabels& taken, const std::string& name) {
    DataFile file;
    file.DataFileName = name;
    try {
        OpenDatabase(file);
    } catch (const RuntimeError& failure) {
        if (failure.Code == EWOULDBLOCK)
            Say("data file " + Quoted(name) +
                " is in use by labeldesk: quit it first, then add the labels");
        else
            Say(failure.Explanation);
        return CsvRefused;
    }
    auto store = std::make_unique<LabelStore>();
    try {
        LoadDatabase(*store, file, nullptr);
        const bool pastTable = file.TailEnd > file.TailStart;
        const std::size_t room =
            pastTable ? 0 : static_cast<std::size_t>(MaxLabels - store->RecordCount);
        if (taken.Labels.size() > room) {
            ForgetMadeDatabase(file);
            Say("row " + std::to_string(taken.FirstRow + room) + ": data file " + Quoted(name) +
                " holds " + (pastTable ? "more than " : "") + std::to_string(store->RecordCount) +
                " labels; with this one it would hold more "
                "than " +
                std::to_string(MaxLabels));
            return CsvRefused;
        }
        // Nothing to add: the file is left as it is.
        if (taken.Labels.empty()) return 0;
        for (const LabelRecord& record : taken.Labels) {
            AddSlot(*store);
            store->Slot(store->RecordCount) = record;
        }
        SaveDatabase(*store, file);
    } catch (const RuntimeError& failure) {
        ForgetMadeDatabase(file);
        Say(failure.Explanation);
        return CsvRefused;
    }
    if (!file.BackupName.empty())
        Say("data file " + Quoted(name) +
            " held text that labeldesk does not read; the file as it was is kept as " +
            Quoted(file.BackupName));
    return 0;
}

int Import(const std::string& csvName, const std::string& name, bool append) {
    // Stopped by a signal, the import ends through its unwinding, which takes away any new file
    // half written.
    CatchBreakSignals();
    struct stat info {};
    if (!append && Files().LinkStat(name.c_str(), &info) == 0) {
        Say(DataFileExists(name));
        return CsvRefused;
    }
    const bool standardInput = csvName == "-";
    const std::string csvShown = standardInput ? "standard input" : "CSV file " + Quoted(csvName);
    FileDescriptor opened;
    if (!standardInput)
        if (int error = OpenFile(csvName, O_RDONLY | O_NOCTTY | O_CLOEXEC, 0, opened)) {
            Say("cannot open " + csvShown + ": " + std::strerror(error));
            return CsvRefused;
        }
    std::string text;
    if (int error = ReadCsvText(standardInput ? STDIN_FILENO : opened.Get(), text)) {
        if (error == EFBIG)
            Say(csvShown + " holds more than " + std::to_string(MaxCsvBytes / (1024 * 1024)) +
                " MiB of text, more than any " + std::to_string(MaxLabels) + " labels take");
        else
            Say("cannot read " + csvShown + ": " + std::strerror(error));
        return CsvRefused;
    }
    const CsvLabels taken = LabelsFromCsv(text);
    if (!taken.Refusal.empty()) {
        Say(taken.Refusal);
        return CsvRefused;
    }
    return append ? ImportAtEnd(taken, name) : ImportAsNewFile(taken.Labels, name);
}

}  // namespace

int RunCsvTool(int argc, char** argv) {
    enum { Crlf = FirstLongOption, Append, LongHelp, Version };
    ArgumentReader arguments(argc, argv, "h",
                             {{"crlf", no_argument, nullptr, Crlf},
                              {"append", no_argument, nullptr, Append},
                              {"help", no_argument, nullptr, LongHelp},
                              {"version", no_argument, nullptr, Version}});
    bool crlf = false, append = false, help = false, version = false;
    std::vector<std::string> operands;
    std::string unknownOption;
    for (NextArgument next = arguments.Next(); next.What != NextArgument::Kind::End;
         next = arguments.Next()) {
        switch (next.What) {
            case NextArgument::Kind::Operand:
                operands.push_back(next.Text);
                break;
            case NextArgument::Kind::Option:
                if (next.Option == 'h' || next.Option == LongHelp) help = true;
                if (next.Option == Version) version = true;
                if (next.Option == Crlf) crlf = true;
                if (next.Option == Append) append = true;
                break;
            default:
                // Named only where neither help nor the version is asked for, wherever they
                // stand.
                if (unknownOption.empty()) unknownOption = next.Text;
                break;
        }
    }
    if (help) {
        std::fputs(Usage, stdout);
        std::fputs(Help, stdout);
        return 0;
    }
    if (version) {
        std::printf("%s %s\n", CsvToolName, CsvToolVersion);
        return 0;
    }
    if (!unknownOption.empty()) return BadUsage("unknown option " + Quoted(unknownOption));
    if (operands.empty()) return BadUsage("no command given: export or import");
    const std::string& command = operands[0];
    try {
        if (command == "export") {
            if (append) return BadUsage("--append is an option of import");
            if (operands.size() != 2) return BadUsage("export takes one data file");
            return Export(operands[1], crlf);
        }
        if (command == "import") {
            if (crlf) return BadUsage("--crlf is an option of export");
            if (operands.size() != 3) return BadUsage("import takes a CSV file and a data file");
            return Import(operands[1], operands[2], append);
        }
    } catch (const BreakRequest& request) {
        EndAsSignalWould(request.Signal);
    }
    return BadUsage("unknown command " + Quoted(command) + ": export or import");
}

}  // namespace labeldesk
