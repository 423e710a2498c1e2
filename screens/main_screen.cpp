#include "screens/main_screen.h"

#include <string>
#include <string_view>

namespace labeldesk {

namespace {

// Code page 437 line drawing.
constexpr char EdgeMark = 'O';
constexpr char Vertical = '\xB3';     // │
constexpr char TopLeft = '\xDA';      // ┌
constexpr char Horizontal = '\xC4';   // ─
constexpr char TopRight = '\xBF';     // ┐
constexpr char BottomLeft = '\xC0';   // └
constexpr char BottomRight = '\xD9';  // ┘

// The three boxes are eight rows each: title 1-8, record 9-16, menu 17-24.
constexpr int BoxHeight = 8;
constexpr int FrameRows = 3 * BoxHeight;
constexpr int BoxLeft = 4;
constexpr int BoxRight = 77;

struct ScreenText {
    int Row;
    int Column;
    Colour Foreground;
    Colour Background;
    std::string_view Text;
};

constexpr ScreenText MainScreenTexts[] = {
    {2, 23, White, Blue, "L A B E L D E S K   -   Label File and Printer"},
    {4, 27, White, Blue, "Keeps, finds and prints your labels"},
    // The version given to project(), from the build.
    {6, 23, White, Blue, "Version " LABELDESK_VERSION "   -   one key for every command"},

    {10, 17, White, Blue, "Label Code  :"},
    {10, 30, Yellow, Blue, "...............:"},
    {10, 46, White, Blue, "        Sort Key :..........:"},
    {11, 17, White, Blue, "Line # 1    :"},
    {11, 30, Yellow, Blue, ".............................."},
    {11, 60, White, Blue, ":"},
    {12, 17, White, Blue, "Line # 2    :"},
    {12, 30, Yellow, Blue, ".............................."},
    {12, 60, White, Blue, ":"},
    {13, 17, White, Blue, "Line # 3    :"},
    {13, 30, Yellow, Blue, ".............................."},
    {13, 60, White, Blue, ":"},
    {14, 17, White, Blue, "Line # 4    :"},
    {14, 30, Yellow, Blue, ".............................."},
    {14, 60, White, Blue, ":"},
    {15, 17, White, Blue, "Line # 5    :"},
    {15, 30, Yellow, Blue, ".............................."},
    {15, 60, White, Blue, ":"},

    {18, 9, White, Blue, "Press "},
    {18, 15, LightMagenta, Blue, " <A>"},
    {18, 20, White, Blue, "to "},
    {18, 23, Black, Green, "ADD"},
    {18, 27, White, Blue, "Label"},
    {18, 43, White, Blue, "Press "},
    {18, 49, LightMagenta, Blue, " <D>"},
    {18, 55, White, Blue, "to "},
    {18, 58, Yellow, Red, "DELETE"},
    {18, 65, White, Blue, "a Label"},
    {19, 9, White, Blue, "Press "},
    {19, 15, LightMagenta, Blue, " <S>"},
    {19, 20, White, Blue, "to Search"},
    {19, 43, White, Blue, "Press "},
    {19, 49, LightMagenta, Blue, " <K>"},
    {19, 55, White, Blue, "to Print by KEY"},
    {20, 9, White, Blue, "Press "},
    {20, 15, LightMagenta, Blue, " <L>"},
    {20, 20, White, Blue, "to Print Label"},
    {20, 43, White, Blue, "Press "},
    {20, 49, LightMagenta, Blue, " <Q>"},
    {20, 55, White, Blue, "to Quit"},
    {21, 9, White, Blue, "Press "},
    {21, 15, LightMagenta, Blue, " <E>"},
    {21, 20, White, Blue, "to Edit"},
    {23, 13, Black, LightGray, " Press <P>revious or <N>ext to Scroll Through The Database"},
};

bool HasEdgeMark(int row) { return row % 3 == 1 && row <= FrameRows; }

// Where two boxes meet, and on the last frame row, the frame stops at column 79 and column 80 of
// these rows is never written; so the drawing ends with the cursor in column 80 of row 24.
bool FrameStopsShort(int row) { return row == 8 || row == 9 || row == 17 || row == 24; }

// One row of the frame, from column 1: edge mark, outer rule, the box part, outer rule, edge mark.
std::string FrameRow(int row) {
    const int rowInBox = (row - 1) % BoxHeight;
    char left = Vertical, fill = ' ', right = Vertical;
    if (rowInBox == 0) {
        left = TopLeft;
        fill = Horizontal;
        right = TopRight;
    } else if (rowInBox == BoxHeight - 1) {
        left = BottomLeft;
        fill = Horizontal;
        right = BottomRight;
    }
    const char mark = HasEdgeMark(row) ? EdgeMark : ' ';
    std::string text;
    text += mark;
    text += Vertical;
    text += ' ';
    text += left;
    text.append(BoxRight - BoxLeft - 1, fill);
    text += right;
    text += ' ';
    text += Vertical;
    if (!FrameStopsShort(row)) text += mark;
    return text;
}

}  // namespace

namespace {

void DrawForm(ScreenModel& screen) {
    screen.SetTextColour(White);
    screen.SetBackground(Blue);
    screen.ClearScreen();
    for (int row = 1; row <= FrameRows; ++row) {
        screen.SetTextColour(White);
        screen.SetBackground(Blue);
        screen.GoToXY(1, row);
        screen.WriteText(FrameRow(row));
        for (const ScreenText& text : MainScreenTexts) {
            if (text.Row != row) continue;
            screen.GoToXY(text.Column, text.Row);
            screen.SetTextColour(text.Foreground);
            screen.SetBackground(text.Background);
            screen.WriteText(text.Text);
        }
    }
    // Row 24 carries no text, so its frame was the last write and the attribute is White on Blue.
}

}  // namespace

void DrawMainScreen(ScreenModel& screen) {
    // The form is the same each time: drawn once, then copied, which is what each step from
    // label to label redraws.
    static const ScreenModel form = [] {
        ScreenModel drawn;
        DrawForm(drawn);
        return drawn;
    }();
    const int bells = screen.BellsRung;
    screen = form;
    screen.BellsRung = bells + form.BellsRung;
}

void WriteFieldDots(ScreenModel& screen, Field field, int count) {
    const FieldPosition at = FormField(field);
    screen.GoToXY(at.Column, at.Row);
    screen.WriteLine(std::string(static_cast<std::size_t>(count), '.'));
}

void ShowRecord(ScreenModel& screen, const LabelRecord& record, TextEncoding encoding) {
    for (Field field : AllFields) WriteFieldDots(screen, field, FieldWidth(field));
    for (Field field : AllFields) {
        const FieldPosition at = FormField(field);
        screen.GoToXY(at.Column, at.Row);
        screen.WriteText(FieldOf(record, field), encoding);
        screen.WriteText("\r\n");
    }
}

void ShowRecordPaintedOver(ScreenModel& screen, const LabelRecord& record, TextEncoding encoding) {
    // Painted, a slot's fields lie within the fields of the form, which the next painting writes
    // over whole, dots first; but for these bytes, which act and show nothing in either encoding.
    int bells = 0;
    for (Field field : AllFields)
        for (char byte : FieldOf(record, field)) {
            if (byte == '\b' || byte == '\n' || byte == '\r') {
                ShowRecord(screen, record, encoding);
                return;
            }
            bells += byte == '\a';
        }
    screen.BellsRung += bells;
}

void ShowCurrentLabel(ScreenModel& screen, const LabelStore& store) {
    DrawMainScreen(screen);
    if (store.CurrentIsSlot()) ShowRecord(screen, store.Slot(store.CurrentIndex), store.Encoding);
}

}  // namespace labeldesk
