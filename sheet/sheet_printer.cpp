/*
 * Gathers the lines of a print job, turns them back into label records when the job ends, and has
 * a separate program draw them as one PDF, which then replaces a file or goes to a CUPS queue.
 * Text flows from PrintLine into the job's stored lines, from EndJob through DrawSheet to the
 * child process, and back as PDF bytes. The child's three standard streams are files in memory,
 * filled before it starts and read after it has ended. Failure texts are UTF-8 until EndJob
 * converts them to code page 437 for the print outcome.
 */
#include "sheet/sheet_printer.h"

#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "console/cp437.h"
#include "printer/cups_printer.h"
#include "store/data_file.h"
#include "system/files.h"
#include "system/replace_file.h"
#include "system/signals.h"

extern char** environ;

namespace labeldesk {

namespace {

// Six lines a label: its five lines, then the blank the print commands end it with.
constexpr std::size_t LinesPerLabel = LineCount + 1;

// Gives the shortest text that reads back as the same number, with a point for the decimals
// whatever the locale: 1.5 gives "1.5". A locale's decimal comma would be confused with the comma
// that DrawSheet puts between the two offsets.
std::string Millimetres(double value) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : "0";
}

// Close-on-exec keeps these descriptors out of the child; it gets just the duplicates made on its
// standard streams.
FileDescriptor MemoryFile(const char* name) {
    return FileDescriptor(memfd_create(name, MFD_CLOEXEC));
}

// What a file in memory holds, from its start.
std::string Contents(const FileDescriptor& file) {
    std::string bytes;
    // The child wrote through a duplicate that shares this file's position, so the position stands
    // at the end of what was written. Without going back to the start, nothing would be read.
    if (SeekTo(file.Get(), 0) == 0) ReadAll(file.Get(), bytes);
    return bytes;
}

// The first line the program said on standard error, without its name before it.
std::string FirstSentence(std::string said) {
    // Without a line break, find gives npos and substr keeps the whole text.
    said = said.substr(0, said.find('\n'));
    const std::string name = std::string(SheetProgramName) + ": ";
    if (said.starts_with(name)) said.erase(0, name.size());
    return said;
}

// Waits for the child; a break signal meanwhile ends it first, then ends the print command as
// a break does everywhere else.
int WaitForChild(pid_t child) {
    int status = 0;
    bool killed = false;
    // A signal can interrupt the wait with EINTR, so the wait is taken up again until the child is
    // reaped, also after it was told to end.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
        // The flag keeps a second interruption from sending SIGTERM again.
        if (BreakRequested() && !killed) {
            kill(child, SIGTERM);
            killed = true;
        }
    }
    // Looked at after the child is reaped, so that a break leaves no process behind. It also
    // catches a break that came just as the child ended by itself.
    EndIfBreakRequested();
    return status;
}

// Where the PDF of a job goes: a file it replaces, or a CUPS queue.
struct PdfDestination {
    std::string Path;
    std::optional<std::string> Queue;  // a CUPS queue's name ("" the default) in place of Path
};

// Holds one job at a time. A CUPS queue, once opened, is kept for the later jobs of the same
// printer.
class SheetPrinter final : public Printer {
  public:
    SheetPrinter(PdfDestination destination, SheetSettings settings, std::string program)
        : Destination(std::move(destination)),
          Settings(std::move(settings)),
          Program(std::move(program)) {}

    void BeginJob(std::string_view title) override {
        // Drops what a job that was begun but not ended may have left, so that its labels do not
        // appear in this one.
        Lines.clear();
        Title = title;
    }

    bool PrintLine(std::string_view text) override {
        // Nothing has been drawn or sent while lines are still coming in, so a break here leaves
        // the destination as it was.
        EndIfBreakRequested();
        Lines.emplace_back(text);
        return true;
    }

    PrintOutcome EndJob() override {
        // A job without lines draws nothing, and the file at the destination keeps what it held.
        if (Lines.empty()) return {};
        std::string data;
        for (std::size_t at = 0; at < Lines.size(); at += LinesPerLabel) {
            LabelRecord label;
            for (std::size_t line = 0; line < LineCount && at + line < Lines.size(); ++line)
                PutText(label.Lines[line], Lines[at + line], LineWidth);
            data += RecordLines(label);
        }
        // Emptied before the drawing, so that a failed job's labels are not drawn again by the
        // next one.
        Lines.clear();
        const DrawnSheet drawn = DrawSheet(data, Settings, Program);
        if (!drawn.Failure.empty()) return {PrintStatus::Failed, Utf8ToCp437(drawn.Failure)};
        if (Destination.Queue) {
            // The queue is opened only now, so that libcups loads with the first sheet sent.
            if (!Queue) Queue = OpenCupsPrinter(*Destination.Queue);
            // The page is the sheet's own, drawn to size: the printer must not fit it to its
            // paper, or the labels would miss their places.
            return Queue->SendDocument(
                Title, drawn.Pdf, "application/pdf",
                {{"media", MediaName(Settings.Layout)}, {"print-scaling", "none"}});
        }
        const std::string& path = Destination.Path;
        // Reached when there is no queue; the PDF is complete in memory by now, so a failed
        // drawing has not touched the file.
        if (std::optional<ReplaceFailure> failure = ReplaceFile(path, TextOf(drawn.Pdf)))
            return {PrintStatus::Failed,
                    Utf8ToCp437(std::string(std::strerror(failure->Error)) + ": " + path)};
        return {};
    }

