#include "csv/csv_tool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "csv/input_text.h"
#include "csv/label_csv.h"
#include "csv/label_input.h"
#include "store/data_file.h"
#include "store/every_label.h"
#include "store/file_encoding.h"
#include "system/data_file_clash.h"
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
// A vCard file carries its contacts' photos: 300 of them may take tens of megabytes.
constexpr std::size_t MaxVcardBytes = 64 * 1024 * 1024;
// How much export gathers before it writes.
constexpr std::size_t OutputChunk = 64 * 1024;

constexpr const char* Usage =
    "Usage: labeldesk-csv export [--crlf] [--spreadsheet] [-o FILE] DATAFILE\n"
    "       labeldesk-csv import [--append] [--encoding utf-8|cp437] [--cut]\n"
    "                            [--separator SEP] [--lines TEMPLATES\n"
    "                            [--code TEMPLATE] [--key TEMPLATE]]\n"
    "                            [--input-encoding NAME] [--address work|home]\n"
    "                            CSVFILE|VCFFILE DATAFILE\n"
    "       labeldesk-csv --help | --version\n";

constexpr const char* Help =
    "\n"
    "Moves labels between a labeldesk data file and CSV text for spreadsheets.\n"
    "\n"
    "  export DATAFILE          writes the labels as CSV (UTF-8, with a header row)\n"
    "                           to standard output\n"
    "  import CSVFILE DATAFILE  writes the labels of the CSV file (- for\n"
    "                           standard input) to a new data file; bad input is\n"
    "                           refused by its row and column; a vCard file\n"
    "                           (.vcf) of contacts gives a label a contact\n"
    "  -o FILE                  writes the CSV text to FILE in place of standard\n"
    "                           output, once it is whole; never over the data\n"
    "                           file or a backup or save of it (export)\n"
    "  --crlf                   ends the CSV rows with CR LF instead of LF (export)\n"
    "  --spreadsheet            writes no field a spreadsheet would run as a formula\n"
    "                           ('=1+1 for =1+1) or turn into a number (=\"00042\"\n"
    "                           for 00042); import reads both back (export)\n"
    "  --separator SEP          the fields are separated by SEP: , ; or tab; without\n"
    "                           it, by the one the header row holds (import)\n"
    "  --lines TEMPLATES        makes the lines from the columns the header names:\n"
    "                           up to five templates separated by |, each text\n"
    "                           with {Column} places, as \"{First} {Last}|{City}\";\n"
    "                           a line whose places are all empty is left out\n"
    "                           (import)\n"
    "  --code TEMPLATE          makes the code likewise; {#} is the label's number,\n"
    "                           {#:4} with four digits (0001), {#+1000} from 1001\n"
    "  --key TEMPLATE           makes the sort key likewise\n"
    "  --cut                    keeps the first characters of a field too long for\n"
    "                           it instead of refusing it (import)\n"
    "  --input-encoding NAME    the file is in NAME, any encoding iconv knows, as\n"
    "                           windows-1252 or iso-8859-2, where it has no\n"
    "                           byte-order mark; UTF-8 unless set (import)\n"
    "  --address work|home      a contact's work or home address, where it has one;\n"
    "                           else the preferred one, or the first (import)\n"
    "  --append                 adds the labels at the end of the data file (import)\n"
    "  --encoding utf-8|cp437   makes the new data file UTF-8, or code page 437 and\n"
    "                           refuses a character it lacks (import); without it,\n"
    "                           LABELDESK_ENCODING, else UTF-8 only for a character\n"
    "                           code page 437 lacks\n"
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

int CannotWriteOutput(const std::string& output, int error) {
    Say("cannot write the CSV text to " +
        (output.empty() ? std::string("standard output") : Quoted(output)) + ": " +
        std::strerror(error));
    return CsvRefused;
}

// Refuses CSV text that would go over the data file `name`, or over a backup or an emergency save
// of it, by whatever name (as the form's pdf: printer refuses a PDF there): -o FILE, or standard
// output where a shell made it a file (>> QEVA.DAT). For -o, `target` is the file to replace, as
// the check found it.
bool OutputRefused(const std::string& name, const std::string& output, std::string& target) {
    target = output;
    const std::string outputFile = output.empty() ? NameOfStandardFile(STDOUT_FILENO) : output;
    if (outputFile.empty()) return false;
    const DataFileClash clash =
        ClashWithDataFile(outputFile, name, output.empty() ? nullptr : &target);
    if (!clash.Found()) return false;
    const std::string own = clash.What + " " + Quoted(clash.Name);
    Say(output.empty() ? "standard output is " + own + ": the CSV text is not written over it"
                       : "-o " + Quoted(output) + " would write the CSV text over " + own +
                             ": name a file of its own for it");
    return true;
}

