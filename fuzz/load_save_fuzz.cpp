// Any bytes as a data file, under each LABELDESK_ENCODING: loaded, saved and loaded again, the
// table comes back as it was (made UTF-8 where the save made the file so), the saved file is its
// byte-order mark, the table's lines and then the labels past the 300th, a file that loading
// could not hold whole or that the save made UTF-8 is kept byte for byte as NAME~, and the file is
// left as it is (the same file) exactly when it already held just what the save writes.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "console/cp437.h"
#include "console/text_encoding.h"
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

// Code page 437 lines made UTF-8 by their glyphs, their line ends (a carriage return, and a line
// feed after one) left as they are.
std::string MadeUtf8(std::string_view lines) {
    std::string made;
    char last = 0;
    for (char c : lines) {
        if (c == '\r' || (c == '\n' && last == '\r'))
            made += c;
        else
            made += Cp437ToUtf8(std::string_view(&c, 1));
        last = c;
    }
    return made;
}

void LoadSaveLoad(const std::string& original, EncodingSetting setting) {
    const std::string name = FreshDataFile();
    WriteBytes(name, original);

    auto first = std::make_unique<LabelStore>();
    std::string expected;
    bool dropped = false;
    {
        DataFile file;
        file.DataFileName = name;
        file.Setting = setting;
        LoadDatabase(*first, file, nullptr);
        FUZZ_CHECK(first->RecordCount >= 0 && first->RecordCount <= MaxLabels, "table size");
        FUZZ_CHECK(first->CurrentIndex == first->RecordCount, "the last label read is current");
        for (int slot = 1; slot <= first->RecordCount; ++slot)
            for (Field field : AllFields) {
                const std::string& text = FieldOf(first->Slot(slot), field);
                FUZZ_CHECK(TextWidth(text, first->Encoding) <= FieldWidth(field),
                           "a loaded field fits its width");
                if (first->Encoding == TextEncoding::Utf8)
                    for (char32_t character : CharactersOf(text, TextEncoding::Utf8))
                        FUZZ_CHECK(IsStorable(character), "a UTF-8 field holds what is stored");
            }
        FUZZ_CHECK(
            file.TailStart <= file.TailEnd && file.TailEnd <= static_cast<off_t>(original.size()),
            "the labels past the 300th lie in the file");
        FUZZ_CHECK(file.TailStart == file.TailEnd || first->RecordCount == MaxLabels,
                   "only a full table leaves labels in the file");
        const std::string tail =
            WrittenTail(std::string_view(original).substr(
                            static_cast<std::size_t>(file.TailStart),
                            static_cast<std::size_t>(file.TailEnd - file.TailStart)),
                        file.UnixLines);
        dropped = file.LoadDropped;
        const bool toUtf8 = file.ToBeMadeUtf8;
        FUZZ_CHECK(
            !toUtf8 || (setting == EncodingSetting::Utf8 && first->Encoding == TextEncoding::Cp437),
            "only a code page 437 file where UTF-8 is asked for is to be made UTF-8");
        struct stat before {};
        FUZZ_CHECK(::stat(name.c_str(), &before) == 0, "the data file is there before the save");
        SaveDatabase(*first, file);
        // The table as saved: made UTF-8 with the file, if the save made it so.
        FUZZ_CHECK(file.MadeUtf8 == (toUtf8 && file.ToBeMadeUtf8 == false),
                   "a file to be made UTF-8 is made so exactly when it is written");
        FUZZ_CHECK(!file.MadeUtf8 || first->Encoding == TextEncoding::Utf8,
                   "the table is UTF-8 once the file is");
        if (file.HasByteOrderMark) expected += ByteOrderMark;
        for (int slot = 1; slot <= first->RecordCount; ++slot)
            expected += RecordLines(first->Slot(slot));
        expected += file.MadeUtf8 ? MadeUtf8(tail) : tail;
        FUZZ_CHECK(ReadBytes(name) == expected,
                   "the saved file is the table's lines and then the labels past the 300th");
        struct stat after {};
        FUZZ_CHECK(::stat(name.c_str(), &after) == 0, "the data file is there after the save");
        FUZZ_CHECK((after.st_ino == before.st_ino) == (!dropped && original == expected),
                   "only a file that already held what the save writes is left as it is");
        if (dropped || file.MadeUtf8)
            FUZZ_CHECK(!file.BackupName.empty() && ReadBytes(file.BackupName) == original,
                       "a file that loading cut or the save made UTF-8 is kept as it was");
        else
            FUZZ_CHECK(file.BackupName.empty(), "no copy is kept of a file loaded whole");
    }  // the lock goes with the file, so it can be opened again

    auto second = std::make_unique<LabelStore>();
    DataFile again;
    again.DataFileName = name;
    again.Setting = setting;
    LoadDatabase(*second, again, nullptr);
    FUZZ_CHECK(second->RecordCount == first->RecordCount, "the saved file holds as many labels");
    // A UTF-8 table of ASCII alone reads back as code page 437 unless UTF-8 is asked for, the
    // same bytes either way. A code page 437 file whose only bytes that are no UTF-8 stood in what
    // loading left out is UTF-8 once written without them, and reads so: that file is kept.
    const bool readAsUtf8 =
        first->Encoding == TextEncoding::Cp437 && second->Encoding == TextEncoding::Utf8;
    FUZZ_CHECK(!readAsUtf8 || (dropped && setting == EncodingSetting::Detect),
               "a code page 437 file reads back as UTF-8 only where loading left bytes out");
    if (!readAsUtf8)
        for (int slot = 1; slot <= MaxLabels; ++slot)
            FUZZ_CHECK(second->Slot(slot) == first->Slot(slot), "each label reads back as saved");
    FUZZ_CHECK(!again.ToBeMadeUtf8 || setting == EncodingSetting::Utf8,
               "only UTF-8 asked for makes a file UTF-8");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string original(reinterpret_cast<const char*>(data), size);
    for (EncodingSetting setting :
         {EncodingSetting::Detect, EncodingSetting::Utf8, EncodingSetting::Cp437})
        LoadSaveLoad(original, setting);
    return 0;
}
