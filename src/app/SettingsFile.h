#pragma once

#include <QList>
#include <QString>

#include <utility>

// The settings file "<data>/res/systemset.ini". There is no settings object in
// memory: every reader reads the file when it needs a value, with its own default.
QString SettingsFilePath();
// The lock file beside it: whoever replaces the settings file holds a FileLock on it.
QString SettingsLockPath();

// The key's value, or `defaultValue` when the file, section or key is missing
// or the file cannot be read; at most 259 characters.
QString ReadSetting(const QString& section, const QString& key, const QString& defaultValue);

// Sets one key, keeping every other line. The file is replaced atomically while
// a lock beside it is held, so that clients writing at once (one per account)
// lose nothing. A missing folder or an unreadable or unwritable file loses the
// write. A section, key or value holding a line break or a NUL would write other
// keys into the file and is refused. True when the file was written.
bool WriteSetting(const QString& section, const QString& key, const QString& value);
// Sets several keys of one section in one replacement of the file, read afresh
// under the lock, so that keys another client wrote meanwhile stay. Nothing is
// written when any of them is refused.
bool WriteSettings(const QString& section, const QList<std::pair<QString, QString>>& values);

constexpr qsizetype kSettingValueMax = 259;
// A larger file is a damaged file or a runaway writer, not settings: it is not read
// (its readers get their defaults) and never replaced.
constexpr qint64 kSettingsFileMax = 1024 * 1024;
