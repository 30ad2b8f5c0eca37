#include "app/SettingsFile.h"

#include "app/DataFolder.h"
#include "app/IniDocument.h"
#include "app/Texts.h"
#include "platform/FileLock.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>

#include <optional>

Q_LOGGING_CATEGORY(lcSettings, "velquin.settings", QtWarningMsg)

namespace {
// The file's bytes; empty for a missing file; nothing when it exists but cannot be
// read whole or is too large to be a settings file.
std::optional<QByteArray> ReadSettingsBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.exists() ? std::nullopt : std::optional<QByteArray>(QByteArray());
    // Read one byte past the limit instead of asking the size: the file may still be growing.
    QByteArray bytes = file.read(kSettingsFileMax + 1);
    if (bytes.size() > kSettingsFileMax || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

bool BreaksLines(const QString& text)
{
    return text.contains(u'\n') || text.contains(u'\r') || text.contains(QChar(u'\0'));
}
} // namespace

QString SettingsFilePath()
{
    return GetDataFolder() + Texts::Text(Texts::SettingsFileName);
}

QString SettingsLockPath()
{
    return SettingsFilePath() + QStringLiteral(".lock");
}

QString ReadSetting(const QString& section, const QString& key, const QString& defaultValue)
{
    std::optional<QString> value;
    if (const auto bytes = ReadSettingsBytes(SettingsFilePath()))
        value = IniDocument::FromBytes(*bytes).Value(section, key);
    return value.value_or(defaultValue).left(kSettingValueMax);
}

bool WriteSetting(const QString& section, const QString& key, const QString& value)
{
    return WriteSettings(section, {{key, value}});
}

bool WriteSettings(const QString& section, const QList<std::pair<QString, QString>>& values)
{
    if (BreaksLines(section))
        return false;
    for (const auto& [key, value] : values) {
        if (BreaksLines(key) || BreaksLines(value))
            return false;
    }
    const QString path = SettingsFilePath();
    // Read, change and replace under one lock: another client's key written in
    // between would otherwise be lost with the replaced file.
    const FileLock lock(SettingsLockPath());
    // A file that exists but cannot be read must not be replaced by one key.
    const auto current = ReadSettingsBytes(path);
    if (!current) {
        qCWarning(lcSettings, "cannot read the settings file %s: it is left as it is", qUtf8Printable(path));
        return false;
    }
    IniDocument doc = IniDocument::FromBytes(*current);
    for (const auto& [key, value] : values)
        doc.SetValue(section, key, value);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(doc.ToBytes());
    return out.commit();
}
