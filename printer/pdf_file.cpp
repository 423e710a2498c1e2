#include "printer/pdf_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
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

constexpr const char* OwnFileWords[] = {"the data file", "the data file's backup",
                                        "the data file's emergency save"};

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

DataFileClash ClashOf(const OwnPlace& place, const std::string& name) {
    const std::optional<OwnFile> own = OwnFileNamed(name, place.Base);
    if (!own || (place.SavesOnly && *own != OwnFile::Save)) return {};
    return {OwnFileWords[static_cast<int>(*own)], place.Shown + name.substr(place.Base.size())};
}

DataFileClash ClashOfNames(const std::vector<NameOnTheWay>& pdfNames,
                           const std::string& dataFileName) {
    const std::vector<OwnPlace> places = PlacesOf(dataFileName);
    for (const NameOnTheWay& name : pdfNames)
        for (const OwnPlace& place : places)
            if (name.Place.parent_path() == place.Directory)
                if (DataFileClash clash = ClashOf(place, name.Place.filename().string());
                    clash.Found())
                    return clash;
    // The same file under a name of its own: a hard link, a bind mount.
    struct stat pdf;
    if (Files().StatPath(pdfNames.back().Place.c_str(), &pdf) != 0) return {};
    for (const OwnPlace& place : places) {
        // A directory that cannot be read, or stops being readable, holds nothing to be found.
        std::error_code error;
        for (fs::directory_iterator entry(place.Directory, error);
             !error && entry != fs::directory_iterator(); entry.increment(error)) {
            const DataFileClash clash = ClashOf(place, entry->path().filename().string());
            struct stat own;
            if (clash.Found() && Files().StatPath(entry->path().c_str(), &own) == 0 &&
                own.st_dev == pdf.st_dev && own.st_ino == pdf.st_ino)
                return clash;
        }
    }
    return {};
}

std::string Reason(int error, const std::string& path) {
    return std::string(std::strerror(error)) + ": " + path;
}

// The new file of a PDF: it goes unless it was renamed into place, also when a break ends the
// write halfway.
struct NewPdf {
    ~NewPdf() {
        if (Path.empty() || Named) return;
        Fd.Close();
        RemoveFile(Path);
    }
    FileDescriptor Fd;
    std::string Path;
    bool Named = false;
};

}  // namespace

DataFileClash ClashWithDataFile(const std::string& pdfPath, const std::string& dataFileName) {
    return ClashOfNames(NamesOnTheWay(pdfPath), dataFileName);
}

std::string WritePdfFile(const std::string& pdfPath, std::string_view pdf,
                         const std::string& dataFileName) {
    // The names are looked at once: the file renamed over is the one that was checked.
    const std::vector<NameOnTheWay> names = NamesOnTheWay(pdfPath);
    if (const DataFileClash clash = ClashOfNames(names, dataFileName); clash.Found())
        return "the PDF would replace \"" + clash.Name + "\"";
    const std::string target = names.back().Place.string();
    struct stat old {};
    const bool exists = Files().LinkStat(target.c_str(), &old) == 0;
    if (exists && S_ISLNK(old.st_mode)) return Reason(ELOOP, pdfPath);
    if (exists && !S_ISREG(old.st_mode)) return "not a regular file: " + pdfPath;

    NewPdf fresh;
    if (int error = MakeTemporaryFile(DirectoryOf(target), fresh.Fd, fresh.Path))
        return Reason(error, pdfPath);
    Files().ChangeMode(fresh.Fd.Get(), exists ? old.st_mode & 07777 : NewFileMode());
    int error = WriteAll(fresh.Fd.Get(), pdf);
    if (!error) error = SyncFile(fresh.Fd.Get());
    if (!error) error = fresh.Fd.Close();
    if (!error) error = RenameFile(fresh.Path, target);
    if (error) return Reason(error, pdfPath);
    fresh.Named = true;
    return {};
}

}  // namespace labeldesk
