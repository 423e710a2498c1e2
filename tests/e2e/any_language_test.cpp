// Names in any language, typed through the real program: in a UTF-8 data file each letter shows
// in its own cells, a two-cell character in two, the cursor right after, and q saves the UTF-8
// bytes typed; in a code page 437 file a letter the code page lacks rings the bell and is not
// stored, and the rest is kept as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "e2e/program_fixture.h"

namespace labeldesk::e2e {
namespace {

class AnyLanguageTest : public ProgramTest {
  protected:
    // A field of the Add, typed as it is and as each encoding keeps it.
    struct TypedField {
        int Column, Row;      // where the field starts in the form
        std::string Typed;    // UTF-8, as the terminal sends it
        int TypedCells;       // the cells it takes on the screen
        std::string InCp437;  // what a code page 437 file keeps of it, as the file's bytes
        std::string ShownInCp437;
        int Bells;  // rung in a code page 437 file: one for each letter left out
    };

    static std::string Repeated(const std::string& text, int times) {
        std::string repeated;
        for (int n = 0; n < times; ++n) repeated += text;
        return repeated;
    }

    // Łódź, Ærø, Çanakkale, Ελλάδα, Москва, a CJK name, and 16 two-cell characters in a line of
    // 30 cells.
    static std::array<TypedField, 7> Fields() {
        return {{
            {30, 10, "Łódź-1", 6,
             "\xA2"
             "d-1",
             "ód-1", 2},
            {64, 10, "Ærø", 3, "\x92r", "Ær", 1},
            {30, 11, "Çanakkale", 9,
             "\x80"
             "anakkale",
             "Çanakkale", 0},
            {30, 12, "Ελλάδα", 6, "\xEB\xE0", "δα", 4},
            {30, 13, "Москва", 6, "", "", 6},
            {30, 14, "東京都", 6, "", "", 3},
            {30, 15, Repeated("漢", 16), 32, "", "", 16},
        }};
    }

    int BellsSince(std::size_t from) const {
        const std::string& output = Session.Output();
        return static_cast<int>(
            std::count(output.begin() + static_cast<long>(from), output.end(), '\a'));
    }
};

// A data file of UTF-8 bytes is read as UTF-8: read as code page 437 it would show "CAF├ë-1".
TEST_F(AnyLanguageTest, NamesTypedIntoAUtf8FileShowInTheirCellsAndAreSavedAsTyped) {
    const std::string first = LabelLines({"CAFÉ-1", "Renée", "Renée Lefèvre", "", "", "", ""});
    WriteFileBytes(DataFile(), first);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Session.WaitFor(
        [&] {
            return Session.TextAt(30, 10, 15) == "CAFÉ-1........." &&
                   Session.Cursor() == std::pair{40, 21};
        },
        "the first label shown, read as UTF-8"))
        << Session.Dump();
    EXPECT_EQ(Session.TextAt(30, 11, 30), "Renée Lefèvre" + std::string(17, '.'));

    Session.Type("a");
    ASSERT_TRUE(Session.WaitFor(
        [&] {
            return Session.Cursor() == std::pair{30, 10};
        },
        "the cursor in the code field"));
    for (const TypedField& field : Fields()) {
        Session.Type(field.Typed);
        ASSERT_TRUE(Session.WaitFor(
            [&] {
                return Session.TextAt(field.Column, field.Row, field.TypedCells) == field.Typed &&
                       Session.Cursor() == std::pair{field.Column + field.TypedCells, field.Row};
            },
            "\"" + field.Typed + "\" shown with the cursor right after it"))
            << Session.Dump();
        Session.Press(Key::Enter);
    }
    const std::string fifteen = Repeated("漢", 15);
    ASSERT_TRUE(Session.WaitFor(
        [&] {
            return Session.TextAt(30, 10, 15) == "Łódź-1........." &&
                   Session.TextAt(64, 10, 10) == "Ærø" + std::string(7, '.') &&
                   Session.TextAt(30, 12, 30) == "Ελλάδα" + std::string(24, '.') &&
                   Session.TextAt(30, 14, 30) == "東京都" + std::string(24, '.') &&
                   Session.TextAt(30, 15, 30) == fifteen && Session.Cursor() == std::pair{40, 21};
        },
        "the label added, its last line 15 two-cell characters"))
        << Session.Dump();
    ASSERT_TRUE(Quit());

