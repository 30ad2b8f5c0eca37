#pragma once

#include <QObject>
#include <QString>

class HotkeySource;

// The game window's global hotkeys, taken from the settings file. Only keys
// whose text changed since the last snapshot are grabbed again, so a key that
// works keeps working while the player edits another.
//
// They come from the desktop's global shortcuts portal in a Wayland session
// that offers one, and from an X grab otherwise; a portal that fails hands
// over to the X grab for the rest of the run.
class GameHotkeys : public QObject
{
    Q_OBJECT
public:
    // Identifiers of the hotkey messages.
    enum Id
    {
        RefreshKey = 1,
        ToggleKey = 2,     // "screentoggle": hide or show the game window, from anywhere
        FullScreenKey = 3, // "fullscreen": only while the client is active
        CaptureKey = 4,
    };

    explicit GameHotkeys(QObject* parent = nullptr);
    ~GameHotkeys() override;

    // Reads the three hotkey texts into the members below.
    void TakeHotkeySnapshot();
    // Grabs again every registered pair whose text differs from its member.
    // The members are left as they are.
    void RegisterHotkeysFromSettings();
    // Tries again to grab each hotkey that is not grabbed (another client held
    // it), with the settings' current text.
    void RetryGrabs();
    bool IsRegistered(int id) const;
    // How the desktop says the key of `id` is triggered, empty where the key
    // is exactly the settings' text (the X grab).
    QString TriggerDescription(int id) const;

    // Whether `text` names a key worth grabbing: not empty, not the "0" that a
    // missing setting reads as (the bare digit would be taken from every other
    // program), and a key the codec knows.
    static bool IsGrabbable(const QString& text);

    QString m_strHotkeyShot;
    QString m_strHotkeyToggle;
    QString m_strHotkeyFull;

Q_SIGNALS:
    void HotkeyPressed(int id);
    // Another source took over: which keys are held may have changed.
    void SourceChanged();
    void TriggersChanged();

private:
    void UseSource(HotkeySource* source);
    void FallBackToX();
    void RegisterPair(const QString& key, int id, const QString& previous);
    void Grab(const QString& key, int id);

    HotkeySource* m_pKeys = nullptr;
};
