/*
 * Asks for a label code, makes the first label found with it current, or slot 1 when there is
 * none, and shows that label.
 */
#include "commands/commands.h"
#include "screens/banners.h"
#include "screens/main_screen.h"

namespace labeldesk {

constexpr int CodeFoundPause = 1000;

void SearchByCode(Session& session) {
    ScreenModel& screen = session.Screen();
    LabelStore& store = session.Store;
    ShowAnswerPrompt(screen, CodeToFindPrompt);
    PutText(store.EditBuffer.LabelCode, session.TheConsole.ReadLine(CodeWidth, store.Encoding),
            CodeWidth, store.Encoding);

    // The search uses the code as PutText left it in the edit buffer, not the line as read.
    std::optional<int> found = FindFirstByCode(store, store.EditBuffer.LabelCode);
    if (found) {
        ShowBanner(screen, CodeFoundBanner);
        session.TheConsole.Delay(CodeFoundPause);
    }
    // A code that no label has is answered with slot 1.
    store.CurrentIndex = static_cast<std::int16_t>(found.value_or(1));
    ShowCurrentLabel(screen, store);
}

}  // namespace labeldesk
