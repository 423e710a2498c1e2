// labeldesk-csv as it is run: export to standard output, import into a new data file or at the
// end of one, refusals that leave every file as it was, the lock of a running labeldesk, the
// round trip from a data file to CSV and back, and the usage.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "e2e/program_fixture.h"
#include "support/run_program.h"
#include "tests/pdf_reading.h"

namespace labeldesk::e2e {
namespace {

namespace fs = std::filesystem;

using CsvRun = ProgramRun;

// Runs labeldesk-csv in `cwd` with `input` as its standard input and `env` in its environment;
// waits for it to end.
CsvRun RunCsv(const std::vector<std::string>& args, const fs::path& cwd,
              std::string_view input = {}, const Variables& env = {}) {
    // The names in args resolve against cwd, not against the test's own working directory. That is
    // why a test can pass a bare QEVA.DAT and expect exactly that bare name in the message.
    return RunProgram(LABELDESK_CSV_BINARY, args, cwd, input, env);
}

// Labels "C<from>".."C<to>", sort keys "K<n>", each with a line of its own.
std::string LinedLabels(int from, int to) {
    // The four last fields stay empty, and the three filled ones fit their widths for the numbers
    // used here: K302 takes 4 of the sort key's 10 characters. A longer text would be cut on
    // reading and bring a note on standard error, which several tests require to be empty.
    return NumberedLabels(from, to, [](int n) -> std::array<std::string, 7> {
        const std::string id = std::to_string(n);
        return {"C" + id, "K" + id, "line " + id, "", "", "", ""};
    });
}

// The same text with each CR LF as an LF alone.
std::string UnixLines(std::string text) {
    // Erasing one character at the match removes the CR and leaves the LF in its place. Each round
    // shortens the text by one, so the loop ends; because the search starts again at the
    // beginning, a run of CRs before an LF goes as a whole.
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
    return text;
}

// Ends in LF, the export's default; checks of --crlf build their own header. A case that starts
// with it has its first label in row 2, since the row numbers in messages count the header.
const std::string Header = "code,sort_key,line1,line2,line3,line4,line5\n";

// Builds on ProgramTest so that labeldesk in its terminal and labeldesk-csv work on the same
// QEVA.DAT in one directory. A test that needs the running program calls Start(); the others only
// run the CSV tool and look at the files.
class CsvProgramTest : public ProgramTest {
  protected:
    // Passes no environment of its own. A test that sets LABELDESK_ENCODING or POSIXLY_CORRECT has
    // to call RunCsv itself.
    CsvRun Run(const std::vector<std::string>& args, std::string_view input = {}) {
        return RunCsv(args, Dir.Path(), input);
    }
    // Gives the path under the test's directory, for calls such as mkfifo that run in the test
    // process, where a bare name would land in another directory.
    std::string At(const std::string& name) const { return (Dir / name).string(); }
};

TEST_F(CsvProgramTest, ExportWritesTheLabelsAsUtf8CsvUnderAHeaderRow) {
    // The code is split into two literals because a hex escape takes every hex digit that follows:
    // "\x821" would be read as one escape, not as the byte 0x82 and the digit 1. The same split
    // appears wherever a digit follows such a byte.
    WriteFileBytes(DataFile(),
                   LabelLines({"C\x82"
                               "1",
                               "K,1", "say \"hi\"", "", "\xB3\xB0\xDB", "\x01 \xFF", "five"}) +
                       LabelLines({"C2", "", "", "", "", "", ""}));
    // Only fields holding a comma or a quote are quoted, and a quote inside is doubled. A control
    // byte such as 0x01 comes out as the glyph code page 437 shows for it, not as the raw byte.
    // The second label has one filled field and still needs six commas, or the import would refuse
    // the row for its length.
    const std::string rows[] = {
        "C\xC3\xA9"
        "1,\"K,1\",\"say \"\"hi\"\"\",,\xE2\x94\x82\xE2\x96\x91\xE2\x96\x88,"
        "\xE2\x98\xBA \xC2\xA0,five",
        "C2,,,,,,"};
    struct Case {
        std::vector<std::string> args;
        const char* lineEnd;
    };
    // The option is tried on both sides of the command, and the file by bare name and by path. The
    // whole output is compared, so the last row must end with a line end as well.
    for (const Case& c :
         {Case{{"export", "QEVA.DAT"}, "\n"}, Case{{"export", "--crlf", "QEVA.DAT"}, "\r\n"},
          Case{{"--crlf", "export", At("QEVA.DAT")}, "\r\n"}}) {
        const CsvRun run = Run(c.args);
        EXPECT_EQ(run.Status, 0) << Shown(run);
        EXPECT_EQ(run.Out, "code,sort_key,line1,line2,line3,line4,line5" + std::string(c.lineEnd) +
                               rows[0] + c.lineEnd + rows[1] + c.lineEnd)
            << ::testing::PrintToString(c.args);
        EXPECT_EQ(run.Err, "");
    }
    // A data file of no bytes is a valid one with no labels. The export still writes the header
    // and succeeds, so its output can be imported again.
    WriteFileBytes(DataFile(), "");
    const CsvRun empty = Run({"export", "QEVA.DAT"});
    EXPECT_EQ(empty.Status, 0) << Shown(empty);
    EXPECT_EQ(empty.Out, Header);
}

TEST_F(CsvProgramTest, ExportGivesTheLabelsPastThe300thToo) {
    // Two labels more than the 300 an import accepts, in a file with LF alone. Standard error must
    // stay empty, which shows that a file with LF throughout is read without the note about text
    // labeldesk does not read.
    WriteFileBytes(DataFile(), UnixLines(LinedLabels(1, 302)));
    const CsvRun run = Run({"export", "QEVA.DAT"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    std::string expected = Header;
    for (int n = 1; n <= 302; ++n) {
        const std::string id = std::to_string(n);
        expected += "C" + id + ",K" + id + ",line " + id + ",,,,\n";
    }
    EXPECT_EQ(run.Out, expected);
}

TEST_F(CsvProgramTest, ExportSaysWhenTheFileHoldsTextLabeldeskDoesNotRead) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string rows;
    };
    // The expected rows are only the end of the output, so the third case need not list the 299
    // labels before. Lines are cut at 30 characters, giving "a line of more than thirty cha", and
    // the sort key at 10, giving "K301 is to"; the label past the 300th is cut by the same rule as
    // the others.
    const std::vector<Case> cases = {
        {"a line longer than its field",
         LabelLines({"C1", "K1", "a line of more than thirty characters", "", "", "", ""}),
         "C1,K1,a line of more than thirty cha,,,,\n"},
        {"text after a Ctrl-Z",
         LabelLines({"C1", "", "", "", "", "", ""}) + "\x1A"
                                                      "junk",
         "C1,,,,,,\n"},
        {"a long line past the 300th",
         LinedLabels(1, 300) + LabelLines({"C301", "K301 is too long", "", "", "", "", ""}),
         "C300,K300,line 300,,,,\nC301,K301 is to,,,,,\n"},
    };
    for (const Case& c : cases) {
        WriteFileBytes(DataFile(), c.bytes);
        const CsvRun run = Run({"export", "QEVA.DAT"});
        // Text that is left out is no failure: the labels are written, the status is 0 and the
        // loss is told on standard error alone, where it cannot get into CSV sent through a pipe.
        EXPECT_EQ(run.Status, 0) << c.what << "\n" << Shown(run);
        EXPECT_TRUE(run.Out.ends_with(c.rows)) << c.what << "\n" << run.Out;
        EXPECT_EQ(
            run.Err,
            "labeldesk-csv: data file \"QEVA.DAT\" holds text that labeldesk does not read (a "
            "line longer than its field, text after a Ctrl-Z, or line ends of the other "
            "kind): the labels are written as labeldesk reads them\n")
            << c.what;
        // The export must not tidy the file it reads. The cut ends and the text after Ctrl-Z exist
        // nowhere else, so a rewrite here would lose them.
        EXPECT_EQ(ReadFileBytes(DataFile()), c.bytes) << c.what;
    }
}

TEST_F(CsvProgramTest, ExportOfWhatIsNoDataFileFailsAndMakesNothing) {
    fs::create_directory(Dir / "folder");
    ASSERT_EQ(mkfifo(At("pipe").c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string said;
    };
    const std::vector<Case> cases = {
        {"NONE.DAT", "cannot open data file \"NONE.DAT\": No such file or directory"},
        {"folder", "cannot use data file \"folder\": it is not a regular file"},
        // A pipe would keep the export waiting for a writer.
        {"pipe", "cannot use data file \"pipe\": it is not a regular file"},
    };
    // Taken once the folder and the pipe exist, so any later difference is the export's doing. It
    // would catch an open that creates the missing NONE.DAT.
    const std::set<std::string> before = FileNames(Dir.Path());
    for (const Case& c : cases) {
        const CsvRun run = Run({"export", c.name});
        EXPECT_EQ(run.Status, 1) << c.name << "\n" << Shown(run);
        // The header may not go out before the file has proved usable, or a redirected export
        // would leave a CSV that looks like an empty data file.
        EXPECT_EQ(run.Out, "") << c.name;
        EXPECT_EQ(run.Err, "labeldesk-csv: " + c.said + "\n") << c.name;
    }
    EXPECT_EQ(FileNames(Dir.Path()), before);
}

TEST_F(CsvProgramTest, ImportWritesANewDataFile) {
    const std::string expected = LabelLines({"C\x82"
                                             "1",
                                             "K,1", "say \"hi\"", "", "\xB3", "", "5"}) +
                                 LabelLines({"C2", "", "", "", "", "", ""});
    struct Case {
        const char* what;
        std::string csv;
    };
    // Three spellings of the same two labels, so one expected text serves all. In the last the
    // header runs backwards, so the leading 5 belongs to line5 and the final field is the code.
    // Its byte-order mark has to be dropped first, or the first column's name would not match
    // line5.
    const std::vector<Case> cases = {
        {"under a header", Header + "C\xC3\xA9"
                                    "1,\"K,1\",\"say \"\"hi\"\"\",,\xE2\x94\x82,,5\n"
                                    "C2,,,,,,\n"},
        {"without a header, CR LF, no last line end",
         "C\xC3\xA9"
         "1,\"K,1\",\"say \"\"hi\"\"\",,\xE2\x94\x82,,5\r\nC2,,,,,,"},
        {"a byte-order mark and a header in another order",
         "\xEF\xBB\xBF"
         "line5,line4,line3,line2,line1,sort_key,code\r\n"
         "5,,\xE2\x94\x82,,\"say \"\"hi\"\"\",\"K,1\",C\xC3\xA9"
         "1\r\n,,,,,,C2\r\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case needs fresh names, as import without --append refuses a file that exists. The
        // first round makes NEW1.DAT and PIPED1.DAT, and the directory check after the loop
        // rebuilds these names from n.
        const std::string name = "NEW" + std::to_string(++n) + ".DAT";
        WriteFileBytes(Dir / "labels.csv", c.csv);
        const CsvRun fromFile = Run({"import", "labels.csv", name});
        EXPECT_EQ(fromFile.Status, 0) << c.what << "\n" << Shown(fromFile);
        // A clean import is silent on both streams, so a script can take any output as something
        // to look at.
        EXPECT_EQ(fromFile.Out + fromFile.Err, "") << c.what;
        EXPECT_EQ(ReadFileBytes(Dir / name), expected) << c.what;

        const std::string piped = "PIPED" + std::to_string(n) + ".DAT";
        const CsvRun fromInput = Run({"import", "-", piped}, c.csv);
        EXPECT_EQ(fromInput.Status, 0) << c.what << "\n" << Shown(fromInput);
        EXPECT_EQ(ReadFileBytes(Dir / piped), expected) << c.what << ", from standard input";
    }
    // Only the data files made, each of the user's permissions, and nothing half-written beside.
    std::set<std::string> expectedNames{"labels.csv"};
    for (int k = 1; k <= n; ++k) {
        expectedNames.insert("NEW" + std::to_string(k) + ".DAT");
        expectedNames.insert("PIPED" + std::to_string(k) + ".DAT");
    }
    EXPECT_EQ(FileNames(Dir.Path()), expectedNames);
    // The mask can only be read by setting it, so it is set to 0 and put back at once. It belongs
    // to the whole process: a file made between the two calls would get permissions that are too
    // wide.
    const mode_t mask = umask(0);
    umask(mask);
    // With a mask of 022 this asks for 0644. A file made by mkstemp and then renamed into place
    // would keep mode 0600 and fail here, so an import that writes beside the target first must
    // set the permissions itself.
    EXPECT_EQ(fs::status(Dir / "NEW1.DAT").permissions(), static_cast<fs::perms>(0666 & ~mask));
}

TEST_F(CsvProgramTest, ImportRefusesBadInputNamingItsRowAndColumnAndWritesNothing) {
    // The header is row 1, so label n stands in row n + 1. The 301st label, the first that does
    // not fit, is therefore reported as row 302.
    std::string tooMany = Header;
    for (int n = 1; n <= 301; ++n) tooMany += "C" + std::to_string(n) + ",,,,,,\n";
    struct Case {
        const char* what;
        std::string csv;
        std::string said;
    };
    // Each text has one fault and the message must give its place. Rows count from 1 with the
    // header included: the second label under a header is row 3, and the first without one is row
    // 1. The lengths sit just past their limits: 31 characters for a field of 30, five commas and
    // so 6 fields for 7.
    const std::vector<Case> cases = {
        {"a line too long", Header + "C1,,,,,,\nC2,K2,one," + std::string(31, 'x') + ",,,\n",
         "row 3, column line2: the text is longer than 30 characters"},
        {"a line break in a field", Header + "C1,\"K\n1\",,,,,\n",
         "row 2, column sort_key: the text holds a line break, which a field of the data file "
         "cannot hold"},
        {"a row of the wrong length", Header + "C1,,,,,\n",
         "row 2: the row has 6 fields; a label has 7"},
        {"text that is not UTF-8", "Caf\xE9,,,,,,\n",
         "row 1, column code: the text is not valid UTF-8; name the file's encoding with "
         "--input-encoding, as --input-encoding windows-1252 for the CSV of an older Excel in "
         "western Europe"},
        {"a quote never closed", Header + "C1,,\"line,,,,\n",
         "row 2, column line1: the quoted field has no closing quote"},
        {"more than 300 labels", tooMany,
         "row 302: more than 300 labels; a data file holds at most 300"},
        // Read whole before it is looked at, a text must not fill the memory.
        {"more text than any 300 labels take", std::string(5 * 1024 * 1024, 'x'),
         "CSV file \"labels.csv\" holds more than 4 MiB of text, more than any 300 labels take"},
    };
    for (const Case& c : cases) {
        WriteFileBytes(Dir / "labels.csv", c.csv);
        // NEW.DAT does not exist, so --append would create it, and both forms must give the same
        // refusal. The directory check in this loop then fails if a refused import leaves an empty
        // NEW.DAT or a temporary file behind.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"import", "labels.csv", "NEW.DAT"},
              std::vector<std::string>{"import", "--append", "labels.csv", "NEW.DAT"}}) {
            const CsvRun run = Run(args);
            EXPECT_EQ(run.Status, 1) << c.what << "\n" << Shown(run);
            EXPECT_EQ(run.Err, "labeldesk-csv: " + c.said + "\n") << c.what;
            EXPECT_EQ(run.Out, "") << c.what;
            EXPECT_EQ(FileNames(Dir.Path()), std::set<std::string>{"labels.csv"}) << c.what;
        }
        // At the end of a file that exists, the file stays as it was.
        WriteFileBytes(DataFile(), LinedLabels(1, 2));
        // Here only the status and the files are checked, not the message. With two labels already
        // present, the case of 301 rows may be refused at another row and in the words used for a
        // full data file.
        const CsvRun run = Run({"import", "--append", "labels.csv", "QEVA.DAT"});
        EXPECT_EQ(run.Status, 1) << c.what << "\n" << Shown(run);
        EXPECT_EQ(ReadFileBytes(DataFile()), LinedLabels(1, 2)) << c.what;
        EXPECT_EQ(FileNames(Dir.Path()), (std::set<std::string>{"QEVA.DAT", "labels.csv"}));
        // The next case starts by expecting labels.csv alone in the directory, so the data file
        // has to go.
        fs::remove(DataFile());
    }
}

TEST_F(CsvProgramTest, ImportWithoutAppendNeverWritesOverAFile) {
    WriteFileBytes(Dir / "labels.csv", Header + "C9,,,,,,\n");
    WriteFileBytes(DataFile(), LinedLabels(1, 2));
    // The link's target does not exist. A test for existence that follows links would find nothing
    // there, and the import would then write through the link to NOWHERE.DAT.
    fs::create_symlink("NOWHERE.DAT", Dir / "LINK.DAT");
    for (const char* name : {"QEVA.DAT", "LINK.DAT"}) {
        const CsvRun run = Run({"import", "labels.csv", name});
        EXPECT_EQ(run.Status, 1) << name << "\n" << Shown(run);
        EXPECT_EQ(run.Err, "labeldesk-csv: data file \"" + std::string(name) +
                               "\" exists already; --append adds the labels at its end\n");
    }
    EXPECT_EQ(ReadFileBytes(DataFile()), LinedLabels(1, 2));
    // Shows that LINK.DAT is still there and that no NOWHERE.DAT was made through it.
    EXPECT_EQ(FileNames(Dir.Path()), (std::set<std::string>{"LINK.DAT", "QEVA.DAT", "labels.csv"}));
}

TEST_F(CsvProgramTest, AppendAddsTheLabelsAtTheEndWholeOrNotAtAll) {
    const std::string two = Header + "N1,,new one,,,,\nN2,,new two,,,,\n";
    const std::string newLines = LabelLines({"N1", "", "new one", "", "", "", ""}) +
                                 LabelLines({"N2", "", "new two", "", "", "", ""});
    struct Case {
        const char* what;
        std::optional<std::string> before;  // none: no file yet
        std::string csv;
        int status;
        std::string after;
        std::string said;
    };
    // The limit is tried from both sides: 298 + 2 = 300 is taken, while 299 + 2 fails at N2 in row
    // 3, and N1, which would have fitted, is not kept either. With 301 labels already there the
    // first new one, in row 2, is refused. A CSV with no labels does not rewrite the file, so its
    // LF lines stay, whereas adding labels turns the whole file to CR LF.
    const std::vector<Case> cases = {
        {"after the labels of the file", LinedLabels(1, 2), two, 0, LinedLabels(1, 2) + newLines,
         ""},
        {"into a file not there yet", std::nullopt, two, 0, newLines, ""},
        {"an empty text leaves the file as it was", UnixLines(LinedLabels(1, 2)), Header, 0,
         UnixLines(LinedLabels(1, 2)), ""},
        {"a file of Unix lines is written with CR LF, as labeldesk saves it",
         UnixLines(LinedLabels(1, 2)), two, 0, LinedLabels(1, 2) + newLines, ""},
        {"up to 300", LinedLabels(1, 298), two, 0, LinedLabels(1, 298) + newLines, ""},
        {"not past 300", LinedLabels(1, 299), two, 1, LinedLabels(1, 299),
         "row 3: data file \"QEVA.DAT\" holds 299 labels; with this one it would hold more than "
         "300"},
        {"not after labels past the 300th", LinedLabels(1, 301), two, 1, LinedLabels(1, 301),
         "row 2: data file \"QEVA.DAT\" holds more than 300 labels; with this one it would hold "
         "more than 300"},
    };
    for (const Case& c : cases) {
        // Removing a file that is not there is no error for std::filesystem, so this also works in
        // the first round. The case with no file depends on it, as the case before it leaves a
        // QEVA.DAT.
        fs::remove(DataFile());
        if (c.before) WriteFileBytes(DataFile(), *c.before);
        // The CSV comes through standard input so that QEVA.DAT is the only name the directory may
        // hold. The check below then also shows that changing LF to CR LF leaves no backup file,
        // unlike dropping text.
        const CsvRun run = Run({"import", "--append", "-", "QEVA.DAT"}, c.csv);
        EXPECT_EQ(run.Status, c.status) << c.what << "\n" << Shown(run);
        EXPECT_EQ(run.Err, c.said.empty() ? "" : "labeldesk-csv: " + c.said + "\n") << c.what;
        EXPECT_EQ(ReadFileBytes(DataFile()), c.after) << c.what;
        EXPECT_EQ(FileNames(Dir.Path()), std::set<std::string>{"QEVA.DAT"}) << c.what;
    }
}

TEST_F(CsvProgramTest, AppendKeepsTheFileAsItWasBeforeDroppingTextLabeldeskDoesNotRead) {
    const std::string before = LinedLabels(1, 1) + "\x1A" + "notes after the end";
    WriteFileBytes(DataFile(), before);
    const CsvRun run = Run({"import", "--append", "-", "QEVA.DAT"}, "N1,,,,,,\n");
    EXPECT_EQ(run.Status, 0) << Shown(run);
    EXPECT_EQ(run.Err,
              "labeldesk-csv: data file \"QEVA.DAT\" held text that labeldesk does not read; the "
              "file as it was is kept as \"QEVA.DAT~\"\n");
    // The Ctrl-Z has to go before the new label is added: labeldesk stops reading there, so a
    // label written behind it would never be seen. The bytes removed survive only in the backup
    // checked next.
    EXPECT_EQ(ReadFileBytes(DataFile()),
              LinedLabels(1, 1) + LabelLines({"N1", "", "", "", "", "", ""}));
    EXPECT_EQ(ReadFileBytes(Dir / "QEVA.DAT~"), before);
}

TEST_F(CsvProgramTest, WhileLabeldeskRunsExportReadsTheFileAndAppendIsRefused) {
    WriteFileBytes(DataFile(), LinedLabels(1, 2));
    ASSERT_TRUE(Start());
    // The shown label proves that labeldesk has loaded the file. Without this wait the append
    // could run before labeldesk has the file in use, and succeed.
    ASSERT_TRUE(WaitForLabel("C2", "line 2"));

    const CsvRun exported = Run({"export", "QEVA.DAT"});
    EXPECT_EQ(exported.Status, 0) << Shown(exported);
    EXPECT_EQ(exported.Out, Header + "C1,K1,line 1,,,,\nC2,K2,line 2,,,,\n");

    // The append has to be refused because labeldesk writes its own table over the file when it
    // quits, and labels added in the meantime would be lost.
    const CsvRun appended = Run({"import", "--append", "-", "QEVA.DAT"}, "N1,,,,,,\n");
    EXPECT_EQ(appended.Status, 1) << Shown(appended);
    EXPECT_EQ(appended.Err,
              "labeldesk-csv: data file \"QEVA.DAT\" is in use by labeldesk: quit it first, then "
              "add the labels\n");
    EXPECT_EQ(ReadFileBytes(DataFile()), LinedLabels(1, 2));

    // The export took nothing from the running program: its work is saved as ever.
    ASSERT_TRUE(AddLabel({"C3", "K3", "line 3", "", "", "", ""}));
    ASSERT_TRUE(Quit());
    EXPECT_EQ(ReadFileBytes(DataFile()), LinedLabels(1, 3));
    // Neither the running program nor the refused append may leave a lock or temporary file beside
    // the data file.
    EXPECT_EQ(FileNames(Dir.Path()), std::set<std::string>{"QEVA.DAT"});
}

// Data files as the program writes them: CR LF lines, no field longer than its width and none
// holding CR, LF or Ctrl-Z.
struct DataFileCase {
    const char* Case;
    std::string Bytes;
};

// Names the case in failure messages; without it googletest would print the object's raw bytes.
// The suite is instantiated without a name generator, so its tests are numbered, and Case may hold
// blanks and commas that a test name could not.
void PrintTo(const DataFileCase& file, std::ostream* out) { *out << file.Case; }

std::vector<DataFileCase> DataFilesTheProgramWrites() {
    // Collects 252 bytes: 1 to 255 without 10, 13 and 26. Byte 0 is left out by the start of the
    // loop.
    std::string everyByte;
    for (int byte = 1; byte < 256; ++byte)
        if (byte != '\r' && byte != '\n' && byte != 26) everyByte += static_cast<char>(byte);
    std::string highBytes;  // labels of whole fields, 15 + 10 + 5 x 30 bytes each
    // The 252 bytes make two labels. The first takes 0 to 174; the second starts at 175 and has 77
    // left, which fill its code (15), sort key (10) and first line (30) and put 22 into the second
    // line. Its last three lines stay empty.
    for (std::size_t at = 0; at < everyByte.size(); at += 175) {
        std::array<std::string, 7> fields;
        std::size_t from = at;
        for (std::size_t k = 0; k < 7; ++k) {
            const std::size_t width = k == 0 ? 15 : k == 1 ? 10 : 30;
            // The test of from is needed because substr throws when the start lies past the end:
            // in the second label from reaches 260 with only 252 bytes there. A width that runs
            // past the end is merely shortened.
            fields[k] = from < everyByte.size() ? everyByte.substr(from, width) : "";
            from += width;
        }
        highBytes += LabelLines(
            {fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]});
    }
    std::string full300;
    // 300 is the most an import takes, so this case stands exactly on the limit and one label more
    // would be refused.
    for (int n = 1; n <= 300; ++n) {
        // The padding shrinks as the number grows, so the code is 15 bytes for every n: 14 fill
        // bytes and "1", or 12 and "300". Such bytes become three-byte characters in the CSV, so a
        // line of 30 takes 90 bytes there; the import must measure fields in characters, not in
        // bytes.
        const std::string id = std::to_string(n);
        full300 += LabelLines({std::string(15 - id.size(), '\xDB') + id, "\"," + id, "\x82,\"",
                               std::string(30, '\xB1'), "", " ", std::string(30, ',')});
    }
    // The blanks at either end of a field must survive, though import by templates trims them. The
    // wholly empty label becomes a row of six commas, which the import may not skip as an empty
    // row. The case with no label must come back as a file of no bytes.
    return {
        {"no label", ""},
        {"every byte a field may hold", highBytes},
        {"quotes, commas and blanks",
         LabelLines({"\"", ",", "\"\"", "a,\"b\",c", " lead", "trail ", "\"quoted\""})},
        {"empty fields and a blanked slot", LabelLines({"", "", "", "", "", "", ""}) +
                                                LabelLines({" ", " ", " ", " ", " ", " ", " "})},
        {"300 labels of full fields", full300},
    };
}

// CsvProgramTest already brings in googletest's Test class, so the parameter comes through
// WithParamInterface. TestWithParam would add a second Test base and make the class ambiguous.
class CsvRoundTripTest : public CsvProgramTest,
                         public ::testing::WithParamInterface<DataFileCase> {};

TEST_P(CsvRoundTripTest, ExportThenImportGivesBackTheSameBytes) {
    const std::string& bytes = GetParam().Bytes;
    WriteFileBytes(DataFile(), bytes);
    // Two rounds cover both line ends and both ways in: LF rows through a file, CR LF rows through
    // standard input. The import is not told which line end it gets.
    for (bool crlf : {false, true}) {
        std::vector<std::string> args{"export", "QEVA.DAT"};
        if (crlf) args.insert(args.begin() + 1, "--crlf");
        const CsvRun exported = Run(args);
        ASSERT_EQ(exported.Status, 0) << Shown(exported);
        // A note on standard error would mean that part of the bytes was not read, and then the
        // comparison at the end could not hold. Stopping here shows that cause directly.
        ASSERT_EQ(exported.Err, "");
        // Once from a file and once through standard input.
        WriteFileBytes(Dir / "labels.csv", exported.Out);
        const std::string name = crlf ? "CRLF.DAT" : "LF.DAT";
        const CsvRun imported =
            crlf ? Run({"import", "-", name}, exported.Out) : Run({"import", "labels.csv", name});
        ASSERT_EQ(imported.Status, 0) << Shown(imported);
        EXPECT_EQ(ReadFileBytes(Dir / name), bytes) << (crlf ? "with CR LF rows" : "with LF rows");
    }
}

INSTANTIATE_TEST_SUITE_P(DataFiles, CsvRoundTripTest,
                         ::testing::ValuesIn(DataFilesTheProgramWrites()));

TEST_F(CsvProgramTest, AFileSavedByLabeldeskComesBackFromItsCsv) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForCommandKey());
    ASSERT_TRUE(AddLabel(
        {"C,1", "\xC3\xA9t\xC3\xA9", "say \"hi\"", "\xE2\x94\x82 box", "", "", "five, six"}));
    ASSERT_TRUE(AddLabel({"C2", "", "line", "", "", "", "\xE2\x96\x91"}));
    ASSERT_TRUE(Quit());
    const std::optional<std::string> saved = ReadFileBytes(DataFile());
    // Pins the saved bytes before they serve as the yardstick. Without it a wrong conversion in
    // one direction could be undone by the same mistake in the other, and the round trip would
    // still pass. The text is typed as UTF-8 and stored in code page 437, so é must be the single
    // byte 0x82.
    ASSERT_EQ(saved,
              LabelLines({"C,1", "\x82t\x82", "say \"hi\"", "\xB3 box", "", "", "five, six"}) +
                  LabelLines({"C2", "", "line", "", "", "", "\xB0"}));

    const CsvRun exported = Run({"export", "QEVA.DAT"});
    ASSERT_EQ(exported.Status, 0) << Shown(exported);
    const CsvRun imported = Run({"import", "-", "BACK.DAT"}, exported.Out);
    ASSERT_EQ(imported.Status, 0) << Shown(imported);
    EXPECT_EQ(ReadFileBytes(Dir / "BACK.DAT"), saved);
}