  private:
    PdfDestination Destination;
    std::unique_ptr<Printer> Queue;
    std::string Title;
    SheetSettings Settings;
    std::string Program;
    std::vector<std::string> Lines;
};

}  // namespace

DrawnSheet DrawSheet(const std::string& dataText, const SheetSettings& settings,
                     const std::string& sheetProgram) {
    // Files take the place of pipes because a pipe holds a limited amount: the parent can write
    // every label before the child starts and read the PDF after it ends, without either side
    // blocking on the other.
    FileDescriptor in = MemoryFile("labeldesk-sheet-labels");
    FileDescriptor out = MemoryFile("labeldesk-sheet-pdf");
    FileDescriptor err = MemoryFile("labeldesk-sheet-said");
    if (!in.IsOpen() || !out.IsOpen() || !err.IsOpen())
        return {{}, std::string("cannot draw the labels: ") + std::strerror(errno)};
    // The child's standard input shares this position, so it must be back at the start or the
    // child would find the input at its end. WriteAll returns the error number, while SeekTo
    // leaves it in errno.
    if (int error = WriteAll(in.Get(), dataText); error || SeekTo(in.Get(), 0))
        return {{}, std::string("cannot draw the labels: ") + std::strerror(error ? error : errno)};

    std::vector<std::string> args{
        sheetProgram,
        "--sheet",
        settings.Layout.Name,
        "--start",
        std::to_string(settings.Start),
        "--offset",
        Millimetres(settings.OffsetX) + "," + Millimetres(settings.OffsetY)};
    if (settings.Outline) args.emplace_back("--outline");
    // The lone dash names standard input as the data file.
    args.emplace_back("-");
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must not change or go away until
    // posix_spawn has returned.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A duplicate made by dup2 does not carry the close-on-exec flag, so these three stay open in
    // the new program.
    posix_spawn_file_actions_adddup2(&actions, in.Get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out.Get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.Get(), STDERR_FILENO);
    pid_t child = -1;
    const int spawned =
        posix_spawn(&child, sheetProgram.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number and need not set errno.
    if (spawned != 0) return {{}, std::string(std::strerror(spawned)) + ": " + sheetProgram};

    const int status = WaitForChild(child);
    // A child ended by a signal has no exit status to read, so this comes before WEXITSTATUS is
    // used.
    if (status < 0 || !WIFEXITED(status))
        return {{}, "labeldesk-sheet ended without drawing the labels"};
    if (WEXITSTATUS(status) != 0) {
        const std::string said = FirstSentence(Contents(err));
        return {{},
                said.empty()
                    ? "labeldesk-sheet failed with status " + std::to_string(WEXITSTATUS(status))
                    : said};
    }
    DrawnSheet drawn{Contents(out), {}};
    // A program that exits with 0 but writes something else must not have its output sent to a
    // printer or put in place of a file.
    if (!drawn.Pdf.starts_with("%PDF-")) return {{}, "labeldesk-sheet drew no PDF"};
    return drawn;
}

std::string SheetProgramPath() {
    std::error_code error;
    // The link leads to the running program's own file, wherever it was started from. The
    // error_code forms make a failure fall through to the built-in path instead of throwing.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path beside = program.parent_path() / SheetProgramName;
        if (std::filesystem::exists(beside, error)) return beside.string();
    }
    return LABELDESK_SHEET_PROGRAM;
}

std::unique_ptr<Printer> OpenPdfFilePrinter(const std::string& path, const SheetSettings& settings,
                                            const std::string& sheetProgram) {
    return std::make_unique<SheetPrinter>(PdfDestination{path, std::nullopt}, settings,
                                          sheetProgram);
}

}  // namespace labeldesk

namespace labeldesk {

namespace {

// An unset variable and an empty one both give "". The view points into the environment, so
// callers copy what they keep.
std::string_view PrinterSetting() {
    const char* setting = std::getenv(PrinterVariable);
    return setting ? setting : "";
}

}  // namespace

std::string SheetPrinterRefusal() {
    const std::string_view value = PrinterSetting();
    // The prefix "pdf:" alone names no file and is refused, while "cups:" alone is accepted below,
    // since an empty name stands for the default queue.
    if (value.starts_with(PdfPrinterPrefix) &&
        value.size() > std::string_view(PdfPrinterPrefix).size())
        return {};
    if (value.starts_with(CupsPrinterPrefix)) return {};
    const std::string named = value.empty() ? std::string("the file ") + DefaultPrinterFile
                                            : "\"" + std::string(value) + "\"";
    return std::string("a label sheet (") + SheetVariable + ") is printed to a PDF file, " +
           PrinterVariable + "=pdf:PATH, or a CUPS queue, cups:NAME, not to " + named +
           ", which takes text";
}

std::unique_ptr<Printer> OpenSheetPrinter(const SheetSettings& settings) {
    const std::string_view value = PrinterSetting();
    if (value.starts_with(CupsPrinterPrefix))
        return std::make_unique<SheetPrinter>(
            PdfDestination{{},
                           std::string(value.substr(std::string_view(CupsPrinterPrefix).size()))},
            settings, SheetProgramPath());
    // Any value without the CUPS prefix is taken to start with the PDF one, and that many
    // characters are cut off unseen. Without an earlier SheetPrinterRefusal, a plain path would
    // lose its beginning and a value shorter than the prefix would make substr throw.
    return OpenPdfFilePrinter(std::string(value.substr(std::string_view(PdfPrinterPrefix).size())),
                              settings, SheetProgramPath());
}

}  // namespace labeldesk
