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
// Full path of the running program file.
QString OwnProgramPath();
// A name that opens the running program's own file, even once its path was
// removed or given to another file.
QString RunningProgramFile();
// Whether `path` (a link not followed) is the running program's file.
bool IsRunningProgram(const QString& path);
} // namespace Paths
