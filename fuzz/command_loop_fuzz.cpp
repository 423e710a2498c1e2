// The whole command loop from any keys, over a fresh data file and a printer that records what it
// is sent. The first byte chooses how many labels the file starts with and how the printer ends
// its jobs; the rest are the keys (see KeysOf). Afterwards the table, the form and the printer are
// in order, and the quit's save reads back as the table.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "shell/program.h"

using namespace labeldesk;
using namespace labeldesk::fuzz;

namespace {

// Enough keys for every command and a full table, short enough to keep each run quick.
constexpr std::size_t MaxKeyBytes = 4096;

// Labels the data file starts with: none, a few, and the edges of a full table.
constexpr std::array<int, 6> StartCounts{0, 1, 2, 7, MaxLabels - 1, MaxLabels};

// Once the keys run out: Enter ends a line being typed, "1" and Enter answer the copy count, and
// "q" at the command key quits; at a command key or a "press a key" the other keys do nothing
// that waits. So every command ends within this cycle and the loop ends within a few of them.
const std::vector<KeyEvent> EndingKeys{CharKey(EntryKey::Enter), CharKey('1'),
                                       CharKey(EntryKey::Enter), CharKey('q')};
constexpr long EndingLimit = 10000;

class RecordingPrinter : public TextPrinter {
  public:
    explicit RecordingPrinter(PrintStatus end) : End(end) {}

    void BeginJob(std::string_view) override {
        FUZZ_CHECK(!InJob, "no job is begun inside another");
        InJob = true;
    }
    bool PrintLine(std::string_view text) override {
        FUZZ_CHECK(InJob, "lines are printed inside a job");
        FUZZ_CHECK(static_cast<int>(text.size()) <= LineWidth, "a printed line is a label line");
        return End != PrintStatus::Failed;
    }
    PrintOutcome EndJob() override {
        FUZZ_CHECK(InJob, "only a begun job is ended");
        InJob = false;
        if (End == PrintStatus::Failed) return {End, "No such device"};
        if (End == PrintStatus::Held) return {End, "Print queue q is paused"};
        return {};
    }
    bool InJob = false;

  private:
    PrintStatus End;
};

void CheckFields(const LabelRecord& record) {
    for (Field field : AllFields)
        FUZZ_CHECK(static_cast<int>(FieldOf(record, field).size()) <= FieldWidth(field),
                   "every field within its width");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int startCount = StartCounts[data[0] % StartCounts.size()];
    constexpr std::array<PrintStatus, 3> Ends{PrintStatus::Done, PrintStatus::Failed,
                                              PrintStatus::Held};
    const PrintStatus printerEnd = Ends[data[0] / StartCounts.size() % Ends.size()];
    const std::string_view keyBytes(reinterpret_cast<const char*>(data + 1),
                                    std::min(size - 1, MaxKeyBytes));

    const std::string name = FreshDataFile();
    std::string start;
    for (int n = 1; n <= startCount; ++n) {
        const std::string id = std::to_string(n);
        start +=
            RecordLines({"C" + id, "K" + std::to_string(n % 3), {"L1-" + id, "", "L3", "", ""}});
    }
    WriteBytes(name, start);

    KeyFeed feed(KeysOf(keyBytes), EndingKeys, EndingLimit);
    Console console(feed);
    RecordingPrinter printer(printerEnd);
    auto store = std::make_unique<LabelStore>();
    auto file = std::make_unique<DataFile>();
    file->DataFileName = name;
    Session session{console, printer, *store, *file};
    StartUp(session);
    try {
        CommandLoop(session);
    } catch (const KeyFeed::OutOfKeys&) {
        FUZZ_CHECK(false, "the command loop ends once the keys run out");
    }

    FUZZ_CHECK(store->RecordCount >= 0 && store->RecordCount <= MaxLabels, "table size");
    FUZZ_CHECK(store->CurrentIndex >= 0 && store->CurrentIndex <= MaxLabels,
               "the current index names no place past the table");
    for (const LabelRecord& record : store->LabelTable) CheckFields(record);
    CheckFields(store->EditBuffer);
    const ScreenModel& screen = console.Screen;
    FUZZ_CHECK(screen.CursorColumn >= 1 && screen.CursorColumn <= ScreenColumns &&
                   screen.CursorRow >= 1 && screen.CursorRow <= ScreenRows,
               "the cursor stays on the screen");
    FUZZ_CHECK(!printer.InJob, "every job is ended");

    // The quit writes the table back; the next start reads it as it stood.
    SaveDatabase(*store, *file);
    // Code page 437 bytes typed that happen to form UTF-8 are all kept, and the program says the
    // next start reads them as UTF-8.
    const bool readsAsUtf8 = WrittenFileReadsAsUtf8(*file);
    file.reset();
    auto reloaded = std::make_unique<LabelStore>();
    DataFile again;
    again.DataFileName = name;
    LoadDatabase(*reloaded, again, nullptr);
    FUZZ_CHECK(reloaded->RecordCount == store->RecordCount, "the saved file holds the table");
    for (int slot = 1; slot <= store->RecordCount; ++slot)
        FUZZ_CHECK(readsAsUtf8 || reloaded->Slot(slot) == store->Slot(slot),
                   "each label reads back as it stood");
    return 0;
}
