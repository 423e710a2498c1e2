#include "csv/csv_tool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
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

// Reads the options of import that say how the CSV text is read into `reading`; empty, or why
// they cannot be taken.
std::string ReadingAsAsked(const std::optional<std::string>& separator,
                           const std::optional<std::string>& lines,
                           const std::optional<std::string>& code,
                           const std::optional<std::string>& key, bool cut,
                           const std::optional<std::string>& inputEncoding,
                           const std::optional<std::string>& address, CsvReading& reading) {
    if (inputEncoding) {
        if (!IsKnownEncoding(*inputEncoding))
            return "--input-encoding " + Quoted(*inputEncoding) +
                   " is no encoding iconv knows (iconv --list lists them), as windows-1252 or "
                   "iso-8859-2";
        reading.InputEncoding = inputEncoding;
    }
    if (address) {
        const std::optional<VcardChoice> choice = AddressNamed(*address);
        if (!choice) return "--address takes work or home, not " + Quoted(*address);
        reading.Address = *choice;
    }
    if (separator) {
        const std::optional<char> found = SeparatorNamed(*separator);
        if (!found) return "--separator " + Quoted(*separator) + " is none of , ; and tab";
        reading.Separator = found;
    }
    if ((code || key) && !lines)
        return std::string(code ? "--code" : "--key") + " goes with --lines";
    if (lines) {
        TemplatesChoice choice = ParseTemplates(*lines, code, key);
        if (!choice.Templates) return choice.Refusal;
        reading.Templates = std::move(choice.Templates);
    }
    reading.Cut = cut;
    return "";
}

}  // namespace

int RunCsvTool(int argc, char** argv) {
    enum {
        Crlf = FirstLongOption,
        Append,
        Encoding,
        LongHelp,
        Version,
        Spreadsheet,
        Separator,
        Lines,
        Code,
        Key,
        Cut,
        InputEncoding,
        Address
    };
    ArgumentReader arguments(argc, argv, "ho:",
                             {{"crlf", no_argument, nullptr, Crlf},
                              {"spreadsheet", no_argument, nullptr, Spreadsheet},
                              {"separator", required_argument, nullptr, Separator},
                              {"lines", required_argument, nullptr, Lines},
                              {"code", required_argument, nullptr, Code},
                              {"key", required_argument, nullptr, Key},
                              {"cut", no_argument, nullptr, Cut},
                              {"input-encoding", required_argument, nullptr, InputEncoding},
                              {"address", required_argument, nullptr, Address},
                              {"append", no_argument, nullptr, Append},
                              {"encoding", required_argument, nullptr, Encoding},
                              {"help", no_argument, nullptr, LongHelp},
                              {"version", no_argument, nullptr, Version}});
    bool crlf = false, append = false, help = false, version = false, spreadsheet = false,
         cut = false;
    std::optional<std::string> encoding, separator, lines, code, key, output, inputEncoding,
        address;
    std::string missingOf;
    std::vector<std::string> operands;
    std::string unknownOption;
    bool missingValue = false;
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
                if (next.Option == Encoding) encoding = next.Text;
                if (next.Option == Spreadsheet) spreadsheet = true;
                if (next.Option == Separator) separator = next.Text;
                if (next.Option == Lines) lines = next.Text;
                if (next.Option == Code) code = next.Text;
                if (next.Option == Key) key = next.Text;
                if (next.Option == Cut) cut = true;
                if (next.Option == 'o') output = next.Text;
                if (next.Option == InputEncoding) inputEncoding = next.Text;
                if (next.Option == Address) address = next.Text;
                break;
            case NextArgument::Kind::MissingValue:
                missingValue = true;
                if (missingOf.empty()) missingOf = next.Text;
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
        // The version given to project(), from the build.
        std::printf("%s %s\n", CsvToolName, LABELDESK_VERSION);
        return 0;
    }
    if (!unknownOption.empty()) return BadUsage("unknown option " + Quoted(unknownOption));
    if (missingValue)
        return BadUsage(missingOf.find("encoding") != std::string::npos &&
                                missingOf.find("input") == std::string::npos
                            ? "--encoding needs a value: utf-8 or cp437"
                            : missingOf + " needs a value");
    EncodingSetting setting = EncodingSetting::Detect;
    if (encoding) {
        const EncodingChoice choice = ParseEncodingSetting(*encoding);
        if (!choice.Refusal.empty() || choice.Setting == EncodingSetting::Detect)
            return BadUsage("--encoding " + Quoted(*encoding) +
                            " is no encoding labeldesk knows: use utf-8 or cp437");
        setting = choice.Setting;
    }
    if (operands.empty()) return BadUsage("no command given: export or import");
    const std::string& command = operands[0];
    try {
        if (command == "export") {
            if (append) return BadUsage("--append is an option of import");
            if (encoding) return BadUsage("--encoding is an option of import");
            for (const auto& [given, option] : {std::pair{separator.has_value(), "--separator"},
                                                {lines.has_value(), "--lines"},
                                                {code.has_value(), "--code"},
                                                {key.has_value(), "--key"},
                                                {cut, "--cut"},
                                                {inputEncoding.has_value(), "--input-encoding"},
                                                {address.has_value(), "--address"}})
                if (given) return BadUsage(std::string(option) + " is an option of import");
            if (operands.size() != 2) return BadUsage("export takes one data file");
            if (output && output->empty()) return BadUsage("-o needs the name of a file");
            return Export(operands[1], crlf, spreadsheet ? CsvForm::Spreadsheet : CsvForm::Plain,
                          output.value_or(""));
        }
        if (command == "import") {
            if (crlf) return BadUsage("--crlf is an option of export");
            if (spreadsheet) return BadUsage("--spreadsheet is an option of export");
            if (output) return BadUsage("-o is an option of export");
            if (operands.size() != 3) return BadUsage("import takes a CSV file and a data file");
            if (!encoding) {
                const EncodingChoice asked = EncodingFromEnvironment();
                if (!asked.Refusal.empty()) {
                    Say(asked.Refusal);
                    return CsvRefused;
                }
                setting = asked.Setting;
            }
            CsvReading reading;
            if (std::string refusal = ReadingAsAsked(separator, lines, code, key, cut,
                                                     inputEncoding, address, reading);
                !refusal.empty())
                return BadUsage(refusal);
            return Import(operands[1], operands[2], append, setting, reading);
        }
    } catch (const BreakRequest& request) {
        EndAsSignalWould(request.Signal);
    }
    return BadUsage("unknown command " + Quoted(command) + ": export or import");
}

}  // namespace labeldesk
