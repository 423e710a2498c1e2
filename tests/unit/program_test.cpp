// Start-up and the command loop on a fake terminal: the notice while the data file opens, the
// labels it brings into the form, and the key echo between the loop's marks.
#include "shell/program.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fake_terminal.h"
#include "record_printer.h"
#include "screens/main_screen.h"
#include "support/labels.h"
#include "support/test_folder.h"
#include "tests/expected_colours.h"

namespace labeldesk {
namespace {

namespace fs = std::filesystem;

// Runs StartUp and CommandLoop against a scripted terminal and compares whole screen models. A
// Bench joins terminal, console, printer, store and data file into one Session; keys are queued
// before CommandLoop is called, and the queue has to hold a quit key, since that is what ends the
// loop. The terminal keeps a copy of the screen at each timed wait and each wait for a key, so a
// test can look at moments that later drawing covers. Expected screens are made with the same
// drawing calls and then changed cell by cell.
constexpr std::uint8_t WhiteOnBlue = expected::Attribute(expected::White, expected::Blue);

// Nothing here prints: a job begun is a fault.
class NoPrinter : public Printer {
  public:
    void BeginJob(std::string_view) override { ADD_FAILURE() << "a print job was begun"; }
    bool PrintLabel(const LabelRecord&, TextEncoding) override { return false; }
    PrintOutcome EndJob() override { return {}; }
};

// One run's terminal, console and session; a table case takes a fresh one.
struct Bench {
    // Members are initialised in the order they are declared, so the console follows the terminal
    // it is built on and the session comes after the four objects it is given.
    SnapshotTerminal Terminal;
    Console Keyboard{Terminal};
    NoPrinter LabelPrinter;
    LabelStore Store;
    DataFile File;
    Session Run{Keyboard, LabelPrinter, Store, File};

    ScreenModel& Screen() { return Run.Screen(); }
};

ScreenModel DrawnScreen() {
    ScreenModel screen;
    DrawMainScreen(screen);
    return screen;
}

// Draws just this one label on a fresh form, so text left over from an earlier label shows up as a
// difference.
ScreenModel MainScreenShowing(const LabelRecord& record) {
    ScreenModel screen = DrawnScreen();
    ShowRecord(screen, record);
    return screen;
}

// Bytes as a C string literal would write them, so a failing case names its file readably.
std::string Printable(std::string_view bytes) {
    std::string shown;
    for (char c : bytes) {
        // A plain char may be signed; without the cast a byte such as 0xC9 could be negative and
        // the shift below would index before the digits. As 201 it gives 12 and 9, shown as \xC9.
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte >= 32 && byte < 127) {
            shown += c;
        } else {
            shown += "\\x";
            shown += "0123456789ABCDEF"[byte >> 4];
            shown += "0123456789ABCDEF"[byte & 15];
        }
    }
    return shown;
}

class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override { B.Run.File.DataFileName = (Dir / "QEVA.DAT").string(); }

    void WriteDataFile(const std::string& bytes) {
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before the next call opens it. Binary mode writes line ends as given.
        std::ofstream(B.Run.File.DataFileName, std::ios::binary) << bytes;
    }
    // A fresh run on the same data file, for one case of a table.
    void Fresh(Bench& bench) { bench.Run.File.DataFileName = B.Run.File.DataFileName; }

    // Declared before Dir, which is initialised from its path.
    const TempDir Folder;
    const fs::path Dir = Folder.Path();
    Bench B;
};

using StartUpTest = ProgramTest;

TEST_F(StartUpTest, NoticeNamesTheDataFileInTheStartColoursForHalfASecond) {
    StartUp(B.Run);
    ASSERT_EQ(B.Terminal.Waits, std::vector<int>{500});
    EXPECT_EQ(B.Terminal.KeyWaits, 0);
    // The notice is read from the copy taken at the wait, because StartUp draws the form over it
    // before it returns.
    const ScreenModel& notice = B.Terminal.ShownAtWaits.at(0);
    const std::string line = "Opening DataFile ---> " + B.Run.File.DataFileName;
    // Guards the subtraction below: with a longer temporary path, 80 - line.size() would wrap
    // round to a huge count of spaces.
    ASSERT_LE(line.size(), 80u);
    EXPECT_EQ(notice.RowText(1), line + std::string(80 - line.size(), ' ')) << notice.Dump();
    for (int row = 2; row <= ScreenRows; ++row)
        EXPECT_EQ(notice.RowText(row), std::string(80, ' ')) << "row " << row;
    // Checks the colours of blank cells too. ASSERT ends the test at the first wrong cell instead
    // of reporting one failure for each.
    for (int row = 1; row <= ScreenRows; ++row)
        for (int column = 1; column <= ScreenColumns; ++column)
            ASSERT_EQ(notice.At(column, row).Attr, expected::StartAttribute)
                << "column " << column << " row " << row << "\n"
                << notice.Dump();
    EXPECT_EQ(notice.CursorColumn, 1);
    EXPECT_EQ(notice.CursorRow, 2);
}

