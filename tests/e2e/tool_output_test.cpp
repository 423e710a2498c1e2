// What the tools write and what the form keeps of what they write. labeldesk-sheet -o and
// labeldesk-csv export -o (and a standard output a shell made a file) never write over the file
// they read, nor a backup or an emergency save of it, by any name; a refused or failed print
// leaves an earlier file of the name as it was. A label stream's field past its bound is refused
// at once, in little memory; a sheet program that writes without end fails the form's print
// before it fills the form's memory, and one silent at start is given up; a pipe in the templates
// folder does not hold up --list.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "e2e/program_fixture.h"
#include "support/environment.h"
#include "support/processes.h"
#include "support/run_program.h"
#include "support/sanitized.h"
#include "support/test_folder.h"
#include "tests/pdf_reading.h"

namespace labeldesk::e2e {
namespace {

namespace fs = std::filesystem;

const std::string Label = LabelLines({"C1", "K", "Alpha-one", "second", "", "", ""});

// Every name in a folder with what stands under it: a symbolic link's target, or the file's
// bytes (a hard link shows its bytes under each of its names).
std::map<std::string, std::string> FolderState(const fs::path& dir) {
    std::map<std::string, std::string> state;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_symlink())
            state[name] = "link to " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            state[name] = ReadFileBytes(entry.path()).value_or("(unreadable)");
        else
            state[name] = "(no regular file)";
    }
    return state;
}

// A shell line run in `cwd`, for a redirection a test needs (>> FILE, < FILE).
ProgramRun RunShell(const std::string& line, const fs::path& cwd, const Variables& env = {}) {
    return RunProgram("/bin/sh", {"-c", line}, cwd, {}, env);
}

