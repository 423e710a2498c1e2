/*
 * Runs the label commands against a scripted terminal and a printer that records what it is
 * handed, then compares screens, printed lines, job titles and data file bytes. The fixture joins
 * keyboard, printer, store and file into one Session that the commands work on. A test fills the
 * store with Give, queues the keys the command will ask for, calls the command and then looks at
 * the result; the keys must be queued first, because the command reads them before it returns.
 * Snapshots taken by the terminal show the prompts and banners that a later repaint removes. The
 * last tests call plain functions with tables of cases and need no session.
 */
#include "commands/commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "console/text_encoding.h"
#include "fake_terminal.h"
#include "record_printer.h"
#include "screens/banners.h"
#include "screens/main_screen.h"
#include "support/test_folder.h"
#include "tests/expected_colours.h"

namespace labeldesk {
namespace {

namespace fs = std::filesystem;

// Records every line printed, job by job; can be told to fail after some lines.
class RecordingPrinter : public TextPrinter {
  public:
    // Holds accepted lines only: a refused line is not added, so the size tells where printing
    // stopped.
    std::vector<std::string> Lines;
    std::vector<TextEncoding> LineEncodings;  // each line's, as the printer is told it
    std::vector<std::string> Titles;
    // Counts down as lines are accepted. Set to 8, it reaches 0 with the eighth line, and the
    // ninth is refused. A value of -1 passes both checks in PrintLine and stays as it is.
    int FailAfter = -1;  // lines accepted before the printer fails; -1 never
    PrintStatus EndStatus = PrintStatus::Done;
    bool InJob = false;

    void BeginJob(std::string_view title) override {
        EXPECT_FALSE(InJob) << "a job was begun inside another";
        InJob = true;
        Titles.emplace_back(title);
    }
    bool PrintLine(std::string_view text) override {
        EXPECT_TRUE(InJob) << "a line was printed outside a job";
        if (FailAfter == 0) return false;
        if (FailAfter > 0) --FailAfter;
        Lines.emplace_back(text);
        // Asked anew for each line, so an encoding changed in the middle of a job would show up in
        // the record.
        LineEncodings.push_back(LineEncoding());
        return true;
    }
    // An exhausted FailAfter outranks EndStatus, so a test sets one or the other. The zero counts
    // as a failure even when no further line was offered after the last accepted one.
    PrintOutcome EndJob() override {
        // Cleared before the outcome is chosen, so a failed job does not make the next BeginJob
        // look nested.
        InJob = false;
        if (FailAfter == 0) return {PrintStatus::Failed, "No such device"};
        return {EndStatus, EndStatus == PrintStatus::Held ? "Print queue q is paused" : ""};
    }
};

// Lines left out of the braces become empty strings: Label("2", "Y", {"b"}) has "b" followed by
// four empty lines, and those are still printed.
LabelRecord Label(std::string code, std::string key, std::array<std::string, 5> lines = {}) {
    return {std::move(code), std::move(key), std::move(lines)};
}

class CommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The name must be set before LoadDatabase, which opens the file by it.
        Run.File.DataFileName = (Dir / "QEVA.DAT").string();
        // An empty data file, opened and read as at start-up, that the labels are appended to.
        LoadDatabase(Run.Store, Run.File, nullptr);
        ClearAllSlots(Run.Store);
    }

