#include "sheet/sheet_tool.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "console/text_encoding.h"
#include "csv/input_text.h"
#include "csv/label_csv.h"
#include "csv/label_input.h"
#include "label/label_stream.h"
#include "label/sheet_layout.h"
#include "printer/cups_printer.h"
#include "printer/sheet_printer.h"
#include "sheet/calibration_page.h"
#include "sheet/catalogue.h"
#include "sheet/chosen_labels.h"
#include "sheet/label_face.h"
#include "sheet/page_output.h"
#include "sheet/render_sheet.h"
#include "store/data_file.h"
#include "store/every_label.h"
#include "system/data_file_clash.h"
#include "system/failure.h"
#include "system/files.h"
#include "system/options.h"

namespace labeldesk {

namespace {

// Far more than the labels of any print; an input that never ends must not fill the memory.
constexpr std::size_t MaxInputBytes = 64 * 1024 * 1024;
// More copies than any sheet run holds is a typing slip.
constexpr int MaxCopies = 10000;

constexpr const char* Usage =
    "Usage: labeldesk-sheet [--key KEY | --code CODE] [--copies N] [--sheet LAYOUT]\n"
    "                       [--start N] [--offset X,Y] [--padding MM] [--outline]\n"
    "                       [--barcode KIND] [--barcode-text below|none]\n"
    "                       [--margins L,T,R,B]\n"
    "                       [--font FAMILY] [--align left|centre|right]\n"
    "                       [--bold-first-line] [--language LANG] [--preview]\n"
    "                       [-o FILE | --queue NAME [--cut-each | --cut-at-end]\n"
    "                       [--darkness D]] DATAFILE\n"
    "       labeldesk-sheet --csv CSVFILE|VCFFILE [--separator SEP]\n"
    "                       [--lines TEMPLATES [--code-template T]\n"
    "                       [--key-template T]] [--cut] [--input-encoding NAME]\n"
    "                       [--address work|home]\n"
    "                       [OPTION ...]\n"
    "       labeldesk-sheet --lp-options [--sheet LAYOUT]\n"
    "       labeldesk-sheet --calibration [--sheet LAYOUT] [--offset X,Y] [-o FILE]\n"
    "       labeldesk-sheet --list [WORDS...] | --describe LAYOUT\n"
    "       labeldesk-sheet --describe-font FAMILY\n"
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
    "                    letter-3x10, letter-2x10, the rolls roll-62x29,\n"
    "                    roll-89x28, roll-89x36, roll-29x90, roll-54x25,\n"
    "                    roll-102x51, roll-102x152, the continuous roll-62\n"
    "                    (each label 13 to 26 mm long, as its lines need), a\n"
    "                    custom one (below), or a label product such as\n"
    "                    \"Avery L7160\" (--list); a4-3x7 unless set\n"
    "  --start N         the first label's position on the first sheet, by rows\n"
    "                    from the top left (LABELDESK_SHEET_START)\n"
    "  --offset X,Y      moves everything X mm right and Y mm down\n"
    "                    (LABELDESK_SHEET_OFFSET)\n"
    "  --padding MM      keeps MM millimetres clear inside each label's border, in\n"
    "                    place of the layout's own (LABELDESK_SHEET_PADDING)\n"
    "  --outline         draws each label's border (LABELDESK_SHEET_OUTLINE=1)\n"
    "  --barcode KIND    draws each label's code as a barcode of any symbology\n"
    "                    libzint draws: code128, gs1-128, ean13, ean8, upca, upce,\n"
    "                    code39, itf14, pdf417 ... (below the lines), qr,\n"
    "                    datamatrix, aztec ... (beside them); the manual lists\n"
    "                    them all; none unless set (LABELDESK_SHEET_BARCODE)\n"
    "  --barcode-text below|none\n"
    "                    a linear code's text below its bars, or none\n"
    "                    (LABELDESK_SHEET_BARCODE_TEXT); below unless set\n"
    "  --margins L,T,R,B what the printer cannot print at the page's left, top,\n"
    "                    right and bottom edges, in mm: each label's lines stay\n"
    "                    inside, their type shrinking as far as 6 points\n"
    "  --font FAMILY     the lines' font, a family fontconfig has (fc-list : family),\n"
    "                    proportional too; DejaVu Sans Mono unless set\n"
    "                    (LABELDESK_SHEET_FONT)\n"
    "  --align left|centre|right\n"
    "                    each line's place across the label (LABELDESK_SHEET_ALIGN)\n"
    "  --bold-first-line draws each label's first line bold\n"
    "                    (LABELDESK_SHEET_BOLD_FIRST=1)\n"
    "  --language LANG   what Han text alone is drawn as: zh-cn (unless set),\n"
    "                    zh-tw, zh-hk, ja or ko; kana is Japanese, hangul Korean\n"
    "                    (LABELDESK_SHEET_LANGUAGE)\n"
    "  --preview         draws the pages as PNG pictures at 150 dpi, the labels\n"
    "                    outlined, in place of the PDF: several pages to\n"
    "                    FILE-1.png, FILE-2.png...; so does -o FILE.png\n"
    "  -o FILE           writes the PDF to FILE instead of standard output; FILE\n"
    "                    is replaced once the whole PDF is drawn, never when it\n"
    "                    is the labels' own file or a backup or save of it; -o -\n"
    "                    writes it to standard output, a terminal too (without\n"
    "                    -o, a terminal is refused)\n"
    "  --queue NAME      prints the PDF to the CUPS queue NAME (NAME/INSTANCE for\n"
    "                    an instance), unscaled, on the queue's own media for the\n"
    "                    layout's page, each label's lines inside its margins\n"
    "  --cut-each, --cut-at-end\n"
    "                    with --queue, the printer cuts after every label, or once\n"
    "                    at the job's end, through its driver's cut option\n"
    "                    (LABELDESK_SHEET_CUT=each or end); the queue's own way\n"
    "                    unless set\n"
    "  --darkness D      with --queue, prints as dark as the driver's darkness or\n"
    "                    print density choice D, by its name or its words\n"
    "                    (LABELDESK_SHEET_DARKNESS)\n"
    "  --labels          DATAFILE holds labels as labeldesk hands them over, with\n"
    "                    the print's settings, which no option or variable changes\n"
    "  --csv CSVFILE     draws the labels of a CSV file (- for standard input),\n"
    "                    read as labeldesk-csv import reads it, in place of\n"
    "                    a data file; of a vCard file, a label a contact\n"
    "  --separator SEP   the CSV fields are separated by SEP: , ; or tab\n"
    "  --lines TEMPLATES makes the lines from the CSV's columns, as in\n"
    "                    \"{First} {Last}|{Company}|{Street}|{Postcode} {City}\"\n"
    "  --code-template T, --key-template T\n"
    "                    make the code and the sort key likewise ({#} numbers)\n"
    "  --cut             keeps the first characters of a code or sort key too\n"
    "                    long, and cuts at a word a line that fits at no size\n"
    "  --input-encoding NAME\n"
    "                    the CSV or vCard file is in NAME, an encoding iconv knows\n"
    "                    (windows-1252, iso-8859-2...), where it has no byte-order\n"
    "                    mark\n"
    "  --address work|home\n"
    "                    a vCard contact's work or home address, where it has one\n"
    "  --lp-options      shows the lp options that print the layout's PDF on its\n"
    "                    own paper, unscaled, and draws nothing (roll-62: the\n"
    "                    longest label's, 62 x 26 mm)\n"
    "  --calibration     draws a page to find the printer's offset by: each label's\n"
    "                    outline, a millimetre scale along its top and left edges\n"
    "                    and a cross at the first label's corner; the mark a\n"
    "                    label's own edge meets is the offset to set\n"
    "  --list [WORDS]    lists the label products of glabels-data whose brand, part\n"
    "                    or description holds every word, and draws nothing\n"
    "  --describe NAME   shows the layout NAME stands for, as the form reads it\n"
    "  --describe-font FAMILY\n"
    "                    shows the family the lines of --font FAMILY are drawn in\n"
    "  -h, --help        shows this help\n"
    "  --version         shows the version\n"
    "\n"
    "A custom layout gives its sizes in millimetres:\n"
    "  custom:PAGEWxPAGEH:COLSxROWS:LABELWxLABELH:LEFT,TOP:COLPITCH,ROWPITCH\n"
    "and a further :COLSxROWS:LEFT,TOP:COLPITCH,ROWPITCH for each further grid.\n"
    "Label products are read from LABELDESK_TEMPLATES_DIR where it is set.\n"
    "\n"
    "Exit status: 0 done, 1 failed (nothing to draw, no product listed, a file that\n"
    "cannot be read or written, a code Code 128 cannot carry), 2 bad usage, 3 a\n"
    "layout or setting that cannot be printed on.\n";

// Used when neither --sheet nor the environment names a layout.
constexpr const char* DefaultLayout = "a4-3x7";

// Standard error keeps the messages apart from the PDF, which may be going to standard output at
// the same time.
void Say(std::string_view sentence) { SayOnStandardError(sentence, SheetToolName); }

// Gives the exit status back, so that a caller can report the mistake and end the run in one
// return.
int BadUsage(std::string_view sentence) {
    Say(sentence);
    std::fputs(Usage, stderr);
    return SheetBadUsage;
}

std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

// A text typed on the command line as the data file holds it: in its code page, or as UTF-8
// composed, as the form stores what is typed.
std::string FromCommandLine(std::string_view text, int width, TextEncoding encoding) {
    // The result is compared byte for byte with the stored key or code, so it goes through PutText
    // at the field's width. For a code page 437 file, a typed "é" arrives as the UTF-8 bytes C3 A9
    // and becomes the single byte 82; text that is not valid UTF-8 is taken to be in the code page
    // already. For a UTF-8 file, an "e" followed by a combining accent becomes the one composed
    // character, which would otherwise look the same and still not match.
    std::string field;
    if (encoding == TextEncoding::Utf8)
        PutText(field, ComposedUtf8(text), width, encoding);
    else
        PutText(field, IsUtf8(text) ? Utf8ToCp437(text) : std::string(text), width);
    return field;
}

// A setting as its option gave it, else as its variable does, else `otherwise`.
std::string OptionOrVariable(const std::optional<std::string>& option, const char* variable,
                             std::string_view otherwise = {}) {
    if (option) return *option;
    const char* value = std::getenv(variable);
    return value && *value ? value : std::string(otherwise);
}

struct Request {
    std::optional<std::string> Key;   // as typed
    std::optional<std::string> Code;  // as typed
    int Copies = 1;
    // The settings' options, where they are given; their variables are read only where a print
    // is made of them (CommandLineSettings), never for a stream that carries its own.
    std::optional<std::string> Layout, Start, Offset, Outline, Barcode, Padding;
    std::optional<std::string> BarcodeTextOption;
    std::optional<std::string> Font, Align, BoldFirstLine, Language;
    std::optional<PageMargins> Margins;
    bool Preview = false;              // PNG pictures of the pages in place of the PDF
    std::string Output;                // empty for standard output
    bool OutputDash = false;           // -o -: standard output, even a terminal
    std::optional<std::string> Queue;  // a CUPS queue to print to instead
    // The queue's cut, "each" or "end", and darkness, where the options give them.
    std::optional<std::string> CutWhen, Darkness;
    std::string DataFileName;
    std::optional<std::string> CsvFileName;  // the labels are a CSV file's, not a data file's
    std::optional<std::string> Separator, Lines, CodeTemplate, KeyTemplate, InputEncoding, Address;
    bool Cut = false;
    bool LabelStream = false;  // the input is a label stream (label/label_stream.h)
    bool LpOptions = false;    // only the layout's options for lp are asked for
    bool Calibration = false;  // only the calibration page is asked for
    bool List = false;         // only the label products are asked for, those of ListWords
    std::vector<std::string> ListWords;
    std::optional<std::string> Describe;      // only this layout's description is asked for
    std::optional<std::string> DescribeFont;  // only the family this one is drawn in is asked for
};

// The labels of a label stream, from the file `name` or standard input ("-"), their encoding,
// and the settings of a stream that carries them; gives the exit status of a failure, or 0.
int ReadStreamedLabels(const std::string& name, std::vector<LabelRecord>& labels,
                       TextEncoding& encoding, std::optional<SheetSettings>& settings) {
    FileDescriptor opened;
    const bool standardInput = name == "-";
    if (!standardInput) {
        if (int error = OpenFile(name, O_RDONLY | O_NOCTTY | O_CLOEXEC, 0, opened)) {
            Say("cannot open the labels " + Quoted(name) + ": " + std::strerror(error));
            return SheetFailed;
        }
    }
    std::string bytes;
    if (int error =
            ReadWholeInput(standardInput ? STDIN_FILENO : opened.Get(), bytes, MaxInputBytes)) {
        Say("cannot read the labels " +
            (standardInput ? std::string("from standard input") : Quoted(name)) + ": " +
            std::strerror(error));
        return SheetFailed;
    }
    LabelStreamRead read = ReadLabelStream(bytes);
    if (!read.Failure.empty()) {
        Say(read.Failure);
        return SheetFailed;
    }
    encoding = read.Encoding;
    settings = std::move(read.Settings);
    for (LabelRecord& streamed : read.Labels) labels.push_back(std::move(streamed));
    return 0;
}

// How the CSV file is to be read, as the options ask.
CsvReading ReadingOf(const Request& request) {
    CsvReading reading;
    if (request.Separator) reading.Separator = SeparatorNamed(*request.Separator);
    if (request.Lines)
        reading.Templates =
            ParseTemplates(*request.Lines, request.CodeTemplate, request.KeyTemplate).Templates;
    reading.Cut = request.Cut;
    reading.InputEncoding = request.InputEncoding;
    if (request.Address) reading.Address = AddressNamed(*request.Address).value_or(reading.Address);
    return reading;
}

// Refuses the CSV options that cannot be read, before anything is read.
std::optional<int> CheckCsvReading(const Request& request) {
    if (request.Key && request.Code) return BadUsage("--key and --code do not go together");
    if (request.Separator && !SeparatorNamed(*request.Separator))
        return BadUsage("--separator " + Quoted(*request.Separator) + " is none of , ; and tab");
    if (request.InputEncoding && !IsKnownEncoding(*request.InputEncoding))
        return BadUsage("--input-encoding " + Quoted(*request.InputEncoding) +
                        " is no encoding iconv knows (iconv --list lists them), as windows-1252 "
                        "or iso-8859-2");
    if (request.Address && !AddressNamed(*request.Address))
        return BadUsage("--address takes work or home, not " + Quoted(*request.Address));
    if ((request.CodeTemplate || request.KeyTemplate) && !request.Lines)
        return BadUsage(std::string(request.CodeTemplate ? "--code-template" : "--key-template") +
                        " goes with --lines");
    if (request.Lines) {
        const TemplatesChoice choice =
            ParseTemplates(*request.Lines, request.CodeTemplate, request.KeyTemplate);
        if (!choice.Templates) return BadUsage(choice.Refusal);
    }
    return std::nullopt;
}

// How a refusal names the CSV or vCard file `name`, or standard input ("-").
std::string CsvShown(const std::string& name, bool vcard) {
    return name == "-" ? "standard input" : (vcard ? "vCard file " : "CSV file ") + Quoted(name);
}

// The labels of the CSV or vCard file `name`, or of standard input ("-"), in UTF-8, as a mailing
// of any length, read a row at a time as they are drawn; gives the exit status of a failure, or 0.
int ReadCsvLabels(const std::string& name, CsvReading reading, std::optional<InputLabels>& labels) {
    FileDescriptor opened;
    const bool standardInput = name == "-";
    const std::string shown = standardInput ? "standard input" : "CSV file " + Quoted(name);
    if (!standardInput) {
        if (int error = OpenFile(name, O_RDONLY | O_NOCTTY | O_CLOEXEC, 0, opened)) {
            Say("cannot open " + shown + ": " + std::strerror(error));
            return SheetFailed;
        }
    }
    std::string text;
    if (int error =
            ReadWholeInput(standardInput ? STDIN_FILENO : opened.Get(), text, MaxInputBytes)) {
        Say("cannot read " + shown + ": " + std::strerror(error));
        return SheetFailed;
    }
    reading.Mailing = true;
    labels.emplace(text, TextEncoding::Utf8, reading);
    if (!labels->Refusal().empty()) {
        Say(CsvShown(name, labels->FromVcards()) + ", " + labels->Refusal());
        return SheetFailed;
    }
    return 0;
}

// Gives the help and ends the run.
std::optional<int> ShowHelp(const std::string&, Request&) {
    std::fputs(Usage, stdout);
    std::fputs(Help, stdout);
    return 0;
}

// Gives the version and ends the run.
std::optional<int> ShowVersion(const std::string&, Request&) {
    // The version given to project(), from the build.
    std::printf("%s %s\n", SheetToolName, LABELDESK_VERSION);
    return 0;
}

std::optional<int> ReadCopies(const std::string& text, Request& request) {
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), request.Copies);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        request.Copies < 1 || request.Copies > MaxCopies)
        return BadUsage("--copies takes a number from 1 to " + std::to_string(MaxCopies) +
                        ", not " + Quoted(text));
    return std::nullopt;
}