    const std::string added =
        LabelLines({"Łódź-1", "Ærø", "Çanakkale", "Ελλάδα", "Москва", "東京都", fifteen});
    const std::string saved = ReadFileBytes(DataFile()).value_or("");
    EXPECT_NE(saved.find(added), std::string::npos) << saved;
    EXPECT_NE(saved.find(first), std::string::npos) << saved;
    EXPECT_EQ(saved.size(), first.size() + added.size()) << saved;
}

// The same names typed into a code page 437 file: each letter the code page lacks rings the bell
// and leaves nothing behind, the cursor stays after what was kept, and q saves the code page's
// bytes of the letters it has.
TEST_F(AnyLanguageTest, NamesTypedIntoACodePage437FileRingForEachLetterItLacks) {
    const std::string first = LabelLines({"Caf\x82", "K", "one", "", "", "", ""});
    WriteFileBytes(DataFile(), first);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Session.WaitFor(
        [&] {
            return Session.TextAt(30, 10, 15) == "Café" + std::string(11, '.') &&
                   Session.Cursor() == std::pair{40, 21};
        },
        "the first label shown"))
        << Session.Dump();

    const std::size_t before = Session.Output().size();
    Session.Type("a");
    ASSERT_TRUE(Session.WaitFor(
        [&] {
            return Session.Cursor() == std::pair{30, 10};
        },
        "the cursor in the code field"));
    int bells = 0;
    for (const TypedField& field : Fields()) {
        Session.Type(field.Typed);
        bells += field.Bells;
        const int kept = static_cast<int>(field.InCp437.size());
        ASSERT_TRUE(Session.WaitFor(
            [&] {
                return BellsSince(before) == bells &&
                       Session.TextAt(field.Column, field.Row, kept) == field.ShownInCp437 &&
                       Session.Cursor() == std::pair{field.Column + kept, field.Row};
            },
            std::to_string(field.Bells) + " bells for \"" + field.Typed +
                "\" and the cursor after what was kept"))
            << "bells so far " << BellsSince(before) << "\n"
            << Session.Dump();
        Session.Press(Key::Enter);
    }
    ASSERT_TRUE(Session.WaitFor(
        [&] {
            return Session.TextAt(30, 10, 15) == "ód-1" + std::string(11, '.') &&
                   Session.TextAt(30, 12, 30) == "δα" + std::string(28, '.') &&
                   Session.TextAt(30, 15, 30) == std::string(30, '.') &&
                   Session.Cursor() == std::pair{40, 21};
        },
        "the label added with what the code page has"))
        << Session.Dump();
    ASSERT_TRUE(Quit());
    EXPECT_EQ(BellsSince(before), bells);

    std::string added;
    for (const TypedField& field : Fields()) added += field.InCp437 + "\r\n";
    const std::string saved = ReadFileBytes(DataFile()).value_or("");
    EXPECT_NE(saved.find(added), std::string::npos) << saved;
    EXPECT_NE(saved.find(first), std::string::npos) << saved;
    EXPECT_EQ(saved.size(), first.size() + added.size()) << saved;
}

// In a terminal whose locale is not UTF-8, a UTF-8 file's letters the locale cannot show are
// '?', a two-cell character '?' and a blank, and the form stays where it belongs: the dots after
// them stand in their columns.
TEST_F(AnyLanguageTest, OutsideAUtf8LocaleLettersTheLocaleLacksAreQuestionMarks) {
    WriteFileBytes(DataFile(), LabelLines({"CAFÉ-1", "K", "Łódź 東京", "", "", "", ""}));
    ASSERT_TRUE(Start({}, {{"LANG", "C"}, {"LC_ALL", "C"}}));
    ASSERT_TRUE(Session.WaitFor(
        [&] {
            return Session.TextAt(30, 10, 15) == "CAFE-1........." &&
                   Session.Cursor() == std::pair{40, 21};
        },
        "the label shown"))
        << Session.Dump();
    EXPECT_EQ(Session.TextAt(30, 11, 30), "?od? ? ? " + std::string(21, '.')) << Session.Dump();
    EXPECT_TRUE(Quit());
}

}  // namespace
}  // namespace labeldesk::e2e