// The two commands differ on purpose: the export gives all that the file holds, while the import
// keeps to what a data file may hold. Cutting quietly at 300 would lose the last label without a
// word.
TEST_F(CsvProgramTest, ATailPastThe300thIsRefusedOnTheWayBackNotDropped) {
    WriteFileBytes(DataFile(), LinedLabels(1, 301));
    const CsvRun exported = Run({"export", "QEVA.DAT"});
    ASSERT_EQ(exported.Status, 0) << Shown(exported);
    const CsvRun imported = Run({"import", "-", "BACK.DAT"}, exported.Out);
    EXPECT_EQ(imported.Status, 1) << Shown(imported);
    EXPECT_EQ(imported.Err,
              "labeldesk-csv: row 302: more than 300 labels; a data file holds at most 300\n");
    EXPECT_FALSE(fs::exists(Dir / "BACK.DAT"));
}

TEST_F(CsvProgramTest, HelpAndVersionGoToStandardOutput) {
    struct Case {
        std::vector<std::string> args;
        std::string startsWith;
    };
    // Only the beginning is compared, so the rest of the help can change freely. In the third case
    // --help wins over a command whose files do not exist, so it has to be handled before any file
    // is opened.
    const std::vector<Case> cases = {
        {{"--help"},
         "Usage: labeldesk-csv export [--crlf] [--spreadsheet] [-o FILE] DATAFILE\n"
         "       labeldesk-csv import [--append] [--encoding utf-8|cp437] [--cut]\n"},
        {{"-h"}, "Usage: labeldesk-csv export"},
        {{"import", "--help", "labels.csv", "QEVA.DAT"}, "Usage: labeldesk-csv export"},
        {{"--version"}, std::string("labeldesk-csv ") + LABELDESK_EXPECTED_VERSION + "\n"},
    };
    for (const Case& c : cases) {
        const CsvRun run = Run(c.args);
        EXPECT_EQ(run.Status, 0) << ::testing::PrintToString(c.args) << "\n" << Shown(run);
        EXPECT_TRUE(run.Out.starts_with(c.startsWith)) << ::testing::PrintToString(c.args) << "\n"
                                                       << run.Out;
        EXPECT_EQ(run.Err, "") << ::testing::PrintToString(c.args);
    }
    // The loop accepts anything after the version line; this compares the whole output, so nothing
    // may follow it.
    EXPECT_EQ(Run({"--version"}).Out,
              std::string("labeldesk-csv ") + LABELDESK_EXPECTED_VERSION + "\n");
    const std::string help = Run({"--help"}).Out;
    for (const char* mention : {"--crlf", "--append", "--encoding", "LABELDESK_ENCODING",
                                "standard input", "Exit status"})
        EXPECT_NE(help.find(mention), std::string::npos) << mention;
    EXPECT_TRUE(FileNames(Dir.Path()).empty());
}