std::optional<int> ReadMargins(const std::string& text, Request& request) {
    request.Margins = ParseMargins(text);
    if (!request.Margins)
        return BadUsage("--margins takes LEFT,TOP,RIGHT,BOTTOM in millimetres, not " +
                        Quoted(text));
    return std::nullopt;
}

std::optional<int> ReadQueue(const std::string& text, Request& request) {
    if (text.empty()) return BadUsage("--queue needs the name of a CUPS queue");
    request.Queue = text;
    return std::nullopt;
}

std::optional<int> ReadOutput(const std::string& text, Request& request) {
    request.OutputDash = text == "-";
    request.Output = request.OutputDash ? std::string() : text;
    return std::nullopt;
}

// One option of the command line and what it puts in the request: its value as typed into
// `Text`, or `Word` there for one that takes no value, or true into `Flag`. An option whose value
// is checked, or that ends the run, is read by `Read`, which gives the exit status of a run that
// ends there, or nothing.
struct SheetOption {
    const char* Name = nullptr;  // the long name, without its "--"; none for -o
    char Letter = 0;             // the short name, where there is one
    bool TakesValue = false;
    std::optional<std::string> Request::*Text = nullptr;
    const char* Word = nullptr;
    bool Request::*Flag = nullptr;
    std::optional<int> (*Read)(const std::string& value, Request& request) = nullptr;
};