// Export's CSV text, made a row at a time as each label is read and given to `put` a piece at a
// time, so that only a piece is ever held however many labels the file has. A piece `put` cannot
// take ends the reading (OutputFailed).
class CsvText {
  public:
    using Put = std::function<int(std::string_view)>;
    struct OutputFailed {
        int Error;
    };

    CsvText(std::string_view lineEnd, CsvForm form, Put put)
        : LineEnd(lineEnd), Form(form), Out(std::move(put)) {}
    // The header row, once the labels' encoding (the file's) is known.
    void Start(TextEncoding encoding) {
        Encoding = encoding;
        Piece = CsvHeaderLine(LineEnd);
    }
    void Add(const LabelRecord& record) {
        AppendCsvLabelLine(Piece, record, LineEnd, Encoding, Form);
        if (Piece.size() >= OutputChunk) Flush();
    }
    void Flush() {
        if (int error = Out(Piece)) throw OutputFailed{error};
        Piece.clear();
    }

  private:
    std::string_view LineEnd;
    CsvForm Form;
    Put Out;
    TextEncoding Encoding = TextEncoding::Cp437;
    std::string Piece;
};

// Reads the data file and gives its labels' CSV text to `put`: what the reading gave, and in
// `putError` 0, or the errno `put` failed with, which stopped the reading.
EveryLabelRead PutCsv(const std::string& name, std::string_view lineEnd, CsvForm form,
                      const CsvText::Put& put, int& putError) {
    CsvText text(lineEnd, form, put);
    putError = 0;
    try {
        EveryLabelRead read = ReadEveryLabel(
            {name}, [&](const LabelRecord& record) { text.Add(record); },
            [&](TextEncoding encoding) { text.Start(encoding); });
        if (read.Failure.empty()) text.Flush();
        return read;
    } catch (const CsvText::OutputFailed& failed) {
        putError = failed.Error;
        return {};
    }
}

// A file without a name in the temporary folder, gone once closed. 0 or the errno.
int MakeSpool(FileDescriptor& spool) {
    const std::string folder = TemporaryFolder();
    if (MakeUnnamedFile(folder, spool) == 0) return 0;
    std::string path;
    if (int error = MakeTemporaryFile(folder, spool, path, ".labeldesk-csv-")) return error;
    RemoveFile(path);
    return 0;
}

int Export(const std::string& name, bool crlf, CsvForm form, const std::string& output) {
    std::string target;
    if (OutputRefused(name, output, target)) return CsvRefused;
    const std::string_view lineEnd = crlf ? "\r\n" : "\n";
    int putError = 0;
    EveryLabelRead read;
    if (output.empty()) {
        read = PutCsv(
            name, lineEnd, form,
            [](std::string_view piece) { return WriteAll(STDOUT_FILENO, piece); }, putError);
        if (putError) return CannotWriteOutput(output, putError);
        if (!read.Failure.empty()) {
            Say(read.Failure);
            return CsvRefused;
        }
    } else {
        // The file takes the whole text or keeps what it held: the text is made first in a file
        // of its own, which gives its size (the room a write in place takes first), and then
        // copied into place.
        FileDescriptor spool;
        const auto cannotSpool = [&](int error) {
            Say("cannot gather the CSV text for " + Quoted(output) + " in the temporary folder " +
                Quoted(TemporaryFolder()) + ": " + std::strerror(error));
            return CsvRefused;
        };
        if (int error = MakeSpool(spool)) return cannotSpool(error);
        std::size_t size = 0;
        read = PutCsv(
            name, lineEnd, form,
            [&](std::string_view piece) {
                size += piece.size();
                return WriteAll(spool.Get(), piece);
            },
            putError);
        if (putError) return cannotSpool(putError);
        if (!read.Failure.empty()) {
            Say(read.Failure);
            return CsvRefused;
        }
        const NewText text{size, [&](int fd, int) {
                               return CopyFileBytes(spool.Get(), 0, static_cast<off_t>(size), fd);
                           }};
        // Stopped by a signal, export ends through its unwinding, which takes away the new file.
        CatchBreakSignals();
        if (const std::optional<ReplaceFailure> failure = ReplaceFile(target, text))
            return CannotWriteOutput(output, failure->Error);
    }
    if (read.LeftOut)
        Say("data file " + Quoted(name) +
            " holds text that labeldesk does not read (a line longer than its field, text after "
            "a Ctrl-Z, or line ends of the other kind): the labels are written as labeldesk "
            "reads them");
    return 0;
}

