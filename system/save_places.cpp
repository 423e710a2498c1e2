#include "system/save_places.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "system/file_calls.h"
#include "system/files.h"

namespace labeldesk {

namespace {

// How many numbered names a place offers before the next place is tried. Each taken name costs
// one failed rename, so the bound is only there so that a directory full of them cannot hold the
// labels up.
constexpr int MostNames = 10000;
// The program's own folder in the user's state directory.
constexpr const char* StateFolder = "labeldesk/";
constexpr const char* DefaultStateHome = ".local/state/";
constexpr mode_t PrivateFolderMode = 0700;
constexpr const char* SharedFolder = "/tmp/";
// What a name is cut to where even the limit its directory gives was too long (a path that is
// near the system's limit as a whole).
constexpr std::size_t ShortNameLimit = 64;
// What mkstemp adds to a name.
constexpr std::size_t RandomPartSize = 6;

// FNV-1a: the same name gives the same hash on every run and every machine.
std::uint32_t NameHash(const std::string& name) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
    return hash;
}

// `base` followed by `tail`, within `limit` bytes: a base too long keeps its start, and the hash
// of the whole of it tells apart names that start alike.
std::string NameWithin(const std::string& base, const std::string& tail, std::size_t limit) {
    if (base.size() + tail.size() <= limit) return base + tail;
    char hash[10];
    std::snprintf(hash, sizeof hash, "-%08x", static_cast<unsigned>(NameHash(base)));
    const std::size_t marks = tail.size() + sizeof hash - 1;
    std::size_t keep = std::min(limit > marks ? limit - marks : 0, base.size());
    // A character of several bytes (UTF-8) is kept whole or not at all.
    while (keep > 0 && keep < base.size() &&
           (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80)
        --keep;
    return base.substr(0, keep) + hash + tail;
}

// The value of an environment variable naming a folder, with its slash; "" where it is not an
// absolute path (a relative one counts for nothing, as the XDG rules say).
std::string AbsoluteFolder(const char* variable) {
    const char* value = std::getenv(variable);
    if (!value || value[0] != '/') return "";
    std::string folder = value;
    if (folder.back() != '/') folder += '/';
    return folder;
}

// The text under BASE + suffix, then BASE + suffix + ".1", ... in `directory`.
SavedAs SaveInFolder(const std::string& directory, const std::string& base,
                     const std::string& suffix, const NewText& text, std::optional<mode_t> mode) {
    std::size_t limit = NameLimitOf(directory);
    auto names = [&](int n) {
        return directory +
               NameWithin(base, suffix + (n == 0 ? "" : "." + std::to_string(n)), limit);
    };
    SavedAs saved = SaveUnderNewName(directory, names, MostNames, text, mode);
    if (saved.Error == ENAMETOOLONG && limit > ShortNameLimit) {
        limit = ShortNameLimit;
        saved = SaveUnderNewName(directory, names, MostNames, text, mode);
    }
    return saved;
}

// The state folder's root that is there already, and the folders below it that a save makes.
std::pair<std::string, std::string> StateFolderParts() {
    if (std::string root = AbsoluteFolder("XDG_STATE_HOME"); !root.empty())
        return {root, StateFolder};
    std::string home = AbsoluteFolder("HOME");
    if (home.empty()) return {"", ""};
    return {home, std::string(DefaultStateHome) + StateFolder};
}

SavedAs SaveInStateFolder(const std::string& base, const std::string& suffix, const NewText& text,
                          std::optional<mode_t> mode) {
    const auto [root, below] = StateFolderParts();
    if (root.empty()) return {"", ENOENT};
    if (int error = MakeFolders(root, below, PrivateFolderMode)) return {"", error};
    return SaveInFolder(root + below, base, suffix, text, mode);
}

SavedAs SaveInHomeFolder(const std::string& base, const std::string& suffix, const NewText& text,
                         std::optional<mode_t> mode) {
    const std::string home = HomeFolderForSaves();
    if (home.empty()) return {"", ENOENT};
    return SaveInFolder(home, base, suffix, text, mode);
}

SavedAs SaveInSharedFolder(const std::string& base, const std::string& suffix,
                           const NewText& text) {
    const std::size_t limit = NameLimitOf(SharedFolder) - RandomPartSize;
    return SaveAsPrivateFile(SharedFolder, NameWithin(base, suffix + "-", limit), text);
}

std::string NumberedBackup(const std::string& base, int number, std::size_t limit) {
    return NameWithin(base, ".~" + std::to_string(number) + "~", limit);
}

// The N of a name BASE.~N~ (as NumberedBackup gives it), or 0.
int BackupNumber(const std::string& base, const std::string& name, std::size_t limit) {
    if (name.size() < 4 || name.back() != '~') return 0;
    const std::size_t mark = name.rfind(".~", name.size() - 2);
    if (mark == std::string::npos) return 0;
    const std::string digits = name.substr(mark + 2, name.size() - mark - 3);
    if (digits.empty() || digits.size() > 9 || digits[0] == '0' ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    const int number = std::stoi(digits);
    return name == NumberedBackup(base, number, limit) ? number : 0;
}

// Whether the file `path` is a backup of ours that holds just the `size` bytes of `source`: not a
// link, not a second name of another file, and the user's own, so that no one else can change it
// later. Any doubt is a no.
bool HoldsBytesOf(const std::string& path, int source, off_t size) {
    FileDescriptor fd;
    if (OpenFile(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0, fd) != 0)
        return false;
    struct stat info {};
    if (Files().Stat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1 ||
        info.st_uid != ::geteuid() || info.st_size != size)
        return false;
    constexpr std::size_t Step = 64 * 1024;
    std::string mine, theirs;
    for (off_t at = 0; at < size; at += static_cast<off_t>(mine.size())) {
        if (ReadChunkAt(source, at, Step, mine) != 0 ||
            ReadChunkAt(fd.Get(), at, Step, theirs) != 0 || mine.empty() || mine != theirs)
            return false;
    }
    return true;
}

}  // namespace

std::string StateFolderForSaves() {
    const auto [root, below] = StateFolderParts();
    return root.empty() ? "" : root + below;
}

std::string HomeFolderForSaves() { return AbsoluteFolder("HOME"); }

SavedAs SaveInFirstFreePlace(const std::string& fileName, const std::string& suffix,
                             const NewText& text, bool besideFile, std::optional<mode_t> mode) {
    const std::string base = BaseNameOf(fileName);
    SavedAs saved{"", ENOENT};
    if (besideFile) saved = SaveInFolder(DirectoryOf(fileName), base, suffix, text, mode);
    if (saved.Error != 0) saved = SaveInStateFolder(base, suffix, text, mode);
    if (saved.Error != 0) saved = SaveInHomeFolder(base, suffix, text, mode);
    if (saved.Error != 0) saved = SaveInSharedFolder(base, suffix, text);
    return saved;
}

SavedAs KeepBackupOf(const std::string& path, int source) {
    struct stat info {};
    if (Files().Stat(source, &info) != 0) return {"", errno};
    const std::string directory = DirectoryOf(path);
    const std::string base = BaseNameOf(path);
    const std::size_t limit = NameLimitOf(directory);

    const std::string plain = directory + NameWithin(base, BackupSuffix, limit);
    struct stat there {};
    const bool plainTaken = Files().LinkStat(plain.c_str(), &there) == 0 || errno != ENOENT;
    if (plainTaken && HoldsBytesOf(plain, source, info.st_size)) return {plain, 0};
    // A directory that cannot be listed: the numbers are tried from 1.
    int newest = 0;
    std::vector<std::string> names;
    NamesInDirectory(directory, names);
    for (const std::string& name : names)
        newest = std::max(newest, BackupNumber(base, name, limit));
    if (newest > 0) {
        const std::string last = directory + NumberedBackup(base, newest, limit);
        if (HoldsBytesOf(last, source, info.st_size)) return {last, 0};
    }

    const off_t size = info.st_size;
    const NewText copy{static_cast<std::size_t>(size), [source, size](int target, int) {
                           return CopyFileBytes(source, 0, size, target);
                       }};
    auto backups = [&](int n) {
        if (!plainTaken) {
            if (n == 0) return plain;
            --n;
        }
        return directory + NumberedBackup(base, newest + 1 + n, limit);
    };
    return SaveUnderNewName(directory, backups, MostNames, copy, info.st_mode & 0777);
}

}  // namespace labeldesk
