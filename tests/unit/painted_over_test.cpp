// A load paints each label in turn with no frame shown between: the labels painted over are only
// looked through, and the model must end just as painting every one of them would leave it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/main_screen.h"

namespace labeldesk {
namespace {

// Checks that ShowRecordPaintedOver leaves a screen model just as ShowRecord would. Each case
// paints its labels on two copies of the drawn form: one gets ShowRecord for every label, the
// other gets ShowRecordPaintedOver for all but the last and ShowRecord for that one. The two
// models must then be equal, bell count included. The helper fills only the first of a record's
// five lines and gives a filler sort key, so a case spells out just what matters to it.
LabelRecord Label(std::string code, std::string line = "", std::string key = "KEY") {
    LabelRecord record;
    record.LabelCode = std::move(code);
    record.SortKey = std::move(key);
    record.Lines[0] = std::move(line);
    return record;
}

TEST(PaintedOverTest, ALoadEndsWithTheModelThatPaintingEveryLabelLeaves) {
    struct Case {
        const char* Name;
        TextEncoding Encoding;
        std::vector<LabelRecord> Labels;
    };
    LabelRecord lineFeeds = Label("LF");
    lineFeeds.Lines[4] = std::string(30, '\n');  // from row 15 down past the screen: it scrolls
    // Each \xE6\x9D\xB1 is one character of three bytes and two cells, so the sort key set below
    // is 15 bytes long but covers ten cells.
    LabelRecord wideAtEnds =
        Label("\xE6\x9D\xB1\xE6\x9D\xB1", std::string(14, 'a') + "\xE6\x9D\xB1");
    wideAtEnds.SortKey = "\xE6\x9D\xB1\xE6\x9D\xB1\xE6\x9D\xB1\xE6\x9D\xB1\xE6\x9D\xB1";
    const Case cases[] = {
        {"plain labels", TextEncoding::Cp437, {Label("ONE", "first"), Label("TWO", "second")}},
        {"bells in labels painted over and in the last",
         TextEncoding::Cp437,
         {Label("B\aELL", "\a\a"), Label("PLAIN"), Label("LAST\a")}},
        {"a carriage return writes over the form's text",
         TextEncoding::Cp437,
         {Label("CR", "back\rover"), Label("SHORT"), Label("LAST")}},
        {"a backspace steps out of the field",
         TextEncoding::Cp437,
         {Label("\b\b\bBS"), Label("NEXT", "line"), Label("LAST")}},
        {"a line feed in a label painted over",
         TextEncoding::Cp437,
         {Label("A"), Label("LF", "down\nthere"), Label("B"), Label("LAST")}},
        {"line feeds that scroll the screen",
         TextEncoding::Cp437,
         {Label("FIRST"), lineFeeds, Label("AFTER"), Label("LAST")}},
        {"code page 437 glyphs",
         TextEncoding::Cp437,
         {Label("\xC9\xCD\xBB", "\xB0\xB1\xB2\xDB"), Label("\x82\x81")}},
        {"two-cell characters up to the fields' ends",
         TextEncoding::Utf8,
         {wideAtEnds, Label("NARROW"), Label("\xC3\xA9t\xC3\xA9")}},
        {"two-cell characters, then a carriage return",
         TextEncoding::Utf8,
         {wideAtEnds, Label("CR", "\xE6\x9D\xB1\r\xE6\x9D\xB1"), Label("LAST")}},
        {"one label", TextEncoding::Utf8, {Label("ONLY", "\xC3\x85ngstr\xC3\xB6m\a")}},
    };
    for (const Case& c : cases) {
        ScreenModel everyOne, loaded;
        DrawMainScreen(everyOne);
        DrawMainScreen(loaded);
        for (const LabelRecord& label : c.Labels) ShowRecord(everyOne, label, c.Encoding);
        // Stops before the last label: three labels give two calls here, and a single label gives
        // none, so that case paints both models the same way.
        for (std::size_t at = 0; at + 1 < c.Labels.size(); ++at)
            ShowRecordPaintedOver(loaded, c.Labels[at], c.Encoding);
        ShowRecord(loaded, c.Labels.back(), c.Encoding);
        // Compared on its own first, so a lost or doubled ring is reported as two numbers. In the
        // bell case, three of the four bells are in a label painted over.
        EXPECT_EQ(loaded.BellsRung, everyOne.BellsRung) << c.Name;
        EXPECT_EQ(loaded, everyOne) << c.Name << "\npainting every one:\n"
                                    << everyOne.Dump() << "the load's way:\n"
                                    << loaded.Dump();
    }
}

}  // namespace
}  // namespace labeldesk