TEST_F(StartUpTest, NoticeShowsAUtf8FileNameByItsGlyphsAndAnyOtherNameByteForByte) {
    struct Case {
        const char* Name;
        std::string FileName;
        std::string Shown;  // code page 437 bytes
    };
    // A name that is not valid UTF-8 as a whole is shown byte for byte: in the last case \xC3
    // opens a two-byte character, but a full stop follows it. The split literal keeps the e from
    // being read as another hex digit of \xE1.
    const Case cases[] = {
        {"plain ASCII", "LABELS.DAT", "LABELS.DAT"},
        {"UTF-8 capital E acute", "\u00C9tiquettes.DAT", "\x90tiquettes.DAT"},
        {"UTF-8 u umlaut and sharp s", "Gr\u00FC\u00DFe.DAT",
         "Gr\x81\xE1"
         "e.DAT"},
        {"UTF-8 without a code page 437 glyph", "\u20AC.DAT", "?.DAT"},
        {"Latin-1, not UTF-8", "\xC9tiquettes.DAT", "\xC9tiquettes.DAT"},
        {"UTF-8 cut short", "Caf\xC3.DAT", "Caf\xC3.DAT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + ": \"" + Printable(c.FileName) + "\"");
        Bench b;
        b.Run.File.DataFileName = (Dir / c.FileName).string();
        StartUp(b.Run);
        const ScreenModel& notice = b.Terminal.ShownAtWaits.at(0);
        const std::string line = "Opening DataFile ---> " + (Dir / "").string() + c.Shown;
        // Reads one column past the expected text. The blank there shows that the name ends where
        // it should, as a two-byte character shown as two glyphs would push it further right.
        EXPECT_EQ(notice.RowText(1, 1, static_cast<int>(line.size()) + 1), line + " ")
            << notice.Dump();
    }
}

TEST_F(StartUpTest, PaintsEveryLabelInTurnAndLeavesTheLastCurrentAndShown) {
    // A bell in a label's text rings as the label is painted, so the rings count the labels
    // painted on the way to the last one; the last is shorter, so leftovers would show.
    const LabelRecord last{"C3", "K3", {"short", "", "", "", ""}};
    WriteDataFile(LabelLines({"FIRST-CODE-LONG", "KEY-ONE-10", "ring\a", std::string(30, 'x'),
                              "three", "four", "five"}) +
                  LabelLines({"SECOND", "K2", "ring\a", "two", "", "", "5"}) +
                  LabelLines({"C3", "K3", "short", "", "", "", ""}));
    StartUp(B.Run);
    EXPECT_EQ(B.Run.Store.RecordCount, 3);
    EXPECT_EQ(B.Run.Store.CurrentIndex, 3);
    EXPECT_EQ(B.Run.Store.Slot(3), last);
    ScreenModel expected = MainScreenShowing(last);
    // One ring from each of the two labels before the last, which has no bell itself.
    expected.BellsRung = 2;
    EXPECT_EQ(B.Screen(), expected) << B.Screen().Dump();
    // The slots past the labels are cleared: a search or print there shows dots, not old text.
    EXPECT_EQ(B.Run.Store.Slot(4), PlaceholderText());
}