constexpr SheetOption SheetOptions[] = {
    {.Name = "key", .TakesValue = true, .Text = &Request::Key},
    {.Name = "code", .TakesValue = true, .Text = &Request::Code},
    {.Name = "copies", .TakesValue = true, .Read = ReadCopies},
    {.Name = "sheet", .TakesValue = true, .Text = &Request::Layout},
    {.Name = "start", .TakesValue = true, .Text = &Request::Start},
    {.Name = "offset", .TakesValue = true, .Text = &Request::Offset},
    {.Name = "outline", .Text = &Request::Outline, .Word = "1"},
    {.Name = "barcode", .TakesValue = true, .Text = &Request::Barcode},
    {.Name = "barcode-text", .TakesValue = true, .Text = &Request::BarcodeTextOption},
    {.Name = "margins", .TakesValue = true, .Read = ReadMargins},
    {.Name = "queue", .TakesValue = true, .Read = ReadQueue},
    {.Name = "cut-each", .Text = &Request::CutWhen, .Word = "each"},
    {.Name = "cut-at-end", .Text = &Request::CutWhen, .Word = "end"},
    {.Name = "darkness", .TakesValue = true, .Text = &Request::Darkness},
    {.Name = "labels", .Flag = &Request::LabelStream},
    {.Name = "lp-options", .Flag = &Request::LpOptions},
    {.Name = "calibration", .Flag = &Request::Calibration},
    {.Name = "csv", .TakesValue = true, .Text = &Request::CsvFileName},
    {.Name = "separator", .TakesValue = true, .Text = &Request::Separator},
    {.Name = "lines", .TakesValue = true, .Text = &Request::Lines},
    {.Name = "code-template", .TakesValue = true, .Text = &Request::CodeTemplate},
    {.Name = "key-template", .TakesValue = true, .Text = &Request::KeyTemplate},
    {.Name = "cut", .Flag = &Request::Cut},
    {.Name = "input-encoding", .TakesValue = true, .Text = &Request::InputEncoding},
    {.Name = "address", .TakesValue = true, .Text = &Request::Address},
    {.Name = "padding", .TakesValue = true, .Text = &Request::Padding},
    {.Name = "list", .Flag = &Request::List},
    {.Name = "describe", .TakesValue = true, .Text = &Request::Describe},
    {.Name = "font", .TakesValue = true, .Text = &Request::Font},
    {.Name = "align", .TakesValue = true, .Text = &Request::Align},
    {.Name = "bold-first-line", .Text = &Request::BoldFirstLine, .Word = "1"},
    {.Name = "language", .TakesValue = true, .Text = &Request::Language},
    {.Name = "preview", .Flag = &Request::Preview},
    {.Name = "describe-font", .TakesValue = true, .Text = &Request::DescribeFont},
    {.Letter = 'o', .TakesValue = true, .Read = ReadOutput},
    {.Name = "help", .Letter = 'h', .Read = ShowHelp},
    {.Name = "version", .Read = ShowVersion},
};

