// The labels a run of labeldesk-sheet draws, handed to the drawing a page at a time: those of a
// data file or a label stream, held whole, or those of a CSV or vCard file, a CSV file's read a
// row at a time; only those of a sort key, or the first of a code, where asked; each as many
// times as asked.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "csv/label_input.h"
#include "sheet/render_sheet.h"

namespace labeldesk {

struct LabelChoice {
    std::optional<std::string> Key;   // as the labels hold it
    std::optional<std::string> Code;  // as the labels hold it
    int Copies = 1;
};

class ChosenLabels : public LabelPages {
  public:
    // The labels of a data file or stream, each named by its place among them ("label 3").
    ChosenLabels(const std::vector<LabelRecord>& every, const LabelChoice& choice);
    // The labels of a CSV or vCard file, named by their rows or cards; a refusal of the file
    // names it as `shown` does ("CSV file \"list.csv\"").
    ChosenLabels(InputLabels& input, std::string shown, const LabelChoice& choice);

    void Restart() override;
    bool Next(std::size_t count, std::vector<LabelRecord>& labels,
              std::vector<std::string>& places) override;
    std::string Failure() const override;

  private:
    bool NextRecord(LabelRecord& label, std::string& place);

    const std::vector<LabelRecord>* Every = nullptr;
    InputLabels* Input = nullptr;
    std::string Shown;
    LabelChoice Choice;
    std::size_t At = 0;
    LabelRecord Current;
    std::string CurrentPlace;
    int CopiesLeft = 0;
    bool CodeFound = false;
};

}  // namespace labeldesk