// Reads the whole CSV text or vCard file. 0 or the errno; EFBIG for a text too big to be labels.
int ReadCsvText(int fd, std::string& text, const std::optional<std::string>& encoding) {
    if (int error = ReadWholeInput(fd, text, MaxVcardBytes)) return error;
    return text.size() > MaxCsvBytes && !IsVcardFile(text, encoding) ? EFBIG : 0;
}

std::string DataFileExists(const std::string& name) {
    return "data file " + Quoted(name) + " exists already; --append adds the labels at its end";
}

// The sentence that ends a refusal of a character a code page 437 data file cannot hold: the
// form makes the file UTF-8 at its first write when it is asked to.
std::string ConvertHint(const std::string& name) {
    return "; data file " + Quoted(name) +
           " is in code page 437: to make it UTF-8, run LABELDESK_ENCODING=utf-8 labeldesk " +
           name + " and quit with Q, then import again";
}

bool IsAscii(std::string_view bytes) {
    for (char byte : bytes)
        if (static_cast<unsigned char>(byte) >= 0x80) return false;
    return true;
}

// The encoding the labels are to be in for a data file of these bytes (none for a new file),
// as the setting asks: none where the labels' text chooses. A file of ASCII alone reads the same
// in either encoding, so where nothing is asked the labels choose for it too.
std::optional<TextEncoding> EncodingForLabels(const std::optional<std::string>& fileBytes,
                                              EncodingSetting setting) {
    if (!fileBytes) {
        if (setting == EncodingSetting::Detect) return std::nullopt;
        return EncodingOfNewFile(setting);
    }
    if (setting == EncodingSetting::Detect && IsAscii(*fileBytes)) return std::nullopt;
    return EncodingOfText(*fileBytes, setting).Encoding;
}

// Takes the labels of the CSV text for a data file of these bytes; says why not otherwise.
std::optional<CsvLabels> TakeLabels(std::string_view text, const std::string& name,
                                    const std::optional<std::string>& fileBytes,
                                    EncodingSetting setting, const CsvReading& reading) {
    CsvLabels taken = LabelsFromInput(text, EncodingForLabels(fileBytes, setting), reading);
    if (taken.Refusal.empty()) return taken;
    // Only a data file that is there already has an encoding to be changed; a new one is asked
    // for in code page 437 by name.
    Say(taken.Refusal + (taken.LacksCp437 && fileBytes ? ConvertHint(name) : ""));
    return std::nullopt;
}

// A UTF-8 file is written without a byte-order mark, so that its bytes are the labels' alone; of
// ASCII alone, it does not read as UTF-8 unless the reader asks.
void SayWhenAsciiAlone(const std::string& name, const CsvLabels& taken) {
    if (taken.Encoding != TextEncoding::Utf8) return;
    for (const LabelRecord& record : taken.Labels)
        if (!IsAscii(RecordLines(record))) return;
    Say("data file " + Quoted(name) +
        " holds ASCII alone, which reads as code page 437 unless LABELDESK_ENCODING=utf-8; its "
        "bytes are the same either way");
}

// Writes the labels as a data file of their own, under a name nothing else may hold yet.
int ImportAsNewFile(const CsvLabels& taken, const std::string& name) {
    std::string text;
    for (const LabelRecord& record : taken.Labels) text += RecordLines(record);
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
    SayWhenAsciiAlone(name, taken);
    return 0;
}

// The whole of the open data file, read from its start; the place to read from is left there.
int ReadDataFile(int fd, std::string& bytes) {
    if (int error = SeekTo(fd, 0)) return error;
    if (int error = ReadAll(fd, bytes)) return error;
    return SeekTo(fd, 0);
}

