// The data file in its two encodings: how each kind of file is read, cut and written back, byte
// for byte, and a code page 437 file made UTF-8 where LABELDESK_ENCODING asks.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "store/data_file.h"
#include "support/test_folder.h"
#include "system/failure.h"

namespace labeldesk {
namespace {

namespace fs = std::filesystem;

// The first three are what the user may ask for, the next two what a load settles on. They need
// not agree: a file of plain ASCII under Detect comes out as Cp437, and one with bytes past ASCII
// under AskUtf8 stays Cp437 until a write converts it.
constexpr EncodingSetting Detect = EncodingSetting::Detect;
constexpr EncodingSetting AskUtf8 = EncodingSetting::Utf8;
constexpr EncodingSetting AskCp437 = EncodingSetting::Cp437;
constexpr TextEncoding Cp437 = TextEncoding::Cp437;
constexpr TextEncoding Utf8 = TextEncoding::Utf8;
const std::string Mark(ByteOrderMark);

// Counts copies of the text, not bytes: 31 copies of the two-byte \xC3\xA9 make 62 bytes but 31
// characters. Zero or fewer times gives an empty string.
std::string Repeated(std::string_view text, int times) {
    std::string repeated;
    for (int n = 0; n < times; ++n) repeated += text;
    return repeated;
}

// Comparing bytes cannot show whether a save wrote the same content again, so the tests compare
// file numbers: a new file put in the old one's place has another number. A rewrite in place would
// not show here. A file that cannot be examined gives 0.
ino_t InodeOf(const std::string& name) {
    struct stat info {};
    return ::stat(name.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Load plays the part of a program start, so one test can go through several runs on the same
// file. File and Store carry over between calls in a test, and the results are read from the disk
// under Name, with the kept copy under Name + "~".
class DataFileEncodingTest : public ::testing::Test {
  protected:
    void SetUp() override { Name = (Dir / "QEVA.DAT").string(); }

    // A fresh run on the bytes under the setting.
    void Load(std::string_view bytes, EncodingSetting setting) {
        // Starts from a blank state so that flags of an earlier load, such as MadeUtf8, cannot
        // satisfy or spoil the checks of the next one.
        File = DataFile{};
        File.DataFileName = Name;
        File.Setting = setting;
        // The bytes may be the file's own content, as in Load(ReadBytes(Name), ...): that string
        // lives until the call ends, so writing over the file does not disturb the view.
        WriteBytes(Name, bytes);
        // A copy left by an earlier case would make the checks for Name + "~" see the wrong run.
        // Removing a file that is not there is no error.
        fs::remove(Name + "~");
        // The store outlives a single Load, so the labels of the run before have to go before the
        // new ones are read.
        ClearAllSlots(Store);
        LoadDatabase(Store, File, nullptr);
    }
    // The current label's code replaced, so that a save has something to write.
    void Edit(const std::string& code) { Store.Slot(Store.CurrentIndex).LabelCode = code; }

    // Folder must stay above Dir: members are initialised in the order they are declared, and Dir
    // asks Folder for its path.
    const TempDir Folder;
    const fs::path Dir = Folder.Path();
    std::string Name;
    DataFile File;
    LabelStore Store;
};

// A row is taken through two rounds. The first saves the labels untouched and compares the bytes,
// which shows what loading alone changed. The second edits the sort key, saves, and reads the file
// back under the same setting, which shows that the encoding and the mark survive a real write.
TEST_F(DataFileEncodingTest, EachKindOfFileIsReadAndWrittenBackInItsOwnEncoding) {
    struct Case {
        const char* What;
        std::string Bytes;
        EncodingSetting Setting;
        TextEncoding Encoding;
        LabelRecord First;
        // The file after a save of the labels as read; empty: the bytes as they were.
        std::string Saved;
        // The file was cut or changed on the way in: it is kept as NAME~ at the save.
        bool Kept;
    };
    // Seven bytes that are six characters in UTF-8 and seven glyphs in code page 437, so the same
    // text serves for both readings. Elsewhere a literal is split after an escape when a letter
    // such as "e" or "B" follows, because a hex escape takes in as many hex digits as it finds.
    const std::string cafe = "CAF\xC3\x89-1";
    const std::vector<Case> cases = {
        {"code page 437 with bytes past ASCII",
         Lines({"caf\x82-1", "K", "\xAB kg", "\x01\x7F\xFF", "", "", ""}),
         Detect,
         Cp437,
         {"caf\x82-1", "K", {"\xAB kg", "\x01\x7F\xFF", "", "", ""}},
         "",
         false},
        {"UTF-8 without a mark",
         Lines({cafe, "K",
                "Ren\xC3\xA9"
                "e Lef\xC3\xA8vre",
                "", "", "", ""}),
         Detect,
         Utf8,
         {cafe,
          "K",
          {"Ren\xC3\xA9"
           "e Lef\xC3\xA8vre",
           "", "", "", ""}},
         "",
         false},
        {"UTF-8 with its mark, which is no part of the code",
         Mark + Lines({"\xC5\x81\xC3\xB3"
                       "d\xC5\xBA",
                       "K", "", "", "", "", ""}),
         Detect,
         Utf8,
         {"\xC5\x81\xC3\xB3"
          "d\xC5\xBA",
          "K",
          {"", "", "", "", ""}},
         "",
         false},
        {"a mark on Unix lines: the mark stays, the lines end in CR LF",
         Mark + Lines({"\xC3\x98", "K", "", "", "", "", ""}, "\n"),
         Detect,
         Utf8,
         {"\xC3\x98", "K", {"", "", "", "", ""}},
         Mark + Lines({"\xC3\x98", "K", "", "", "", "", ""}),
         false},
        {"ASCII alone",
         Lines({"CODE", "K", "1 Main St", "", "", "", ""}),
         Detect,
         Cp437,
         {"CODE", "K", {"1 Main St", "", "", "", ""}},
         "",
         false},
        {"ASCII alone, UTF-8 asked for",
         Lines({"CODE", "K", "1 Main St", "", "", "", ""}),
         AskUtf8,
         Utf8,
         {"CODE", "K", {"1 Main St", "", "", "", ""}},
         "",
         false},
        {"an over-long form",
         Lines({"A\xC0\xAF", "K", "", "", "", "", ""}),
         Detect,
         Cp437,
         {"A\xC0\xAF", "K", {"", "", "", "", ""}},
         "",
         false},
        {"a surrogate",
         Lines({"A\xED\xA0\x80", "K", "", "", "", "", ""}),
         Detect,
         Cp437,
         {"A\xED\xA0\x80", "K", {"", "", "", "", ""}},
         "",
         false},
        {"a character cut short",
         Lines({"A\xE2\x82-1", "K", "\xC3\xA9", "", "", "", ""}),
         Detect,
         Cp437,
         {"A\xE2\x82-1", "K", {"\xC3\xA9", "", "", "", ""}},
         "",
         false},
        {"a character the file ends inside",
         "\xC3\xA9\r\nK\r\n\xE2\x82",
         Detect,
         Cp437,
         {"\xC3\xA9", "K", {"\xE2\x82", "", "", "", ""}},
         Lines({"\xC3\xA9", "K", "\xE2\x82", "", "", "", ""}),
         false},
        {"valid UTF-8 read as code page 437",
         Lines({cafe, "K", "", "", "", "", ""}),
         AskCp437,
         Cp437,
         {cafe, "K", {"", "", "", "", ""}},
         "",
         false},
        {"a mark read as code page 437",
         Mark + Lines({"C", "K", "", "", "", "", ""}),
         AskCp437,
         Cp437,
         {Mark + "C", "K", {"", "", "", "", ""}},
         "",
         false},
        {"thirty-one letters cut to thirty, never inside one",
         Lines({"C", "K", Repeated("\xC3\xA9", 31), "", "", "", ""}),
         Detect,
         Utf8,
         {"C", "K", {Repeated("\xC3\xA9", 30), "", "", "", ""}},
         Lines({"C", "K", Repeated("\xC3\xA9", 30), "", "", "", ""}),
         true},
        {"two-cell characters count two",
         Lines({Repeated("\xE6\x9D\xB1", 8), Repeated("\xE6\x9D\xB1", 6), "", "", "", "", ""}),
         Detect,
         Utf8,
         {Repeated("\xE6\x9D\xB1", 7), Repeated("\xE6\x9D\xB1", 5), {"", "", "", "", ""}},
         Lines({Repeated("\xE6\x9D\xB1", 7), Repeated("\xE6\x9D\xB1", 5), "", "", "", "", ""}),
         true},
        {"fifteen two-byte letters fill the code",
         Lines({Repeated("\xC3\xA9", 15), "K", "", "", "", "", ""}),
         Detect,
         Utf8,
         {Repeated("\xC3\xA9", 15), "K", {"", "", "", "", ""}},
         "",
         false},
        {"a letter and its combining mark are composed",
         Lines({"Rene\xCC\x81"
                "e",
                "K", "", "", "", "", ""}),
         Detect,
         Utf8,
         {"Ren\xC3\xA9"
          "e",
          "K",
          {"", "", "", "", ""}},
         Lines({"Ren\xC3\xA9"
                "e",
                "K", "", "", "", "", ""}),
         true},
        {"control and zero-width characters are not stored",
         Lines({"A\xE2\x80\x8B"
                "B\tC\xC3\xA9",
                "K", "", "", "", "", ""}),
         Detect,
         Utf8,
         {"ABC\xC3\xA9", "K", {"", "", "", "", ""}},
         Lines({"ABC\xC3\xA9", "K", "", "", "", "", ""}),
         true},
        {"bytes no UTF-8 after a mark: code page 437 byte for byte, the mark's bytes the glyphs "
         "typed",
         Mark + Lines({"A\x82"
                       "B",
                       "K", "", "", "", "", ""}),
         Detect,
         Cp437,
         {Mark + "A\x82"
                 "B",
          "K",
          {"", "", "", "", ""}},
         "",
         false},
    };
    // The cut rows show that limits count cells, not bytes. A line of thirty-one é keeps thirty,
    // which is 60 bytes. A code holds fifteen cells, so of eight two-cell characters (16 cells)
    // seven stay (14 cells), and the odd cell is left empty rather than filled with half a
    // character.
    for (const Case& c : cases) {
        Load(c.Bytes, c.Setting);
        ASSERT_EQ(Store.RecordCount, 1) << c.What;
        EXPECT_EQ(Store.Encoding, c.Encoding) << c.What;
        EXPECT_EQ(Store.Slot(1), c.First) << c.What;
        const ino_t before = InodeOf(Name);
        SaveDatabase(Store, File);
        const std::string saved = c.Saved.empty() ? c.Bytes : c.Saved;
        EXPECT_EQ(ReadBytes(Name), saved) << c.What;
        // A file that already held what a save writes is not written again.
        if (saved == c.Bytes) {
            EXPECT_EQ(InodeOf(Name), before) << c.What;
        }
        // Different bytes alone do not call for a copy. Unix line ends made CR LF, or missing last
        // lines filled in, lose nothing of the labels; a cut, composed or dropped character does.
        EXPECT_EQ(fs::exists(Name + "~"), c.Kept) << c.What;
        if (c.Kept) {
            EXPECT_EQ(ReadBytes(Name + "~"), c.Bytes) << c.What;
        }
        // Holds for the row that asks for UTF-8 as well: ASCII has the same bytes in both
        // encodings, so there is nothing to convert.
        EXPECT_FALSE(File.MadeUtf8) << c.What;

        // An edit is written in the file's own encoding, the mark with it.
        Store.Slot(1).SortKey = "NEW";
        SaveDatabase(Store, File);
        // Copied before Load clears the table, so the labels read back are compared with what was
        // in memory at the save.
        LabelRecord edited = Store.Slot(1);
        Load(ReadBytes(Name), c.Setting);
        EXPECT_EQ(Store.Encoding, c.Encoding) << c.What;
        EXPECT_EQ(Store.Slot(1), edited) << c.What;
        // Also holds where the mark is read as code page 437: its three bytes are then the start
        // of the code, and are written first for that reason.
        EXPECT_EQ(ReadBytes(Name).starts_with(Mark), c.Bytes.starts_with(Mark)) << c.What;
    }
}

// A file that does not exist has no bytes to judge by, so the setting alone decides.
TEST_F(DataFileEncodingTest, ANewFileIsUtf8OnlyWhereUtf8IsAskedFor) {
    for (const EncodingSetting setting : {Detect, AskUtf8, AskCp437}) {
        fs::remove(Name);
        File = DataFile{};
        File.DataFileName = Name;
        File.Setting = setting;
        LoadDatabase(Store, File, nullptr);
        // The first check ties the load to EncodingOfNewFile, the second pins the answer itself,
        // so that both going wrong together would still be noticed.
        EXPECT_EQ(Store.Encoding, EncodingOfNewFile(setting));
        EXPECT_EQ(Store.Encoding == Utf8, setting == AskUtf8);
        File = DataFile{};
    }
}

TEST_F(DataFileEncodingTest, ALabelAddedToAFileOfAMarkAloneIsItsFirst) {
    // The mark must not count as a first line, or the table would start with a label that has an
    // empty code.
    Load(Mark, Detect);
    EXPECT_EQ(Store.RecordCount, 0);
    ASSERT_TRUE(AddSlot(Store));
    Store.Slot(1) = {
        "\xC3\x98"
        "1",
        "K",
        {"", "", "", "", ""}};
    // The add goes behind the mark already in the file: the bytes expected below hold one mark, at
    // the very start.
    AppendRecordToFile(Store, File);
    EXPECT_EQ(ReadBytes(Name), Mark + Lines({"\xC3\x98"
                                             "1",
                                             "K", "", "", "", "", ""}));
    const LabelRecord added = Store.Slot(1);
    Load(ReadBytes(Name), Detect);
    EXPECT_EQ(Store.RecordCount, 1);
    EXPECT_EQ(Store.Slot(1), added);
}

// Code page 437 bytes and the UTF-8 of their glyphs: é, ½, the smiling face, the house and the
// blank of 0xFF.
const std::string OldLine = "caf\x82 \xAB \x01\x7F\xFF";
// Ten bytes become seventeen but stay ten characters: 82 gives C3 A9, AB gives C2 BD, 01 gives E2
// 98 BA, 7F gives E2 8C 82 and FF gives C2 A0. The bytes 01 and 7F matter most, since they are
// glyphs here and would be control characters if carried over by value.
const std::string NewLine = "caf\xC3\xA9 \xC2\xBD \xE2\x98\xBA\xE2\x8C\x82\xC2\xA0";

TEST_F(DataFileEncodingTest, ACodePage437FileIsMadeUtf8AtItsFirstWriteByItsGlyphs) {
    const std::string old = Lines({"C1", "K", OldLine, "", "", "", ""});
    Load(old, AskUtf8);
    // The load only notes that a conversion is due. Until a write succeeds, the table keeps the
    // encoding of the file on disk.
    EXPECT_EQ(Store.Encoding, Cp437);
    EXPECT_TRUE(File.ToBeMadeUtf8);

    // Nothing else changed: the conversion is what the setting asks for, so the quit makes it.
    SaveDatabase(Store, File);
    EXPECT_EQ(ReadBytes(Name), Lines({"C1", "K", NewLine, "", "", "", ""}));
    EXPECT_EQ(ReadBytes(Name + "~"), old);
    EXPECT_TRUE(File.MadeUtf8);
    EXPECT_EQ(Store.Encoding, Utf8);
    // The table is converted along with the file; otherwise the next save would write code page
    // 437 bytes into a UTF-8 file.
    EXPECT_EQ(Store.Slot(1).Lines[0], NewLine);

    // Once UTF-8, an edit is written in UTF-8, and the backup stays the file as it was.
    Edit("C2");
    SaveDatabase(Store, File);
    EXPECT_EQ(ReadBytes(Name), Lines({"C2", "K", NewLine, "", "", "", ""}));
    EXPECT_EQ(ReadBytes(Name + "~"), old);

    // Read again without asking, the file is UTF-8.
    Load(ReadBytes(Name), Detect);
    EXPECT_EQ(Store.Encoding, Utf8);
    EXPECT_EQ(Store.Slot(1).Lines[0], NewLine);
    // The converted line still fits its field, so reading it back cuts nothing.
    EXPECT_FALSE(File.LoadDropped);
}

TEST_F(DataFileEncodingTest, EveryCodePage437GlyphTakesOneCellInUtf8) {
    // So that a field made UTF-8 keeps every character it showed, nothing cut.
    for (int byte = 0; byte < 256; ++byte) {
        // Built by count and character, so that byte 0 gives a field of one character and not an
        // empty one.
        const std::string field(1, static_cast<char>(byte));
        // The at(0) throws if a byte yields no character, which fails the test instead of reading
        // past the end.
        EXPECT_EQ(CellWidth(CharactersOf(field, Cp437).at(0)), 1) << byte;
    }
}

TEST_F(DataFileEncodingTest, TheLabelsPastThe300thAreMadeUtf8Too) {
    for (const bool crLf : {true, false}) {
        const char* end = crLf ? "\r\n" : "\n";
        // Among CR LF lines a line feed alone is a character of its field, shown as its glyph.
        const std::string oldField = crLf ? "\xB0\n\xB1" : "\xB0\xB1";
        // With CR LF the three bytes B0 0A B1 become three glyphs, the line feed turning into E2
        // 97 99. On Unix lines a line feed would end the field, so that pass leaves it out.
        const std::string newField =
            crLf ? "\xE2\x96\x91\xE2\x97\x99\xE2\x96\x92" : "\xE2\x96\x91\xE2\x96\x92";
        std::string head, expected;
        // Builds the file as it is and as it should be, side by side. The last label in the table
        // is expected as EDITED because it is the current one after a load, and so the one Edit
        // changes.
        for (int n = 1; n <= MaxLabels; ++n) {
            head += Lines({"C" + std::to_string(n), "K", OldLine, oldField, "", "", ""}, end);
            expected += Lines({n == MaxLabels ? "EDITED" : "C" + std::to_string(n), "K", NewLine,
                               newField, "", "", ""});
        }
        const std::string tail = Lines({"C301", "K", OldLine, oldField, "", "", ""}, end);
        // Lines ends in CR LF here even for the Unix pass: the label past the table gets the same
        // line ends as the rest.
        const std::string newTail = Lines({"C301", "K", NewLine, newField, "", "", ""});
        Load(head + tail, AskUtf8);
        // The file holds one label more than the table takes. That label is never in Store, so a
        // save has to carry it over from the file.
        ASSERT_EQ(Store.RecordCount, MaxLabels) << end;
        Edit("EDITED");
        SaveDatabase(Store, File);
        EXPECT_EQ(ReadBytes(Name), expected + newTail) << crLf;
        EXPECT_EQ(ReadBytes(Name + "~"), head + tail) << crLf;

        // A second save of the run copies the labels past the 300th as they now stand.
        Store.Slot(1).SortKey = "AGAIN";
        // By now the file is UTF-8, so the label past the table must be copied as it stands.
        // Converting it a second time would turn the two bytes of é into two glyphs.
        SaveDatabase(Store, File);
        EXPECT_EQ(ReadBytes(Name), Lines({"C1", "AGAIN", NewLine, newField, "", "", ""}) +
                                       expected.substr(expected.find("C2\r\n")) + newTail)
            << crLf;

        Load(ReadBytes(Name), Detect);
        EXPECT_EQ(Store.Encoding, Utf8);
        std::vector<LabelRecord> past;
        // Reads from the file the labels the table had no room for and hands them over one at a
        // time; they are copied here to be checked afterwards.
        ReadLabelsPastTable(File, [&](const LabelRecord& record) { past.push_back(record); });
        ASSERT_EQ(past.size(), 1u) << crLf;
        EXPECT_EQ(past[0].Lines[0], NewLine) << crLf;
        EXPECT_EQ(past[0].Lines[1], newField) << crLf;
    }
}

TEST_F(DataFileEncodingTest, AnAddToAFileToBeMadeUtf8WritesItWholeInUtf8) {
    const std::string old = Lines({"C1", "K", OldLine, "", "", "", ""});
    Load(old, AskUtf8);
    ASSERT_TRUE(AddSlot(Store));
    Store.Slot(2) = {"C2", "K", {"new", "", "", "", ""}};
    // Adding UTF-8 behind code page 437 bytes would leave a file in two encodings, so this add
    // writes the whole file and keeps the old one as a copy, as a converting save does.
    AppendRecordToFile(Store, File);
    EXPECT_EQ(ReadBytes(Name), Lines({"C1", "K", NewLine, "", "", "", ""}) +
                                   Lines({"C2", "K", "new", "", "", "", ""}));
    EXPECT_EQ(ReadBytes(Name + "~"), old);
    EXPECT_EQ(Store.Encoding, Utf8);
    // The quit after it writes the same UTF-8 again.
    const std::string added = ReadBytes(Name);
    SaveDatabase(Store, File);
    EXPECT_EQ(ReadBytes(Name), added);
}

TEST_F(DataFileEncodingTest, AFileAnotherProgramAddedToIsNeitherConvertedNorWrittenOver) {
    const std::string old = Lines({"C1", "K", OldLine, "", "", "", ""});
    Load(old, AskUtf8);
    const std::string theirs = Lines({"THEIRS", "K", "\x82", "", "", "", ""});
    {
        // Appends behind the program's back, after the load. The block closes the stream, so the
        // bytes are in the file before the label is added.
        std::ofstream out(Name, std::ios::binary | std::ios::app);
        out << theirs;
    }
    ASSERT_TRUE(AddSlot(Store));
    Store.Slot(2) = {"C2", "K", {"", "", "", "", ""}};
    // The label goes at the end, in the file's own code page 437, over nothing of theirs.
    AppendRecordToFile(Store, File);
    EXPECT_EQ(ReadBytes(Name), old + theirs + Lines({"C2", "K", "", "", "", "", ""}));
    EXPECT_FALSE(File.MadeUtf8);
    EXPECT_FALSE(fs::exists(Name + "~"));
    // Any later write is refused as before.
    Edit("C3");
    try {
        SaveDatabase(Store, File);
        // Reached only if the save returns. It records the failure without throwing, so the
        // handler below does not swallow it.
        ADD_FAILURE() << "the save was not refused";
    } catch (const RuntimeError& failure) {
        EXPECT_EQ(failure.Code, ChangedElsewhereCode);
    }
    // The refused save left the file as the append made it, without C3.
    EXPECT_EQ(ReadBytes(Name), old + theirs + Lines({"C2", "K", "", "", "", "", ""}));
}

TEST_F(DataFileEncodingTest, AConversionRefusedForAChangeElsewhereLeavesTheTableAsItWas) {
    const std::string old = Lines({"C1", "K", OldLine, "", "", "", ""});
    Load(old, AskUtf8);
    // Replaces the file between the load and the save, so the save finds something other than what
    // was read.
    WriteBytes(Name, Lines({"OTHER", "K", "", "", "", "", ""}));
    Edit("C2");
    try {
        SaveDatabase(Store, File);
        ADD_FAILURE() << "the save was not refused";
    } catch (const RuntimeError& failure) {
        EXPECT_EQ(failure.Code, ChangedElsewhereCode);
    }
    // The table must not run ahead of the file. Had it become UTF-8 although nothing was written,
    // its labels would no longer match the encoding on disk.
    EXPECT_EQ(Store.Encoding, Cp437);
    EXPECT_EQ(Store.Slot(1).Lines[0], OldLine);
    EXPECT_FALSE(File.MadeUtf8);
    EXPECT_FALSE(fs::exists(Name + "~"));
}

TEST_F(DataFileEncodingTest, AnEmergencySaveOfAUtf8FileKeepsItsMark) {
    Load(Mark + Lines({"\xC3\x98"
                       "1",
                       "K", "", "", "", "", ""}),
         Detect);
    Edit(
        "\xC3\x98"
        "2");
    const EmergencySaveResult saved = EmergencySave(Store, File);
    // The emergency save chooses the file's name and returns it; without a name there is nothing
    // to read below.
    ASSERT_FALSE(saved.Name.empty());
    EXPECT_EQ(ReadBytes(saved.Name), Mark + Lines({"\xC3\x98"
                                                   "2",
                                                   "K", "", "", "", "", ""}));
}

}  // namespace
}  // namespace labeldesk

namespace labeldesk {
namespace {

// Code page 437 glyphs typed into a code page 437 file may make bytes that also form UTF-8: every
// byte is kept, and the program can tell that the next start reads them as UTF-8.
TEST_F(DataFileEncodingTest, AWrittenFileWhoseBytesFormUtf8IsToldApart) {
    struct Case {
        const char* Name;
        std::string Code;
        bool ReadsAsUtf8;
    };
    // The byte 82 cannot begin a UTF-8 character, so "caf\x82" is told from UTF-8, while C3 A9
    // typed as two glyphs reads back as a single é. Plain letters are the same in both encodings,
    // so they answer false.
    const Case cases[] = {
        {"plain letters", "A1", false},
        {"code page 437 letters", "caf\x82", false},
        {"the glyphs of a byte-order mark first",
         "\xEF\xBB\xBF"
         "A",
         true},
        {"the glyphs whose bytes are those of \xC3\xA9", "caf\xC3\xA9", true},
    };
    for (const Case& c : cases) {
        // An empty file under Detect is taken as code page 437 and gives an empty table, so the
        // label added next is the first.
        Load("", EncodingSetting::Detect);
        EXPECT_FALSE(WrittenFileReadsAsUtf8(File)) << c.Name << ": nothing was written yet";
        ASSERT_TRUE(AddSlot(Store));
        Store.Slot(1) = {c.Code, "K", {"", "", "", "", ""}};
        AppendRecordToFile(Store, File);
        EXPECT_EQ(ReadBytes(Name), Lines({c.Code, "K", "", "", "", "", ""})) << c.Name;
        // The bytes on disk are right in every case, as checked just above; what differs is how a
        // later start under Detect would understand them.
        EXPECT_EQ(WrittenFileReadsAsUtf8(File), c.ReadsAsUtf8) << c.Name;
        // Where the file was read as code page 437 on purpose, it is read so again.
        File.Setting = EncodingSetting::Cp437;
        EXPECT_FALSE(WrittenFileReadsAsUtf8(File)) << c.Name;
    }
}

}  // namespace
}  // namespace labeldesk
