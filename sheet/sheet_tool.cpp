#include "sheet/sheet_tool.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "printer/label_stream.h"
#include "printer/sheet_layout.h"
#include "sheet/render_sheet.h"
#include "store/data_file.h"
#include "system/failure.h"
#include "system/file_calls.h"
#include "system/files.h"
#include "system/signals.h"

namespace labeldesk {

namespace {

// Far more than any data file of labels; a standard input that never ends must not fill the
// memory.
constexpr std::size_t MaxInputBytes = 64 * 1024 * 1024;
// More copies than any sheet run holds is a typing slip.
constexpr int MaxCopies = 10000;

constexpr const char* Usage =
    "Usage: labeldesk-sheet [--key KEY | --code CODE] [--copies N] [--sheet LAYOUT]\n"
    "                       [--start N] [--offset X,Y] [--outline] [-o FILE] DATAFILE\n"
    "       labeldesk-sheet --help | --version\n";

constexpr const char* Help =
    "\n"
    "Draws labels of a labeldesk data file as a PDF of a sheet or roll of labels.\n"
    "\n"
    "  DATAFILE          the data file, read without taking it from a running\n"
    "                    labeldesk; - reads it from standard input\n"
    "  --key KEY         only the labels with that sort key\n"
    "  --code CODE       only the first label with that code\n"
    "  --copies N        each label N times (1 unless set)\n"
    "  --sheet LAYOUT    the layout (LABELDESK_SHEET): a4-3x7, a4-2x7, a4-3x8,\n"
    "                    letter-3x10, letter-2x10, roll-62x29, roll-89x28,\n"
    "                    roll-89x36, or a custom one (below); a4-3x7 unless set\n"
    "  --start N         the first label's position on the first sheet, by rows\n"
    "                    from the top left (LABELDESK_SHEET_START)\n"
    "  --offset X,Y      moves everything X mm right and Y mm down\n"
    "                    (LABELDESK_SHEET_OFFSET)\n"
    "  --outline         draws each label's border (LABELDESK_SHEET_OUTLINE=1)\n"
    "  -o FILE           writes the PDF to FILE instead of standard output\n"
    "  --labels          DATAFILE holds labels as labeldesk hands them over\n"
    "  -h, --help        shows this help\n"
    "  --version         shows the version\n"
    "\n"
    "A custom layout gives its sizes in millimetres:\n"
    "  custom:PAGEWxPAGEH:COLSxROWS:LABELWxLABELH:LEFT,TOP:COLPITCH,ROWPITCH\n"
    "\n"
    "Exit status: 0 done, 1 failed (nothing to draw, a file that cannot be read or\n"
    "written), 2 bad usage, 3 a layout or setting that cannot be printed on.\n";

constexpr const char* DefaultLayout = "a4-3x7";

void Say(std::string_view sentence) { SayOnStandardError(sentence, SheetToolName); }

int BadUsage(std::string_view sentence) {
    Say(sentence);
    std::fputs(Usage, stderr);
    return SheetBadUsage;
}

std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

// A text typed on the command line, in the data file's code page.
std::string FromCommandLine(std::string_view text, int width) {
    std::string field;
    PutText(field, IsUtf8(text) ? Utf8ToCp437(text) : std::string(text), width);
    return field;
}

std::string EnvironmentOr(const char* name, std::string_view otherwise) {
    const char* value = std::getenv(name);
    return value && *value ? value : std::string(otherwise);
}

struct Request {
    std::optional<std::string> Key;
    std::optional<std::string> Code;
    int Copies = 1;
    std::string Layout = EnvironmentOr(SheetVariable, DefaultLayout);
    std::string Start = EnvironmentOr(SheetStartVariable, "");
    std::string Offset = EnvironmentOr(SheetOffsetVariable, "");
    std::string Outline = EnvironmentOr(SheetOutlineVariable, "");
    std::string Output;  // empty for standard output
    std::string DataFileName;
    bool LabelStream = false;  // the input is a label stream (printer/label_stream.h)
};

// The data file given on standard input, in a file of its own in memory: the data file's reader
// takes a file it can measure and read where it likes.
int OpenStandardInput(FileDescriptor& file) {
    FileDescriptor copy(memfd_create("labeldesk-sheet-input", MFD_CLOEXEC));
    if (!copy.IsOpen()) return errno;
    std::size_t total = 0;
    char buffer[64 * 1024];
    for (;;) {
        EndIfBreakRequested();
        const ssize_t got = Files().Read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) break;
        total += static_cast<std::size_t>(got);
        if (total > MaxInputBytes) return EFBIG;
        if (int error =
                WriteAll(copy.Get(), std::string_view(buffer, static_cast<std::size_t>(got))))
            return error;
    }
    if (int error = SeekTo(copy.Get(), 0)) return error;
    file = std::move(copy);
    return 0;
}

int OpenForReading(DataFile& file) {
    const std::string& name = file.DataFileName;
    if (name == "-") {
        if (int error = OpenStandardInput(file.Opened)) {
            Say(std::string("cannot read the data file from standard input: ") +
                std::strerror(error));
            return SheetFailed;
        }
        return 0;
    }
    // Opened here rather than by OpenDatabase: reading takes no lock, so a labeldesk running on
    // the file keeps it.
    if (int error = OpenFile(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0, file.Opened)) {
        Say("cannot open data file " + Quoted(name) + ": " + std::strerror(error));
        return SheetFailed;
    }
    struct stat info {};
    if (Files().Stat(file.Opened.Get(), &info) != 0) {
        Say("cannot read data file " + Quoted(name) + ": " + std::strerror(errno));
        return SheetFailed;
    }
    if (!S_ISREG(info.st_mode)) {
        Say("cannot use data file " + Quoted(name) +
            ": it is not a regular file (- reads standard input)");
        return SheetFailed;
    }
    return 0;
}

// The labels of a label stream, from the file `name` or standard input ("-"); gives the exit
// status of a failure, or 0.
int ReadStreamedLabels(const std::string& name, std::vector<LabelRecord>& labels) {
    FileDescriptor opened;
    const bool standardInput = name == "-";
    if (!standardInput) {
        if (int error = OpenFile(name, O_RDONLY | O_NOCTTY | O_CLOEXEC, 0, opened)) {
            Say("cannot open the labels " + Quoted(name) + ": " + std::strerror(error));
            return SheetFailed;
        }
    }
    std::string bytes;
    char buffer[64 * 1024];
    for (;;) {
        EndIfBreakRequested();
        const ssize_t got =
            Files().Read(standardInput ? STDIN_FILENO : opened.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        const int error = got < 0 ? errno : bytes.size() + got > MaxInputBytes ? EFBIG : 0;
        if (error) {
            Say("cannot read the labels " +
                (standardInput ? std::string("from standard input") : Quoted(name)) + ": " +
                std::strerror(error));
            return SheetFailed;
        }
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    LabelStreamRead read = ReadLabelStream(bytes);
    if (!read.Failure.empty()) {
        Say(read.Failure);
        return SheetFailed;
    }
    for (StreamedLabel& streamed : read.Labels) {
        LabelRecord& record = labels.emplace_back();
        record.LabelCode = std::move(streamed.Code);
        record.SortKey = std::move(streamed.SortKey);
        for (std::size_t line = 0; line < record.Lines.size(); ++line)
            record.Lines[line] = std::move(streamed.Lines[line]);
    }
    return 0;
}

// Parses the command line into `request`; gives the exit status of a run that ends here, or
// nothing.
std::optional<int> ReadCommandLine(int argc, char** argv, Request& request) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    bool gotFile = false;
    for (std::size_t at = 0; at < args.size(); ++at) {
        const std::string_view arg = args[at];
        auto value = [&](std::string& into) {
            if (at + 1 >= args.size()) return false;
            into = std::string(args[++at]);
            return true;
        };
        std::string text;
        if (arg == "-h" || arg == "--help") {
            std::fputs(Usage, stdout);
            std::fputs(Help, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("%s %s\n", SheetToolName, SheetToolVersion);
            return 0;
        }
        if (arg == "--outline") {
            request.Outline = "1";
        } else if (arg == "--labels") {
            request.LabelStream = true;
        } else if (arg == "--key" || arg == "--code" || arg == "--copies" || arg == "--sheet" ||
                   arg == "--start" || arg == "--offset" || arg == "-o") {
            if (!value(text)) return BadUsage(std::string(arg) + " needs a value");
            if (arg == "--key") request.Key = FromCommandLine(text, KeyWidth);
            if (arg == "--code") request.Code = FromCommandLine(text, CodeWidth);
            if (arg == "--sheet") request.Layout = text;
            if (arg == "--start") request.Start = text;
            if (arg == "--offset") request.Offset = text;
            if (arg == "-o") request.Output = text;
            if (arg == "--copies") {
                const auto [end, error] =
                    std::from_chars(text.data(), text.data() + text.size(), request.Copies);
                if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
                    request.Copies < 1 || request.Copies > MaxCopies)
                    return BadUsage("--copies takes a number from 1 to " +
                                    std::to_string(MaxCopies) + ", not " + Quoted(text));
            }
        } else if (arg.size() > 1 && arg.starts_with("-")) {
            return BadUsage("unknown option " + Quoted(arg));
        } else if (gotFile) {
            return BadUsage("one data file only: " + Quoted(arg) + " is one too many");
        } else {
            request.DataFileName = std::string(arg);
            gotFile = true;
        }
    }
    if (!gotFile) return BadUsage("the data file is missing");
    if (request.Key && request.Code) return BadUsage("--key and --code do not go together");
    return std::nullopt;
}

}  // namespace

int RunSheetTool(int argc, char** argv) {
    Request request;
    if (std::optional<int> status = ReadCommandLine(argc, argv, request)) return *status;
    const SettingsChoice settings =
        ParseSettings(request.Layout, request.Start, request.Offset, request.Outline);
    if (!settings.Settings) {
        Say(settings.Refusal);
        return SheetLayoutRefused;
    }

    std::vector<LabelRecord> labels;
    auto take = [&](const LabelRecord& record) {
        if (request.Key && record.SortKey != *request.Key) return;
        if (request.Code && (record.LabelCode != *request.Code || !labels.empty())) return;
        for (int copy = 0; copy < request.Copies; ++copy) labels.push_back(record);
    };
    DataFile file;
    file.DataFileName = request.DataFileName;
    if (request.LabelStream) {
        std::vector<LabelRecord> streamed;
        if (int status = ReadStreamedLabels(request.DataFileName, streamed)) return status;
        for (const LabelRecord& record : streamed) take(record);
    } else {
        if (int status = OpenForReading(file)) return status;
        try {
            auto store = std::make_unique<LabelStore>();
            LoadDatabase(*store, file, nullptr);
            for (int slot = 1; slot <= store->RecordCount; ++slot) take(store->Slot(slot));
            // The labels past the 300th are labels of the file too, though the form cannot show
            // them.
            ReadLabelsPastTable(file, take);
        } catch (const RuntimeError& failure) {
            Say(failure.Explanation);
            return SheetFailed;
        }
    }
    if (labels.empty()) {
        Say(request.Key    ? "no label has the sort key " + Quoted(*request.Key)
            : request.Code ? "no label has the code " + Quoted(*request.Code)
                           : "data file " + Quoted(file.DataFileName) + " holds no labels");
        return SheetFailed;
    }
    const std::string failure = request.Output.empty()
                                    ? RenderSheet(labels, *settings.Settings, STDOUT_FILENO)
                                    : RenderSheetToFile(labels, *settings.Settings, request.Output);
    if (!failure.empty()) {
        Say(failure);
        return SheetFailed;
    }
    return 0;
}

}  // namespace labeldesk