// A row has a name and sets one thing; it takes a value where it puts the value typed, and none
// where it puts a word or a flag.
constexpr bool IsWholeRow(const SheetOption& option) {
    if (!option.Name && !option.Letter) return false;
    if ((option.Text != nullptr) + (option.Flag != nullptr) + (option.Read != nullptr) != 1)
        return false;
    if (option.Text) return option.TakesValue == (option.Word == nullptr);
    return !option.Flag || !option.TakesValue;
}
static_assert(std::all_of(std::begin(SheetOptions), std::end(SheetOptions), IsWholeRow));

// getopt's letters of the short options, ':' after one that takes a value.
std::string ShortOptions() {
    std::string letters;
    for (const SheetOption& option : SheetOptions)
        if (option.Letter)
            letters += std::string(1, option.Letter) + (option.TakesValue ? ":" : "");
    return letters;
}

// getopt's table of the long options: each gives FirstLongOption and its place in SheetOptions.
std::vector<option> LongOptions() {
    std::vector<option> options;
    for (std::size_t place = 0; place < std::size(SheetOptions); ++place)
        if (SheetOptions[place].Name)
            options.push_back({SheetOptions[place].Name,
                               SheetOptions[place].TakesValue ? required_argument : no_argument,
                               nullptr, FirstLongOption + static_cast<int>(place)});
    return options;
}

