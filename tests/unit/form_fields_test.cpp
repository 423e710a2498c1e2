// The field table against the form the main screen draws: typing, painting and clearing go by the
// table, the user goes by the dots.
#include <gtest/gtest.h>

#include "screens/main_screen.h"

namespace labeldesk {
namespace {

ScreenModel DrawnScreen() {
    ScreenModel screen;
    DrawMainScreen(screen);
    return screen;
}

bool InSomeField(int column, int row) {
    for (Field field : AllFields) {
        const FieldPosition at = FormField(field);
        if (row == at.Row && column >= at.Column && column < at.Column + at.Width) return true;
    }
    return false;
}

TEST(FormFields, EachFieldLiesOnTheDotsBetweenTwoColonsOfTheDrawnForm) {
    const ScreenModel screen = DrawnScreen();
    for (Field field : AllFields) {
        const FieldPosition at = FormField(field);
        SCOPED_TRACE("field " + std::to_string(FieldIndex(field)));
        EXPECT_EQ(screen.RowText(at.Row, at.Column - 1, at.Column + at.Width),
                  ":" + std::string(static_cast<std::size_t>(at.Width), '.') + ":")
            << screen.Dump();
    }
}

TEST(FormFields, TheDrawnFormHasNoDotsOutsideTheFields) {
    const ScreenModel screen = DrawnScreen();
    // The record box, rows 9 to 16; the title box has a version number with a dot.
    for (int row = 9; row <= 16; ++row)
        for (int column = 1; column <= ScreenColumns; ++column)
            if (screen.At(column, row).Char == '.') {
                EXPECT_TRUE(InSomeField(column, row)) << "column " << column << " row " << row;
            }
}

}  // namespace
}  // namespace labeldesk