TEST_F(CsvProgramTest, BadUsageEndsWithStatus2AndTouchesNothing) {
    WriteFileBytes(Dir / "labels.csv", "C1,,,,,,\n");
    struct Case {
        std::vector<std::string> args;
        std::string said;
    };
    // Status 2 is for a command line that is wrong in itself, while refused data gives 1. The
    // files named here mostly do not exist, so the line must be judged before any of them is
    // opened. In -xy the letters are separate short options, and the first unknown one is named.
    const std::vector<Case> cases = {
        {{}, "no command given: export or import"},
        {{"print", "QEVA.DAT"}, "unknown command \"print\": export or import"},
        {{"export"}, "export takes one data file"},
        {{"export", "QEVA.DAT", "OTHER.DAT"}, "export takes one data file"},
        {{"import", "labels.csv"}, "import takes a CSV file and a data file"},
        {{"export", "--append", "QEVA.DAT"}, "--append is an option of import"},
        {{"import", "--crlf", "labels.csv", "NEW.DAT"}, "--crlf is an option of export"},
        {{"import", "--force", "labels.csv", "NEW.DAT"}, "unknown option \"--force\""},
        // A long option is named as typed, a short one by its letter.
        {{"export", "--crlf=yes", "QEVA.DAT"}, "unknown option \"--crlf=yes\""},
        {{"export", "-xy", "QEVA.DAT"}, "unknown option \"-x\""},
        {{"import", "--encoding", "latin-1", "labels.csv", "NEW.DAT"},
         "--encoding \"latin-1\" is no encoding labeldesk knows: use utf-8 or cp437"},
        {{"import", "--encoding=", "labels.csv", "NEW.DAT"},
         "--encoding \"\" is no encoding labeldesk knows: use utf-8 or cp437"},
        {{"import", "labels.csv", "NEW.DAT", "--encoding"},
         "--encoding needs a value: utf-8 or cp437"},
        {{"export", "--encoding", "utf-8", "QEVA.DAT"}, "--encoding is an option of import"},
        {{"import", "-o", "x.csv", "labels.csv", "NEW.DAT"}, "-o is an option of export"},
        {{"export", "-o", "", "QEVA.DAT"}, "-o needs the name of a file"},
    };
    for (const Case& c : cases) {
        const CsvRun run = Run(c.args);
        EXPECT_EQ(run.Status, 2) << ::testing::PrintToString(c.args) << "\n" << Shown(run);
        EXPECT_EQ(run.Out, "") << ::testing::PrintToString(c.args);
        // The complaint comes first, then the first usage line; the text after that is not pinned.
        // The message in the table leaves out the program's name and the line end, which are added
        // here.
        EXPECT_TRUE(run.Err.starts_with("labeldesk-csv: " + c.said +
                                        "\nUsage: labeldesk-csv export [--crlf] [--spreadsheet] "
                                        "[-o FILE] DATAFILE\n"))
            << ::testing::PrintToString(c.args) << "\n"
            << run.Err;
    }
    EXPECT_EQ(FileNames(Dir.Path()), std::set<std::string>{"labels.csv"});
}

