#include "store/every_label.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

#include "system/failure.h"
#include "system/file_calls.h"
#include "system/files.h"

namespace labeldesk {

namespace {

// Far more than any data file of labels; a standard input that never ends must not fill the
// memory.
constexpr std::size_t MaxInputBytes = 64 * 1024 * 1024;

std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

// Standard input, in a file of its own in memory: the data file's reader takes a file it can
// measure and read where it likes.
int CopyStandardInput(FileDescriptor& file) {
    FileDescriptor copy(memfd_create("labeldesk-input", MFD_CLOEXEC));
    if (!copy.IsOpen()) return errno;
    std::string bytes;
    if (int error = ReadWholeInput(STDIN_FILENO, bytes, MaxInputBytes)) return error;
    if (int error = WriteAll(copy.Get(), bytes)) return error;
    if (int error = SeekTo(copy.Get(), 0)) return error;
    file = std::move(copy);
    return 0;
}

// Opens the file without its lock; what failed, or "".
std::string OpenUnlocked(const EveryLabelSource& source, FileDescriptor& file) {
    const std::string& name = source.DataFileName;
    if (source.DashIsStandardInput && name == "-") {
        if (int error = CopyStandardInput(file))
            return std::string("cannot read the data file from standard input: ") +
                   std::strerror(error);
        return "";
    }
    // Not OpenDatabase: that takes the lock from a labeldesk running on the file. A save of the
    // running program puts a new file under the name, and this one goes on reading the whole
    // file it opened.
    if (int error = OpenFile(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0, file))
        return "cannot open data file " + Quoted(name) + ": " + std::strerror(error);
    struct stat info {};
    if (Files().Stat(file.Get(), &info) != 0)
        return "cannot read data file " + Quoted(name) + ": " + std::strerror(errno);
    if (!S_ISREG(info.st_mode))
        return "cannot use data file " + Quoted(name) + ": it is not a regular file" +
               (source.DashIsStandardInput ? " (- reads standard input)" : "");
    return "";
}

}  // namespace

EveryLabelRead ReadEveryLabel(const EveryLabelSource& source, const PaintRecord& visit,
                              const EncodingKnown& known) {
    DataFile file;
    file.DataFileName = source.DataFileName;
    EveryLabelRead read;
    // The tools have no start-up of their own to read the setting in: it is read here.
    const EncodingChoice setting = EncodingFromEnvironment();
    if (!setting.Refusal.empty()) {
        read.Failure = setting.Refusal;
        return read;
    }
    file.Setting = setting.Setting;
    read.Failure = OpenUnlocked(source, file.Opened);
    if (!read.Failure.empty()) return read;
    try {
        auto store = std::make_unique<LabelStore>();
        LoadDatabase(*store, file, nullptr);
        read.Encoding = store->Encoding;
        if (known) known(read.Encoding);
        for (int slot = 1; slot <= store->RecordCount; ++slot) visit(store->Slot(slot));
        // The form keeps the labels past the 300th in the file without showing them; a reader
        // that dropped them would lose them on the way back.
        const bool cut = ReadLabelsPastTable(file, visit);
        read.LeftOut = file.LoadDropped || cut;
    } catch (const RuntimeError& failure) {
        read.Failure = failure.Explanation;
    }
    return read;
}

}  // namespace labeldesk