// Adds the labels after those of the file, as if typed in with Add and saved: the file is read
// and written by the program's own rules, under its lock, in one replace.
int ImportAtEnd(std::string_view text, const std::string& name, EncodingSetting setting,
                const CsvReading& reading) {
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
    std::optional<std::string> fileBytes;
    if (!file.MadeEmpty) {
        fileBytes.emplace();
        if (int error = ReadDataFile(file.Opened.Get(), *fileBytes)) {
            ForgetMadeDatabase(file);
            Say("cannot read data file " + Quoted(name) + ": " + std::strerror(error));
            return CsvRefused;
        }
    }
    const std::optional<CsvLabels> labels = TakeLabels(text, name, fileBytes, setting, reading);
    if (!labels) {
        ForgetMadeDatabase(file);
        return CsvRefused;
    }
    const CsvLabels& taken = *labels;
    auto store = std::make_unique<LabelStore>();
    try {
        LoadDatabase(*store, file, nullptr);
        store->Encoding = taken.Encoding;
        const bool pastTable = file.TailEnd > file.TailStart;
        const std::size_t room =
            pastTable ? 0 : static_cast<std::size_t>(MaxLabels - store->RecordCount);
        if (taken.Labels.size() > room) {
            ForgetMadeDatabase(file);
            Say(taken.Places[room] + ": data file " + Quoted(name) + " holds " +
                (pastTable ? "more than " : "") + std::to_string(store->RecordCount) +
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
    // A file that was there keeps its encoding; a new one is as import makes it.
    if (!fileBytes) SayWhenAsciiAlone(name, taken);
    return 0;
}

int Import(const std::string& csvName, const std::string& name, bool append,
           EncodingSetting setting, const CsvReading& reading) {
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
    if (int error =
            ReadCsvText(standardInput ? STDIN_FILENO : opened.Get(), text, reading.InputEncoding)) {
        if (error == EFBIG)
            Say(csvShown + " holds more than " +
                std::to_string(
                    (IsVcardFile(text, reading.InputEncoding) ? MaxVcardBytes : MaxCsvBytes) /
                    (1024 * 1024)) +
                " MiB of text, more than any " + std::to_string(MaxLabels) + " labels take");
        else
            Say("cannot read " + csvShown + ": " + std::strerror(error));
        return CsvRefused;
    }
    if (append) return ImportAtEnd(text, name, setting, reading);
    const std::optional<CsvLabels> taken = TakeLabels(text, name, std::nullopt, setting, reading);
    return taken ? ImportAsNewFile(*taken, name) : CsvRefused;
}

// What the command line asks for, as typed: every option is read before any is acted on, so
// that help and the version are given wherever they stand.
struct CsvRequest {
    bool Help = false, Version = false;
    bool Crlf = false, Spreadsheet = false;  // export's
    std::optional<std::string> Output;       // export's -o
    bool Append = false, Cut = false;        // import's
    std::optional<std::string> Encoding, Separator, Lines, Code, Key, InputEncoding, Address;
    std::vector<std::string> Operands;  // the command and its files
    std::string UnknownOption;          // the first one typed
    bool MissingValue = false;
    std::string MissingValueOf;  // the first option typed without its value
};

// One option of the command line and what it puts in the request: its value as typed into
// `Text`, or true into `Flag`.
struct CsvOption {
    const char* Name = nullptr;  // the long name, without its "--"; none for -o
    char Letter = 0;             // the short name, where there is one
    std::optional<std::string> CsvRequest::*Text = nullptr;
    bool CsvRequest::*Flag = nullptr;
};

constexpr CsvOption CsvOptions[] = {
    {.Name = "crlf", .Flag = &CsvRequest::Crlf},
    {.Name = "spreadsheet", .Flag = &CsvRequest::Spreadsheet},
    {.Name = "separator", .Text = &CsvRequest::Separator},
    {.Name = "lines", .Text = &CsvRequest::Lines},
    {.Name = "code", .Text = &CsvRequest::Code},
    {.Name = "key", .Text = &CsvRequest::Key},
    {.Name = "cut", .Flag = &CsvRequest::Cut},
    {.Name = "input-encoding", .Text = &CsvRequest::InputEncoding},
    {.Name = "address", .Text = &CsvRequest::Address},
    {.Name = "append", .Flag = &CsvRequest::Append},
    {.Name = "encoding", .Text = &CsvRequest::Encoding},
    {.Name = "help", .Letter = 'h', .Flag = &CsvRequest::Help},
    {.Letter = 'o', .Text = &CsvRequest::Output},
    {.Name = "version", .Flag = &CsvRequest::Version},
};

// A row has a name and sets one thing.
constexpr bool IsWholeRow(const CsvOption& option) {
    return (option.Name || option.Letter) && (option.Text != nullptr) != (option.Flag != nullptr);
}
static_assert(std::all_of(std::begin(CsvOptions), std::end(CsvOptions), IsWholeRow));

// getopt's letters of the short options, ':' after one that takes a value.
std::string ShortOptions() {
    std::string letters;
    for (const CsvOption& option : CsvOptions)
        if (option.Letter) letters += std::string(1, option.Letter) + (option.Text ? ":" : "");
    return letters;
}

// getopt's table of the long options: each gives FirstLongOption and its place in CsvOptions.
std::vector<option> LongOptions() {
    std::vector<option> options;
    for (std::size_t place = 0; place < std::size(CsvOptions); ++place)
        if (CsvOptions[place].Name)
            options.push_back({CsvOptions[place].Name,
                               CsvOptions[place].Text ? required_argument : no_argument, nullptr,
                               FirstLongOption + static_cast<int>(place)});
    return options;
}

// The option getopt found, by the value it gave for it: a letter, or a place in LongOptions.
const CsvOption& OptionFound(int value) {
    if (value >= FirstLongOption) return CsvOptions[value - FirstLongOption];
    return *std::find_if(std::begin(CsvOptions), std::end(CsvOptions),
                         [value](const CsvOption& option) { return option.Letter == value; });
}

// Reads the whole command line, in the order typed; a value given twice is the last one.
CsvRequest ReadCommandLine(int argc, char** argv) {
    CsvRequest request;
    ArgumentReader arguments(argc, argv, ShortOptions(), LongOptions());
    for (NextArgument next = arguments.Next(); next.What != NextArgument::Kind::End;
         next = arguments.Next()) {
        switch (next.What) {
            case NextArgument::Kind::Operand:
                request.Operands.push_back(next.Text);
                break;
            case NextArgument::Kind::Option: {
                const CsvOption& option = OptionFound(next.Option);
                if (option.Flag)
                    request.*option.Flag = true;
                else
                    request.*option.Text = next.Text;
                break;
            }
            case NextArgument::Kind::MissingValue:
                request.MissingValue = true;
                if (request.MissingValueOf.empty()) request.MissingValueOf = next.Text;
                break;
            default:
                // Named only where neither help nor the version is asked for, wherever they
                // stand.
                if (request.UnknownOption.empty()) request.UnknownOption = next.Text;
                break;
        }
    }
    return request;
}

int ShowHelp() {
    std::fputs(Usage, stdout);
    std::fputs(Help, stdout);
    return 0;
}

int ShowVersion() {
    // The version given to project(), from the build.
    std::printf("%s %s\n", CsvToolName, LABELDESK_VERSION);
    return 0;
}

// Refuses an option that is none, or one typed without its value; gives the exit status of the
// refusal, or nothing.
std::optional<int> CheckOptionsTyped(const CsvRequest& request) {
    if (!request.UnknownOption.empty())
        return BadUsage("unknown option " + Quoted(request.UnknownOption));
    if (request.MissingValue)
        return BadUsage(request.MissingValueOf.find("encoding") != std::string::npos &&
                                request.MissingValueOf.find("input") == std::string::npos
                            ? "--encoding needs a value: utf-8 or cp437"
                            : request.MissingValueOf + " needs a value");
    return std::nullopt;
}

// The data file's encoding as --encoding asks, or Detect without it; gives the exit status of a
// refusal, or nothing.
std::optional<int> ReadEncodingOption(const CsvRequest& request, EncodingSetting& setting) {
    setting = EncodingSetting::Detect;
    if (!request.Encoding) return std::nullopt;
    const EncodingChoice choice = ParseEncodingSetting(*request.Encoding);
    if (!choice.Refusal.empty() || choice.Setting == EncodingSetting::Detect)
        return BadUsage("--encoding " + Quoted(*request.Encoding) +
                        " is no encoding labeldesk knows: use utf-8 or cp437");
    setting = choice.Setting;
    return std::nullopt;
}

// Checks the options and operands of export, then exports.
int ExportAsAsked(const CsvRequest& request) {
    if (request.Append) return BadUsage("--append is an option of import");
    if (request.Encoding) return BadUsage("--encoding is an option of import");
    for (const auto& [given, option] : {std::pair{request.Separator.has_value(), "--separator"},
                                        {request.Lines.has_value(), "--lines"},
                                        {request.Code.has_value(), "--code"},
                                        {request.Key.has_value(), "--key"},
                                        {request.Cut, "--cut"},
                                        {request.InputEncoding.has_value(), "--input-encoding"},
                                        {request.Address.has_value(), "--address"}})
        if (given) return BadUsage(std::string(option) + " is an option of import");
    if (request.Operands.size() != 2) return BadUsage("export takes one data file");
    if (request.Output && request.Output->empty()) return BadUsage("-o needs the name of a file");
    return Export(request.Operands[1], request.Crlf,
                  request.Spreadsheet ? CsvForm::Spreadsheet : CsvForm::Plain,
                  request.Output.value_or(""));
}

// Reads the options of import that say how the CSV text is read into `reading`; empty, or why
// they cannot be taken.
std::string ReadingAsAsked(const CsvRequest& request, CsvReading& reading) {
    if (request.InputEncoding) {
        if (!IsKnownEncoding(*request.InputEncoding))
            return "--input-encoding " + Quoted(*request.InputEncoding) +
                   " is no encoding iconv knows (iconv --list lists them), as windows-1252 or "
                   "iso-8859-2";
        reading.InputEncoding = request.InputEncoding;
    }
    if (request.Address) {
        const std::optional<VcardChoice> choice = AddressNamed(*request.Address);
        if (!choice) return "--address takes work or home, not " + Quoted(*request.Address);
        reading.Address = *choice;
    }
    if (request.Separator) {
        const std::optional<char> found = SeparatorNamed(*request.Separator);
        if (!found) return "--separator " + Quoted(*request.Separator) + " is none of , ; and tab";
        reading.Separator = found;
    }
    if ((request.Code || request.Key) && !request.Lines)
        return std::string(request.Code ? "--code" : "--key") + " goes with --lines";
    if (request.Lines) {
        TemplatesChoice choice = ParseTemplates(*request.Lines, request.Code, request.Key);
        if (!choice.Templates) return choice.Refusal;
        reading.Templates = std::move(choice.Templates);
    }
    reading.Cut = request.Cut;
    return "";
}

// Checks the options and operands of import, then imports; `setting` is --encoding's, which
// LABELDESK_ENCODING gives where the option is not typed.
int ImportAsAsked(const CsvRequest& request, EncodingSetting setting) {
    if (request.Crlf) return BadUsage("--crlf is an option of export");
    if (request.Spreadsheet) return BadUsage("--spreadsheet is an option of export");
    if (request.Output) return BadUsage("-o is an option of export");
    if (request.Operands.size() != 3) return BadUsage("import takes a CSV file and a data file");
    if (!request.Encoding) {
        const EncodingChoice asked = EncodingFromEnvironment();
        if (!asked.Refusal.empty()) {
            Say(asked.Refusal);
            return CsvRefused;
        }
        setting = asked.Setting;
    }
    CsvReading reading;
    if (std::string refusal = ReadingAsAsked(request, reading); !refusal.empty())
        return BadUsage(refusal);
    return Import(request.Operands[1], request.Operands[2], request.Append, setting, reading);
}

}  // namespace

int RunCsvTool(int argc, char** argv) {
    const CsvRequest request = ReadCommandLine(argc, argv);
    if (request.Help) return ShowHelp();
    if (request.Version) return ShowVersion();
    if (std::optional<int> status = CheckOptionsTyped(request)) return *status;
    EncodingSetting setting = EncodingSetting::Detect;
    if (std::optional<int> status = ReadEncodingOption(request, setting)) return *status;
    if (request.Operands.empty()) return BadUsage("no command given: export or import");
    const std::string& command = request.Operands[0];
    try {
        if (command == "export") return ExportAsAsked(request);
        if (command == "import") return ImportAsAsked(request, setting);
    } catch (const BreakRequest& stop) {
        EndAsSignalWould(stop.Signal);
    }
    return BadUsage("unknown command " + Quoted(command) + ": export or import");
}

}  // namespace labeldesk