// Customers from Kraków and Oslo, as a spreadsheet of this century writes them.
const std::string KrakowAndOslo = Header +
                                  "KRK-1,Nowak,Pawe\xC5\x82 Nowak,ul. Floria\xC5\x84ska 3,"
                                  "31-019 Krak\xC3\xB3w,,\n"
                                  "OSL-1,Hansen,Bj\xC3\xB8rn Hansen,Karl Johans gate 7,"
                                  "0154 Oslo,,\n";
// The same labels as the bytes of a UTF-8 data file. One letter without a code page 437 form, such
// as the ł in the first line, decides for the whole file: the ó of Kraków, which code page 437
// does have, is then also written as two bytes.
const std::string KrakowAndOsloLines =
    LabelLines({"KRK-1", "Nowak", "Pawe\xC5\x82 Nowak", "ul. Floria\xC5\x84ska 3",
                "31-019 Krak\xC3\xB3w", "", ""}) +
    LabelLines(
        {"OSL-1", "Hansen", "Bj\xC3\xB8rn Hansen", "Karl Johans gate 7", "0154 Oslo", "", ""});

TEST_F(CsvProgramTest, ImportMakesAUtf8FileWhereCodePage437LacksALetterOrUtf8IsAsked) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::map<std::string, std::string> env;
        std::string csv;
        std::string bytes;  // the data file made
        std::string said;
    };
    const std::string ascii = Header + "C1,,Main Street,,,,\n";
    // This note appears when UTF-8 was asked for by option but the text is all ASCII. Nothing in
    // the bytes can record the wish, so labeldesk would later read the file as code page 437; an
    // ASCII import without the option stays silent.
    const std::string asciiNote =
        "labeldesk-csv: data file \"NEW.DAT\" holds ASCII alone, which reads as code page 437 "
        "unless LABELDESK_ENCODING=utf-8; its bytes are the same either way\n";
    // Its é exists in both encodings, so the bytes written show which was chosen: 0x82 for code
    // page 437, 0xC3 0xA9 for UTF-8. The cases built on it establish the order: the option beats
    // the variable, and the variable beats the default.
    const std::string cafe = Header + "C1,,Caf\xC3\xA9,,,,\n";
    const std::vector<Case> cases = {
        {"Krak\xC3\xB3w and Oslo", {}, {}, KrakowAndOslo, KrakowAndOsloLines, ""},
        {"letters code page 437 has, as before",
         {},
         {},
         cafe,
         LabelLines({"C1", "", "Caf\x82", "", "", "", ""}),
         ""},
        {"--encoding utf-8",
         {"--encoding", "utf-8"},
         {},
         cafe,
         LabelLines({"C1", "", "Caf\xC3\xA9", "", "", "", ""}),
         ""},
        {"LABELDESK_ENCODING=utf-8",
         {},
         {{"LABELDESK_ENCODING", "utf-8"}},
         cafe,
         LabelLines({"C1", "", "Caf\xC3\xA9", "", "", "", ""}),
         ""},
        {"--encoding over LABELDESK_ENCODING",
         {"--encoding=cp437"},
         {{"LABELDESK_ENCODING", "utf-8"}},
         cafe,
         LabelLines({"C1", "", "Caf\x82", "", "", "", ""}),
         ""},
        {"ASCII alone asked as UTF-8",
         {"--encoding", "UTF8"},
         {},
         ascii,
         LabelLines({"C1", "", "Main Street", "", "", "", ""}),
         asciiNote},
    };
    for (const Case& c : cases) {
        // Import without --append refuses an existing file, so the previous case's result must go
        // first.
        fs::remove(Dir / "NEW.DAT");
        std::vector<std::string> args{"import"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"-", "NEW.DAT"});
        const CsvRun run = RunCsv(args, Dir.Path(), c.csv, c.env);
        EXPECT_EQ(run.Status, 0) << c.what << "\n" << Shown(run);
        EXPECT_EQ(run.Err, c.said) << c.what;
        // No byte-order mark: the labels' bytes alone.
        EXPECT_EQ(ReadFileBytes(Dir / "NEW.DAT"), c.bytes) << c.what;
    }

    // Code page 437 asked for by name refuses, as every import did before.
    const CsvRun refused = Run({"import", "--encoding", "cp437", "-", "NEW437.DAT"}, KrakowAndOslo);
    // The same text made a UTF-8 file in the first case above. Naming cp437 switches that choice
    // off, and the import stops at the first letter that does not fit instead of changing
    // encoding.
    EXPECT_EQ(refused.Status, 1) << Shown(refused);
    EXPECT_EQ(refused.Err,
              "labeldesk-csv: row 2, column line1: the character \"\xC5\x82\" (U+0142) has no code "
              "page 437 form\n");
    EXPECT_FALSE(fs::exists(Dir / "NEW437.DAT"));
    // Every letter of this CSV would fit code page 437, so the refusal comes from the setting
    // alone: an unknown value is not passed over in favour of the default. It ends with 1, whereas
    // the same mistake in --encoding is bad usage and ends with 2.
    const CsvRun badSetting =
        RunCsv({"import", "-", "NEWX.DAT"}, Dir.Path(), cafe, {{"LABELDESK_ENCODING", "koi8"}});
    EXPECT_EQ(badSetting.Status, 1) << Shown(badSetting);
    EXPECT_EQ(badSetting.Err,
              "labeldesk-csv: LABELDESK_ENCODING \"koi8\" is no encoding labeldesk knows: use "
              "utf-8 or cp437\n");
    EXPECT_FALSE(fs::exists(Dir / "NEWX.DAT"));
}