// The option getopt found, by the value it gave for it: a letter, or a place in LongOptions.
const SheetOption& OptionFound(int value) {
    if (value >= FirstLongOption) return SheetOptions[value - FirstLongOption];
    return *std::find_if(std::begin(SheetOptions), std::end(SheetOptions),
                         [value](const SheetOption& option) { return option.Letter == value; });
}

// Puts what `option` says, with the value typed, in `request`; gives the exit status of a run
// that ends there, or nothing.
std::optional<int> TakeOption(const SheetOption& option, const std::string& value,
                              Request& request) {
    if (option.Read) return option.Read(value, request);
    if (option.Flag)
        request.*option.Flag = true;
    else
        request.*option.Text = option.Word ? std::string(option.Word) : value;
    return std::nullopt;
}

// Refuses --calibration beside what it does not draw, or a queue it does not print to.
std::optional<int> CheckCalibration(const Request& request, bool gotFile) {
    if (gotFile || request.CsvFileName || request.LabelStream)
        return BadUsage("--calibration draws no labels and takes no data file");
    if (request.Queue)
        return BadUsage("--calibration writes its page to -o FILE or standard output");
    return std::nullopt;
}

// Refuses a CSV file beside a data file or a label stream, and the CSV options that cannot be
// read.
std::optional<int> CheckCsvRequest(const Request& request, bool gotFile) {
    if (gotFile) return BadUsage("--csv draws the labels of its CSV file and takes no data file");
    if (request.LabelStream) return BadUsage("--csv and --labels do not go together");
    return CheckCsvReading(request);
}

// Refuses a print of a data file or label stream without the file, with the options of a CSV
// file, or with options that do not go together.
std::optional<int> CheckDataFileRequest(const Request& request, bool gotFile) {
    for (const auto& [given, option] : {std::pair{request.Separator.has_value(), "--separator"},
                                        {request.Lines.has_value(), "--lines"},
                                        {request.CodeTemplate.has_value(), "--code-template"},
                                        {request.KeyTemplate.has_value(), "--key-template"},
                                        {request.Cut, "--cut"},
                                        {request.InputEncoding.has_value(), "--input-encoding"},
                                        {request.Address.has_value(), "--address"}})
        if (given) return BadUsage(std::string(option) + " goes with --csv");
    if (!gotFile) return BadUsage("the data file is missing");
    if (request.Key && request.Code) return BadUsage("--key and --code do not go together");
    if (request.Queue && (!request.Output.empty() || request.OutputDash))
        return BadUsage("-o and --queue do not go together");
    if (!request.Queue && (request.CutWhen || request.Darkness))
        return BadUsage(request.Darkness ? "--darkness goes with --queue"
                                         : "--cut-each and --cut-at-end go with --queue");
    return std::nullopt;
}

// Takes the operands, the words of --list or the data file, and refuses options that do not go
// with what is asked for; gives the exit status of a run that ends here, or nothing.
std::optional<int> CheckRequest(std::vector<std::string> operands, Request& request) {
    // The words of --list are its operands, wherever they stand.
    if (request.List) {
        if (request.LpOptions || request.Describe)
            return BadUsage("--list goes with no --lp-options or --describe");
        request.ListWords = std::move(operands);
        return std::nullopt;
    }
    if (operands.size() > 1)
        return BadUsage("one data file only: " + Quoted(operands[1]) + " is one too many");
    const bool gotFile = !operands.empty();
    if (gotFile) request.DataFileName = operands.front();
    for (const auto& [asked, option] : {std::pair{request.Describe.has_value(), "--describe"},
                                        {request.LpOptions, "--lp-options"},
                                        {request.DescribeFont.has_value(), "--describe-font"}})
        if (asked) {
            if (gotFile)
                return BadUsage(std::string(option) + " draws nothing and takes no data file");
            return std::nullopt;
        }
    if (request.Preview && request.Queue)
        return BadUsage("--preview draws pictures to look at, not a print for --queue");
    if (request.Calibration) return CheckCalibration(request, gotFile);
    if (request.CsvFileName) return CheckCsvRequest(request, gotFile);
    return CheckDataFileRequest(request, gotFile);
}

// Parses the command line into `request`, in the order typed; gives the exit status of a run that
// ends here, or nothing.
std::optional<int> ReadCommandLine(int argc, char** argv, Request& request) {
    ArgumentReader arguments(argc, argv, ShortOptions(), LongOptions());
    std::vector<std::string> operands;
    for (NextArgument next = arguments.Next(); next.What != NextArgument::Kind::End;
         next = arguments.Next()) {
        if (next.What == NextArgument::Kind::Refused)
            return BadUsage("unknown option " + Quoted(next.Text));
        if (next.What == NextArgument::Kind::MissingValue)
            return BadUsage(next.Text + " needs a value");
        if (next.What == NextArgument::Kind::Operand)
            operands.push_back(next.Text);
        else if (std::optional<int> status =
                     TakeOption(OptionFound(next.Option), next.Text, request))
            return status;
    }
    return CheckRequest(std::move(operands), request);
}

