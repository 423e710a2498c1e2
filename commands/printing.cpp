#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "commands/commands.h"
#include "console/text_encoding.h"
#include "screens/banners.h"
#include "screens/main_screen.h"

namespace labeldesk {

namespace {

// The label's fields as they are stored, in the data file's encoding, go to the printer, which
// lays them out.
bool PrintRecord(Printer& printer, const LabelRecord& record, TextEncoding encoding) {
    return printer.PrintLabel(record, encoding);
}

// The last characters of UTF-8 text that fit in `width` cells, never half of one.
std::string EndThatFits(std::string_view text, int width) {
    std::vector<std::string_view> characters;
    ForEachUtf8Character(text, [&characters](char32_t, std::string_view bytes) {
        characters.push_back(bytes);
        return true;
    });
    std::string end;
    int used = 0;
    for (auto character = characters.rbegin(); character != characters.rend(); ++character) {
        used += TextWidth(*character, TextEncoding::Utf8);
        if (used > width) break;
        end.insert(0, *character);
    }
    return end;
}

}  // namespace

std::string TitleText(const std::string& text) {
    std::string title;
    for (char c : text) title += static_cast<unsigned char>(c) < 128 && c >= 32 ? c : '?';
    return title;
}

std::string FitReason(const std::string& given, std::size_t room) {
    const std::string reason = ShownMessage(given);
    const int cells = static_cast<int>(room);
    if (TextWidth(reason, TextEncoding::Utf8) <= cells) return reason;
    // A path ends the reason ("No such file or directory: /dev/usb/lp0"): its end tells files
    // apart, so it loses its start, behind the reason's words.
    const std::size_t split = reason.rfind(": /");
    if (split != std::string::npos) {
        const std::string words = reason.substr(0, split + 2);
        const int left = cells - TextWidth(words, TextEncoding::Utf8) - 3;
        if (left > 0) return words + "..." + EndThatFits(reason.substr(split + 2), left);
    }
    return FitToWidth(reason, cells - 3, TextEncoding::Utf8) + "...";
}

namespace {

// Tells the user how the print command went, when it did not simply print. The banner holds
// MaxMessageLength characters: the reason is fitted so the key hint at its end always shows.
void ReportPrinting(Session& session, const PrintOutcome& outcome) {
    if (outcome.Status == PrintStatus::Done) return;
    const std::string lead = outcome.Status == PrintStatus::Failed ? " Printer error: " : " ";
    const std::string hint = " - press any key";
    const std::size_t room = MaxMessageLength - lead.size() - hint.size();
    MessagePrompt(session.TheConsole, lead + FitReason(outcome.Message, room) + hint);
}

// Asks for the copy count until a whole number in the range of a 16-bit count is typed; the bell
// says that the answer before was not taken.
int AskCopies(Session& session) {
    for (bool refused = false;; refused = true) {
        ShowAnswerPrompt(session.Screen(), CopiesPrompt);
        if (refused) session.Screen().WriteText("\a");
        std::optional<std::int32_t> count = session.TheConsole.ReadNumber();
        if (count && *count >= std::numeric_limits<std::int16_t>::min() &&
            *count <= std::numeric_limits<std::int16_t>::max())
            return *count;
    }
}

}  // namespace

void PrintLabel(Session& session) {
    LabelStore& store = session.Store;
    if (!store.CurrentIsSlot()) return;
    int copies = AskCopies(session);
    PrinterReadyPrompt(session.TheConsole);

    const LabelRecord& record = store.Slot(store.CurrentIndex);
    Printer& printer = session.LabelPrinter;
    printer.BeginJob("labeldesk: " + std::to_string(copies < 0 ? 0 : copies) + " \u00D7 label " +
                     TitleText(record.LabelCode));
    for (; copies > 0; --copies)
        if (!PrintRecord(printer, record, store.Encoding)) break;
    ReportPrinting(session, printer.EndJob());
    ShowCurrentLabel(session.Screen(), session.Store);
}

void PrintByKey(Session& session) {
    ScreenModel& screen = session.Screen();
    LabelStore& store = session.Store;
    ShowAnswerPrompt(screen, KeyToPrintPrompt);
    PutText(store.EditBuffer.SortKey, session.TheConsole.ReadLine(KeyWidth, store.Encoding),
            KeyWidth, store.Encoding);
    const std::string& key = store.EditBuffer.SortKey;
    PrinterReadyPrompt(session.TheConsole);

    int matching = 0;
    for (int slot = 1; slot <= store.RecordCount; ++slot)
        matching += store.Slot(slot).SortKey == key;
    Printer& printer = session.LabelPrinter;
    printer.BeginJob("labeldesk: key " + TitleText(key) + ", " + std::to_string(matching) +
                     (matching == 1 ? " label" : " labels"));
    ForEachWithKey(store, key, [&](const LabelRecord& record) {
        return PrintRecord(printer, record, store.Encoding);
    });
    ReportPrinting(session, printer.EndJob());
    ShowCurrentLabel(session.Screen(), session.Store);
}

}  // namespace labeldesk
