// What a print asks of the queue's driver beside its drawing: the cut and the darkness.
#include <string>
#include <string_view>

#include "label/sheet_layout.h"

namespace labeldesk {

void ApplyQueueSettings(SettingsChoice& choice, std::string_view cut, std::string_view darkness) {
    if (!choice.Settings) return;
    if (!cut.empty() && cut != "each" && cut != "end") {
        choice = {std::nullopt, std::string(SheetCutVariable) + " takes each or end, not \"" +
                                    std::string(cut) + "\""};
        return;
    }
    choice.Settings->CutWhen = cut;
    choice.Settings->Darkness = darkness;
}

}  // namespace labeldesk