TEST_F(CsvProgramTest, AppendKeepsTheFilesEncodingAndRefusesALetterCodePage437Lacks) {
    // The byte 0x82 alone is not valid UTF-8, so this file cannot be mistaken for a UTF-8 one; the
    // second file is valid UTF-8, and the third reads the same in both. Between them they cover
    // what an append can find.
    const std::string cp437File = LabelLines({"C1", "", "Caf\x82", "", "", "", ""});
    const std::string utf8File = LabelLines({"C1", "", "Caf\xC3\xA9", "", "", "", ""});
    const std::string asciiFile = LabelLines({"C1", "", "Main Street", "", "", "", ""});
    const std::string hint =
        "; data file \"QEVA.DAT\" is in code page 437: to make it UTF-8, run "
        "LABELDESK_ENCODING=utf-8 labeldesk QEVA.DAT and quit with Q, then import again\n";
    struct Case {
        const char* what;
        std::string before;
        std::string csv;
        int status;
        std::string after;
        std::string said;
    };
    // An append never converts labels already there. The new text therefore follows the file: é
    // becomes 0x82 in one and 0xC3 0xA9 in the other, and a letter that does not fit is refused
    // with advice on converting. Only the ASCII file can become UTF-8 by appending, as its old
    // bytes need no change.
    const std::vector<Case> cases = {
        {"a UTF-8 file takes UTF-8", utf8File, KrakowAndOslo, 0, utf8File + KrakowAndOsloLines, ""},
        {"a UTF-8 file takes letters code page 437 has as UTF-8", utf8File, "C2,,\xC3\xA9,,,,\n", 0,
         utf8File + LabelLines({"C2", "", "\xC3\xA9", "", "", "", ""}), ""},
        {"a code page 437 file takes what it can hold", cp437File, "C2,,\xC3\xA9,,,,\n", 0,
         cp437File + LabelLines({"C2", "", "\x82", "", "", "", ""}), ""},
        {"a code page 437 file refuses what it cannot", cp437File, KrakowAndOslo, 1, cp437File,
         "labeldesk-csv: row 2, column line1: the character \"\xC5\x82\" (U+0142) has no code "
         "page 437 form" +
             hint},
        {"the glyph of a line end too", cp437File, "C2,,\xE2\x99\xAA,,,,\n", 1, cp437File,
         "labeldesk-csv: row 1, column line1: the character \"\xE2\x99\xAA\" (U+266A) is code "
         "page 437's byte 13, which ends a line of the data file" +
             hint},
        {"a file of ASCII alone reads the same either way", asciiFile, KrakowAndOslo, 0,
         asciiFile + KrakowAndOsloLines, ""},
    };
    for (const Case& c : cases) {
        WriteFileBytes(DataFile(), c.before);
        const CsvRun run = Run({"import", "--append", "-", "QEVA.DAT"}, c.csv);
        EXPECT_EQ(run.Status, c.status) << c.what << "\n" << Shown(run);
        EXPECT_EQ(run.Err, c.said) << c.what;
        EXPECT_EQ(ReadFileBytes(DataFile()), c.after) << c.what;
        EXPECT_EQ(FileNames(Dir.Path()), std::set<std::string>{"QEVA.DAT"}) << c.what;
    }
    // A file not there yet is made as import makes a new one.
    fs::remove(DataFile());
    // With no file to take an encoding from, the option decides as for a plain import, and the
    // note about ASCII appears here too, this time naming QEVA.DAT.
    const CsvRun made = Run({"import", "--append", "--encoding", "utf-8", "-", "QEVA.DAT"},
                            "C1,,Main Street,,,,\n");
    EXPECT_EQ(made.Status, 0) << Shown(made);
    EXPECT_EQ(made.Err,
              "labeldesk-csv: data file \"QEVA.DAT\" holds ASCII alone, which reads as code page "
              "437 unless LABELDESK_ENCODING=utf-8; its bytes are the same either way\n");
    EXPECT_EQ(ReadFileBytes(DataFile()), asciiFile);
    // Asked for code page 437, a file of ASCII alone stays so.
    WriteFileBytes(DataFile(), asciiFile);
    // The last case above appended the same CSV to the same bytes and succeeded. The only
    // difference is the option, which holds an ASCII file to code page 437, so the ł is refused.
    const CsvRun asked =
        Run({"import", "--append", "--encoding", "cp437", "-", "QEVA.DAT"}, KrakowAndOslo);
    EXPECT_EQ(asked.Status, 1) << Shown(asked);
    EXPECT_EQ(ReadFileBytes(DataFile()), asciiFile);
}

