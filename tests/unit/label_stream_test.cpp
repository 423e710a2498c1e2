// The form's label stream: the print's settings whole in its header, read back exactly, and a
// header that lacks one, is of another version, or holds settings no form could have checked,
// refused.
#include "label/label_stream.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "label/sheet_layout.h"

namespace labeldesk {
namespace {

// The header of a version 3 stream as the manual writes it: a4-3x7 from its first label.
const std::string A4Header =
    "labeldesk labels 3\n"
    "layout custom:210x297:3x7:63.5x38.1:7.2,15.15:66,38.1\n"
    "padding 2\n"
    "turned 0\n"
    "continuous 0\n"
    "start 1\n"
    "offset 0,0\n"
    "margins 0,0,0,0\n"
    "outline 0\n"
    "barcode none\n"
    "font DejaVu Sans Mono\n"
    "align left\n"
    "bold-first-line 0\n"
    "language zh-cn\n"
    "barcode-text below\n";
// Seven fields, each its length, a colon and its text: the code, the sort key and five lines. An
// empty field is still written, as "0:", so the fields after it keep their place.
const std::string OneLabel = "2:A1\n3:KEY\n4:JOHN\n0:\n0:\n0:\n0:\n";

// Goes through the same ParseSettings a form's texts do, so the tests below start from settings
// that it accepted. An empty argument leaves that setting to its default.
SheetSettings Settings(const char* layout, const char* start = "", const char* offset = "",
                       const char* outline = "", const char* barcode = "",
                       const char* padding = "") {
    const SettingsChoice choice = ParseSettings(layout, start, offset, outline, barcode, padding);
    // An expectation, not an assertion, since ASSERT_TRUE cannot be used in a function that
    // returns a value. The fallback on the next line keeps a refused layout from being read out of
    // an empty optional; the test has failed by then.
    EXPECT_TRUE(choice.Settings) << layout << ": " << choice.Refusal;
    return choice.Settings.value_or(SheetSettings{});
}

// Every part of two settings is the same number, flag and kind.
void ExpectSame(const SheetSettings& read, const SheetSettings& written) {
    const SheetLayout& r = read.Layout;
    const SheetLayout& w = written.Layout;
    // Compared with EXPECT_EQ and no tolerance, here and for every measure below: a number that
    // lost its last digit on the way through the text has to fail.
    EXPECT_EQ(r.PageWidth, w.PageWidth);
    EXPECT_EQ(r.PageHeight, w.PageHeight);
    EXPECT_EQ(r.Columns, w.Columns);
    EXPECT_EQ(r.Rows, w.Rows);
    EXPECT_EQ(r.LabelWidth, w.LabelWidth);
    EXPECT_EQ(r.LabelHeight, w.LabelHeight);
    EXPECT_EQ(r.Left, w.Left);
    EXPECT_EQ(r.Top, w.Top);
    EXPECT_EQ(r.ColumnPitch, w.ColumnPitch);
    EXPECT_EQ(r.RowPitch, w.RowPitch);
    EXPECT_EQ(r.Turned, w.Turned);
    EXPECT_EQ(r.Continuous, w.Continuous);
    EXPECT_EQ(r.MinimumLength, w.MinimumLength);
    EXPECT_EQ(r.MaximumLength, w.MaximumLength);
    EXPECT_EQ(r.Padding, w.Padding);
    // Asserted because the loop indexes both lists by the length of the first. A failure leaves
    // only this helper, so the settings after it go uncompared while the calling test runs on.
    ASSERT_EQ(r.MoreGrids.size(), w.MoreGrids.size());
    for (std::size_t n = 0; n < r.MoreGrids.size(); ++n) {
        EXPECT_EQ(r.MoreGrids[n].Columns, w.MoreGrids[n].Columns);
        EXPECT_EQ(r.MoreGrids[n].Rows, w.MoreGrids[n].Rows);
        EXPECT_EQ(r.MoreGrids[n].Left, w.MoreGrids[n].Left);
        EXPECT_EQ(r.MoreGrids[n].Top, w.MoreGrids[n].Top);
        EXPECT_EQ(r.MoreGrids[n].ColumnPitch, w.MoreGrids[n].ColumnPitch);
        EXPECT_EQ(r.MoreGrids[n].RowPitch, w.MoreGrids[n].RowPitch);
    }
    EXPECT_EQ(read.Start, written.Start);
    EXPECT_EQ(read.OffsetX, written.OffsetX);
    EXPECT_EQ(read.OffsetY, written.OffsetY);
    EXPECT_EQ(read.Outline, written.Outline);
    EXPECT_EQ(read.Barcode, written.Barcode);
    EXPECT_EQ(read.Margins.Left, written.Margins.Left);
    EXPECT_EQ(read.Margins.Top, written.Margins.Top);
    EXPECT_EQ(read.Margins.Right, written.Margins.Right);
    EXPECT_EQ(read.Margins.Bottom, written.Margins.Bottom);
    // The type settings are compared one by one like the rest. A setting added to the header needs
    // a line in this function too, or the round trip below would not notice that it is lost.
    EXPECT_EQ(read.Type.Font, written.Type.Font);
    EXPECT_EQ(read.Type.Align, written.Type.Align);
    EXPECT_EQ(read.Type.BoldFirstLine, written.Type.BoldFirstLine);
    EXPECT_EQ(read.Type.HanLanguage, written.Type.HanLanguage);
}

// The two expected headers are spelled out in full, so a change to the order of the lines, to a
// keyword or to how a number is written fails here even if writer and reader were changed together
// and still agree.
TEST(LabelStreamSettings, TheHeaderIsWrittenAsTheManualGivesIt) {
    // The layout is given by name but written as its measures, so a reader needs no table of
    // names. Cp437 puts no word after the version; only the utf-8 header below names its encoding.
    EXPECT_EQ(LabelStreamStartFor(Settings("a4-3x7"), TextEncoding::Cp437), A4Header);
    SheetSettings roll = Settings("roll-62", "1", "-1.5,0.25", "1", "qr");
    // ParseSettings as called here takes no margins and no type settings, so both are put into the
    // settings after it has returned.
    roll.Margins = {1.52, 2.96, 1.52, 2.96};
    // Given as "center" and expected back as "centre": the header holds the one spelling that
    // stands for the parsed value, not the text that was typed.
    roll.Type = ParseTypeSettings("DejaVu Sans", "center", "1", "ja").Type.value();
    // For this roll "continuous" holds the shortest and the longest label length, 13 and 100,
    // where the sheet above has a plain 0. The layout line gives the label at its longest, 62x100.
    EXPECT_EQ(LabelStreamStartFor(roll, TextEncoding::Utf8),
              "labeldesk labels 3 utf-8\n"
              "layout custom:62x100:1x1:62x100:0,0:62,100\n"
              "padding 2\n"
              "turned 0\n"
              "continuous 13,100\n"
              "start 1\n"
              "offset -1.5,0.25\n"
              "margins 1.52,2.96,1.52,2.96\n"
              "outline 1\n"
              "barcode qr\n"
              "font DejaVu Sans\n"
              "align centre\n"
              "bold-first-line 1\n"
              "language ja\n"
              "barcode-text below\n");
}

// Whatever the form resolved comes back the same to the last bit: layouts by name, in inches,
// of several grids, turned, continuous, a product's padding, each barcode, margins and offsets.
TEST(LabelStreamSettings, EverySettingComesBackExactlyAsItWasWritten) {
    // The top margin 1 and the bottom margin 0.5 differ, so a reader that swapped the two would be
    // caught by ExpectSame.
    SheetSettings withMargins = Settings("roll-62", "1", "", "", "code128");
    withMargins.Margins = {1.52, 1, 1.52, 0.5};
    SheetSettings product = Settings("a4-3x7");
    // Only the layout is replaced; start, offset and the rest stay those of a4-3x7. Padding 0 and
    // turned 1 are both unlike the sheet's own 2 and 0, so a reader that fell back to the defaults
    // would show.
    product.Layout =
        ReadDescribedLayout("custom:210x297:3x7:63.5x38.1:7.2,15.15:66,38.1\npadding 0\nturned 1\n")
            .Layout.value();
    SheetSettings media = Settings("a4-3x7");
    // A roll made from measures instead of a name, with fractions in its width and its margins,
    // which have to survive being written as decimal text.
    media.Layout = RollForMedia(35.63, 88.9).value();
    media.Margins = {5.26, 0.71, 5.26, 0.71};
    SheetSettings typed = Settings("a4-3x7");
    // A family name with blanks in it, so the font line must be read up to its end and not up to
    // the first blank.
    typed.Type = ParseTypeSettings("Noto Sans CJK JP", "right", "1", "zh-tw").Type.value();
    // In the case of several grids the first grid, 2x4, has 8 labels and the second, 1x1, adds the
    // ninth. Start 9 is therefore a label of the sheet only where both grids are counted, and it
    // must come back together with the second grid.
    const struct {
        const char* Name;
        SheetSettings Written;
        TextEncoding Encoding;
    } cases[] = {
        {"a4-3x7", Settings("a4-3x7"), TextEncoding::Cp437},
        {"letter-3x10 in inches, moved, outlined, from 7",
         Settings("letter-3x10", "7", "-1.5,0.1", "1", "code128"), TextEncoding::Utf8},
        {"several grids, a padding of its own",
         Settings("custom:210x297:2x4:99x50:6,10:99,52:1x1:6,230:99,0", "9", "", "", "datamatrix",
                  "0.35"),
         TextEncoding::Cp437},
        {"the turned roll", Settings("roll-29x90", "", "", "", "none"), TextEncoding::Utf8},
        {"the continuous roll inside margins", withMargins, TextEncoding::Utf8},
        {"a product's layout", product, TextEncoding::Cp437},
        {"a label printer's media", media, TextEncoding::Cp437},
        {"a font of its own, right-aligned, bold, Han as Taiwan's", typed, TextEncoding::Utf8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The stream is put together in the order a sender must keep: the header first, then each
        // label appended to the same string.
        std::string stream = LabelStreamStartFor(c.Written, c.Encoding);
        // Lines two to four are empty and the fifth holds "5", so the check on Lines[4] below
        // fails if an empty field is dropped and the later ones move up.
        AddToLabelStream(stream, {"A1", "KEY", {"JOHN", "", "", "", "5"}});
        const LabelStreamRead read = ReadLabelStream(stream);
        // The failure is compared before the settings are looked at, so a broken case prints the
        // reader's own message. The assertion after it guards the dereference in ExpectSame.
        ASSERT_EQ(read.Failure, "");
        ASSERT_TRUE(read.Settings);
        ExpectSame(*read.Settings, c.Written);
        // Reading and checking are separate steps: what was accepted when the settings were made
        // must also pass SettingsRefusal after the round trip.
        EXPECT_EQ(SettingsRefusal(*read.Settings), "");
        EXPECT_EQ(read.Encoding, c.Encoding);
        ASSERT_EQ(read.Labels.size(), 1u);
        EXPECT_EQ(read.Labels[0].LabelCode, "A1");
        EXPECT_EQ(read.Labels[0].Lines[4], "5");
    }
    // An older form's stream of version 2 carries no type settings: they are the defaults.
    const std::string version2 =
        "labeldesk labels 2\n" +
        A4Header.substr(A4Header.find('\n') + 1, A4Header.find("font ") - A4Header.find('\n') - 1);
    // The version 2 header is A4Header under another first line and cut off before "font ", so it
    // ends with the barcode line. The label must be found directly after that line, with no type
    // setting awaited.
    const LabelStreamRead older = ReadLabelStream(version2 + OneLabel);
    ASSERT_TRUE(older.Settings) << older.Failure;
    ExpectSame(*older.Settings, Settings("a4-3x7"));
    ASSERT_EQ(older.Labels.size(), 1u);
    EXPECT_EQ(older.Labels[0].LabelCode, "A1");
    // A stream of version 1 carries none.
    const LabelStreamRead alone = ReadLabelStream(std::string(LabelStreamStart) + OneLabel);
    // No failure and yet no settings: for a version 1 stream this is a good result, so a caller
    // has to test Settings before using it and cannot go by Failure alone.
    EXPECT_EQ(alone.Failure, "");
    EXPECT_FALSE(alone.Settings);
}

// The header with its line `line` (up to its end) taken out, or put as `by`.
std::string Without(const std::string& line, const std::string& by = "") {
    // Works on a copy, so A4Header stays whole for the next case. `line` must occur in the header:
    // if it were not found, replace would throw std::out_of_range.
    std::string header = A4Header;
    const std::size_t at = header.find(line);
    // The count takes in the line's newline: for "start " it is the 8 characters of "start 1\n". A
    // replacement therefore has to end in its own newline, or the next setting would be joined to
    // it.
    return header.replace(at, header.find('\n', at) + 1 - at, by);
}

// The reader expects the settings in one fixed order and names the one that was due, not the one
// it met. With "start 1" given twice, the second stands where the offset belongs, so the message
// is about "offset"; with "turned" ahead of "padding" it is about "padding".
TEST(LabelStreamSettings, AHeaderThatLacksASettingOrIsOfAnotherVersionIsRefused) {
    const struct {
        std::string Stream;
        const char* Says;
    } cases[] = {
        // Each setting missing, the last one too where the stream is cut there.
        {Without("layout "), "the label stream's header has no \"layout\" line where it is due"},
        {Without("padding "), "has no \"padding\" line"},
        {Without("turned "), "has no \"turned\" line"},
        {Without("continuous "), "has no \"continuous\" line"},
        {Without("start "), "has no \"start\" line"},
        {Without("offset "), "has no \"offset\" line"},
        {Without("margins "), "has no \"margins\" line"},
        {Without("outline "), "has no \"outline\" line"},
        {Without("barcode "), "has no \"barcode\" line"},
        {Without("font "), "has no \"font\" line"},
        {Without("align "), "has no \"align\" line"},
        {Without("bold-first-line "), "has no \"bold-first-line\" line"},
        {Without("language "), "has no \"language\" line"},
        {A4Header.substr(0, A4Header.size() - 1), "has no \"barcode-text\" line"},
        {"labeldesk labels 2\n", "has no \"layout\" line"},
        {"labeldesk labels 2\nlayout custom:210x297:3x7:63.5x38.1:7.2,15.15:66,38.1",
         "has no \"layout\" line"},
        // Out of their order, a setting twice, or with no value.
        {Without("padding ", "turned 0\npadding 2\n"), "has no \"padding\" line"},
        {Without("start ", "start 1\nstart 1\n"), "has no \"offset\" line"},
        {Without("outline ", "outline\n"), "has no \"outline\" line"},
        // Each setting not written in its form; a layout by its name is none.
        {Without("layout ", "layout a4-3x7\n"), "header line \"layout a4-3x7\" does not give"},
        {Without("layout ", "layout custom:210x297:3x7\n"), "\"layout custom:210x297:3x7\""},
        {Without("padding ", "padding 2mm\n"), "\"padding 2mm\" does not give"},
        {Without("turned ", "turned yes\n"), "\"turned yes\" does not give"},
        {Without("continuous ", "continuous 13\n"), "\"continuous 13\" does not give"},
        {Without("start ", "start 1.5\n"), "\"start 1.5\" does not give"},
        {Without("offset ", "offset 1;2\n"), "\"offset 1;2\" does not give"},
        {Without("margins ", "margins 1,2,3\n"), "\"margins 1,2,3\" does not give"},
        {Without("outline ", "outline 2\n"), "\"outline 2\" does not give"},
        {Without("barcode ", "barcode ean\n"), "\"barcode ean\" does not give"},
        {Without("barcode ", "barcode \n"), "\"barcode \" does not give"},
        {Without("font ", "font \n"), "\"font \" does not give"},
        {Without("font ", "font Sans, Serif\n"), "\"font Sans, Serif\" does not give"},
        {Without("align ", "align middle\n"), "\"align middle\" does not give"},
        {Without("bold-first-line ", "bold-first-line yes\n"), "\"bold-first-line yes\""},
        {Without("language ", "language fr\n"), "\"language fr\" does not give"},
        // Another version, newer or older; settings in a stream of version 1 are no labels.
        {"labeldesk labels 4\n" + A4Header.substr(A4Header.find('\n') + 1),
         "the label stream is of version 4, which labeldesk-sheet does not read: it reads "
         "versions 1 to 3"},
        {"labeldesk labels 0\n", "of version 0"},
        {"labeldesk labels 20 utf-8\n", "of version 20"},
        {"labeldesk labels 1\n" + A4Header.substr(A4Header.find('\n') + 1),
         "label 1 of the label stream is cut short or garbled"},
        {"labeldesk labels 3 latin1\n" + A4Header.substr(A4Header.find('\n') + 1),
         "\"latin1\", which is neither cp437 nor utf-8"},
    };
    // Each header is tried alone and with a label after it, so that neither the end of the stream
    // nor the label's text can hide the bad line.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stream);
        // Cut short where it ends, or followed by a label.
        for (const std::string& stream : {c.Stream, c.Stream + OneLabel}) {
            const LabelStreamRead read = ReadLabelStream(stream);
            EXPECT_NE(read.Failure, "");
            // Two of the streams end without a newline. OneLabel then runs on in their last line,
            // "barcode-text below2:A1" for one, and the message may differ, so for these only the
            // bare stream is held to the exact words.
            if (stream == c.Stream || c.Stream.ends_with('\n')) {
                EXPECT_NE(read.Failure.find(c.Says), std::string::npos) << read.Failure;
            }
            // A refusal leaves nothing half read: even where only the last header line is bad, the
            // settings before it are not handed out, nor is the label that follows.
            EXPECT_TRUE(read.Labels.empty());
            EXPECT_FALSE(read.Settings);
        }
    }
}

// Settings read whole that no form would have sent are refused as the same settings given as
// text are.
TEST(LabelStreamSettings, SettingsNoFormCouldHaveCheckedAreRefused) {
    // A roll too small for any QR code beside a line.
    std::string qrOnASmallRoll = Without("layout ", "layout custom:30x14:1x1:30x14:0,0:30,14\n");
    // The 12 is the length of "barcode none". This second change is made on the string that
    // Without returned, as Without itself alters one line of A4Header at a time.
    qrOnASmallRoll.replace(qrOnASmallRoll.find("barcode none"), 12, "barcode qr");
    // Values at or past a limit: the 3x7 sheet has 21 labels, so 0 and 22 fall just outside. A
    // column pitch of 60 is less than the label's width of 63.5, so neighbours overlap. Padding 18
    // on both sides leaves 2.1 mm of the 38.1 mm height, less than 6 points, which are about 2.12
    // mm.
    const struct {
        std::string Header;
        const char* Says;
    } cases[] = {
        {Without("start ", "start 0\n"),
         "start position \"0\" is not a label of the sheet: 1 to 21 by rows from the top left"},
        {Without("start ", "start 22\n"), "start position \"22\""},
        {Without("offset ", "offset 100.5,0\n"), "offset \"100.5,0\" is not X,Y in millimetres"},
        {Without("padding ", "padding -1\n"), "padding \"-1\" is below 0"},
        {Without("padding ", "padding 18\n"), "too small for a line of text at 6 points"},
        {Without("layout ", "layout custom:210x297:3x7:63.5x38.1:7.2,15.15:60,38.1\n"),
         "has labels that overlap"},
        {Without("continuous ", "continuous 0,100\n"), "has no continuous roll's label lengths"},
        {Without("continuous ", "continuous 90,20\n"), "has no continuous roll's label lengths"},
        {qrOnASmallRoll, "too small for the smallest qr barcode (12.3 x 12.3 mm) beside a line"},
        {Without("margins ", "margins 80,0,0,0\n"),
         "with the margins 80,0,0,0 mm: label too small"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Header);
        const LabelStreamRead read = ReadLabelStream(c.Header + OneLabel);
        // These headers are well formed, so ReadLabelStream has to accept them; only
        // SettingsRefusal turns them down. Code that reads a stream must therefore call both
        // before it relies on the settings.
        ASSERT_TRUE(read.Settings) << read.Failure;
        const std::string refusal = SettingsRefusal(*read.Settings);
        EXPECT_NE(refusal.find(c.Says), std::string::npos) << refusal;
    }
}

}  // namespace
}  // namespace labeldesk
