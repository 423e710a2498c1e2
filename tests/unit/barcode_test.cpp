// The label's code as a barcode: the names taken, what of a code is carried, the room judged for
// the longest code against what zint makes, and sheets read back by real decoders from a 300 dpi
// drawing of the PDF, with the lines beside or above the symbol still whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "label/label_barcode.h"
#include "label/sheet_layout.h"
#include "sheet/barcode_symbol.h"
#include "sheet/render_sheet.h"
#include "support/test_folder.h"
#include "tests/barcode_reading.h"

namespace labeldesk {
namespace {

// Points per millimetre: layouts are measured in millimetres, while PDF words and the areas read
// for barcodes are in points. 25.4 mm times this is 72 points.
constexpr double Mm = 72.0 / 25.4;

TEST(LabelBarcode, EveryKindIsTakenByNameAndAnyOtherIsRefusedListingThem) {
    const struct {
        const char* Text;
        BarcodeKind Kind;
    } taken[] = {{"", BarcodeKind::None},
                 {"none", BarcodeKind::None},
                 {"code128", BarcodeKind::Code128},
                 {"qr", BarcodeKind::Qr},
                 {"datamatrix", BarcodeKind::DataMatrix},
                 {"ean13", BarcodeKind::Ean13},
                 {"upca", BarcodeKind::Upca},
                 {"gs1-128", BarcodeKind::Gs1_128},
                 {"pdf417", BarcodeKind::Pdf417},
                 {"aztec", BarcodeKind::Aztec},
                 {"code39", BarcodeKind::Code39}};
    for (const auto& t : taken) {
        const BarcodeChoice choice = ParseBarcode(t.Text);
        ASSERT_TRUE(choice.Kind) << t.Text;
        EXPECT_EQ(*choice.Kind, t.Kind) << t.Text;
    }
    // Each name of the table is its own kind's.
    for (const BarcodeForm& form : BarcodeForms) EXPECT_EQ(ParseBarcode(form.Name).Kind, form.Kind);
    for (const char* text : {"QR", "ean", "code 128", "code128 ", "1"}) {
        const BarcodeChoice choice = ParseBarcode(text);
        EXPECT_FALSE(choice.Kind) << text;
        EXPECT_NE(choice.Refusal.find("\"" + std::string(text) + "\""), std::string::npos)
            << choice.Refusal;
        EXPECT_NE(choice.Refusal.find("code128, gs1-128, ean13"), std::string::npos)
            << choice.Refusal;
        EXPECT_NE(choice.Refusal.find("hibc-aztec or none"), std::string::npos) << choice.Refusal;
    }
}

TEST(LabelBarcode, ACodeIsCarriedAsItsCharactersWithoutItsTrailingBlanks) {
    // Only the end is trimmed: "  A B  " keeps its leading and inner blanks and becomes "  A B".
    // Trailing NULs go as blanks do, and a code of blanks alone becomes empty. A byte that is not
    // valid UTF-8 is carried as U+FFFD instead of being dropped.
    const struct {
        std::string Code;
        TextEncoding Encoding;
        std::string Carried;
    } cases[] = {
        {"SHELF-A1       ", TextEncoding::Cp437, "SHELF-A1"},
        {"  A B  ", TextEncoding::Cp437, "  A B"},
        {"               ", TextEncoding::Cp437, ""},
        {"", TextEncoding::Cp437, ""},
        {std::string("X1\0\0", 4), TextEncoding::Cp437, "X1"},
        // Code page 437 by its glyphs, as the form shows them; UTF-8 as it is.
        {"caf\x82 \x9C", TextEncoding::Cp437, "caf\u00e9 \u00a3"},
        {"\u0141\u00f3d\u017a-7   ", TextEncoding::Utf8, "\u0141\u00f3d\u017a-7"},
        {"bad\xFFz ", TextEncoding::Utf8, "bad\uFFFDz"},
    };
    for (const auto& c : cases) EXPECT_EQ(BarcodeText(c.Code, c.Encoding), c.Carried) << c.Code;
}

TEST(LabelBarcode, Code128RefusesACodeBeyondPrintableAsciiAndTheMatrixCodesTakeIt) {
    // Printable ASCII runs from the blank to '~'. A tab and DEL are ASCII too, but lie outside
    // that range and are refused like é and €.
    const struct {
        std::string Text;
        bool Code128Takes;
    } cases[] = {
        {"SHELF-A1 ~{}|", true}, {" !", true},         {"caf\u00e9", false},
        {"\u20ac5", false},      {"tab\there", false}, {"del\x7F", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const std::string refusal = BarcodeRefusal(BarcodeKind::Code128, c.Text);
        // An empty refusal means the code is taken. A real one must quote the code and name the
        // two kinds that could carry it, as the checks below demand.
        EXPECT_EQ(refusal.empty(), c.Code128Takes) << refusal;
        if (!c.Code128Takes) {
            EXPECT_NE(refusal.find("\"" + c.Text + "\""), std::string::npos) << refusal;
            EXPECT_NE(refusal.find("qr and datamatrix"), std::string::npos) << refusal;
        }
        // The same six texts, control characters included, are all accepted by the matrix codes.
        EXPECT_EQ(BarcodeRefusal(BarcodeKind::Qr, c.Text), "");
        EXPECT_EQ(BarcodeRefusal(BarcodeKind::DataMatrix, c.Text), "");
    }
}

// The form refuses a label too small at start without libzint: the room it judges by must be what
// zint makes of the longest codes, and no less.
TEST(LabelBarcode, TheRoomJudgedIsWhatZintNeedsForTheLongestCodes) {
    const std::string four = "\U0001D400";  // a character of one cell and four bytes
    const struct {
        BarcodeKind Kind;
        std::vector<std::string> Codes;
    } cases[] = {
        {BarcodeKind::Code128,
         {std::string(15, '~'), std::string(15, 'a'), "aAaAaAaAaAaAaAa", "1a2b3c4d5e6f7g8",
          "123456789012345", " ~ ~ ~ ~ ~ ~ ~ "}},
        {BarcodeKind::Qr,
         {std::string(15, 'a'), "ABCDEFGHIJKLMNO",
          [&] {
              std::string s;
              for (int i = 0; i < 15; ++i) s += four;
              return s;
          }(),
          std::string(45, '\xE2'),
          "\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac"
          "\u20ac\u20ac\u20ac\u20ac\u20ac"}},
        {BarcodeKind::DataMatrix,
         {std::string(15, 'a'), std::string(15, '~'),
          [&] {
              std::string s;
              for (int i = 0; i < 15; ++i) s += four;
              return s;
          }(),
          "\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac"
          "\u20ac"}},
    };
    for (const auto& c : cases) {
        const BarcodeForm& form = FormOf(c.Kind);
        SCOPED_TRACE(form.Name);
        double widest = 0;
        for (const std::string& code : c.Codes) {
            SCOPED_TRACE(code);
            const BarcodeSymbol symbol = MakeBarcode(c.Kind, code, false);
            ASSERT_EQ(symbol.Failure, "");
            EXPECT_FALSE(symbol.Bars.empty());
            EXPECT_LE(symbol.Across, form.LongestAcross);
            if (form.BesideTheLines) {
                EXPECT_EQ(symbol.Across, symbol.Down);
                EXPECT_LE(symbol.Down, form.LongestDown);
            } else {
                EXPECT_NEAR(symbol.Down * form.Module, LinearBarHeight, 0.01);
            }
            widest = std::max(widest, symbol.Across);
        }
        EXPECT_EQ(widest, form.LongestAcross);
    }
}

// Every symbology of the table is drawn by libzint, of some code of the kind it carries, and the
// room the form keeps for it holds the symbol of any code a data file holds (15 characters at
// most), with its text and without; longer codes, which only labeldesk-sheet prints, are
// measured there.
TEST(LabelBarcode, EveryKindMakesASymbolWithinTheRoomKeptForIt) {
    const std::vector<std::string> codes = {"ABCDEFGHIJKLMNO",
                                            "123456789012345",
                                            "590123412345",
                                            "0360002914",
                                            "01234565",
                                            "1234567",
                                            "[01]09501101530003",
                                            "A1234567890123B",
                                            "1HGCM82633A004352",
                                            "FADT",
                                            "1",
                                            "%000393206219912345678101040",
                                            "11210012341234567AB19XY1A",
                                            "12345678901",
                                            "12345678901234567890",
                                            "9780306406157",
                                            "AB12CD",
                                            "131070",
                                            "FADTFADTFADTFAD",
                                            "~~~~~~~~~~~~~~~",
                                            "[01]12345678901231"};
    for (const BarcodeForm& form : BarcodeForms) {
        if (form.Kind == BarcodeKind::None) continue;
        SCOPED_TRACE(form.Name);
        int made = 0;
        BarcodeSizer sizers[] = {{form.Kind, false}, {form.Kind, true}};
        for (const std::string& code : codes) {
            const BarcodeSymbol symbol = MakeBarcode(form.Kind, code);
            if (!symbol.Failure.empty()) {
                EXPECT_NE(symbol.Failure.find(form.Name), std::string::npos) << symbol.Failure;
                EXPECT_EQ(sizers[1].Measure(code).Failure, symbol.Failure);
                continue;
            }
            ++made;
            EXPECT_FALSE(symbol.Bars.empty() && symbol.Dots.empty() && symbol.Hexagons.empty());
            const BarcodeSymbol bare = MakeBarcode(form.Kind, code, false);
            EXPECT_TRUE(bare.Texts.empty()) << code;
            if (code.size() <= LongestCodeCharacters) {
                const BarcodeRoom room = LongestRoom(form.Kind);
                for (const BarcodeSymbol* drawn : {&symbol, &bare}) {
                    EXPECT_LE(drawn->Across * form.Module, room.Along + 0.01) << code;
                    EXPECT_LE(drawn->Down * form.Module, room.Down + 0.01) << code;
                }
            }
            // Only a linear code carries text, where its symbology prints one, and the size alone
            // is what the check makes.
            EXPECT_EQ(symbol.Texts.empty(), form.TextModules == 0) << code;
            const BarcodeSymbol sized = MakeBarcode(form.Kind, code, true, false);
            EXPECT_EQ(sized.Across, symbol.Across);
            EXPECT_TRUE(sized.Bars.empty());
            // The check's quicker measure, its mask taken at once and a size it has seen taken
            // again, gives the symbol's own size.
            for (bool text : {true, false}) {
                const BarcodeSymbol measured = sizers[text].Measure(code);
                EXPECT_EQ(measured.Failure, "") << code;
                EXPECT_EQ(measured.Across, (text ? symbol : bare).Across) << code;
                EXPECT_EQ(measured.Down, (text ? symbol : bare).Down) << code;
            }
        }
        EXPECT_GT(made, 0);
    }
    // Code 128's text is its code, below the bars.
    const BarcodeSymbol code128 = MakeBarcode(BarcodeKind::Code128, "SHELF-7");
    ASSERT_EQ(code128.Texts.size(), 1u);
    EXPECT_EQ(code128.Texts[0].Characters, "SHELF-7");
    EXPECT_GT(code128.Texts[0].Y, LinearBarModules(BarcodeKind::Code128, true));
    EXPECT_LE(code128.Texts[0].Y, code128.Down);
    // The bars give the text its height: the symbol is as tall with it as without.
    EXPECT_LE(code128.Down, MakeBarcode(BarcodeKind::Code128, "SHELF-7", false).Down);
    EXPECT_TRUE(MakeBarcode(BarcodeKind::Code128, "SHELF-7", false).Texts.empty());
}

TEST(LabelBarcode, TheRetailCodesTakeTheirDigitsAlone) {
    const struct {
        BarcodeKind Kind;
        const char* Code;
        bool Taken;
    } cases[] = {
        {BarcodeKind::Ean13, "590123412345", true}, {BarcodeKind::Ean13, "5901234123457", true},
        {BarcodeKind::Ean13, "59012341234", false}, {BarcodeKind::Ean13, "59012341234X", false},
        {BarcodeKind::Ean8, "9638507", true},       {BarcodeKind::Ean8, "963850", false},
        {BarcodeKind::Upca, "03600029145", true},   {BarcodeKind::Upca, "0360002914A", false},
        {BarcodeKind::Upce, "0123456", true},       {BarcodeKind::Upce, "012345678", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        const std::string refusal = BarcodeRefusal(c.Kind, c.Code);
        EXPECT_EQ(refusal.empty(), c.Taken) << refusal;
        if (!c.Taken) {
            EXPECT_NE(refusal.find("digits"), std::string::npos) << refusal;
        }
    }
}

// The room a layout is judged by at start is no larger than any short code's symbol libzint
// makes, with its text or without, so that nothing a code would print on is refused there; and
// it is a real symbol's, a one-character code's.
TEST(LabelBarcode, TheSmallestRoomJudgedAtStartIsNoLargerThanAShortCodesSymbol) {
    std::vector<std::string> codes = {"1", "A", "12", "A1B", "1234567", "12345678", "SHELF-42"};
    // The codes of fixed length: GS1's, VIN's, the retail codes'.
    for (const char* fixed : {"123456789012", "[01]12345678901231", "1HGCM82633A004352"})
        codes.push_back(fixed);
    for (const BarcodeForm& form : BarcodeForms) {
        if (form.Kind == BarcodeKind::None) continue;
        SCOPED_TRACE(form.Name);
        const BarcodeRoom smallest = SmallestRoom(form.Kind);
        EXPECT_GT(smallest.Along, 0);
        EXPECT_GT(smallest.Down, 0);
        for (const std::string& code : codes) {
            if (!BarcodeRefusal(form.Kind, code).empty()) continue;
            for (bool withText : {true, false}) {
                const BarcodeSymbol symbol = MakeBarcode(form.Kind, code, withText, false);
                if (!symbol.Failure.empty()) continue;
                const BarcodeRoom room = RoomOfModules(form.Kind, symbol.Across, symbol.Down);
                EXPECT_LE(smallest.Along, room.Along + 1e-9) << code;
                EXPECT_LE(smallest.Down, room.Down + 1e-9) << code;
            }
        }
    }
    for (BarcodeKind kind : {BarcodeKind::Code128, BarcodeKind::Qr, BarcodeKind::DataMatrix}) {
        const BarcodeSymbol one = MakeBarcode(kind, "1", true, false);
        const BarcodeRoom room = RoomOfModules(kind, one.Across, one.Down);
        EXPECT_NEAR(SmallestRoom(kind).Along, room.Along, 1e-9);
        EXPECT_NEAR(SmallestRoom(kind).Down, room.Down, FormOf(kind).Module);
    }
}

// A matrix code's bitmap made straight from its encoded modules, once a symbol of its size has
// shown them to be what libzint draws, is the one libzint's drawing makes, module for module:
// for codes of one size and of others, ASCII and UTF-8 (and an Aztec rune's numbers). DotCode's
// dots, MaxiCode's hexagons and Ultracode's colours stay libzint's shapes.
TEST(LabelBarcode, AMatrixCodesBitmapFromItsModulesIsTheOneLibzintDraws) {
    const std::vector<std::string> codes = {"SHELF-A1-0001",
                                            "SHELF-A1-0002",
                                            "SHELF-B7-0003",
                                            "1",
                                            "SHELF-A1-0004",
                                            "ABCDEFGHIJKLMNO",
                                            "caf\u00e9 1",
                                            "caf\u00e9 2",
                                            "123456789012",
                                            "SHELF-A1-0005",
                                            "2",
                                            "3"};
    for (const BarcodeForm& form : BarcodeForms) {
        if (form.Shape != BarcodeShape::Matrix) continue;
        SCOPED_TRACE(form.Name);
        BarcodeMaker maker(form.Kind, true);
        int fromModules = 0;
        for (const std::string& code : codes) {
            SCOPED_TRACE(code);
            const BarcodeSymbol drawn = MakeBarcode(form.Kind, code);
            const BarcodeSymbol made = maker.Make(code);
            ASSERT_EQ(made.Failure, drawn.Failure);
            if (!drawn.Failure.empty()) continue;
            EXPECT_EQ(made.Across, drawn.Across);
            EXPECT_EQ(made.Down, drawn.Down);
            EXPECT_EQ(BitmapOf(made), BitmapOf(drawn));
            if (made.Modules.Empty()) {
                EXPECT_EQ(made.Bars.size(), drawn.Bars.size());
                EXPECT_EQ(made.Dots.size(), drawn.Dots.size());
                EXPECT_EQ(made.Hexagons.size(), drawn.Hexagons.size());
            } else {
                EXPECT_TRUE(made.Bars.empty());
                ++fromModules;
            }
        }
        const bool shapes = form.Kind == BarcodeKind::Dotcode ||
                            form.Kind == BarcodeKind::Maxicode ||
                            form.Kind == BarcodeKind::Ultracode;
        if (shapes) {
            EXPECT_EQ(fromModules, 0);
        } else {
            EXPECT_GT(fromModules, 0);
        }
    }
}

// At start no code is known: a layout is refused only where no code's symbol, the symbology's
// smallest, leaves room for a line of text at 6 points.
TEST(SheetSettings, ABarcodeIsRefusedOnlyOnLabelsTooSmallForItsSmallestSymbolAndALine) {
    const struct {
        const char* Layout;
        const char* Barcode;
        const char* Says;  // "" where it fits
    } cases[] = {
        {"a4-3x7", "code128", ""},
        {"a4-3x7", "qr", ""},
        {"a4-3x7", "datamatrix", ""},
        {"letter-3x10", "qr", ""},
        {"roll-29x90", "code128", ""},
        // Too small for five lines of 30 characters beside the longest code, but not for a
        // shorter code and fewer lines.
        {"roll-54x25", "code128", ""},
        {"roll-54x25", "qr", ""},
        {"roll-54x25", "datamatrix", ""},
        {"roll-54x25", "none", ""},
        // A one-character Code 128 is 66 modules, 16.76 mm, and the padding either side.
        {"custom:100x100:1x1:20.8x40:0,0:20.8,40", "code128", ""},
        {"custom:100x100:1x1:20.7x40:0,0:20.7,40", "code128",
         "too small for the smallest code128 barcode (16.8 x 7.4 mm) below a line of text at 6 "
         "points; a padding of 1.5 mm or labels of at least 21 x 40 mm"},
        // Below its bars, a line at 6 points and the gap: 14.91 mm with the padding.
        {"custom:100x100:1x1:80x15:0,0:80,15", "code128", ""},
        {"custom:100x100:1x1:80x14.8:0,0:80,14.8", "code128",
         "too small for the smallest code128 barcode"},
        // Version 1 of QR, 29 modules with its quiet zones, beside three characters at 6 points.
        {"custom:100x100:1x1:20.1x40:0,0:20.1,40", "qr", ""},
        {"custom:100x100:1x1:20x40:0,0:20,40", "qr",
         "too small for the smallest qr barcode (12.3 x 12.3 mm) beside a line of text at 6 "
         "points; a padding of 1.5 mm or labels of at least 21 x 40 mm"},
        {"custom:100x100:1x1:90x16.3:0,0:90,16.3", "qr", ""},
        // No padding holds it: the layout named is the smallest built-in one that does.
        {"custom:100x100:1x1:30x10:0,0:30,10", "qr",
         "beside a line of text at 6 points; labels of at least 30 x 17 mm (as \"roll-54x25\") "
         "would fit it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Layout) + " " + c.Barcode);
        const SettingsChoice choice = ParseSettings(c.Layout, "", "", "", c.Barcode);
        EXPECT_EQ(choice.Settings.has_value(), *c.Says == '\0') << choice.Refusal;
        if (choice.Settings) {
            EXPECT_EQ(choice.Settings->Barcode, *ParseBarcode(c.Barcode).Kind);
            EXPECT_EQ(SettingsRefusal(*choice.Settings), "");
        } else {
            EXPECT_NE(choice.Refusal.find(c.Says), std::string::npos) << choice.Refusal;
            EXPECT_NE(choice.Refusal.find("label sheet \"" + std::string(c.Layout) + "\""),
                      std::string::npos)
                << choice.Refusal;
        }
    }
    const SettingsChoice unknown = ParseSettings("a4-3x7", "", "", "", "ean");
    EXPECT_FALSE(unknown.Settings);
    EXPECT_NE(unknown.Refusal.find("code128, gs1-128"), std::string::npos);
}

// ---- Sheets read back ----

class BarcodeSheet : public ::testing::Test {
  protected:
    // Draws the labels into a new file and returns its path. A failure is reported here through
    // the expectation, but the path is returned all the same, so a later read of that sheet may
    // fail as well.
    std::string Render(const std::vector<LabelRecord>& labels, const SheetSettings& settings,
                       TextEncoding encoding = TextEncoding::Cp437) {
        // Numbered within the test, sheet1.pdf, sheet2.pdf and so on, so a test that loops over
        // layouts does not read back an earlier drawing.
        const std::string path = Dir + "/sheet" + std::to_string(++Count) + ".pdf";
        EXPECT_EQ(RenderSheetToFile(labels, settings, path, encoding), "");
        return path;
    }

    // Settings for a layout and barcode that are expected to fit. If they are refused, the test is
    // marked as failed and goes on with default settings, instead of dereferencing an empty
    // optional.
    static SheetSettings On(const char* layout, const char* barcode) {
        SettingsChoice choice = ParseSettings(layout, "", "", "", barcode);
        EXPECT_TRUE(choice.Settings) << choice.Refusal;
        return choice.Settings.value_or(SheetSettings{});
    }

    const TempDir Folder;
    const std::string Dir = Folder.Path().string();
    int Count = 0;
};

// Where one label lies: its page, counted from 1 as in PdfWord, and its box from the page's top
// left.
struct Place {
    int Page;
    double Left, Top, Width, Height;  // points
};

// Labels fill a row from left to right before the next row starts, and a full page before the next
// page. With 3 columns and 7 rows, index 22 is position 1 of page 2: the first row, one
// ColumnPitch to the right of its first label.
Place PlaceOf(const SheetLayout& l, int index) {
    const int position = index % l.LabelsPerPage();
    return {index / l.LabelsPerPage() + 1, (l.Left + (position % l.Columns) * l.ColumnPitch) * Mm,
            (l.Top + (position / l.Columns) * l.RowPitch) * Mm, l.LabelWidth * Mm,
            l.LabelHeight * Mm};
}

// Whatever is neither Code128 nor Qr ends as DataMatrix, None included, so call this only for
// settings that have a barcode.
BarcodeReader ReaderOf(BarcodeKind kind) {
    return kind == BarcodeKind::Code128 ? BarcodeReader::Code128
           : kind == BarcodeKind::Qr    ? BarcodeReader::Qr
                                        : BarcodeReader::DataMatrix;
}

// Lines not given keep the record's default. There must be no more of them than label.Lines has
// places, as the index is not checked.
LabelRecord Label(std::string code, std::vector<std::string> lines) {
    LabelRecord label;
    label.LabelCode = std::move(code);
    for (std::size_t i = 0; i < lines.size(); ++i) label.Lines[i] = lines[i];
    return label;
}

// Five lines each, the first of the full 30 of the widest letter.
std::vector<std::string> LinesOfLabel(int n) {
    // The label's number makes each line unique on a sheet, and without blanks pdftotext gives
    // each line back as one word. For label 1 the first line is "L1-", "1" and 26 W's, 30
    // characters in all.
    const std::string name = "L" + std::to_string(n) + "-";
    return {name + "1" + std::string(30 - name.size() - 1, 'W'), name + "2", name + "3", name + "4",
            name + "5"};
}

TEST_F(BarcodeSheet, EveryLabelsCodeReadsBackFromItsOwnPlaceAndTheLinesStayClearOfIt) {
    // Codes as the form stores them, padded to 15 with blanks: the longest, digits alone, a blank
    // inside, one letter.
    const std::vector<std::string> codes = {"SHELF-A1-0042  ", "~LONGEST-CODE!~", "123456789012345",
                                            "Parcel 7       ", "x              ", "Q-2"};
    std::vector<LabelRecord> labels;
    for (std::size_t i = 0; i < codes.size(); ++i)
        labels.push_back(Label(codes[i], LinesOfLabel(static_cast<int>(i) + 1)));
    for (const char* layoutName : {"a4-3x7", "roll-62x29"}) {
        for (const char* barcode : {"code128", "qr", "datamatrix"}) {
            SCOPED_TRACE(std::string(layoutName) + " " + barcode);
            const SheetSettings settings = On(layoutName, barcode);
            const SheetLayout& l = settings.Layout;
            // Six labels on a sheet; a roll takes one label a page, so two of them.
            const std::size_t count = l.LabelsPerPage() > 1 ? labels.size() : 2;
            const std::vector<LabelRecord> drawn(labels.begin(), labels.begin() + count);
            const std::string pdf = Render(drawn, settings);
            const std::vector<PdfWord> words = PdfWords(pdf);
            // The room kept is the longest symbol's of the codes drawn.
            double across = 0, down = 0;
            for (const LabelRecord& label : drawn) {
                const BarcodeSymbol symbol = MakeBarcode(
                    settings.Barcode, BarcodeText(label.LabelCode, TextEncoding::Cp437));
                across = std::max(across, symbol.Across);
                down = std::max(down, symbol.Down);
            }
            const LabelParts parts =
                PartsOf(l, settings.Barcode, RoomOfModules(settings.Barcode, across, down));
            for (std::size_t i = 0; i < count; ++i) {
                SCOPED_TRACE("label " + std::to_string(i + 1));
                const Place at = PlaceOf(l, static_cast<int>(i));
                const double symbolLeft = at.Left + parts.SymbolLeft * Mm;
                const double symbolTop = at.Top + parts.SymbolTop * Mm;
                // Read from the symbol's room alone, the lines' side of the label left out; the
                // padding around the room is white, as a reader needs.
                const double margin = LabelPadding * Mm / 2;
                const std::vector<std::string> read =
                    ReadBarcodes(pdf, at.Page, symbolLeft - margin, symbolTop - margin,
                                 parts.SymbolAlong * Mm + 2 * margin,
                                 parts.SymbolDown * Mm + 2 * margin, ReaderOf(settings.Barcode));
                EXPECT_EQ(read,
                          std::vector<std::string>{BarcodeText(codes[i], TextEncoding::Cp437)});
                for (const std::string& line : drawn[i].Lines) {
                    SCOPED_TRACE(line);
                    int found = 0;
                    for (const PdfWord& word : words) {
                        if (word.Text != line) continue;
                        ++found;
                        EXPECT_EQ(word.Page, at.Page);
                        EXPECT_GE(word.XMin, at.Left);
                        EXPECT_GE(word.YMin, at.Top);
                        EXPECT_LE(word.YMax, at.Top + at.Height);
                        // Beside a matrix code, below Code 128's bars.
                        if (FormOf(settings.Barcode).BesideTheLines)
                            EXPECT_LE(word.XMax, symbolLeft + 0.5);
                        else
                            EXPECT_LE(word.YMax, symbolTop);
                        EXPECT_LE(word.XMax, at.Left + at.Width - LabelPadding * Mm + 0.5);
                    }
                    EXPECT_EQ(found, 1);
                }
            }
        }
    }
}

TEST_F(BarcodeSheet, ATurnedRollsCodeReadsBackAndAUTF8CodeComesBackAsItsCharacters) {
    // Letters outside ASCII with a blank inside. Three more blanks are added when it is drawn, and
    // they must not come back.
    const std::string code = "\u0141\u00f3d\u017a-7 \u017c";
    for (const char* barcode : {"qr", "datamatrix"}) {
        SCOPED_TRACE(barcode);
        for (const char* layoutName : {"roll-29x90", "a4-3x7"}) {
            SCOPED_TRACE(layoutName);
            const SheetSettings settings = On(layoutName, barcode);
            const std::string pdf =
                Render({Label(code + "   ", LinesOfLabel(1))}, settings, TextEncoding::Utf8);
            const Place at = PlaceOf(settings.Layout, 0);
            // Marked as UTF-8 (ECI 26), which dmtxread writes as a byte of 26 before the code.
            const std::string marked =
                settings.Barcode == BarcodeKind::DataMatrix ? "\x1A" + code : code;
            // Here the whole label is searched, not just the symbol's room, so the check holds
            // whichever way the label is turned on its page.
            EXPECT_EQ(ReadBarcodes(pdf, 1, at.Left, at.Top, at.Width, at.Height,
                                   ReaderOf(settings.Barcode)),
                      std::vector<std::string>{marked});
        }
    }
    // Code 128 cannot carry the letters above, so the turned roll is tried with an ASCII code. A
    // page of this roll is one label, so the area read starts at 0, 0 and covers 29 by 90 mm.
    const SheetSettings settings = On("roll-29x90", "code128");
    const std::string pdf = Render({Label("ROLL-29", LinesOfLabel(1))}, settings);
    EXPECT_EQ(ReadBarcodes(pdf, 1, 0, 0, 29 * Mm, 90 * Mm, BarcodeReader::Code128),
              std::vector<std::string>{"ROLL-29"});
}

// On the continuous roll a label is as long as it needs: a matrix code makes a one-line label
// as long as the symbol, and Code 128's bars add to what the lines need.
TEST_F(BarcodeSheet, OnTheContinuousRollEachLabelIsLongEnoughForItsSymbol) {
    for (const char* barcode : {"qr", "datamatrix", "code128"}) {
        SCOPED_TRACE(barcode);
        const SheetSettings settings = On("roll-62", barcode);
        const std::vector<std::string> one = {"ONE LINE"};
        const std::string pdf =
            Render({Label("SHORT-1", one), Label("FULL-5", LinesOfLabel(5))}, settings);
        const auto sizes = PdfPageSizes(pdf);
        ASSERT_EQ(sizes.size(), 2u);
        const LabelParts parts = PartsOf(settings.Layout, settings.Barcode);
        const double least = FormOf(settings.Barcode).BesideTheLines
                                 ? parts.SymbolDown + 2 * LabelPadding
                                 : parts.SymbolDown + LinearGap;
        for (int page = 1; page <= 2; ++page) {
            const auto [width, height] = sizes[static_cast<std::size_t>(page - 1)];  // mm
            EXPECT_NEAR(width, 62, 0.1);
            EXPECT_GE(height, least);
            EXPECT_EQ(
                ReadBarcodes(pdf, page, 0, 0, width * Mm, height * Mm, ReaderOf(settings.Barcode)),
                std::vector<std::string>{page == 1 ? "SHORT-1" : "FULL-5"});
        }
        // The longest label of the roll is the one its media is asked for.
        EXPECT_NEAR(JobPageSize(settings.Layout, 5, settings.Barcode).Height, sizes[1].second, 0.1);
    }
}

TEST_F(BarcodeSheet, ABlankCodeGetsNoSymbolAndItsLinesStandWhereTheOthersDo) {
    for (const char* barcode : {"code128", "qr", "datamatrix"}) {
        SCOPED_TRACE(barcode);
        const SheetSettings settings = On("a4-3x7", barcode);
        const std::string pdf = Render({Label("A-1", {"first-a", "second-a"}),
                                        Label("               ", {"first-b", "second-b"})},
                                       settings);
        const Place a = PlaceOf(settings.Layout, 0);
        const Place b = PlaceOf(settings.Layout, 1);
        const BarcodeReader reader = ReaderOf(settings.Barcode);
        EXPECT_EQ(ReadBarcodes(pdf, 1, a.Left, a.Top, a.Width, a.Height, reader),
                  std::vector<std::string>{"A-1"});
        // An empty list: a code of blanks is drawn as no symbol at all, and it does not make the
        // print fail.
        EXPECT_EQ(ReadBarcodes(pdf, 1, b.Left, b.Top, b.Width, b.Height, reader),
                  std::vector<std::string>{});
        std::vector<PdfWord> words = PdfWords(pdf);
        // Looks a line up by its whole text. If it is missing, the failure is recorded and an
        // empty word returned, so the comparisons below still have something to work on.
        auto find = [&](const std::string& text) {
            for (const PdfWord& word : words)
                if (word.Text == text) return word;
            ADD_FAILURE() << text << " is not on the sheet";
            return PdfWord{};
        };
        for (const char* line : {"first", "second"}) {
            const PdfWord withCode = find(line + std::string("-a"));
            const PdfWord without = find(line + std::string("-b"));
            // Each position is taken from its own label's corner, so two labels in different
            // columns can be compared. The lines of a label without a symbol must not spread into
            // the room left free.
            EXPECT_NEAR(without.XMin - b.Left, withCode.XMin - a.Left, 0.05) << line;
            EXPECT_NEAR(without.YMin - b.Top, withCode.YMin - a.Top, 0.05) << line;
        }
    }
}

TEST_F(BarcodeSheet, WithoutABarcodeNoCodeIsDrawn) {
    for (const char* barcode : {"", "none"}) {
        const SheetSettings settings = On("a4-3x7", barcode);
        EXPECT_EQ(settings.Barcode, BarcodeKind::None);
        const std::string pdf = Render({Label("SHELF-A1", {"first"})}, settings);
        const Place at = PlaceOf(settings.Layout, 0);
        // All three readers search the label, so a symbol of any kind would be found, not just the
        // default one.
        for (BarcodeReader reader :
             {BarcodeReader::Code128, BarcodeReader::Qr, BarcodeReader::DataMatrix})
            EXPECT_EQ(ReadBarcodes(pdf, 1, at.Left, at.Top, at.Width, at.Height, reader),
                      std::vector<std::string>{});
        // The sheet's whole text is the one line and the form feed that ends its page, so the code
        // is not printed as plain text either.
        EXPECT_EQ(PdfText(pdf), "first\n\n\f");
    }
}

// Every code the symbology cannot carry is named, with its label, in the one refusal.
TEST_F(BarcodeSheet, EveryCodeTheSymbologyCannotCarryIsNamedInOneRefusal) {
    const std::string path = Dir + "/refused.pdf";
    const std::string failure =
        RenderSheetToFile({Label("5901234123457", {"one"}), Label("ABC-1", {"two"}),
                           Label("590123412345", {"three"}), Label("5901234123458", {"four"})},
                          On("a4-3x7", "ean13"), path);
    EXPECT_NE(failure.find("2 codes cannot be drawn as the ean13 barcode"), std::string::npos)
        << failure;
    EXPECT_NE(failure.find("label 2: the code \"ABC-1\" cannot be drawn as EAN-13, which takes 12 "
                           "digits"),
              std::string::npos)
        << failure;
    // A wrong check digit, as libzint finds it.
    EXPECT_NE(failure.find("label 4: the code \"5901234123458\" cannot be drawn as ean13"),
              std::string::npos)
        << failure;
    EXPECT_EQ(failure.find("label 1:"), std::string::npos) << failure;
    EXPECT_EQ(failure.find("label 3:"), std::string::npos) << failure;
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(BarcodeSheet, ACodeCode128CannotCarryRefusesThePrintWhole) {
    const std::string path = Dir + "/refused.pdf";
    const std::string failure = RenderSheetToFile(
        {Label("OK-1", {"one"}), Label("caf\x82", {"two"})}, On("a4-3x7", "code128"), path);
    EXPECT_NE(failure.find("\"caf\u00e9\" cannot be drawn as Code 128"), std::string::npos)
        << failure;
    // Refused before the file is touched: none is made.
    EXPECT_FALSE(std::filesystem::exists(path));
}

// The symbols of a page made on threads of their own draw the very PDF that making each as its
// label is drawn does: pages full and partly full, a label without a code among them, a start
// past the first place, and more threads than some pages have labels.
TEST_F(BarcodeSheet, SymbolsMadeOnThreadsDrawTheSamePdfAsSymbolsMadeOneByOne) {
    std::vector<LabelRecord> labels;
    for (int n = 1; n <= 50; ++n)
        labels.push_back(
            Label(n == 23 ? "" : "SHELF-" + std::to_string(1000 + n * 37), LinesOfLabel(n)));
    // The PDF without the moment it was made.
    const auto undated = [](const std::string& path) {
        std::string pdf = ReadFileBytes(path).value_or("");
        const std::size_t at = pdf.find("/CreationDate");
        EXPECT_NE(at, std::string::npos);
        if (at != std::string::npos) pdf.erase(at, pdf.find('\n', at) - at);
        return pdf;
    };
    for (const char* barcode : {"qr", "datamatrix", "code128"}) {
        SCOPED_TRACE(barcode);
        SheetSettings settings = On("a4-3x7", barcode);
        settings.Start = 5;
        std::string alone;
        for (const char* threads : {"1", "2", "7", "21"}) {
            SCOPED_TRACE(threads);
            ASSERT_EQ(::setenv("LABELDESK_SYMBOL_THREADS", threads, 1), 0);
            const std::string pdf = undated(Render(labels, settings));
            if (alone.empty())
                alone = pdf;
            else
                EXPECT_TRUE(pdf == alone);
        }
        ::unsetenv("LABELDESK_SYMBOL_THREADS");
        EXPECT_GT(alone.size(), 10000u);
    }
}

}  // namespace
}  // namespace labeldesk