namespace labeldesk::e2e {
namespace {

// A UTF-8 file's labels are found and printed as they are stored: S finds a code typed in
// letters code page 437 lacks, K prints the labels of such a sort key, and the printer gets the
// file's UTF-8 bytes.
TEST_F(AnyLanguageTest, AUtf8FilesLabelsAreFoundAndPrintedAsTheyAreStored) {
    WriteFileBytes(DataFile(), LabelLines({"ALPHA", "Oslo", "Ærø Øst", "", "", "", ""}) +
                                   LabelLines({"ŁÓDŹ-1", "Kraków", "Paweł Żółć", "ul. Długa 5", "",
                                               "", "Polska"}) +
                                   LabelLines({"OMEGA", "Oslo", "Søren", "", "", "", ""}));
    ASSERT_TRUE(Start());
    auto shows = [&](const std::string& code, int codeCells, const std::string& line1,
                     int lineCells) {
        return Session.WaitFor(
            [&] {
                return Session.TextAt(30, 10, 15) ==
                           code + std::string(static_cast<std::size_t>(15 - codeCells), '.') &&
                       Session.TextAt(30, 11, 30) ==
                           line1 + std::string(static_cast<std::size_t>(30 - lineCells), '.') &&
                       Session.Cursor() == std::pair{40, 21};
            },
            "the label " + code);
    };
    ASSERT_TRUE(shows("OMEGA", 5, "Søren", 5)) << Session.Dump();

    Session.Type("s");
    ASSERT_TRUE(Session.WaitFor(
        [&] {
            return Session.Cursor() == std::pair{35, 12};
        },
        "the question for the code"));
    TypeLine("ŁÓDŹ-1");
    ASSERT_TRUE(Session.WaitForText(36, 11, "Code Found!")) << Session.Dump();
    ASSERT_TRUE(shows("ŁÓDŹ-1", 6, "Paweł Żółć", 10)) << Session.Dump();

    Session.Type("k");
    ASSERT_TRUE(Session.WaitFor(
        [&] {
            return Session.Cursor() == std::pair{37, 13};
        },
        "the sort key question"));
    TypeLine("Kraków");
    ASSERT_TRUE(Session.WaitFor(
        [&] {
            return Session.TextAt(18, 11, 46) == "Make Sure Printer is ON-LINE and Press any Key";
        },
        "the printer-ready prompt"))
        << Session.Dump();
    Session.Type(" ");
    // As after every print by key, the form is back on the last label.
    ASSERT_TRUE(shows("OMEGA", 5, "Søren", 5)) << Session.Dump();
    EXPECT_EQ(ReadFileBytes(PrinterFile()), "Paweł Żółć\r\nul. Długa 5\r\n\r\n\r\nPolska\r\n \r\n");
    ASSERT_TRUE(Quit());
}

}  // namespace
}  // namespace labeldesk::e2e

namespace labeldesk::e2e {
namespace {

// Glyphs typed into a code page 437 file whose bytes happen to form UTF-8 (├⌐ are the bytes of
// é) are saved as typed, and the program says that the next start reads them as UTF-8.
TEST_F(AnyLanguageTest, ACodePage437FileWhoseBytesCameToFormUtf8IsSaidSo) {
    const std::string first = LabelLines({"A1", "K", "one", "", "", "", ""});
    WriteFileBytes(DataFile(), first);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForLabel("A1", "one"));
    Session.Type("a");
    ASSERT_TRUE(TypeFields({"caf├⌐", "K", "", "", "", "", ""}));
    ASSERT_TRUE(Session.WaitFor(
        [&] {
            return Session.TextAt(30, 10, 15) == "caf├⌐.........." &&
                   Session.Cursor() == std::pair{40, 21};
        },
        "the label added"))
        << Session.Dump();
    ASSERT_TRUE(Quit());
    EXPECT_EQ(ReadFileBytes(DataFile()),
              first + LabelLines({"caf\xC3\xA9", "K", "", "", "", "", ""}));
    EXPECT_NE(Session.ErrorOutput().find("was written in code page 437, but its bytes also form "
                                         "UTF-8, so the next start reads it as UTF-8; "
                                         "LABELDESK_ENCODING=cp437 reads it as code page 437"),
              std::string::npos)
        << Session.ErrorOutput();
}

}  // namespace
}  // namespace labeldesk::e2e
