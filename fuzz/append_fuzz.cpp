// A label added to a data file of any bytes, under each LABELDESK_ENCODING: the labels the file
// held read back unchanged (made UTF-8 where the add made the file so) and the new label is the
// last one read. The input is the new label's seven fields, each ended by a 0 byte, and then the
// file's bytes.
#include <array>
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

// The seven fields as typed, before they are stored.
using TypedFields = std::array<std::string, FieldCount>;

TypedFields TypedText(std::string_view& input) {
    TypedFields typed;
    for (std::string& text : typed) {
        const std::size_t end = std::min(input.find('\0'), input.size());
        text = input.substr(0, end);
        input.remove_prefix(std::min(end + 1, input.size()));
    }
    return typed;
}

// A label as typing gives one in the encoding: in code page 437 characters from the blank up, in
// UTF-8 what a field stores; no more than each field keeps.
LabelRecord TypedLabel(const TypedFields& typed, TextEncoding encoding) {
    LabelRecord label;
    for (Field field : AllFields) {
        std::string& text = FieldOf(label, field);
        const std::string& keys = typed[FieldIndex(field)];
        if (encoding == TextEncoding::Utf8) {
            text = StoredText(keys, FieldWidth(field), encoding);
            continue;
        }
        for (char c : keys)
            if (static_cast<std::uint8_t>(c) >= 32 &&
                static_cast<int>(text.size()) < FieldWidth(field))
                text += c;
    }
    return label;
}

void AddTo(const std::string& original, const TypedFields& typed, EncodingSetting setting) {
    const std::string name = FreshDataFile();
    WriteBytes(name, original);

    auto added = std::make_unique<LabelStore>();
    {
        DataFile file;
        file.DataFileName = name;
        file.Setting = setting;
        LoadDatabase(*added, file, nullptr);
        // A full table takes no new label: the add command does nothing.
        if (added->RecordCount >= MaxLabels) return;
        FUZZ_CHECK(AddSlot(*added), "a table with room takes a label");
        added->Slot(added->CurrentIndex) = TypedLabel(typed, added->Encoding);
        const bool toUtf8 = file.ToBeMadeUtf8;
        AppendRecordToFile(*added, file);
        FUZZ_CHECK(file.MadeUtf8 == toUtf8, "a file to be made UTF-8 is made so by the add");
        FUZZ_CHECK(!file.MadeUtf8 || added->Encoding == TextEncoding::Utf8,
                   "the table is UTF-8 once the file is");
        if (!file.BackupName.empty())
            FUZZ_CHECK(ReadBytes(file.BackupName) == original,
                       "the copy kept is the file as it was");
        if (file.MadeUtf8)
            FUZZ_CHECK(!file.BackupName.empty(), "a file made UTF-8 is kept as it was");
    }  // the lock goes with the file, so it can be opened again

    auto after = std::make_unique<LabelStore>();
    DataFile again;
    again.DataFileName = name;
    again.Setting = setting;
    LoadDatabase(*after, again, nullptr);
    FUZZ_CHECK(after->RecordCount == added->RecordCount, "the file holds one label more");
    // Code page 437 bytes typed into a file of ASCII alone may make it valid UTF-8, which reads
    // as UTF-8 by the rule that tells the encodings apart.
    if (added->Encoding == TextEncoding::Cp437 && after->Encoding == TextEncoding::Utf8) {
        FUZZ_CHECK(setting == EncodingSetting::Detect,
                   "a code page 437 file reads as UTF-8 only when nothing is asked for");
        return;
    }
    for (int slot = 1; slot < added->RecordCount; ++slot)
        FUZZ_CHECK(after->Slot(slot) == added->Slot(slot), "the labels before read back unchanged");
    FUZZ_CHECK(after->Slot(after->RecordCount) == added->Slot(added->RecordCount),
               "the new label is the last one read");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const TypedFields typed = TypedText(input);
    const std::string original(input);
    for (EncodingSetting setting :
         {EncodingSetting::Detect, EncodingSetting::Utf8, EncodingSetting::Cp437})
        AddTo(original, typed, setting);
    return 0;
}
