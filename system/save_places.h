// Where the program puts a file of its own: the labels saved when it is made to end, and the copy
// of a data file kept before text of it is dropped. Each is a new file under a name nothing holds
// yet, so none is ever written through a symbolic link or over an earlier one.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "system/replace_file.h"

namespace labeldesk {

// A file's first backup is its name and this; the later ones NAME.~1~, NAME.~2~, ...
constexpr const char* BackupSuffix = "~";
// The labels saved when the program is made to end go to NAME.save, NAME.save.1, ...
constexpr const char* EmergencySuffix = ".save";

// Writes a text that must not be lost under the first free name of the first place that takes it:
//   beside `fileName`: NAME + suffix, then NAME + suffix + ".1", ".2", ... (unless `besideFile`
//   is false);
//   $XDG_STATE_HOME/labeldesk/, or ~/.local/state/labeldesk/ where that is not set, the folders
//   below them made (private) where missing, under the file's base name and the same suffixes;
//   the home directory, the same way;
//   /tmp, as a private file of a name of its own: BASE + suffix + "-" and six characters.
// A variable that does not hold an absolute path counts as not set. A place that fails for any
// reason gives way to the next. A name too long for its directory keeps its start and gets a
// hash of the whole base name, so that one file always gets the same shortened names. Gives the
// name used, or where no place took the text, the errno of the last place's failure. The file gets
// `mode` where given (the one in /tmp is private whatever it is), else what the umask gives.
SavedAs SaveInFirstFreePlace(const std::string& fileName, const std::string& suffix,
                             const NewText& text, bool besideFile = true,
                             std::optional<mode_t> mode = std::nullopt);

// The folders a save goes to after the data file's own, with their slash ("" where none is set):
// the state folder, which a save makes where it is missing, and the home directory.
std::string StateFolderForSaves();
std::string HomeFolderForSaves();

// Keeps the bytes of the open file `source` as the backup of the file `path`: PATH~ while there is
// none, else PATH.~N~ for the N after the highest there is (as GNU cp --backup=numbered names
// them). Where PATH~ or the newest PATH.~N~ holds just those bytes already, it is the backup and
// no other is made. A new backup gets the source's permissions. Gives the name, or the errno.
SavedAs KeepBackupOf(const std::string& path, int source);

}  // namespace labeldesk
