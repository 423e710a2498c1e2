// A label added to a data file of any bytes: the labels the file held read back unchanged and the
// new label is the last one read. The input is the new label's seven fields, each ended by a 0
// byte, and then the file's bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "store/data_file.h"

using namespace labeldesk;
using namespace labeldesk::fuzz;

namespace {

// A label as typing gives one: characters from the blank up, no more than each field keeps.
LabelRecord TypedLabel(std::string_view& input) {
    LabelRecord label;
    for (Field field : AllFields) {
        const std::size_t end = std::min(input.find('\0'), input.size());
        std::string& text = FieldOf(label, field);
        for (char c : input.substr(0, end))
            if (static_cast<std::uint8_t>(c) >= 32 &&
                static_cast<int>(text.size()) < FieldWidth(field))
                text += c;
        input.remove_prefix(std::min(end + 1, input.size()));
    }
    return label;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const LabelRecord label = TypedLabel(input);
    const std::string name = FreshDataFile();
    const std::string original(input);
    WriteBytes(name, original);

    auto before = std::make_unique<LabelStore>();
    {
        DataFile file;
        file.DataFileName = name;
        LoadDatabase(*before, file, nullptr);
        // A full table takes no new label: the add command does nothing.
        if (before->RecordCount >= MaxLabels) return 0;
        LabelStore added = *before;
        FUZZ_CHECK(AddSlot(added), "a table with room takes a label");
        added.Slot(added.CurrentIndex) = label;
        AppendRecordToFile(added, file);
        if (!file.BackupName.empty())
            FUZZ_CHECK(ReadBytes(file.BackupName) == original,
                       "the copy kept is the file as it was");
    }  // the lock goes with the file, so it can be opened again

    auto after = std::make_unique<LabelStore>();
    DataFile again;
    again.DataFileName = name;
    LoadDatabase(*after, again, nullptr);
    FUZZ_CHECK(after->RecordCount == before->RecordCount + 1, "the file holds one label more");
    for (int slot = 1; slot <= before->RecordCount; ++slot)
        FUZZ_CHECK(after->Slot(slot) == before->Slot(slot),
                   "the labels before read back unchanged");
    FUZZ_CHECK(after->Slot(after->RecordCount) == label, "the new label is the last one read");
    return 0;
}