TEST_F(StartUpTest, AFileWithoutLabelsLeavesTheFormsDotsAndNoLabelCurrent) {
    struct Case {
        const char* Name;
        bool Exists;
        std::string Bytes;
    };
    // In the last case a whole label follows the \x1A mark, and it must not be loaded.
    const Case cases[] = {
        {"missing", false, ""},
        {"empty", true, ""},
        {"only the end-of-file mark", true, "\x1A" + LabelLines({"AFTER", "", "", "", "", "", ""})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The cases share one path, so a file written by an earlier case has to go before the
        // missing one is tried.
        fs::remove(B.Run.File.DataFileName);
        if (c.Exists) WriteDataFile(c.Bytes);
        Bench b;
        Fresh(b);
        StartUp(b.Run);
        EXPECT_EQ(b.Run.Store.RecordCount, 0);
        EXPECT_EQ(b.Run.Store.CurrentIndex, 0);
        EXPECT_EQ(b.Screen(), DrawnScreen()) << b.Screen().Dump();
        // Slot 1 is what a search finds when there is no label.
        EXPECT_EQ(b.Run.Store.Slot(1), PlaceholderText());
    }
}

class CommandLoopTest : public ProgramTest {
  protected:
    // The base SetUp comes first to set the data file's name. StartUp is not run in these tests,
    // so the form it would leave is drawn here.
    void SetUp() override {
        ProgramTest::SetUp();
        DrawMainScreen(B.Screen());
    }
};

TEST_F(CommandLoopTest, MarksTheKeyEntryBetweenAngleBracketsOnRow21) {
    B.Terminal.Type("q");
    CommandLoop(B.Run);
    const ScreenModel& waiting = B.Terminal.Seen.at(0);
    ScreenModel expected = DrawnScreen();
    // Cells counts from 0 while At and the cursor count from 1: [20][38] is column 39 of row 21
    // and [20][40] is column 41, which leaves column 40 between the marks for the key.
    expected.Cells[20][38] = Cell{'<', WhiteOnBlue};
    expected.Cells[20][40] = Cell{'>', WhiteOnBlue};
    expected.CursorColumn = 40;
    expected.CursorRow = 21;
    EXPECT_EQ(waiting, expected) << waiting.Dump();
}

TEST_F(CommandLoopTest, EchoesTheKeyAtColumn40ByTheConsolesWritingRules) {
    struct Case {
        const char* Name;
        std::uint8_t Key;
        bool Shows;  // else column 40 keeps the key before
        int Bells;
    };
    const Case cases[] = {
        {"a letter without a command", 'x', true, 0},
        {"a digit", '7', true, 0},
        {"a code page 437 letter", 0x81, true, 0},
        {"Ctrl-A shows its glyph", 1, true, 0},
        {"Enter goes back to column 1", 13, false, 0},
        {"Backspace steps back to column 39", 8, false, 0},
        {"the bell rings", 7, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Bench b;
        DrawMainScreen(b.Screen());
        // The z puts a known character in column 40 before the key under test, and q ends the
        // loop. The three copies in Seen are thus the screen before z, after z and after the key.
        b.Terminal.Type("z").Press(CodePageKey(static_cast<char>(c.Key))).Type("q");
        CommandLoop(b.Run);
        ASSERT_EQ(b.Terminal.Seen.size(), 3u);
        // The screen as the next key is awaited, against the one before the key.
        ScreenModel expected = b.Terminal.Seen[1];
        // Where the key shows no glyph, the z has to stay. The cursor is compared as well, so it
        // must be back where the loop waits even after Enter or Backspace moved it.
        if (c.Shows) expected.Cells[20][39] = Cell{CharacterOfByte(c.Key), WhiteOnBlue};
        expected.BellsRung += c.Bells;
        EXPECT_EQ(b.Terminal.Seen[2], expected) << b.Terminal.Seen[2].Dump();
        EXPECT_EQ(b.Terminal.Seen[1].At(40, 21), (Cell{'z', WhiteOnBlue}));
    }
}

TEST_F(CommandLoopTest, QuitKeysEndTheLoopAfterTheirEcho) {
    struct Case {
        const char* Name;
        KeyEvent Key;
        std::uint8_t Echo;
    };
    const Case cases[] = {
        {"Q", CharKey('Q'), 'Q'},
        {"q", CharKey('q'), 'q'},
        {"Page Down, whose extended code is Q", ExtKey(ExtendedKey::PageDown), 'Q'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Bench b;
        DrawMainScreen(b.Screen());
        // The z is there to be left over: if the loop read on after the quit key, the queue would
        // end up empty.
        b.Terminal.Press(c.Key).Type("z");
        CommandLoop(b.Run);
        EXPECT_EQ(b.Terminal.Keys.size(), 1u) << "a key after the quit was read";
        EXPECT_EQ(b.Terminal.KeyWaits, 1);
        EXPECT_EQ(b.Screen().At(40, 21), (Cell{c.Echo, WhiteOnBlue})) << b.Screen().Dump();
        // The echo in column 40 moved the cursor on by one, and nothing moves it back once the
        // loop ends.
        EXPECT_EQ(b.Screen().CursorColumn, 41);
        EXPECT_EQ(b.Screen().CursorRow, 21);
    }
}

TEST_F(CommandLoopTest, RunsTheCommandOfEachKeyInEitherCase) {
    LabelStore& store = B.Run.Store;
    ClearAllSlots(store);
    for (const char* code : {"ONE", "TWO", "THREE"})
        store.Slot(++store.RecordCount).LabelCode = code;
    store.CurrentIndex = 3;
    // From label 3, the two p keys step back to 2 and then 1, and the capital N steps on to 2. If
    // either case of letter were ignored, the run would end on another label.
    B.Terminal.Type("ppNq");
    CommandLoop(B.Run);
    EXPECT_EQ(store.CurrentIndex, 2);
    // The code's 15 columns are filled up with dots, so nothing of the longer THREE may remain
    // after TWO.
    EXPECT_EQ(B.Screen().RowText(10, 30, 44), "TWO............") << B.Screen().Dump();
}

}  // namespace
}  // namespace labeldesk
