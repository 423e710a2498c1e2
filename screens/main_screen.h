// The main screen: frame, title box, record form and command menu, and the painting of one slot
// into the form.
#pragma once

#include "console/screen_model.h"
#include "store/label_table.h"

namespace labeldesk {

struct FieldPosition {
    int Column;
    int Row;
    int Width;
};

// Form positions of the seven fields in record order: code, sort key, lines 1 to 5.
constexpr FieldPosition FormField(int field) {
    return field == 0   ? FieldPosition{30, 10, CodeWidth}
           : field == 1 ? FieldPosition{64, 10, KeyWidth}
                        : FieldPosition{30, 10 + (field - 1), LineWidth};
}

// Draws the whole main screen and leaves the current attribute at White on Blue.
void DrawMainScreen(ScreenModel& screen);
// Paints one slot into the form in the current attribute; the cursor ends at column 1 of row 16.
void ShowRecord(ScreenModel& screen, const LabelRecord& record);

}  // namespace labeldesk