    // Appends to whatever the store already holds; slots count from 1, hence the increment before
    // the store. The last label becomes current. An empty list on a fresh store leaves
    // CurrentIndex at 0 and draws the frame alone. Nothing is written to the data file, so
    // FileBytes later shows just what a command wrote.
    void Give(const std::vector<LabelRecord>& labels) {
        for (const auto& label : labels) Run.Store.Slot(++Run.Store.RecordCount) = label;
        Run.Store.CurrentIndex = Run.Store.RecordCount;
        DrawMainScreen(Screen());
        if (Run.Store.CurrentIndex) ShowRecord(Screen(), Run.Store.Slot(Run.Store.CurrentIndex));
    }
    ScreenModel& Screen() { return Keyboard.Screen; }
    // Reads through a stream of its own, so it sees only bytes that have already reached the file.
    // Binary mode keeps each CR LF as it is stored.
    std::string FileBytes() {
        std::ifstream in(Run.File.DataFileName, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Builds the expected picture with the same two drawing calls as Give, but on a fresh screen,
    // so leftovers of a prompt, banner or echo make the comparison fail.
    ScreenModel MainScreenShowing(const LabelRecord& record) {
        ScreenModel screen;
        DrawMainScreen(screen);
        ShowRecord(screen, record);
        return screen;
    }

    // Members are built in the order they are declared and destroyed in reverse: Dir needs Folder,
    // Keyboard needs Terminal, and Run needs the four before it. With Folder first, the directory
    // outlives the DataFile that works in it.
    const TempDir Folder;
    const fs::path Dir = Folder.Path();
    SnapshotTerminal Terminal;
    Console Keyboard{Terminal};
    RecordingPrinter LabelPrinter;
    LabelStore Store;
    DataFile File;
    Session Run{Keyboard, LabelPrinter, Store, File};
};

TEST_F(CommandsTest, PrintLabelSendsSixLinesPerCopy) {
    Give({Label("A1", "K", {"A", "B", "", "D", "E"})});
    // The count is one typed line; the single key after it answers the prompt to get the printer
    // ready.
    Terminal.TypeLine("3").Type("x");
    PrintLabel(Run);
    // Five label lines, the empty third one included, and then a line of one blank that ends each
    // copy. Three copies make 18 lines.
    const std::vector<std::string> once = {"A", "B", "", "D", "E", " "};
    std::vector<std::string> expected;
    for (int copy = 0; copy < 3; ++copy) expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(LabelPrinter.Lines, expected);
    EXPECT_EQ(LabelPrinter.Titles, (std::vector<std::string>{"labeldesk: 3 \u00D7 label A1"}));
    EXPECT_EQ(Screen(), MainScreenShowing(Run.Store.Slot(1))) << Screen().Dump();
    EXPECT_EQ(Screen().CurrentAttribute, expected::Attribute(expected::White, expected::Blue));
}

TEST_F(CommandsTest, BothPrintCommandsHandThePrinterTheLabelsInTheDataFilesEncoding) {
    const std::string name = "\u0141\u00f3d\u017a \u5317\u4eac";
    for (TextEncoding encoding : {TextEncoding::Cp437, TextEncoding::Utf8}) {
        SCOPED_TRACE(static_cast<int>(encoding));
        // Emptying the store resets RecordCount, so Give starts at slot 1 again. The encoding is
        // set after this, since the reset would undo it.
        Run.Store = {};
        ClearAllSlots(Run.Store);
        Run.Store.Encoding = encoding;
        LabelPrinter.Lines.clear();
        LabelPrinter.LineEncodings.clear();
        Give({Label("1", "X", {name}), Label("2", "Y", {"b"}), Label("3", "X", {"c"})});
        // Give left label 3 current, but PrintLabel is meant to print the first.
        Run.Store.CurrentIndex = 1;
        Terminal.TypeLine("1").Type("x");
        PrintLabel(Run);
        Terminal.TypeLine("X").Type("z");
        PrintByKey(Run);
        // The bytes as they are held, never made over into another encoding on the way.
        EXPECT_EQ(LabelPrinter.Lines,
                  (std::vector<std::string>{name, "", "", "", "", " ", name, "", "", "", "", " ",
                                            "c", "", "", "", "", " "}));
        // Six lines from PrintLabel and twelve from the two labels with key X make 18.
        EXPECT_EQ(LabelPrinter.LineEncodings, std::vector<TextEncoding>(18, encoding));
    }
}

TEST_F(CommandsTest, CopyCountIsAskedAgainUntilItIsAValidSixteenBitNumber) {
    Give({Label("A1", "K", {"1", "2", "3", "4", "5"})});
    // The first three entries are refused: no number, above 32767, below -32768. The fourth is
    // taken as 1 despite the word after it, which is why there are three bells and six lines, one
    // copy.
    Terminal.TypeLine("abc").TypeLine("40000").TypeLine("-40000").TypeLine("1 extra").Type("x");
    PrintLabel(Run);
    EXPECT_EQ(LabelPrinter.Lines.size(), 6u);
    EXPECT_TRUE(Terminal.Keys.empty());
    EXPECT_EQ(Screen().BellsRung, 3) << "each refused count rings the bell";
}

TEST_F(CommandsTest, ALongPrinterReasonIsCutSoTheKeyHintStillShows) {
    Give({Label("A1", "K")});
    // Accepts each line and fails at the end of the job, so the reason comes from EndJob alone.
    // The override is private here, which does not matter to a caller that goes through the base
    // class.
    class LongReason : public RecordingPrinter {
        PrintOutcome EndJob() override {
            InJob = false;
            return {PrintStatus::Failed,
                    "No such file or directory: /a/very/long/path/" + std::string(60, 'x')};
        }
    } printer;
    // The fixture's Run is tied to LabelPrinter, so this printer needs a session of its own over
    // the same keyboard, store and file.
    Session run{Keyboard, printer, Run.Store, Run.File};
    Terminal.TypeLine("1").Type("x").Type("y");
    PrintLabel(run);
    // The snapshot still has the banner, which the repaint has since taken off the live screen.
    // The reason gets 46 cells: 27 for the words up to the path, 3 for the dots and 16 for the end
    // of the path.
    const std::string row = Terminal.LastShown.RowText(11);
    // The path keeps its end, the part that tells files apart.
    EXPECT_NE(
        row.find("No such file or directory: ..." + std::string(16, 'x') + " - press any key"),
        std::string::npos)
        << Terminal.LastShown.Dump();
}

TEST_F(CommandsTest, CountOfZeroOrLessStillWaitsAtThePrinterPromptAndPrintsNothing) {
    for (const char* count : {"0", "-3"}) {
        Give({Label("A1", "K")});
        // The key must be taken even though nothing will be printed; left in the queue, it would
        // reach the command loop as a command.
        Terminal.TypeLine(count).Type("x");
        PrintLabel(Run);
        EXPECT_TRUE(LabelPrinter.Lines.empty()) << count;
        EXPECT_TRUE(Terminal.Keys.empty()) << count << ": the prompt took its key";
    }
}

TEST_F(CommandsTest, ThePrinterPromptTakesAKeyWithoutACharacterWhole) {
    Give({Label("A1", "K")});
    // Page Down is also a quit key, so a part of it left unread could end the program after a
    // print. The 'n' stands for the next command and must be what ReadKey returns.
    Terminal.TypeLine("1").Press(ExtKey(ExtendedKey::PageDown)).Type("n");
    PrintLabel(Run);
    EXPECT_EQ(Keyboard.ReadKey(), 'n') << "nothing of Page Down is left for the command loop";
}

TEST_F(CommandsTest, AFailingPrinterIsShownAndTheSessionGoesOn) {
    Give({Label("A1", "K", {"1", "2", "3", "4", "5"})});
    // With six lines to a copy, the failure falls on the third line of the second copy, so neither
    // the rest of that copy nor the third one may be sent.
    LabelPrinter.FailAfter = 8;
    Terminal.TypeLine("3").Type("x");
    Terminal.Type("y");  // released the error banner
    PrintLabel(Run);
    EXPECT_EQ(LabelPrinter.Lines.size(), 8u) << "printing stops at the failure";
    std::string shown = Terminal.LastShown.RowText(11);
    EXPECT_NE(shown.find(" Printer error: No such device - press any key"), std::string::npos)
        << Terminal.LastShown.Dump();
    // Once its key is pressed the banner has to be gone and the label form back.
    EXPECT_EQ(Screen(), MainScreenShowing(Run.Store.Slot(1))) << Screen().Dump();
    EXPECT_TRUE(Terminal.Keys.empty());
}

TEST_F(CommandsTest, AHeldJobIsToldNotPassedOffAsPrinted) {
    Give({Label("A1", "K")});
    // The printer takes all the lines here; just the outcome at the end of the job differs from a
    // normal print.
    LabelPrinter.EndStatus = PrintStatus::Held;
    Terminal.TypeLine("1").Type("x").Type("y");
    PrintLabel(Run);
    EXPECT_NE(Terminal.LastShown.RowText(11).find("Print queue q is paused - press any key"),
              std::string::npos)
        << Terminal.LastShown.Dump();
}

TEST_F(CommandsTest, PrintByKeyPrintsExactMatchesAndLeavesTheLastLabelCurrent) {
    Give({Label("1", "X", {"a"}), Label("2", "Y", {"b"}), Label("3", "X", {"c"}),
          Label("4", "x", {"d"}), Label("5", "Y", {"e"})});
    // Label 4 has a small x and must not match. The current label moves from 1 to 5, the end of
    // the table, although label 5 does not have the key either.
    Run.Store.CurrentIndex = 1;
    Terminal.TypeLine("X").Type("z");
    PrintByKey(Run);
    EXPECT_EQ(LabelPrinter.Lines,
              (std::vector<std::string>{"a", "", "", "", "", " ", "c", "", "", "", "", " "}));
    EXPECT_EQ(LabelPrinter.Titles, (std::vector<std::string>{"labeldesk: key X, 2 labels"}));
    EXPECT_EQ(Run.Store.CurrentIndex, 5);
    EXPECT_EQ(Screen(), MainScreenShowing(Run.Store.Slot(5))) << Screen().Dump();
}

TEST_F(CommandsTest, PrintLabelNamesTheJobByCopiesAndCode) {
    struct Case {
        const char* Copies;
        std::string Code;
        std::string Title;
    };
    // A negative count is named as 0, and a job is begun even when there is nothing to print. In
    // the code, the byte above 127 and the bell character each become a question mark, while the
    // title's own multiplication sign is kept.
    const Case cases[] = {
        {"3", "A1", "labeldesk: 3 \u00D7 label A1"},
        {"1", "A1", "labeldesk: 1 \u00D7 label A1"},
        {"0", "A1", "labeldesk: 0 \u00D7 label A1"},
        {"-3", "A1", "labeldesk: 0 \u00D7 label A1"},
        {"1", "\x81X\a", "labeldesk: 1 \u00D7 label ?X?"},
    };
    for (const Case& c : cases) {
        Run.Store = {};
        ClearAllSlots(Run.Store);
        Give({Label(c.Code, "K")});
        LabelPrinter.Titles.clear();
        Terminal.TypeLine(c.Copies).Type("x");
        PrintLabel(Run);
        EXPECT_EQ(LabelPrinter.Titles, std::vector<std::string>{c.Title})
            << "copies typed: " << c.Copies;
    }
}

TEST_F(CommandsTest, PrintByKeyNamesTheJobByKeyAndTheNumberOfLabels) {
    struct Case {
        std::string Key;
        std::string Title;
    };
    // The word is singular for exactly one label, and a key without a match still begins a job,
    // with 0 labels.
    const Case cases[] = {
        {"X", "labeldesk: key X, 2 labels"},
        {"Y", "labeldesk: key Y, 1 label"},
        {"Z", "labeldesk: key Z, 0 labels"},
        {"\x81", "labeldesk: key ?, 1 label"},
    };
    for (const Case& c : cases) {
        Run.Store = {};
        ClearAllSlots(Run.Store);
        Give({Label("1", "X"), Label("2", "Y"), Label("3", "X"), Label("4", "\x81")});
        LabelPrinter.Titles.clear();
        Terminal.TypeLine(c.Key).Type("z");
        PrintByKey(Run);
        EXPECT_EQ(LabelPrinter.Titles, std::vector<std::string>{c.Title});
    }
}

TEST_F(CommandsTest, KeyAndCodeEntriesEchoInWhiteOnBlueBetweenTheirColons) {
    Give({Label("1", "X")});
    Terminal.TypeLine("AB").Type("z");
    PrintByKey(Run);
    // A snapshot is kept for each wait for a key: 0 before typing, 1 after "A", 2 after "AB" with
    // Enter still to come. RowText takes the row first, whereas At takes the column first.
    const ScreenModel& atKey = Terminal.Seen.at(2);  // after "AB" was typed
    EXPECT_EQ(atKey.RowText(13, 36, 47), ":AB        :");
    EXPECT_EQ(atKey.At(37, 13).Attr, expected::Attribute(expected::White, expected::Blue));
    EXPECT_EQ(Terminal.Seen.back().RowText(11, 18, 63), PrinterReadyBanner.Text);

    // Dropping the earlier snapshots restarts the count, so index 1 below is the screen after "C".
    // The field there is 15 cells between the colons, against 10 for the key.
    Terminal.Seen.clear();
    Terminal.TypeLine("C");
    SearchByCode(Run);
    EXPECT_EQ(Terminal.Seen.at(1).RowText(12, 34, 50), ":C" + std::string(14, ' ') + ":");
    EXPECT_EQ(Terminal.Seen.at(1).At(35, 12).Attr,
              expected::Attribute(expected::White, expected::Blue));
}

TEST_F(CommandsTest, CopyCountEchoesInBlackOnBlue) {
    Give({Label("1", "X")});
    Terminal.TypeLine("2").Type("z");
    PrintLabel(Run);
    // Index 1 is the wait after the digit was typed. This entry differs from the key and code
    // entries, which echo in white.
    EXPECT_EQ(Terminal.Seen.at(1).At(39, 15).Char, '2');
    EXPECT_EQ(Terminal.Seen.at(1).At(39, 15).Attr,
              expected::Attribute(expected::Black, expected::Blue));
}

TEST_F(CommandsTest, CommandsWithNoCurrentLabelLeaveEverythingAsItWas) {
    // Nothing was ever current: an empty file at start-up.
    Give({});
    ASSERT_EQ(Run.Store.CurrentIndex, 0);
    const ScreenModel before = Screen();
    const LabelStore storeBefore = Run.Store;
    // These three act on the current label and must return at once when there is none. No keys are
    // queued, so a prompt would show in KeyWaits.
    for (auto command : {EditLabel, DeleteLabel, PrintLabel}) {
        command(Run);
        EXPECT_EQ(Screen(), before) << Screen().Dump();
        EXPECT_EQ(Run.Store.LabelTable, storeBefore.LabelTable);
        EXPECT_EQ(Terminal.KeyWaits, 0) << "no key was asked for";
    }
    EXPECT_TRUE(LabelPrinter.Titles.empty());
}

TEST_F(CommandsTest, PrintByKeyWithNoLabelRepaintsTheEmptyForm) {
    Give({});
    // Unlike PrintLabel, this command still asks for its key and waits at the printer prompt when
    // the store is empty.
    Terminal.TypeLine("X").Type("z");
    PrintByKey(Run);
    ScreenModel empty;
    DrawMainScreen(empty);
    EXPECT_EQ(Screen(), empty) << Screen().Dump();
    EXPECT_TRUE(LabelPrinter.Lines.empty());
    EXPECT_EQ(Run.Store.CurrentIndex, 0);
}

TEST_F(CommandsTest, DeletingOnTheBlankedSlotRemovesNothing) {
    Give({Label("1", "K"), Label("2", "K")});
    DeleteLabel(Run);  // removes label 2; the blanked slot 2 is shown
    ASSERT_EQ(Run.Store.RecordCount, 1);
    ASSERT_EQ(Run.Store.CurrentIndex, 2);
    const ScreenModel before = Screen();
    // The current slot, 2, now lies past RecordCount, 1, so it holds no label, and label 1 must
    // not be removed in its place.
    DeleteLabel(Run);
    EXPECT_EQ(Run.Store.RecordCount, 1);
    EXPECT_EQ(Run.Store.Slot(1).LabelCode, "1");
    EXPECT_EQ(Screen(), before);
}

TEST_F(CommandsTest, DeleteShowsTheLabelThatFollowedWithoutRedrawingTheFrame) {
    Give({Label("1", "K"), Label("2", "K"), Label("3", "K")});
    Run.Store.CurrentIndex = 2;
    // The echo serves as a witness: redrawing the whole frame would wipe it. Label 3 moves up into
    // slot 2 and fills the code field with its one character and 14 dots.
    Screen().GoToXY(40, 21);
    Screen().WriteText("d");  // the command loop's echo stays
    DeleteLabel(Run);
    EXPECT_EQ(Run.Store.RecordCount, 2);
    EXPECT_EQ(Screen().RowText(10, 30, 44), "3..............");
    EXPECT_EQ(Screen().At(40, 21).Char, 'd');
    EXPECT_EQ(FileBytes(), "") << "deletions reach the file only at quit";
}

TEST_F(CommandsTest, AddTypesSevenFieldsAndAppendsAtOnce) {
    Give({Label("OLD", "K", {"1", "2", "3", "4", "5"})});
    // Of the 26 letters the code field keeps the first 15, A to O.
    Terminal.TypeLine("ABCDEFGHIJKLMNOPQRSTUVWXYZ").TypeLine("KEY");
    for (const char* line : {"one", "", "three", "", "five"}) Terminal.TypeLine(line);
    AddLabel(Run);
    const LabelRecord added{"ABCDEFGHIJKLMNO", "KEY", {"one", "", "three", "", "five"}};
    EXPECT_EQ(Run.Store.RecordCount, 2);
    EXPECT_EQ(Run.Store.CurrentIndex, 2);
    EXPECT_EQ(Run.Store.Slot(2), added);
    // The older label is absent because Give bypasses the file; the command appends its own label
    // alone, each field ended by CR LF.
    EXPECT_EQ(FileBytes(), "ABCDEFGHIJKLMNO\r\nKEY\r\none\r\n\r\nthree\r\n\r\nfive\r\n");
    EXPECT_EQ(Screen(), MainScreenShowing(added)) << Screen().Dump();
}

// In a UTF-8 file the fields take what is typed as UTF-8, each cut by cells, and the form shows
// them by their characters; in a code page 437 file the same keys keep only the code page's
// letters, with a bell for each of the others. Search finds a UTF-8 code as typed.
TEST_F(CommandsTest, AddTypesFieldsInTheFilesEncoding) {
    // Sixteen characters of two cells each need 32 cells, but a label line has 30, so the last one
    // is dropped. That rings no bell, as the UTF-8 case expects 0.
    const std::u32string wide(16, U'漢');
    std::string fifteen;
    for (int n = 0; n < 15; ++n) fifteen += "漢";
    struct Case {
        TextEncoding Encoding;
        LabelRecord Added;
        // Code page 437 refuses 2 characters of the code, 1 of the key, 4 of the Greek word, 6 of
        // the Russian, 3 of the Japanese, none of the accented e and the 16 wide ones: 32 bells.
        int Bells;
    };
    // e and a combining acute are stored as the one é.
    const Case cases[] = {
        {TextEncoding::Utf8, {"Łódź-1", "Ærø", {"Ελλάδα", "Москва", "東京都", "é", fifteen}}, 0},
        {TextEncoding::Cp437,
         {"\xA2"
          "d-1",
          "\x92r",
          {"\xEB\xE0", "", "", "\x82", ""}},
         32},
    };
    for (const Case& c : cases) {
        Run.Store = {};
        ClearAllSlots(Run.Store);
        Run.Store.Encoding = c.Encoding;
        Give({Label("OLD", "K")});
        const int bellsBefore = Screen().BellsRung;
        for (std::u32string field : {std::u32string(U"Łódź-1"), std::u32string(U"Ærø"),
                                     std::u32string(U"Ελλάδα"), std::u32string(U"Москва"),
                                     std::u32string(U"東京都"), std::u32string(U"e\u0301"), wide})
            Terminal.Type(field + U"\r");
        AddLabel(Run);
        EXPECT_EQ(Run.Store.Slot(2), c.Added);
        EXPECT_EQ(Screen().BellsRung - bellsBefore, c.Bells);
        if (c.Encoding == TextEncoding::Utf8) {
            EXPECT_EQ(Screen().RowUtf8(10, 30, 44), "Łódź-1.........");
            EXPECT_EQ(Screen().RowUtf8(15, 30, 59), fifteen) << Screen().Dump();
            Terminal.Type(U"Łódź-1\r");
            // Moved off the added label, so that ending at 2 proves the search found it.
            Run.Store.CurrentIndex = 1;
            SearchByCode(Run);
            EXPECT_EQ(Run.Store.CurrentIndex, 2);
        }
    }
}

TEST_F(CommandsTest, AddClearsTheCodeFieldOneColumnShort) {
    Give({Label("ABCDEFGHIJKLMNO", "K")});
    for (int field = 0; field < FieldCount; ++field) Terminal.TypeLine("");
    AddLabel(Run);
    const ScreenModel& form = Terminal.Seen.at(0);  // as the code field waits for its typing
    // The dots cover columns 30 to 43, so the old code's fifteenth letter, O, still stands in
    // column 44 beside the colon.
    EXPECT_EQ(form.RowText(10, 30, 45), "..............O:");
    EXPECT_EQ(form.RowText(10, 64, 73), "..........");
    EXPECT_EQ(form.RowText(11, 30, 59), std::string(30, '.'));
    // Seven empty fields are seven bare CR LF pairs, 14 bytes; the replacement overwrites the
    // whole run of zeros.
    EXPECT_EQ(FileBytes(), std::string(7 * 2, '\0').replace(0, 14, "\r\n\r\n\r\n\r\n\r\n\r\n\r\n"));
    EXPECT_EQ(Screen(), MainScreenShowing(LabelRecord{})) << "an empty label shows only dots";
}

TEST_F(CommandsTest, AddOnAFullTableRingsTheBellAndAddsNothing) {
    Give(std::vector<LabelRecord>(MaxLabels, Label("C", "K")));
    ScreenModel expected = Screen();
    // The expected screen is copied before the command runs and differs by the bell alone: the
    // refusal comes before any field is cleared or key awaited.
    ++expected.BellsRung;
    AddLabel(Run);
    EXPECT_EQ(Run.Store.RecordCount, MaxLabels);
    EXPECT_EQ(Screen(), expected) << "the screen as it was, and one bell";
    EXPECT_EQ(Terminal.KeyWaits, 0);
}

TEST_F(CommandsTest, EditRetypesEveryFieldAndLeavesTheEchoOnScreen) {
    Give({Label("LONGCODE", "KEY", {"first line", "2", "3", "4", "5"})});
    Terminal.TypeLine("AB");
    // Starts at 1 because field 0, the code, was typed above. An empty entry empties its field; it
    // does not keep the old text.
    for (int field = 1; field < FieldCount; ++field) Terminal.TypeLine("");
    EditLabel(Run);
    EXPECT_EQ(Run.Store.Slot(1), Label("AB", "", {"", "", "", "", ""}));
    // The slot holds "AB", but the typing only covered the first two letters of LONGCODE on the
    // screen, and the rest stays until something redraws it.
    EXPECT_EQ(Screen().RowText(10, 30, 37), "ABNGCODE") << "no redraw after Edit";
    EXPECT_EQ(Screen().RowText(11, 30, 39), "first line");
    EXPECT_EQ(FileBytes(), "") << "edits reach the file only at quit";
}

TEST_F(CommandsTest, PreviousAndNextRedrawOnlyWhenTheyMove) {
    Give({Label("1", "K"), Label("2", "K")});
    Screen().GoToXY(40, 21);
    // Stands where a full redraw would erase it: it must survive Next on the last label and be
    // gone after Previous has moved.
    Screen().WriteText("n");
    const ScreenModel atLast = Screen();
    NextLabel(Run);
    EXPECT_EQ(Screen(), atLast) << "Next on the last label touches nothing";
    PreviousLabel(Run);
    EXPECT_EQ(Run.Store.CurrentIndex, 1);
    EXPECT_EQ(Screen(), MainScreenShowing(Run.Store.Slot(1)));
}

TEST_F(CommandsTest, SearchMakesTheFirstExactMatchCurrentAfterTheNotice) {
    struct Case {
        const char* code;
        int current;
        bool notice;
    };
    // A1 is in slots 1 and 3, and the first wins. Give leaves 3 current, so a search without a
    // match is seen to go to label 1, not to stay. The small a1 and the empty code match nothing
    // and give no notice.
    for (Case c :
         {Case{"A1", 1, true}, Case{"B2", 2, true}, Case{"a1", 1, false}, Case{"", 1, false}}) {
        Run.Store = {};
        ClearAllSlots(Run.Store);
        Give({Label("A1", "K"), Label("B2", "K"), Label("A1", "K")});
        // The terminal is shared by the cases, so waits from an earlier one would be counted
        // again.
        Terminal.Waits.clear();
        Terminal.TypeLine(c.code);
        SearchByCode(Run);
        EXPECT_EQ(Run.Store.CurrentIndex, c.current) << c.code;
        EXPECT_EQ(Terminal.Waits, c.notice ? std::vector<int>{1000} : std::vector<int>{}) << c.code;
        if (c.notice) {
            EXPECT_EQ(Terminal.LastShown.RowText(11, 36, 46), "Code Found!") << c.code;
        }
        EXPECT_EQ(Screen(), MainScreenShowing(Run.Store.Slot(c.current))) << c.code;
    }
}

TEST_F(CommandsTest, SearchWithNoLabelShowsSlotOne) {
    Give({});
    Terminal.TypeLine("X");
    SearchByCode(Run);
    // The index goes from 0 to 1 although RecordCount is 0, so slot 1 is shown with its
    // placeholder text.
    EXPECT_EQ(Run.Store.CurrentIndex, 1);
    EXPECT_EQ(Screen(), MainScreenShowing(PlaceholderText()));
}

TEST(TitleText, KeepsAsciiFromTheBlankUpAndMarksEveryOtherByte) {
    struct Case {
        const char* Name;
        std::string Text;
        std::string Title;
    };
    // The control bytes are given with a length of 8, because a plain C string would end at the
    // leading zero. The literal with 0xE1 is split before the e, which would otherwise be read as
    // one more hex digit.
    const Case cases[] = {
        {"plain ASCII", " A1-b~", " A1-b~"},
        {"empty", "", ""},
        {"control bytes", std::string("\0A\x01\t\r\n\x1B\x1F", 8), "?A??????"},
        {"DEL is ASCII and kept", "A\x7F", "A\x7F"},
        {"bytes above 127, one mark each",
         "Gr\x81\xE1"
         "e \x80\xFF",
         "Gr??e ??"},
        {"bytes that happen to form UTF-8 are code page 437 all the same", "\xC3\xA9", "??"},
    };
    for (const Case& c : cases) EXPECT_EQ(TitleText(c.Text), c.Title) << c.Name;
}

TEST(CommandKeys, UpperAndLowerCaseAndExtendedCodesReachTheSameCommands) {
    EXPECT_TRUE(IsQuitKey('q'));
    EXPECT_TRUE(IsQuitKey('Q'));
    // The quit test has to accept the extended key as well as the letter in either case.
    EXPECT_TRUE(IsQuitKey(ExtendedKey::PageDown));
    EXPECT_FALSE(IsQuitKey('x'));
}

TEST(FitReason, CutsAReasonToItsRoomKeepingTheEndOfAPath) {
    struct Case {
        std::string Reason;
        std::size_t Room;
        std::string Shown;
    };
    // In the second case the words take 27 cells and the dots 3, which leaves 10 of the 40 for
    // "s/LPT1.PRN". A reason without a path, or whose words fill the room, loses its end instead:
    // 27 characters and the dots make 30.
    const Case cases[] = {
        {"Broken pipe: /tmp/p", 30, "Broken pipe: /tmp/p"},
        {"No such file or directory: /home/user/labels/LPT1.PRN", 40,
         "No such file or directory: ...s/LPT1.PRN"},
        {"Print queue labels is paused: the job waits in the queue", 30,
         "Print queue labels is pause..."},
        // Words too long to leave the path any room: cut as any reason.
        {"A very long reason of many words indeed: /x/y", 20, "A very long reaso..."},
        // UTF-8 is counted in cells and cut between characters, from either end.
        {"No such file or directory: /tmp/\u00DCb\u20ACr/\u0434\u0438\u0440/lp0", 40,
         "No such file or directory: ...\u20ACr/\u0434\u0438\u0440/lp0"},
        {"\u65E0\u6CD5\u6253\u5F00\u6253\u5370\u673A", 10, "\u65E0\u6CD5\u6253..."},
        {"\u65E0\u6CD5\u6253\u5F00: /\u6253\u5370\u673A/lp", 16,
         "\u65E0\u6CD5\u6253\u5F00: .../lp"},
        // As the banner shows it: a control character as '?'.
        {"Held\tin queue", 30, "Held?in queue"},
    };
    for (const Case& c : cases) {
        const std::string shown = FitReason(c.Reason, c.Room);
        EXPECT_EQ(shown, c.Shown) << c.Reason;
        EXPECT_LE(TextWidth(shown, TextEncoding::Utf8), static_cast<int>(c.Room)) << c.Reason;
        // One cell may go unused, since a character two cells wide cannot be halved: with room for
        // 10, three such characters and the dots take 9, and a fourth would make 11.
        EXPECT_GE(TextWidth(shown, TextEncoding::Utf8) + 1,
                  static_cast<int>(std::min(
                      c.Room, static_cast<std::size_t>(TextWidth(c.Reason, TextEncoding::Utf8)))))
            << c.Reason;
    }
}

}  // namespace
}  // namespace labeldesk
