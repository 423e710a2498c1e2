#include <exception>
#include <string>

#include "commands/commands.h"
#include "screens/main_screen.h"

namespace labeldesk {

namespace {

// Where the program is made to end in the middle of a field's entry (a signal), leaves the field
// holding what was typed of it up to then.
class KeepTypedOnTheWayOut {
  public:
    KeepTypedOnTheWayOut(std::string& field, const Console& console, int width,
                         TextEncoding encoding)
        : Field(field), TheConsole(console), Width(width), Encoding(encoding) {}
    ~KeepTypedOnTheWayOut() {
        if (std::uncaught_exceptions() > Unwinding)
            PutText(Field, TheConsole.LineBeingTyped(), Width, Encoding);
    }
    KeepTypedOnTheWayOut(const KeepTypedOnTheWayOut&) = delete;
    KeepTypedOnTheWayOut& operator=(const KeepTypedOnTheWayOut&) = delete;

  private:
    std::string& Field;
    const Console& TheConsole;
    int Width;
    TextEncoding Encoding;
    int Unwinding = std::uncaught_exceptions();
};

// Types all seven fields into the edit buffer, each at its place in the form; each field is also
// put into `typedSoFar`, when given, as it is typed, so that a way out leaves it what was typed.
void EnterFields(Session& session, LabelRecord* typedSoFar = nullptr) {
    LabelRecord scratch;
    LabelRecord& label = typedSoFar ? *typedSoFar : scratch;
    for (Field field : AllFields) {
        const FieldPosition at = FormField(field);
        session.Screen().GoToXY(at.Column, at.Row);
        std::string& typed = FieldOf(session.Store.EditBuffer, field);
        const TextEncoding encoding = session.Store.Encoding;
        {
            KeepTypedOnTheWayOut keep(FieldOf(label, field), session.TheConsole, at.Width,
                                      encoding);
            PutText(typed, session.TheConsole.ReadLine(at.Width, encoding), at.Width, encoding);
        }
        FieldOf(label, field) = typed;
    }
}

}  // namespace

void PreviousLabel(Session& session) {
    if (StepPrevious(session.Store)) ShowCurrentLabel(session.Screen(), session.Store);
}

void NextLabel(Session& session) {
    if (StepNext(session.Store)) ShowCurrentLabel(session.Screen(), session.Store);
}

void AddLabel(Session& session) {
    ScreenModel& screen = session.Screen();
    // The bell says nothing was added, so that what the user goes on typing is not taken for
    // field entry unawares.
    if (!AddSlot(session.Store)) {
        screen.WriteText("\a");
        return;
    }
    // Until all seven fields are typed the new label is what was typed so far: a signal that ends
    // the program meanwhile saves that, never the placeholder dots.
    LabelRecord& added = session.Store.Slot(session.Store.CurrentIndex);
    added = LabelRecord{};
    for (Field field : AllFields) {
        // The code field is cleared one column short of its width: its last column keeps what
        // it showed.
        const int width = FieldWidth(field);
        WriteFieldDots(screen, field, field == Field::Code ? width - 1 : width);
    }
    EnterFields(session, &added);
    AppendRecordToFile(session.Store, session.File);
    ShowCurrentLabel(session.Screen(), session.Store);
}

void EditLabel(Session& session) {
    // Before any label has been current there is no slot to edit.
    if (!session.Store.CurrentIsSlot()) return;
    EnterFields(session);
    // No redraw: the typed text stays as it was echoed.
    session.Store.Slot(session.Store.CurrentIndex) = session.Store.EditBuffer;
}

void DeleteLabel(Session& session) {
    // Only a label that is shown can be removed: not before any label was current, and not the
    // blanked slot left behind by deleting the last label.
    if (!session.Store.CurrentIsLabel()) return;
    RemoveCurrent(session.Store);
    ShowRecord(session.Screen(), session.Store.Slot(session.Store.CurrentIndex),
               session.Store.Encoding);
}

}  // namespace labeldesk
