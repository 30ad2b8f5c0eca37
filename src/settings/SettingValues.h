#pragma once

#include <QString>

#include <array>
#include <optional>

// The six user options of the settings window, in the order the file and the
// page list them.
enum class SettingKey
{
    Autostart,
    Autologin,
    Soundoff,
    Screenshots,
    Screentoggle,
    Fullscreen,
};
inline constexpr std::array<SettingKey, 6> kSettingKeys = {
    SettingKey::Autostart,   SettingKey::Autologin,    SettingKey::Soundoff,
    SettingKey::Screenshots, SettingKey::Screentoggle, SettingKey::Fullscreen,
};

// The key's name in section "Setting" and on the page ("autostart" ...).
QString SettingKeyName(SettingKey key);

// What the settings window edits: read from the file at every opening, changed
// by the page's clicks and the key capture, written by SaveSettings.
struct SettingValues
{
    std::array<QString, kSettingKeys.size()> values;

    QString& operator[](SettingKey key) { return values[static_cast<size_t>(key)]; }
    const QString& operator[](SettingKey key) const { return values[static_cast<size_t>(key)]; }
};
extern SettingValues g_settingValues;
// The values as the file held them when the window read them, or as this
// window last saved them: a save writes only what differs from these.
extern SettingValues g_settingValuesSaved;

// The hotkey field that receives captured keys. Nothing resets it, so a choice
// outlives the window within one run of the program.
enum class HotkeyField
{
    None,
    Screenshots,
    Screentoggle,
    Fullscreen,
};
extern HotkeyField g_activeHotkeyField;

// Reads the six values from the settings file, "0" for each one missing, into
// both g_settingValues and g_settingValuesSaved.
void ReadSettingValues();

// A switch turns on only from exactly "0"; every other value, hand-edited ones
// included, turns it off.
QString ToggledValue(const QString& value);
void ToggleSettingValue(SettingKey key);

// Puts a captured hotkey text (cut to the file's value limit) into the active
// field; the field's key, or nothing when no field is active.
std::optional<SettingKey> StoreHotkeyText(const QString& text);

// The autostart entry, "<autostart folder>/Solvane.desktop".
QString AutostartEntryPath();

// Writes the values that the player changed since they were read (or last
// saved) and applies those: the autostart entry (made, or moved to the
// trash), the speaker mute. Keys that this window did not change keep what
// the file holds now, so that another client's saved change stays. Failures
// are silent.
void SaveSettings();