// Refuses a PDF that would go over the file the labels are read from, or over a backup or an
// emergency save of it, by whatever name (the form's pdf: printer refuses the same files): -o
// FILE, or standard output where a shell made it a file (>> QEVA.DAT). Gives the exit status of
// the refusal, or nothing and, for -o, the file the PDF is to replace, as the check found it.
std::optional<int> CheckOutput(const Request& request, std::string& target) {
    target = request.Output;
    if (request.Queue) return std::nullopt;
    const std::string& input = request.CsvFileName ? *request.CsvFileName : request.DataFileName;
    const std::string inputFile = input == "-" ? NameOfStandardFile(STDIN_FILENO) : input;
    const bool toFile = !request.Output.empty();
    const std::string output = toFile ? request.Output : NameOfStandardFile(STDOUT_FILENO);
    // Labels from a pipe come from no file the PDF could be written over.
    if (inputFile.empty() || output.empty()) return std::nullopt;
    const DataFileClash clash =
        ClashWithDataFile(output, inputFile, toFile ? &target : nullptr,
                          request.CsvFileName ? "the CSV file" : "the data file");
    if (!clash.Found()) return std::nullopt;
    const std::string own = clash.What + " " + Quoted(clash.Name);
    Say(toFile ? "-o " + Quoted(request.Output) + " would write the PDF over " + own +
                     ": name a file of its own for the PDF"
               : "standard output is " + own + ": the PDF is not written over it");
    return SheetFailed;
}

// Refuses to write the pages onto a terminal, where they would be binary noise on the screen,
// unless -o - asks for it. Gives the exit status of the refusal, or nothing.
std::optional<int> CheckTerminalOutput(const Request& request) {
    if (request.Queue || !request.Output.empty() || request.OutputDash || !isatty(STDOUT_FILENO))
        return std::nullopt;
    Say("standard output is a terminal: give -o FILE for the pages, or -o - to write them there "
        "all the same");
    return SheetBadUsage;
}

// The settings of a print made on the command line: each option given, else its variable, as
// the manual says; a label product looked up by `lookup`. Gives the exit status of a refusal, or
// nothing, the settings, and the layout as it was asked for, which the sentences name.
std::optional<int> CommandLineSettings(const Request& request, const ProductLookup& lookup,
                                       SheetSettings& settings, std::string& layout) {
    layout = OptionOrVariable(request.Layout, SheetVariable, DefaultLayout);
    SettingsChoice choice =
        ParseSettings(layout, OptionOrVariable(request.Start, SheetStartVariable),
                      OptionOrVariable(request.Offset, SheetOffsetVariable),
                      OptionOrVariable(request.Outline, SheetOutlineVariable),
                      OptionOrVariable(request.Barcode, SheetBarcodeVariable),
                      OptionOrVariable(request.Padding, SheetPaddingVariable), lookup);
    if (!choice.Settings) {
        Say(choice.Refusal);
        return SheetLayoutRefused;
    }
    ApplyBarcodeText(choice, OptionOrVariable(request.BarcodeTextOption, SheetBarcodeTextVariable));
    if (!choice.Settings) {
        Say(choice.Refusal);
        return SheetLayoutRefused;
    }
    settings = std::move(*choice.Settings);
    const std::string font = OptionOrVariable(request.Font, SheetFontVariable);
    TypeChoice type =
        ParseTypeSettings(font, OptionOrVariable(request.Align, SheetAlignVariable),
                          OptionOrVariable(request.BoldFirstLine, SheetBoldFirstVariable),
                          OptionOrVariable(request.Language, SheetLanguageVariable));
    // A family asked for is one fontconfig has, or the print is refused: it is never drawn in
    // another.
    if (type.Type && !font.empty()) type.Refusal = FontRefusal(font);
    if (!type.Refusal.empty()) {
        Say(type.Refusal);
        return SheetLayoutRefused;
    }
    settings.Type = std::move(*type.Type);
    if (request.Margins) {
        settings.Margins = *request.Margins;
        if (std::string refusal = MarginsRefusal(settings); !refusal.empty()) {
            Say("label sheet " + Quoted(layout) + " with the margins " +
                MarginsText(*request.Margins) + " mm: " + refusal);
            return SheetLayoutRefused;
        }
    }
    return std::nullopt;
}

// A label stream that carries its print's settings (the form's) is drawn with those alone, as
// the form checked them: an option of a setting beside it, or --queue, which would ask a queue
// for its margins again, is bad usage, and settings it cannot have checked are refused. Gives the
// exit status of a refusal, or nothing.
std::optional<int> CheckCarriedSettings(const Request& request, const SheetSettings& settings) {
    for (const auto& [given, option] : {std::pair{request.Layout.has_value(), "--sheet"},
                                        {request.Start.has_value(), "--start"},
                                        {request.Offset.has_value(), "--offset"},
                                        {request.Padding.has_value(), "--padding"},
                                        {request.Outline.has_value(), "--outline"},
                                        {request.Barcode.has_value(), "--barcode"},
                                        {request.BarcodeTextOption.has_value(), "--barcode-text"},
                                        {request.Margins.has_value(), "--margins"},
                                        {request.Font.has_value(), "--font"},
                                        {request.Align.has_value(), "--align"},
                                        {request.BoldFirstLine.has_value(), "--bold-first-line"},
                                        {request.Language.has_value(), "--language"},
                                        {request.Queue.has_value(), "--queue"}})
        if (given)
            return BadUsage(std::string(option) +
                            " does not go with a label stream that carries its print's settings");
    std::string refusal = SettingsRefusal(settings);
    // The form asked for the family at its start; it may be gone since.
    if (refusal.empty() && settings.Type.Font != DefaultFontFamily)
        refusal = FontRefusal(settings.Type.Font);
    if (!refusal.empty()) {
        Say(refusal);
        return SheetLayoutRefused;
    }
    return std::nullopt;
}

