// The main screen: frame, title box, record form and command menu, and the painting of one slot
// into the form.
#pragma once

#include <array>

#include "console/screen_model.h"
#include "store/label_table.h"

namespace labeldesk {

struct FieldPosition {
    int Column;
    int Row;
    int Width;
};

struct ScreenPlace {
    int Column;
    int Row;
};

// Where each field starts in the form, in record order: the code and the sort key share row 10,
// the five lines follow on rows 11 to 15.
constexpr std::array<ScreenPlace, FieldCount> FormPlaces{{
    {30, 10},  // code
    {64, 10},  // sort key
    {30, 11},  // line 1
    {30, 12},
    {30, 13},
    {30, 14},
    {30, 15},  // line 5
}};

// A field's place in the form, as wide as the label keeps it.
constexpr FieldPosition FormField(Field field) {
    const ScreenPlace place = FormPlaces[FieldIndex(field)];
    return {place.Column, place.Row, FieldWidth(field)};
}

// Where the command loop shows the key typed, between a < and a > in the menu box.
constexpr ScreenPlace CommandKeyPlace{40, 21};

// Draws the whole main screen and leaves the current attribute at White on Blue.
void DrawMainScreen(ScreenModel& screen);
// Writes that many dots over a field from its first column, in the current attribute, and goes
// to column 1 of the next row.
void WriteFieldDots(ScreenModel& screen, Field field, int count);
// Paints one slot, its fields' bytes in `encoding`, into the form in the current attribute; the
// cursor ends at column 1 of row 16.
void ShowRecord(ScreenModel& screen, const LabelRecord& record,
                TextEncoding encoding = TextEncoding::Cp437);
// Paints one slot that another is painted over before any frame can show it (the labels a load
// paints in turn): the model ends as ShowRecord and the painting over would leave it. Only a slot
// whose bytes move the cursor off its fields (a backspace, a line feed, a carriage return) is
// painted; of any other only the bells it rings are counted, for those are heard all the same.
void ShowRecordPaintedOver(ScreenModel& screen, const LabelRecord& record,
                           TextEncoding encoding = TextEncoding::Cp437);
// Draws the main screen and shows the current slot in it. Before any label has been current no
// slot is named, and the form keeps its dots.
void ShowCurrentLabel(ScreenModel& screen, const LabelStore& store);

}  // namespace labeldesk
