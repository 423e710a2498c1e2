#include "system/data_file_clash.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "system/file_calls.h"
#include "system/files.h"
#include "system/save_places.h"

namespace labeldesk {

namespace {

namespace fs = std::filesystem;

// As many links as the system follows in one path before it gives up (ELOOP).
constexpr int MaxLinksFollowed = 40;

// A path made absolute, its directory's links and dots resolved; its last part stays as it is
// written, so that a link is named as itself and not as what it leads to.
fs::path PlaceOf(const fs::path& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    if (error) return path.lexically_normal();
    fs::path directory = fs::weakly_canonical(absolute.parent_path(), error);
    if (error) directory = absolute.parent_path().lexically_normal();
    return directory / absolute.filename();
}

// A name a path goes by: where it is, absolute, and as the user would write it from here.
struct NameOnTheWay {
    fs::path Place;
    std::string Written;
};

// Every name a path goes by on the way to its file: itself, then the target of each symbolic
// link in turn. The last is the file itself (or where a link to no file would make it).
std::vector<NameOnTheWay> NamesOnTheWay(const std::string& path) {
    std::vector<NameOnTheWay> names{{PlaceOf(path), path}};
    for (int step = 0; step < MaxLinksFollowed; ++step) {
        const NameOnTheWay last = names.back();
        struct stat info;
        if (Files().LinkStat(last.Place.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
        std::string target(PATH_MAX, '\0');
        const ssize_t length = Files().ReadLink(last.Place.c_str(), target.data(), target.size());
        if (length <= 0) break;
        target.resize(static_cast<std::size_t>(length));
        const bool relative = target[0] != '/';
        names.push_back({PlaceOf(relative ? last.Place.parent_path() / target : fs::path(target)),
                         relative ? DirectoryOf(last.Written) + target : target});
    }
    return names;
}

enum class OwnFile { DataFile, Backup, Save };

std::string OwnFileWords(OwnFile own, const std::string& fileWords) {
    switch (own) {
        case OwnFile::Backup:
            return fileWords + "'s backup";
        case OwnFile::Save:
            return fileWords + "'s emergency save";
        case OwnFile::DataFile:
            break;
    }
    return fileWords;
}

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Which of the data file's own files a name beside it is, for the data file named `base`: the
// file itself, its backups NAME~ and NAME.~1~, NAME.~2~, ... (as cp --backup=numbered makes
// them), its emergency saves NAME.save, NAME.save.1, ...
std::optional<OwnFile> OwnFileNamed(std::string_view name, std::string_view base) {
    if (!name.starts_with(base)) return std::nullopt;
    const std::string_view rest = name.substr(base.size());
    const std::string save = EmergencySuffix;
    if (rest.empty()) return OwnFile::DataFile;
    if (rest == BackupSuffix || (rest.starts_with(".~") && rest.ends_with("~") &&
                                 AllDigits(rest.substr(2, rest.size() - 3))))
        return OwnFile::Backup;
    if (rest == save || (rest.starts_with(save + ".") && AllDigits(rest.substr(save.size() + 1))))
        return OwnFile::Save;
    return std::nullopt;
}

// A directory where the data file's own files stand, under a name `Base` there, shown to the user
// as `Shown`.
struct OwnPlace {
    fs::path Directory;
    std::string Base;
    std::string Shown;
    // The state folder and the home directory: the saves go there when the data file's
    // directory takes no new file.
    bool SavesOnly = false;
};

std::vector<OwnPlace> PlacesOf(const std::string& dataFileName) {
    std::vector<OwnPlace> places;
    // The backup and the saves go beside the name as it was given; the file is saved through a
    // link to where it leads, so the names there are the data file's too.
    const std::vector<NameOnTheWay> names = NamesOnTheWay(dataFileName);
    for (const NameOnTheWay& name : names)
        places.push_back({name.Place.parent_path(), name.Place.filename().string(), name.Written});
    const std::string base = names.front().Place.filename().string();
    for (const std::string& folder : {StateFolderForSaves(), HomeFolderForSaves()}) {
        if (folder.empty()) continue;
        const fs::path there = PlaceOf(fs::path(folder) / base);
        places.push_back({there.parent_path(), base, (fs::path(folder) / base).string(), true});
    }
    return places;
}

DataFileClash ClashOf(const OwnPlace& place, const std::string& name,
                      const std::string& fileWords) {
    const std::optional<OwnFile> own = OwnFileNamed(name, place.Base);
    if (!own || (place.SavesOnly && *own != OwnFile::Save)) return {};
    return {OwnFileWords(*own, fileWords), place.Shown + name.substr(place.Base.size())};
}

DataFileClash ClashOfNames(const std::vector<NameOnTheWay>& outputNames,
                           const std::string& dataFileName, const std::string& fileWords) {
    const std::vector<OwnPlace> places = PlacesOf(dataFileName);
    for (const NameOnTheWay& name : outputNames)
        for (const OwnPlace& place : places)
            if (name.Place.parent_path() == place.Directory)
                if (DataFileClash clash = ClashOf(place, name.Place.filename().string(), fileWords);
                    clash.Found())
                    return clash;
    // The same file under a name of its own: a hard link, a bind mount.
    struct stat output;
    if (Files().StatPath(outputNames.back().Place.c_str(), &output) != 0) return {};
    for (const OwnPlace& place : places) {
        // A directory that cannot be read, or stops being readable, holds nothing to be found.
        std::error_code error;
        for (fs::directory_iterator entry(place.Directory, error);
             !error && entry != fs::directory_iterator(); entry.increment(error)) {
            const DataFileClash clash =
                ClashOf(place, entry->path().filename().string(), fileWords);
            struct stat own;
            if (clash.Found() && Files().StatPath(entry->path().c_str(), &own) == 0 &&
                own.st_dev == output.st_dev && own.st_ino == output.st_ino)
                return clash;
        }
    }
    return {};
}

}  // namespace

DataFileClash ClashWithDataFile(const std::string& outputPath, const std::string& dataFileName,
                                std::string* target, const std::string& fileWords) {
    // The names are looked at once: the target given is the file that was checked.
    const std::vector<NameOnTheWay> names = NamesOnTheWay(outputPath);
    if (target) *target = names.back().Place.string();
    return ClashOfNames(names, dataFileName, fileWords);
}

std::string NameOfStandardFile(int fd) {
    struct stat info;
    if (Files().Stat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return {};
    // The system's own link to the open file, which leads to it by name as any link does.
    return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace labeldesk
