#pragma once

#include <QString>

// The settings file "<data>/res/systemset.ini". There is no settings object in
// memory: every reader reads the file when it needs a value, with its own default.
QString SettingsFilePath();

// The key's value, or `defaultValue` when the file, section or key is missing;
// at most 259 characters.
QString ReadSetting(const QString& section, const QString& key, const QString& defaultValue);

// Sets one key, keeping every other line. The file is replaced atomically; a
// missing folder or an unwritable file loses the write silently.
void WriteSetting(const QString& section, const QString& key, const QString& value);

constexpr qsizetype kSettingValueMax = 259;
