#pragma once

#include <QString>

// Where the desktop keeps per-user things, as the XDG base directory rules say.
namespace Paths {
// $XDG_DATA_HOME, else ~/.local/share; no trailing slash.
QString AppDataFolder();
// The XDG desktop folder (user-dirs.dirs), else ~/Desktop; empty when there is no home.
QString DesktopFolder();
// $XDG_CONFIG_HOME/autostart, else ~/.config/autostart.
QString AutostartFolder();
// $XDG_CACHE_HOME, else ~/.cache; no trailing slash. Backups skip it.
QString CacheFolder();
// $XDG_DATA_HOME/icons/hicolor, where per-user application icons go.
QString IconThemeFolder();
// The first of HOME and the XDG folder variables whose bytes do not survive
// the trip into text (not UTF-8): a folder named from it would be another
// folder. Empty when all are faithful.
QString UnfaithfulFolderVariable();
// Full path of the running program file; empty when its bytes cannot be
// carried exactly or the file is gone.
QString OwnProgramPath();
// The running program file's name, "velquin" when it cannot be carried exactly.
QString OwnProgramName();
// A name that opens the running program's own file, even once its path was
// removed or given to another file.
QString RunningProgramFile();
// Whether `path` (a link not followed) is the running program's file.
bool IsRunningProgram(const QString& path);
} // namespace Paths