// Draws the labels and prints them to the CUPS queue `queue` as the form prints a sheet: the
// queue is asked what it prints on first, and a sheet it cannot hold is refused unsent.
int PrintToQueue(const std::string& queue, LabelPages& labels, int mostDrawnLines,
                 SheetSettings settings, const std::string& layout, const Request& request,
                 TextEncoding encoding) {
    std::unique_ptr<CupsQueue> printer = OpenCupsPrinter(queue);
    const QueueSheet sheet = SheetOnQueue(*printer, settings, mostDrawnLines);
    const std::string refused =
        "cannot print label sheet " + Quoted(layout) + " to queue " + Quoted(queue) + ": ";
    if (!sheet.Failure.empty()) {
        Say(refused + sheet.Failure);
        return sheet.Refused ? SheetLayoutRefused : SheetFailed;
    }
    // The cut and the darkness go through the queue's own options, which its driver names, as
    // the form's do.
    SettingsChoice asked{settings, {}};
    ApplyQueueSettings(asked, OptionOrVariable(request.CutWhen, SheetCutVariable),
                       OptionOrVariable(request.Darkness, SheetDarknessVariable));
    if (!asked.Settings) {
        Say(asked.Refusal);
        return SheetLayoutRefused;
    }
    const QueueSettingOptions found = FindQueueSettings(*printer, *asked.Settings);
    if (!found.Failure.empty()) {
        Say(refused + found.Failure);
        return found.Refused ? SheetLayoutRefused : SheetFailed;
    }
    CupsQueue::JobOptions options = SheetJobOptions(sheet);
    options.insert(options.end(), found.Options.begin(), found.Options.end());
    settings.Margins = sheet.Margins;
    // The PDF is drawn whole before the job starts, so that a failed drawing sends nothing.
    FileDescriptor pdf(memfd_create("labeldesk-sheet-pdf", MFD_CLOEXEC));
    std::string drawn;
    std::string failure = pdf.IsOpen()
                              ? RenderSheetPages(labels, settings, pdf.Get(), encoding, request.Cut)
                              : std::string("cannot draw the PDF: ") + std::strerror(errno);
    if (failure.empty()) {
        if (int error = SeekTo(pdf.Get(), 0) ? errno : ReadAll(pdf.Get(), drawn))
            failure = std::string("cannot read the PDF back: ") + std::strerror(error);
    }
    if (!failure.empty()) {
        Say(failure);
        return SheetFailed;
    }
    const std::string title = std::string(SheetToolName) + ": " + request.DataFileName;
    const PrintOutcome sent = printer->SendDocument(title, drawn, "application/pdf", options);
    if (sent.Status == PrintStatus::Failed) {
        Say("cannot print to queue " + Quoted(queue) + ": " + sent.Message);
        return SheetFailed;
    }
    // As lp says it, for a script to follow the job by.
    if (const std::string id = printer->LastRequestId(); !id.empty())
        std::printf("request id is %s (1 file(s))\n", id.c_str());
    // Held: the queue has the job, and says why it waits.
    if (sent.Status == PrintStatus::Held) Say(sent.Message);
    return 0;
}

// A label product named is looked up in its brand's files alone where it is there.
LayoutChoice LookUpNamedProduct(std::string_view name) {
    return LookUpProduct(TemplatesFolder(), name);
}

// Lists the label products whose brand, part or description holds every word of `words`.
int ListProducts(const std::vector<std::string>& words) {
    // The templates are read only where a product is asked for: the built-in layouts need none.
    const Catalogue products = ReadCatalogue(TemplatesFolder());
    if (!products.Failure.empty()) {
        Say(products.Failure);
        return SheetFailed;
    }
    const std::vector<const LabelProduct*> found = MatchingProducts(products, words);
    if (found.empty()) {
        std::string typed;
        for (const std::string& word : words) typed += (typed.empty() ? "" : " ") + word;
        Say("no label product to print on matches " + Quoted(typed));
        return SheetFailed;
    }
    const std::string list = ProductList(found);
    std::fwrite(list.data(), 1, list.size(), stdout);
    return 0;
}

// Shows the layout `name` stands for, as the form reads it.
int DescribeNamedLayout(const std::string& name) {
    const LayoutChoice layout = ParseLayout(name, LookUpNamedProduct);
    if (!layout.Layout) {
        Say(layout.Refusal);
        return SheetLayoutRefused;
    }
    std::fputs(DescribeLayout(*layout.Layout).c_str(), stdout);
    return 0;
}

// Shows the family the lines of --font `family` are drawn in.
int DescribeFontFamily(const std::string& family) {
    // The form asks so at its start, for the family its variable names.
    const TypeChoice type = ParseTypeSettings(family, {}, {}, {});
    PrintFaces faces;
    const std::string refusal = type.Type ? faces.Choose(*type.Type) : type.Refusal;
    if (!refusal.empty()) {
        Say(refusal);
        return SheetLayoutRefused;
    }
    std::printf("%s\n", faces.Family().c_str());
    return 0;
}

int WriteCalibrationPage(const Request& request, const SheetSettings& settings) {
    const std::string failure =
        request.Output.empty() ? WriteCalibration(settings, STDOUT_FILENO)
                               : WriteCalibrationToFile(settings, request.Output, request.Output);
    if (!failure.empty()) {
        Say(failure);
        return SheetFailed;
    }
    return 0;
}

int ShowLpOptions(const SheetSettings& settings) {
    // What the form asks of a CUPS queue for each sheet: the layout's own paper, and the page as
    // drawn, since fitting it to the paper would move every label off its place. Without the
    // labels, a continuous roll's is that of the longest label it can have, on which none is cut
    // short.
    std::printf("-o media=%s -o print-scaling=none\n",
                MediaName(settings.Layout, settings.Barcode).c_str());
    return 0;
}

