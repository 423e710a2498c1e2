/*
 * Deals out labels page by page from a vector or a record-by-record input, filtered and repeated
 * as the choice asks. Copies still owed carry over between calls: with 3 copies and pages of 4,
 * the first page holds AAAB and the next starts BB. An empty page ends the run, and Failure then
 * tells a refused input from a plain end.
 */
#include "sheet/chosen_labels.h"

#include <utility>

namespace labeldesk {

// Only the address is kept, so the vector must outlive this object.
ChosenLabels::ChosenLabels(const std::vector<LabelRecord>& every, const LabelChoice& choice)
    : Every(&every), Choice(choice) {}

ChosenLabels::ChosenLabels(InputLabels& input, std::string shown, const LabelChoice& choice)
    : Input(&input), Shown(std::move(shown)), Choice(choice) {}

void ChosenLabels::Restart() {
    At = 0;
    CopiesLeft = 0;
    CodeFound = false;
    if (Input) Input->Restart();
}

bool ChosenLabels::NextRecord(LabelRecord& label, std::string& place) {
    if (Input) return Input->Next(label, place);
    if (At == Every->size()) return false;
    label = (*Every)[At];
    // Numbered before filtering, so a label keeps its place in the whole set.
    place = "label " + std::to_string(++At);
    return true;
}

bool ChosenLabels::Next(std::size_t count, std::vector<LabelRecord>& labels,
                        std::vector<std::string>& places) {
    labels.clear();
    places.clear();
    while (labels.size() < count) {
        if (CopiesLeft > 0) {
            labels.push_back(Current);
            places.push_back(CurrentPlace);
            --CopiesLeft;
            continue;
        }
        // Only the first label of a code is drawn.
        if (Choice.Code && CodeFound) break;
        if (!NextRecord(Current, CurrentPlace)) break;
        if (Choice.Key && Current.SortKey != *Choice.Key) continue;
        if (Choice.Code && Current.LabelCode != *Choice.Code) continue;
        CodeFound = Choice.Code.has_value();
        // With zero copies the record is passed over.
        CopiesLeft = Choice.Copies;
    }
    // A short last page still counts.
    return !labels.empty();
}

std::string ChosenLabels::Failure() const {
    if (!Input || Input->Refusal().empty()) return {};
    return Shown + ", " + Input->Refusal();
}

}  // namespace labeldesk
