// Any bytes as a data file: loaded, saved and loaded again, the table comes back as it was, the
// saved file is the table's lines followed by the labels past the 300th, a file that loading
// could not hold whole is kept byte for byte as NAME~, and the file is left as it is (the same
// file) exactly when it already held just what the save writes.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "store/data_file.h"

using namespace labeldesk;
using namespace labeldesk::fuzz;

namespace {

// The labels past the 300th as the save writes them: a Unix text file's line feeds get a carriage
// return before them.
std::string WrittenTail(std::string_view tail, bool unixLines) {
    if (!unixLines) return std::string(tail);
    // A carriage return alone becomes a blank, then every line ends in CR LF.
    std::string blanked(tail);
    for (std::size_t at = 0; at < blanked.size(); ++at)
        if (blanked[at] == '\r' && (at + 1 == blanked.size() || blanked[at + 1] != '\n'))
            blanked[at] = ' ';
    std::string written;
    char last = 0;
    for (char c : blanked) {
        if (c == '\n' && last != '\r') written += '\r';
        written += c;
        last = c;
    }
    return written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string name = FreshDataFile();
    const std::string original(reinterpret_cast<const char*>(data), size);
    WriteBytes(name, original);

    auto first = std::make_unique<LabelStore>();
    std::string expected;
    {
        DataFile file;
        file.DataFileName = name;
        LoadDatabase(*first, file, nullptr);
        FUZZ_CHECK(first->RecordCount >= 0 && first->RecordCount <= MaxLabels, "table size");
        FUZZ_CHECK(first->CurrentIndex == first->RecordCount, "the last label read is current");
        for (int slot = 1; slot <= first->RecordCount; ++slot) {
            expected += RecordLines(first->Slot(slot));
            for (Field field : AllFields)
                FUZZ_CHECK(
                    static_cast<int>(FieldOf(first->Slot(slot), field).size()) <= FieldWidth(field),
                    "a loaded field fits its width");
        }
        FUZZ_CHECK(
            file.TailStart <= file.TailEnd && file.TailEnd <= static_cast<off_t>(original.size()),
            "the labels past the 300th lie in the file");
        FUZZ_CHECK(file.TailStart == file.TailEnd || first->RecordCount == MaxLabels,
                   "only a full table leaves labels in the file");
        expected += WrittenTail(std::string_view(original).substr(
                                    static_cast<std::size_t>(file.TailStart),
                                    static_cast<std::size_t>(file.TailEnd - file.TailStart)),
                                file.UnixLines);
        const bool dropped = file.LoadDropped;
        struct stat before {};
        FUZZ_CHECK(::stat(name.c_str(), &before) == 0, "the data file is there before the save");
        SaveDatabase(*first, file);
        FUZZ_CHECK(ReadBytes(name) == expected,
                   "the saved file is the table's lines and then the labels past the 300th");
        struct stat after {};
        FUZZ_CHECK(::stat(name.c_str(), &after) == 0, "the data file is there after the save");
        FUZZ_CHECK((after.st_ino == before.st_ino) == (!dropped && original == expected),
                   "only a file that already held what the save writes is left as it is");
        if (dropped)
            FUZZ_CHECK(!file.BackupName.empty() && ReadBytes(file.BackupName) == original,
                       "a file that loading cut is kept as it was");
        else
            FUZZ_CHECK(file.BackupName.empty(), "no copy is kept of a file loaded whole");
    }  // the lock goes with the file, so it can be opened again

    auto second = std::make_unique<LabelStore>();
    DataFile again;
    again.DataFileName = name;
    LoadDatabase(*second, again, nullptr);
    FUZZ_CHECK(second->RecordCount == first->RecordCount, "the saved file holds as many labels");
    for (int slot = 1; slot <= MaxLabels; ++slot)
        FUZZ_CHECK(second->Slot(slot) == first->Slot(slot), "each label reads back as saved");
    return 0;
}