// The labels as read, before any is chosen: a data file's or a label stream's every label, or a
// CSV or vCard file's mailing, and the encoding they are in.
struct LabelsRead {
    std::vector<LabelRecord> Every;
    std::optional<InputLabels> Mailing;
    TextEncoding Encoding = TextEncoding::Cp437;
};

// Reads the labels the request names. A label stream that carries its print's settings gives
// them in `settings`, and its layout's name in `layout`; one that carries none is drawn with the
// command line's. Gives the exit status of a failure, or 0.
int ReadLabelInput(const Request& request, LabelsRead& read, SheetSettings& settings,
                   std::string& layout) {
    if (request.CsvFileName) {
        read.Encoding = TextEncoding::Utf8;
        return ReadCsvLabels(*request.CsvFileName, ReadingOf(request), read.Mailing);
    }
    if (request.LabelStream) {
        std::optional<SheetSettings> carried;
        if (int status =
                ReadStreamedLabels(request.DataFileName, read.Every, read.Encoding, carried))
            return status;
        if (!carried)
            return CommandLineSettings(request, LookUpNamedProduct, settings, layout).value_or(0);
        if (std::optional<int> status = CheckCarriedSettings(request, *carried)) return *status;
        settings = std::move(*carried);
        layout = settings.Layout.Name;
        return 0;
    }
    const EveryLabelRead file =
        ReadEveryLabel({request.DataFileName, true},
                       [&](const LabelRecord& record) { read.Every.push_back(record); });
    if (!file.Failure.empty()) {
        Say(file.Failure);
        return SheetFailed;
    }
    read.Encoding = file.Encoding;
    return 0;
}

// Writes the pages of the labels as a PDF, or as PNG pictures for a preview, to -o FILE (into
// `target`, as CheckOutput found it) or standard output, drawn as `check` found them.
int WritePages(const Request& request, LabelPages& labels, const SheetSettings& settings,
               const std::string& target, TextEncoding encoding, const SheetCheck& check) {
    const bool preview = request.Preview || IsPreviewName(request.Output);
    const std::string failure =
        preview ? RenderPreviewPages(labels, settings, target, encoding, request.Cut,
                                     request.Output, &check)
        : request.Output.empty()
            ? RenderSheetPages(labels, settings, STDOUT_FILENO, encoding, request.Cut, &check)
            : RenderSheetPagesToFile(labels, settings, target, encoding, request.Cut,
                                     request.Output, &check);
    if (!failure.empty()) {
        Say(failure);
        return SheetFailed;
    }
    return 0;
}

// Draws the labels the request chooses with `settings` (a label stream's own where it carries
// them) and writes them out or prints them to the queue; gives the exit status.
int DrawLabels(const Request& request, SheetSettings settings, std::string layout) {
    std::string target;
    if (std::optional<int> status = CheckOutput(request, target)) return *status;
    // The key and the code are compared as the file holds them, so every label is read, and its
    // encoding known, first.
    LabelsRead read;
    if (int status = ReadLabelInput(request, read, settings, layout)) return status;
    const TextEncoding encoding = read.Encoding;
    const std::optional<std::string> key =
        request.Key ? std::optional(FromCommandLine(*request.Key, KeyWidth, encoding))
                    : std::nullopt;
    const std::optional<std::string> code =
        request.Code ? std::optional(FromCommandLine(*request.Code, CodeWidth, encoding))
                     : std::nullopt;
    const LabelChoice choice{key, code, request.Copies};
    const bool vcard = read.Mailing && read.Mailing->FromVcards();
    ChosenLabels labels =
        read.Mailing ? ChosenLabels(*read.Mailing, CsvShown(*request.CsvFileName, vcard), choice)
                     : ChosenLabels(read.Every, choice);
    // Every label is looked at before anything is drawn: what cannot be read or drawn, and every
    // label whose lines fit their label at no size, refuse the print whole.
    const SheetCheck check = CheckSheet(labels, settings, encoding, request.Cut);
    if (!check.Failure.empty()) {
        Say(check.Failure);
        return check.Unfit ? SheetLayoutRefused : SheetFailed;
    }
    if (check.Labels == 0) {
        Say(key    ? "no label has the sort key " + Quoted(*key)
            : code ? "no label has the code " + Quoted(*code)
            : request.CsvFileName
                ? CsvShown(*request.CsvFileName, vcard) + " holds no labels"
                : "data file " + Quoted(request.DataFileName) + " holds no labels");
        return SheetFailed;
    }
    if (request.Queue)
        return PrintToQueue(*request.Queue, labels, check.MostDrawnLines, settings, layout, request,
                            encoding);
    return WritePages(request, labels, settings, target, encoding, check);
}

}  // namespace

int RunSheetTool(int argc, char** argv) {
    Request request;
    if (std::optional<int> status = ReadCommandLine(argc, argv, request)) return *status;
    if (request.List) return ListProducts(request.ListWords);
    if (request.Describe) return DescribeNamedLayout(*request.Describe);
    if (request.DescribeFont) return DescribeFontFamily(*request.DescribeFont);
    // The settings of the command line, and the layout as it was asked for; a label stream that
    // carries its print's settings is read before them.
    SheetSettings settings;
    std::string layout;
    if (!request.LabelStream || request.LpOptions) {
        if (std::optional<int> status =
                CommandLineSettings(request, LookUpNamedProduct, settings, layout))
            return *status;
    }
    if (!request.LpOptions)
        if (std::optional<int> status = CheckTerminalOutput(request)) return *status;
    if (request.Calibration) return WriteCalibrationPage(request, settings);
    if (request.LpOptions) return ShowLpOptions(settings);
    return DrawLabels(request, std::move(settings), std::move(layout));
}

}  // namespace labeldesk
