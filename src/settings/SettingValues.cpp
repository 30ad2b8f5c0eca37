/*
 * Keeps the settings window's six values as text in two global copies: the edited one, and the one
 * last read or saved. ReadSettingValues fills both copies. Page clicks toggle the switches, and
 * captured hotkeys go into whichever field g_activeHotkeyField names. SaveSettings applies the
 * autostart and speaker mute effects, writes the changed keys in one call, and then makes the
 * saved copy equal the edited one.
 */
#include "settings/SettingValues.h"

#include "app/DataFolder.h"
#include "app/SettingsFile.h"
#include "app/Texts.h"
#include "platform/MutePulse.h"
#include "platform/Paths.h"
#include "platform/Shortcuts.h"

#include <QDir>

SettingValues g_settingValues;
SettingValues g_settingValuesSaved;
HotkeyField g_activeHotkeyField = HotkeyField::None;

namespace {
const QString kSection = QStringLiteral("Setting");

QString Value(SettingKey key)
{
    return g_settingValues[key];
}

bool Changed(SettingKey key)
{
    return g_settingValues[key] != g_settingValuesSaved[key];
}

// Maps the active hotkey field to its setting key; None gives no key, so StoreHotkeyText drops the
// text.
std::optional<SettingKey> ActiveFieldKey()
{
    switch (g_activeHotkeyField) {
    case HotkeyField::Screenshots:
        return SettingKey::Screenshots;
    case HotkeyField::Screentoggle:
        return SettingKey::Screentoggle;
    case HotkeyField::Fullscreen:
        return SettingKey::Fullscreen;
    case HotkeyField::None:
        break;
    }
    return std::nullopt;
}

QString AutostartEntryName()
{
    return Texts::Text(Texts::GameName) + QStringLiteral(".desktop");
}

// Makes the autostart entry, or moves it to the trash.
void ApplyAutostart(bool on)
{
    // Turning off removes the entry from the autostart folder; the removal notice goes out only
    // when the file really went to the trash.
    if (!on) {
        QString path = Paths::AutostartFolder() + u'/' + AutostartEntryName();
        if (RecycleFile(path))
            NotifyItemRemoved(path);
        return;
    }
    // A program path that text cannot carry exactly: the data folder's copy starts instead.
    QString program = Paths::OwnProgramPath();
    if (program.isEmpty())
        program = GetDataFolder() + Paths::OwnProgramName();
    const QString folder = Paths::AutostartFolder();
    // A fresh account has no autostart folder yet; the entry needs one.
    QDir().mkpath(folder);
    // Uses the same folder and name as AutostartEntryPath; the program is given "1" as its
    // argument.
    CreateShortcut(folder, AutostartEntryName(), program, QStringLiteral("1"));
}
} // namespace

QString SettingKeyName(SettingKey key)
{
    switch (key) {
    case SettingKey::Autostart:
        return QStringLiteral("autostart");
    case SettingKey::Autologin:
        return QStringLiteral("autologin");
    case SettingKey::Soundoff:
        return QStringLiteral("soundoff");
    case SettingKey::Screenshots:
        return QStringLiteral("screenshots");
    case SettingKey::Screentoggle:
        return QStringLiteral("screentoggle");
    case SettingKey::Fullscreen:
        return QStringLiteral("fullscreen");
    }
    return QString();
}

void ReadSettingValues()
{
    // Missing keys read as "0"; copying the result into the saved values makes every key count as
    // unchanged until it is edited.
    for (const SettingKey key : kSettingKeys)
        g_settingValues[key] = ReadSetting(kSection, SettingKeyName(key), QStringLiteral("0"));
    g_settingValuesSaved = g_settingValues;
}

QString ToggledValue(const QString& value)
{
    return value == u"0" ? QStringLiteral("1") : QStringLiteral("0");
}

void ToggleSettingValue(SettingKey key)
{
    g_settingValues[key] = ToggledValue(g_settingValues[key]);
}

std::optional<SettingKey> StoreHotkeyText(const QString& text)
{
    const std::optional<SettingKey> key = ActiveFieldKey();
    if (key)
        g_settingValues[*key] = text.left(kSettingValueMax);
    return key;
}

QString AutostartEntryPath()
{
    return Paths::AutostartFolder() + u'/' + AutostartEntryName();
}

void SaveSettings()
{
    // Side effects run only for changed keys: saving with autostart untouched neither recreates
    // nor trashes the entry.
    if (Changed(SettingKey::Autostart))
        ApplyAutostart(Value(SettingKey::Autostart) == u"1");
    if (Changed(SettingKey::Soundoff))
        SetSpeakerMute(Value(SettingKey::Soundoff) == u"1");
    QList<std::pair<QString, QString>> changed;
    for (const SettingKey key : kSettingKeys) {
        if (Changed(key))
            changed.append({SettingKeyName(key), Value(key)});
    }
    if (!changed.isEmpty())
        WriteSettings(kSection, changed);
    // After this Changed is false for every key, so a second save without edits writes nothing.
    g_settingValuesSaved = g_settingValues;
}