// Needs the store to tell a UTF-8 data file when it reads every label: until it does, the labels
// come as code page 437, and the test is left disabled.
TEST_F(CsvProgramTest, ExportWritesAUtf8FilesLabelsAsTheyAre) {
    WriteFileBytes(DataFile(), KrakowAndOsloLines);
    const CsvRun run = Run({"export", "QEVA.DAT"});
    EXPECT_EQ(run.Status, 0) << Shown(run);
    EXPECT_EQ(run.Err, "");
    // Compared with the text that the import test turned into these very bytes, so export and
    // import have to be exact opposites.
    EXPECT_EQ(run.Out, KrakowAndOslo);
    // A byte-order mark belongs to the file, not to the first label. Left in, it would become part
    // of the code KRK-1 in the exported row; the export does not write one either.
    WriteFileBytes(DataFile(), "\xEF\xBB\xBF" + KrakowAndOsloLines);
    EXPECT_EQ(Run({"export", "QEVA.DAT"}).Out, KrakowAndOslo) << "after a byte-order mark";
}

// Options go before, between or after the command and its files, as typed, even where
// POSIXLY_CORRECT would have options end at the first operand.
TEST_F(CsvProgramTest, OptionsStandAnywhereOnTheLine) {
    WriteFileBytes(Dir / "QEVA.DAT", LinedLabels(1, 1));
    // Holds what the next export should print. The append of each round adds a row, so the second
    // round also proves that the first append reached the file: it expects C1 and then N.
    std::string rows = "code,sort_key,line1,line2,line3,line4,line5\r\nC1,K1,line 1,,,,\r\n";
    for (const std::string posixly : {"", "1"}) {
        SCOPED_TRACE("POSIXLY_CORRECT=" + posixly);
        std::map<std::string, std::string> env;
        // The variable is left out of the environment instead of being set to an empty text,
        // because by custom its presence alone counts, whatever its value.
        if (!posixly.empty()) env["POSIXLY_CORRECT"] = posixly;
        const CsvRun exported = RunCsv({"export", "QEVA.DAT", "--crlf"}, Dir.Path(), {}, env);
        EXPECT_EQ(exported.Status, 0) << Shown(exported);
        EXPECT_EQ(exported.Out, rows);
        const CsvRun appended = RunCsv({"import", "-", "QEVA.DAT", "--append"}, Dir.Path(),
                                       "N" + posixly + ",,,,,,\n", env);
        EXPECT_EQ(appended.Status, 0) << Shown(appended);
        rows += "N" + posixly + ",,,,,,\r\n";
    }
    // The label N1 of the second round is not covered by any export in the loop, so the file
    // itself is checked here.
    EXPECT_EQ(ReadFileBytes(Dir / "QEVA.DAT"), LinedLabels(1, 1) +
                                                   LabelLines({"N", "", "", "", "", "", ""}) +
                                                   LabelLines({"N1", "", "", "", "", "", ""}));
}