// The output of a tool is refused where it is the file the tool reads, or a backup or a save
// of it, by path, through a link or by device and inode: status 1, one sentence naming the file,
// and every file of the folder as it was.
TEST(ToolOutput, NeverGoesOverTheFileItReadsNorItsBackupsOrSaves) {
    const struct {
        const char* Line;  // run by the shell in the folder below
        const char* Said;  // the file the sentence names, as it names it
    } cases[] = {
        {"$SHEET -o QEVA.DAT QEVA.DAT",
         "-o \"QEVA.DAT\" would write the PDF over the data file \"QEVA.DAT\""},
        {"$SHEET -o ./sub/../QEVA.DAT QEVA.DAT", "the data file \"QEVA.DAT\""},
        {"$SHEET -o QEVA.DAT~ QEVA.DAT", "the data file's backup \"QEVA.DAT~\""},
        {"$SHEET -o QEVA.DAT.~2~ QEVA.DAT", "the data file's backup \"QEVA.DAT.~2~\""},
        {"$SHEET -o QEVA.DAT.save QEVA.DAT", "the data file's emergency save \"QEVA.DAT.save\""},
        {"$SHEET -o link QEVA.DAT", "the data file \"QEVA.DAT\""},
        {"$SHEET -o QEVA.DAT link", "the data file \"QEVA.DAT\""},
        {"$SHEET -o link-to-backup QEVA.DAT", "the data file's backup \"QEVA.DAT~\""},
        {"$SHEET -o hard QEVA.DAT", "the data file \"QEVA.DAT\""},
        {"$SHEET -o QEVA.DAT - < QEVA.DAT", "the data file \"/"},
        {"$SHEET --csv in.csv -o in.csv", "the CSV file \"in.csv\""},
        {"$SHEET --csv in.csv -o in.csv~", "the CSV file's backup \"in.csv~\""},
        {"$SHEET --labels -o stream stream", "the data file \"stream\""},
        {"$SHEET QEVA.DAT >> QEVA.DAT", "standard output is the data file"},
        {"$SHEET QEVA.DAT >> link", "standard output is the data file"},
        {"$CSV export -o QEVA.DAT QEVA.DAT",
         "-o \"QEVA.DAT\" would write the CSV text over the data file \"QEVA.DAT\""},
        {"$CSV export -o link QEVA.DAT", "the data file \"QEVA.DAT\""},
        {"$CSV export -o hard QEVA.DAT", "the data file \"QEVA.DAT\""},
        {"$CSV export -o QEVA.DAT~ QEVA.DAT", "the data file's backup \"QEVA.DAT~\""},
        {"$CSV export QEVA.DAT >> QEVA.DAT", "standard output is the data file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        TempDir dir;
        WriteFileBytes(dir / "QEVA.DAT", Label);
        WriteFileBytes(dir / "QEVA.DAT~", Label + Label);
        WriteFileBytes(dir / "QEVA.DAT.~2~", Label);
        WriteFileBytes(dir / "QEVA.DAT.save", Label);
        WriteFileBytes(dir / "in.csv", "code,sort_key,line1,line2,line3,line4,line5\nC1,K,a,,,,\n");
        WriteFileBytes(dir / "in.csv~", "old");
        WriteFileBytes(dir / "stream", "labeldesk labels 1\n2:C1\n1:K\n1:a\n0:\n0:\n0:\n0:\n");
        fs::create_directory(dir / "sub");
        fs::create_symlink("QEVA.DAT", dir / "link");
        fs::create_symlink("QEVA.DAT~", dir / "link-to-backup");
        fs::create_hard_link(dir / "QEVA.DAT", dir / "hard");
        const auto before = FolderState(dir.Path());
        const ProgramRun run = RunShell(
            c.Line, dir.Path(), {{"SHEET", LABELDESK_SHEET_BINARY}, {"CSV", LABELDESK_CSV_BINARY}});
        EXPECT_EQ(run.Status, 1) << Shown(run);
        EXPECT_NE(run.Err.find(c.Said), std::string::npos) << run.Err;
        EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
        EXPECT_EQ(FolderState(dir.Path()), before);
    }
}

// The same tools write a file of any other name, over what it held, through a link to it too,
// and export -o writes just what export writes to standard output.
TEST(ToolOutput, WritesAnyOtherFileWhole) {
    TempDir dir;
    WriteFileBytes(dir / "QEVA.DAT", Label);
    WriteFileBytes(dir / "labels.pdf", "an earlier PDF");
    WriteFileBytes(dir / "labels.csv", "an earlier CSV");
    ::chmod((dir / "labels.csv").c_str(), 0640);
    fs::create_symlink("labels.pdf", dir / "pdf-link");
    const ProgramRun sheet =
        RunProgram(LABELDESK_SHEET_BINARY, {"-o", "pdf-link", "QEVA.DAT"}, dir.Path());
    ASSERT_EQ(sheet.Status, 0) << Shown(sheet);
    EXPECT_TRUE(fs::is_symlink(dir / "pdf-link"));
    EXPECT_TRUE(ReadFileBytes(dir / "labels.pdf").value_or("").starts_with("%PDF-"));
    EXPECT_NE(PdfText(dir / "labels.pdf").find("Alpha-one"), std::string::npos);

    const ProgramRun out = RunProgram(LABELDESK_CSV_BINARY, {"export", "QEVA.DAT"}, dir.Path());
    const ProgramRun file =
        RunProgram(LABELDESK_CSV_BINARY, {"export", "-o", "labels.csv", "QEVA.DAT"}, dir.Path());
    ASSERT_EQ(file.Status, 0) << Shown(file);
    EXPECT_EQ(file.Out, "");
    EXPECT_EQ(ReadFileBytes(dir / "labels.csv"), out.Out);
    EXPECT_EQ(fs::status(dir / "labels.csv").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A print refused (a code Code 128 cannot carry) leaves an earlier PDF of the name byte for byte,
// and no file of its own behind.
TEST(ToolOutput, ARefusedPrintLeavesTheEarlierFileAsItWas) {
    TempDir dir;
    WriteFileBytes(dir / "QEVA.DAT", Label);
    WriteFileBytes(dir / "WIDE.DAT", LabelLines({"\u6F22\u5B57", "K", "wide", "", "", "", ""}));
    const ProgramRun first =
        RunProgram(LABELDESK_SHEET_BINARY, {"-o", "labels.pdf", "QEVA.DAT"}, dir.Path());
    ASSERT_EQ(first.Status, 0) << Shown(first);
    const auto before = FolderState(dir.Path());
    const ProgramRun refused =
        RunProgram(LABELDESK_SHEET_BINARY, {"--barcode", "code128", "-o", "labels.pdf", "WIDE.DAT"},
                   dir.Path(), {}, {{"LABELDESK_ENCODING", "utf-8"}});
    EXPECT_EQ(refused.Status, 1) << Shown(refused);
    EXPECT_NE(refused.Err.find("cannot be drawn as Code 128"), std::string::npos) << refused.Err;
    EXPECT_EQ(FolderState(dir.Path()), before);
}

// A small file system of the test's own, unmounted when it goes.
class SmallDisk {
  public:
    SmallDisk(const fs::path& where, const std::string& size) : Where(where) {
        fs::create_directory(where);
        if (::mount("tmpfs", where.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0)
            Mounted = true;
        else
            Error = errno;
    }
    ~SmallDisk() {
        if (Mounted) ::umount2(Where.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted = false;
    int Error = 0;

  private:
    fs::path Where;
};

// A print that fails as it writes, on a full disk, leaves the earlier file as it was and no file
// of its own behind: a PDF that would be renamed into place, one written in place (a file with
// a second name keeps that name's file), and export's CSV text alike.
TEST(ToolOutput, APrintThatFailsOnAFullDiskLeavesTheEarlierFileAsItWas) {
    TempDir dir;
    SmallDisk disk(dir / "full", "64k");
    if (!disk.Mounted)
        GTEST_SKIP() << "a small tmpfs for a full disk cannot be mounted here: "
                     << std::strerror(disk.Error);
    WriteFileBytes(dir / "QEVA.DAT", Label);
    std::string many;
    for (int n = 1; n <= 2000; ++n)
        many += LabelLines({"C" + std::to_string(n), "K", "a line of label " + std::to_string(n),
                            "and a second line of it", "", "", ""});
    WriteFileBytes(dir / "MANY.DAT", many);
    const ProgramRun first =
        RunProgram(LABELDESK_SHEET_BINARY, {"-o", "full/labels.pdf", "QEVA.DAT"}, dir.Path());
    ASSERT_EQ(first.Status, 0) << Shown(first);
    WriteFileBytes(dir / "full/labels.csv", "an earlier CSV");
    WriteFileBytes(dir / "full/named-twice.pdf", "an earlier PDF of two names");
    fs::create_hard_link(dir / "full/named-twice.pdf", dir / "full/second-name.pdf");
    const struct {
        const char* Name;
        std::string Binary;
        std::vector<std::string> Args;
    } cases[] = {
        {"a new PDF renamed into place",
         LABELDESK_SHEET_BINARY,
         {"--copies", "5000", "-o", "full/labels.pdf", "QEVA.DAT"}},
        {"a PDF written in place",
         LABELDESK_SHEET_BINARY,
         {"--copies", "5000", "-o", "full/named-twice.pdf", "QEVA.DAT"}},
        {"export's CSV text",
         LABELDESK_CSV_BINARY,
         {"export", "-o", "full/labels.csv", "MANY.DAT"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto before = FolderState(dir / "full");
        const ProgramRun run = RunProgram(c.Binary, c.Args, dir.Path());
        EXPECT_EQ(run.Status, 1) << Shown(run);
        EXPECT_NE(run.Err.find("No space left on device"), std::string::npos) << run.Err;
        EXPECT_EQ(FolderState(dir / "full"), before);
    }
}

// The memory labeldesk-sheet may take for a stream of one label: the input is read whole first
// (up to its 64 MiB cap), then the label is drawn or refused.
constexpr long MostKilobytesOfTheSheetProgram = 256 * 1024;

// A field of a label stream past its bound (4 KiB, far over any field's 120 bytes) is refused
// before anything is drawn, at once and in little memory, where a field of 60 MB once took
// about 7 GB and half a minute; a field at the bound is read, and judged by whether its line fits
// its label (a word of 4096 letters fits none).
TEST(LabelStreamBound, AFieldPastItIsRefusedAtOnceInLittleMemory) {
    TempDir dir;
    auto stream = [](const std::string& line) {
        std::string bytes = "labeldesk labels 1\n2:C1\n1:K\n";
        bytes += std::to_string(line.size()) + ":" + line + "\n";
        for (int n = 0; n < 4; ++n) bytes += "0:\n";
        return bytes;
    };
    WriteFileBytes(dir / "at-bound", stream(std::string(4096, 'a')));
    WriteFileBytes(dir / "past-bound", stream(std::string(4097, 'a')));
    {
        std::string huge(60 * 1000 * 1000, 'a');
        WriteFileBytes(dir / "huge", stream(huge));
    }
    const MeasuredRun atBound =
        RunMeasured(LABELDESK_SHEET_BINARY, {"--labels", "-o", "at.pdf", "-"}, dir.Path(),
                    dir / "at-bound", MostKilobytesOfTheSheetProgram);
    EXPECT_EQ(atBound.Status, 3) << atBound.Err;
    EXPECT_NE(atBound.Err.find("the lines of label 1 do not fit their labels"), std::string::npos)
        << atBound.Err;
    EXPECT_FALSE(fs::exists(dir / "at.pdf"));
    for (const char* name : {"past-bound", "huge"}) {
        SCOPED_TRACE(name);
        const MeasuredRun run =
            RunMeasured(LABELDESK_SHEET_BINARY, {"--labels", "-o", "out.pdf", "-"}, dir.Path(),
                        dir / name, MostKilobytesOfTheSheetProgram);
        EXPECT_EQ(run.Status, 1) << run.Err;
        EXPECT_NE(run.Err.find("label 1 of the label stream has a field of more than 4096 bytes"),
                  std::string::npos)
            << run.Err;
        EXPECT_LT(run.KilobytesBeyondTheTest(), MostKilobytesOfTheSheetProgram);
        EXPECT_LT(run.Took, milliseconds{5000});
        EXPECT_FALSE(fs::exists(dir / "out.pdf"));
    }
}

// Export writes each label's row as it reads the label, to standard output or to the file of -o:
// a data file of 250 000 labels, whose labels alone take some 60 MB held, is written in a few.
TEST(CsvExportBound, AFileOfAnyLengthIsWrittenInLittleMemory) {
    if (Sanitized) GTEST_SKIP() << "AddressSanitizer's hold on freed memory is no measure here";
    TempDir dir;
    {
        std::string labels;
        for (int n = 1; n <= 250'000; ++n)
            labels += LabelLines(
                {"C" + std::to_string(n), "K", "line " + std::to_string(n), "", "", "", ""});
        WriteFileBytes(dir / "HUGE.DAT", labels);
    }
    constexpr long MostKilobytes = 16 * 1024;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"export", "HUGE.DAT"},
          std::vector<std::string>{"export", "-o", "huge.csv", "HUGE.DAT"}}) {
        SCOPED_TRACE(args.size() == 2 ? "to standard output" : "to -o's file");
        const MeasuredRun run =
            RunMeasured(LABELDESK_CSV_BINARY, args, dir.Path(), "/dev/null", 4 * MostKilobytes);
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_LT(run.KilobytesBeyondTheTest(), MostKilobytes);
    }
    const std::optional<std::string> csv = ReadFileBytes(dir / "huge.csv");
    ASSERT_TRUE(csv);
    EXPECT_TRUE(csv->starts_with("code,sort_key,line1,line2,line3,line4,line5\nC1,K,line 1,,,,\n"));
    EXPECT_TRUE(csv->ends_with("\nC250000,K,line 250000,,,,\n"));
    EXPECT_EQ(std::count(csv->begin(), csv->end(), '\n'), 250'001);
}

// The form run beside a labeldesk-sheet of the test's own, a shell script that says its process
// id in sheet.pid and then runs `then`: the form takes the sheet program beside it before the one
// the build made.
class StandInSheetProgram : public ProgramTest {
  protected:
    ::testing::AssertionResult StartWithSheetProgram(const std::string& then,
                                                     const Variables& env) {
        const fs::path bin = Dir / "bin";
        fs::create_directories(bin);
        fs::copy_file(LABELDESK_BINARY, bin / "labeldesk");
        WriteFileBytes(bin / "labeldesk-sheet", "#!/bin/sh\necho $$ > sheet.pid\n" + then + "\n");
        fs::permissions(bin / "labeldesk-sheet", fs::perms::owner_all);
        WriteFileBytes(DataFile(), Label);
        return Session.Start({}, env, Dir.Path(), 25, 80, (bin / "labeldesk").string());
    }
};

// The form keeps at most 256 MiB of what the sheet program writes: one that writes without end
// fails the print with a sentence saying so and is ended, and the form's memory stays within the
// cap and the buffer growing to it (about 300 MiB; a gigabyte leaves room for a sanitizer build's
// hold on freed memory), where it once grew by a gigabyte a second.
TEST_F(StandInSheetProgram, OneThatWritesWithoutEndFailsThePrint) {
    constexpr long MostKilobytesOfTheForm = 1024 * 1024;
    ASSERT_TRUE(StartWithSheetProgram(
        "exec cat /dev/zero", {{"LABELDESK_SHEET", "a4-3x7"},
                               {"LABELDESK_PRINTER", "pdf:" + (Dir / "labels.pdf").string()}}));
    ASSERT_TRUE(WaitForLabelIn(Session, "C1", "Alpha-one"));
    Session.Type("l");
    ASSERT_TRUE(Session.WaitForScreenText("How many times would you like to print"));
    Session.Type("1\r");
    ASSERT_TRUE(Session.WaitForScreenText("Make Sure Printer is ON-LINE"));
    Session.Type(" ");
    // The form's memory is watched while it waits: one that grows past the bound is a failure at
    // once, not a machine's memory later.
    long peak = 0;
    ASSERT_TRUE(Session.WaitFor(
        [&] {
            peak = std::max(peak, ResidentKilobytes(Session.ProcessId()));
            return peak > MostKilobytesOfTheForm ||
                   Session.ScreenContains("Printer error: labeldesk-sheet wrote more than 256 MiB");
        },
        "the print to fail", milliseconds{30000}));
    ASSERT_LE(peak, MostKilobytesOfTheForm) << Session.Dump();
    const std::string said = ReadFileBytes(Dir / "sheet.pid").value_or("");
    ASSERT_TRUE(said.ends_with("\n")) << said;
    const pid_t sheet = std::stoi(said);
    EXPECT_TRUE(Session.WaitFor([&] { return !StatOfProcess(sheet); },
                                "the sheet program to be ended and reaped"));
    Session.Type(" ");
    ASSERT_TRUE(WaitForLabelIn(Session, "C1", "Alpha-one"));
    ASSERT_TRUE(QuitWithQ(Session));
    EXPECT_LT(Session.PeakKilobytes(), MostKilobytesOfTheForm);
    EXPECT_FALSE(fs::exists(Dir / "labels.pdf"));
    EXPECT_EQ(ReadFileBytes(Dir / "QEVA.DAT"), Label);
}

// A label product is looked up at start by the sheet program (--describe); one that says nothing
// is given up as a silent printer is, before the terminal is taken.
TEST_F(StandInSheetProgram, OneThatSaysNothingAtStartIsGivenUp) {
    ASSERT_TRUE(StartWithSheetProgram(
        "exec sleep 1000", {{"LABELDESK_SHEET", "Avery L7160"},
                            {"LABELDESK_PRINTER", "pdf:" + (Dir / "labels.pdf").string()},
                            {"LABELDESK_PRINTER_WAIT", "1"}}));
    EXPECT_EQ(Session.WaitExit(), 120) << Session.Dump();
    EXPECT_NE(Session.ErrorOutput().find("labeldesk-sheet gave no output for 1 s"),
              std::string::npos)
        << Session.ErrorOutput();
    EXPECT_EQ(Session.Output(), "");
    const std::string said = ReadFileBytes(Dir / "sheet.pid").value_or("");
    ASSERT_TRUE(said.ends_with("\n")) << said;
    EXPECT_FALSE(StatOfProcess(std::stoi(said)));
}

// --list reads the regular files of the templates folder, and links to them, and passes over
// what is none: a pipe (which once kept it waiting for good) and a folder, under a template
// file's name or the paper list's.
TEST(TemplatesFolder, ListPassesOverWhatIsNoRegularFile) {
    const std::string papers =
        "<?xml version=\"1.0\"?>\n<Glabels-paper-sizes>\n"
        "  <Paper-size id=\"A4\" _name=\"A4\" pwg_size=\"iso_a4\" width=\"210mm\" "
        "height=\"297mm\"/>\n</Glabels-paper-sizes>\n";
    const std::string templates =
        "<?xml version=\"1.0\"?>\n<Glabels-templates>\n"
        "  <Template brand=\"Quillmark\" part=\"Q-100\" size=\"A4\" _description=\"Parcel\">\n"
        "    <Meta category=\"label\"/>\n"
        "    <Label-rectangle id=\"0\" width=\"70mm\" height=\"4cm\" round=\"2mm\">\n"
        "      <Layout nx=\"3\" ny=\"7\" x0=\"0\" y0=\"8.5mm\" dx=\"70mm\" dy=\"40mm\"/>\n"
        "    </Label-rectangle>\n  </Template>\n</Glabels-templates>\n";
    const struct {
        const char* Name;
        const char* Odd;  // what stands under this name beside a good templates file
        bool Pipe;
    } cases[] = {
        {"a pipe named as templates", "waiting-templates.xml", true},
        {"a folder named as templates", "folder-templates.xml", false},
        {"a pipe as the paper list", "paper-sizes.xml", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        fs::create_directory(dir / "templates");
        fs::create_directory(dir / "elsewhere");
        WriteFileBytes(dir / "elsewhere/quillmark.xml", templates);
        fs::create_symlink(dir / "elsewhere/quillmark.xml",
                           dir / "templates/quillmark-templates.xml");
        if (std::string(c.Odd) != "paper-sizes.xml")
            WriteFileBytes(dir / "templates/paper-sizes.xml", papers);
        if (c.Pipe)
            ASSERT_EQ(::mkfifo((dir / "templates" / c.Odd).c_str(), 0600), 0);
        else
            fs::create_directory(dir / "templates" / c.Odd);
        const ProgramRun run = RunProgram(
            LABELDESK_SHEET_BINARY, {"--list", "quillmark"}, dir.Path(), {},
            {{"LABELDESK_TEMPLATES_DIR", (dir / "templates").string()}}, milliseconds{20000});
        if (std::string(c.Odd) == "paper-sizes.xml") {
            // Without its paper list a product of a named paper is not printable, so not listed:
            // the run ends as it does with no paper list at all.
            fs::remove(dir / "templates/paper-sizes.xml");
            const ProgramRun without =
                RunProgram(LABELDESK_SHEET_BINARY, {"--list", "quillmark"}, dir.Path(), {},
                           {{"LABELDESK_TEMPLATES_DIR", (dir / "templates").string()}});
            EXPECT_EQ(run.Status, without.Status) << Shown(run);
            EXPECT_EQ(run.Out, without.Out);
            EXPECT_EQ(run.Err, without.Err);
            continue;
        }
        ASSERT_EQ(run.Status, 0) << Shown(run);
        EXPECT_NE(run.Out.find("Quillmark Q-100"), std::string::npos) << run.Out;
    }
}

}  // namespace
}  // namespace labeldesk::e2e
