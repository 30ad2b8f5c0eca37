#include "app/SettingsFile.h"

#include "app/DataFolder.h"
#include "app/IniDocument.h"
#include "app/Texts.h"

#include <QFile>
#include <QSaveFile>

QString SettingsFilePath()
{
    return GetDataFolder() + Texts::Text(Texts::SettingsFileName);
}

QString ReadSetting(const QString& section, const QString& key, const QString& defaultValue)
{
    QFile file(SettingsFilePath());
    std::optional<QString> value;
    if (file.open(QIODevice::ReadOnly))
        value = IniDocument::FromBytes(file.readAll()).Value(section, key);
    return value.value_or(defaultValue).left(kSettingValueMax);
}

void WriteSetting(const QString& section, const QString& key, const QString& value)
{
    const QString path = SettingsFilePath();
    QByteArray current;
    QFile file(path);
    if (file.exists()) {
        // A file that exists but cannot be read must not be replaced by one key.
        if (!file.open(QIODevice::ReadOnly))
            return;
        current = file.readAll();
        file.close();
    }
    IniDocument doc = IniDocument::FromBytes(current);
    doc.SetValue(section, key, value);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return;
    out.write(doc.ToBytes());
    out.commit();
}