TEST_F(CsvProgramTest, OperandsAfterDoubleDashAreNamesEvenWithADash) {
    WriteFileBytes(Dir / "labels.csv", "C1,,,,,,\n");
    // Without the double dash this line would print the help and also end with status 0. The
    // status therefore proves little; the file named --help, checked below, is what shows that the
    // word was taken as a name.
    const CsvRun run = Run({"import", "--", "labels.csv", "--help"});
    EXPECT_EQ(run.Status, 0) << Shown(run);
    EXPECT_EQ(ReadFileBytes(Dir / "--help"), LabelLines({"C1", "", "", "", "", "", ""}));
}

}  // namespace
}  // namespace labeldesk::e2e

namespace labeldesk::e2e {
namespace {

// An address list as a spreadsheet in much of Europe saves it: a byte-order mark, semicolons,
// CR LF, empty columns and an empty row at the end.
const std::string AddressList =
    "\xEF\xBB\xBF"
    "FirstName;LastName;Company;Street;Postcode;City;Country;;\r\n"
    "Anna;Berg;;Hauptstr. 1;10115;Berlin;Germany;;\r\n"
    "Ben;  Cole ;ACME Ltd;5 High St;;London;;;\r\n"
    "Chl\xC3\xB6\xC3\xA9;Dubois;;Rue de la Paix 12, Appartement 34;75002;Paris;France;;\r\n"
    ";;;;;;;;\r\n";
// The bars separate the label's lines and the braces name columns of the header. Five lines are
// used here, as many as a label has, so a template never needs to be dropped even when every
// column is filled.
const char* const AddressLines =
    "{FirstName} {LastName}|{Company}|{Street}|{Postcode} {City}|{Country}";

TEST_F(CsvProgramTest, ImportMakesLabelsOfAnAddressListByTemplates) {
    WriteFileBytes(Dir / "list.csv", AddressList);
    // The third street is 33 characters: refused, the row and template named, or cut.
    const CsvRun refused = Run({"import", "--lines", AddressLines, "list.csv", "NEW.DAT"});
    // Row 4 is the third person, counting the header. The street is the third template but is
    // reported as line2: the empty company gives no line, and the street moves up before its
    // length is checked. Nothing says that the file uses semicolons, so the separator must be
    // found from the text.
    EXPECT_EQ(refused.Status, 1) << Shown(refused);
    EXPECT_EQ(refused.Err,
              "labeldesk-csv: row 4, column line2 ({Street}): the text is longer than 30 "
              "characters\n");
    EXPECT_FALSE(fs::exists(Dir / "NEW.DAT"));

    // {#} numbers the labels from 1, so row 2 becomes M1. --cut shortens the street of 33
    // characters to 30, which here drops " 34".
    const CsvRun cut = Run({"import", "--lines", AddressLines, "--code", "M{#}", "--key={City}",
                            "--cut", "list.csv", "NEW.DAT"});
    ASSERT_EQ(cut.Status, 0) << Shown(cut);
    EXPECT_EQ(cut.Err, "");
    // Three labels from four rows, since the row of semicolons alone makes none. Anna has no
    // company, so her street moves up to line2 and line5 stays empty. Ben has no postcode, and the
    // blank meant to follow it goes too, as do the blanks around Cole. All letters fit code page
    // 437, so the file is written in it.
    EXPECT_EQ(
        ReadFileBytes(Dir / "NEW.DAT"),
        LabelLines({"M1", "Berlin", "Anna Berg", "Hauptstr. 1", "10115 Berlin", "Germany", ""}) +
            LabelLines({"M2", "London", "Ben Cole", "ACME Ltd", "5 High St", "London", ""}) +
            LabelLines({"M3", "Paris", "Chl\x94\x82 Dubois", "Rue de la Paix 12, Appartement",
                        "75002 Paris", "France", ""}));

    // A column the header lacks is refused before anything is read or written.
    const CsvRun unknown = Run({"import", "--lines", "{Name}|{Town}", "list.csv", "OTHER.DAT"});
    EXPECT_EQ(unknown.Status, 1) << Shown(unknown);
    // Both {Name} and {Town} are unknown, and the first is reported. The two columns without a
    // name at the end of the header are left out of the list.
    EXPECT_EQ(unknown.Err,
              "labeldesk-csv: row 1: the header has no column \"Name\" for {Name}; its columns "
              "are FirstName, LastName, Company, Street, Postcode, City, Country\n");
    EXPECT_FALSE(fs::exists(Dir / "OTHER.DAT"));
}

TEST_F(CsvProgramTest, ASeparatorMistakeIsNamedAndTheSeparatorCanBeSaid) {
    const std::string semicolons = "code;sort_key;line1;line2;line3;line4;line5\nC1;K1;a;b;;;\n";
    WriteFileBytes(Dir / "s.csv", semicolons);
    // Without the option the semicolons would be recognised; forcing a comma makes the whole
    // header one field. The complaint about 1 field instead of 7 would be hard to understand
    // alone, so the message also names the separator that would fit.
    const CsvRun wrong = Run({"import", "--separator", ",", "s.csv", "A.DAT"});
    EXPECT_EQ(wrong.Status, 1) << Shown(wrong);
    EXPECT_EQ(wrong.Err,
              "labeldesk-csv: row 1: the row has 1 field; a label has 7; the file seems to be "
              "separated by ';': say --separator ';'\n");
    const std::string expected = LabelLines({"C1", "K1", "a", "b", "", "", ""});
    for (const char* separator : {";", "--separator=;"}) {
        // The length tells the two spellings apart: ";" needs --separator as a word before it,
        // "--separator=;" is complete. Each gets its own data file, because the second import
        // would otherwise be refused for an existing one.
        const std::string name = std::string(separator).size() == 1 ? "B.DAT" : "C.DAT";
        std::vector<std::string> args = {"import", "s.csv", name};
        if (std::string(separator).size() == 1)
            args.insert(args.begin() + 1, {"--separator", separator});
        else
            args.insert(args.begin() + 1, separator);
        const CsvRun run = Run(args);
        EXPECT_EQ(run.Status, 0) << Shown(run);
        EXPECT_EQ(ReadFileBytes(Dir / name), expected);
    }
    WriteFileBytes(Dir / "t.csv",
                   "code\tsort_key\tline1\tline2\tline3\tline4\tline5\nC1\tK1\ta\tb\t\t\t\n");
    // Tabs are recognised without the option. The three tabs after b stand for empty line3, line4
    // and line5 and must not be trimmed as blanks, or the row would be short.
    const CsvRun tabs = Run({"import", "t.csv", "T.DAT"});
    EXPECT_EQ(tabs.Status, 0) << Shown(tabs);
    EXPECT_EQ(ReadFileBytes(Dir / "T.DAT"), expected);
}

// What Python's csv module, which reads as spreadsheets do, finds in each field of the CSV text.
std::vector<std::vector<std::string>> ReadByPython(const fs::path& csv) {
    // The fields are joined by the control character 0x1F, which the labels used here do not hold,
    // with one row to a line; a field with a line break in it would be split. newline="" leaves
    // the line ends to the csv module. The path stands in single quotes for the shell, so it must
    // not contain one itself.
    const std::string out = CommandOutput(
        "python3 -c 'import csv,sys\n"
        "for row in csv.reader(open(sys.argv[1], newline=\"\", encoding=\"utf-8\")):\n"
        "    print(\"\\x1f\".join(row))' '" +
        csv.string() + "'");
    std::vector<std::vector<std::string>> rows;
    for (std::size_t at = 0; at < out.size();) {
        const std::size_t end = out.find('\n', at);
        // If the last line has no LF, end is npos and the count wraps to a huge number; substr
        // then stops at the end of the text, which is the result wanted.
        const std::string line = out.substr(at, end - at);
        at = end == std::string::npos ? out.size() : end + 1;
        auto& fields = rows.emplace_back();
        // Ends only after adding what follows the last separator, so n separators always give n +
        // 1 fields. Empty fields at the end of a row are kept, and the comparison needs them.
        for (std::size_t from = 0;;) {
            const std::size_t to = line.find('\x1f', from);
            fields.push_back(line.substr(from, to - from));
            if (to == std::string::npos) break;
            from = to + 1;
        }
    }
    return rows;
}

TEST_F(CsvProgramTest, ASpreadsheetExportKeepsCodesAsTextRunsNoFormulaAndComesBack) {
    // Covers each reason for marking a field: digits alone, which a spreadsheet would turn into a
    // number and lose the zeros of 00042, and the first characters =, @, - and +. The texts that
    // begin with an apostrophe check that the mark stays distinguishable from the label's own.
    const std::string labels =
        LabelLines({"00042", "007", "=1+1", "@SUM(A1)", "-2", "+49 30", "'=x"}) +
        LabelLines({"A1", "'s", "'s-Hertogenbosch", "10115", "", "", "ok"});
    WriteFileBytes(DataFile(), labels);
    const CsvRun run = Run({"export", "--spreadsheet", "QEVA.DAT"});
    ASSERT_EQ(run.Status, 0) << Shown(run);
    WriteFileBytes(Dir / "out.csv", run.Out);
    const std::vector<std::vector<std::string>> rows = ReadByPython(Dir / "out.csv");
    ASSERT_EQ(rows.size(), 3u) << run.Out;
    // Digits alone become a formula that yields text. Other fields with a formula's first
    // character get an apostrophe before them, and '=x, which already looks marked, gets a second
    // one so that the import can take exactly one away. 's in the next row looks like no mark and
    // is left as it is.
    EXPECT_EQ(rows[1], (std::vector<std::string>{"=\"00042\"", "=\"007\"", "'=1+1", "'@SUM(A1)",
                                                 "'-2", "'+49 30", "''=x"}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{"A1", "'s", "'s-Hertogenbosch", "=\"10115\"", "",
                                                 "", "ok"}));
    // No field but the ones that keep digits as text starts a formula.
    for (const auto& row : rows) {
        for (const std::string& field : row) {
            if (field.empty() || std::string_view("=+-@").find(field[0]) == std::string::npos)
                continue;
            // After =" only digits may stand up to the closing quote. For ="007" the first
            // character from index 2 that is no digit is at 5, which is the size of 6 less one.
            // Anything else inside, such as a function's name, would stop the search earlier and
            // fail.
            EXPECT_TRUE(field.starts_with("=\"") &&
                        field.find_first_not_of("0123456789", 2) == field.size() - 1)
                << field;
        }
    }

    // Both exports come back as the same labels.
    for (const char* form : {"--spreadsheet", "--crlf"}) {
        const CsvRun exported = Run({"export", form, "QEVA.DAT"});
        ASSERT_EQ(exported.Status, 0) << Shown(exported);
        // The character after the two dashes picks the name: s of --spreadsheet gives BACK1.DAT
        // and c of --crlf gives BACK2.DAT, so neither import meets the other's file.
        const std::string name = std::string("BACK") + (form[2] == 's' ? "1" : "2") + ".DAT";
        // The import gets no option that says which form it reads, so it has to undo the
        // spreadsheet marks from the text alone.
        const CsvRun back = Run({"import", "-", name}, exported.Out);
        EXPECT_EQ(back.Status, 0) << form << "\n" << Shown(back);
        EXPECT_EQ(ReadFileBytes(Dir / name), labels) << form;
    }
}

TEST_F(CsvProgramTest, TheNewOptionsAreRefusedWhereTheyDoNotBelong) {
    // The data file and the CSV both exist, so a refusal below cannot come from a missing input.
    WriteFileBytes(DataFile(), LabelLines({"C", "K", "", "", "", "", ""}));
    WriteFileBytes(Dir / "x.csv", "a,b\n1,2\n");
    struct Case {
        std::vector<std::string> args;
        std::string said;
    };
    // Each option is refused with the command it does not belong to, even where its value would be
    // good. A brace never closed is visible on the command line and counts as bad usage with
    // status 2; a column that the header lacks only shows once the CSV is read, and gives 1.
    const std::vector<Case> cases = {
        {{"import", "--spreadsheet", "x.csv", "N.DAT"}, "--spreadsheet is an option of export"},
        {{"export", "--lines", "{a}", "QEVA.DAT"}, "--lines is an option of import"},
        {{"export", "--separator", ";", "QEVA.DAT"}, "--separator is an option of import"},
        {{"import", "--code", "{a}", "x.csv", "N.DAT"}, "--code goes with --lines"},
        {{"import", "--separator", "|", "x.csv", "N.DAT"},
         "--separator \"|\" is none of , ; and tab"},
        {{"import", "--lines", "{a", "x.csv", "N.DAT"},
         "line 1 of the lines, \"{a\": a '{' is never closed"},
        {{"import", "x.csv", "N.DAT", "--lines"}, "--lines needs a value"},
    };
    for (const Case& c : cases) {
        const CsvRun run = Run(c.args);
        EXPECT_EQ(run.Status, 2) << ::testing::PrintToString(c.args) << "\n" << Shown(run);
        EXPECT_TRUE(run.Err.starts_with("labeldesk-csv: " + c.said + "\nUsage:"))
            << ::testing::PrintToString(c.args) << "\n"
            << run.Err;
    }
    EXPECT_FALSE(fs::exists(Dir / "N.DAT"));
}

}  // namespace
}  // namespace labeldesk::e2e
