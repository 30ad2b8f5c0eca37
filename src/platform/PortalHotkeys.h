#pragma once

#include "platform/HotkeySource.h"

#include <QDBusMessage>
#include <QMap>
#include <QTimer>

#include <memory>

class FileLock;
class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

// Global hotkeys through the desktop's org.freedesktop.portal.GlobalShortcuts
// portal, which hears keys whatever window has the focus (on Wayland the X
// grab only hears them while an X window has it). Every key is bound in one
// session with its stable name, its description and the preferred trigger;
// the desktop may let the player confirm or change them.
//
// The portal gives every client the key, so one client of a player binds at
// a time: the one that holds the lock file, as the X server gives a key to
// one grabber. A portal that refuses, fails, stays silent or leaves the bus
// ends the source: one log line says why, and Lost() asks for another.
class PortalHotkeys : public HotkeySource
{
    Q_OBJECT
public:
    struct Shortcut
    {
        QString name;        // the portal's id: never changes, so the desktop remembers the player's keys
        QString description; // shown by the desktop
    };

    // `shortcuts` by hotkey id; `appId` is the desktop entry's id, told to the
    // portal first where it asks for it; `lockPath` is shared by the player's clients.
    PortalHotkeys(const QMap<int, Shortcut>& shortcuts, const QString& appId, const QString& lockPath,
                  QObject* parent = nullptr);
    ~PortalHotkeys() override;

    // WAYLAND_DISPLAY or XDG_SESSION_TYPE=wayland: the X grab hears keys only
    // while an X window has the focus.
    static bool IsWaylandSession();
    // A Wayland session with the portal on the session bus.
    static bool IsOffered();

    bool Register(int id, quint32 modifiers, quint32 virtualKey) override;
    void Unregister(int id) override;
    bool IsRegistered(int id) const override;
    QString TriggerDescription(int id) const override;

private Q_SLOTS:
    void OnResponse(const QDBusMessage& message);
    void OnActivated(const QDBusMessage& message);
    void OnShortcutsChanged(const QDBusMessage& message);

private:
    enum class Step
    {
        Idle,
        Registering,
        CreatingSession,
        Binding,
        Bound,
    };

    void Bind();
    void RegisterApplication();
    void CreateSession();
    void BindShortcuts();
    void CloseSession();
    // Calls `method` and expects a Response on the request named `token`.
    void Request(const QString& method, const QVariantList& arguments, const QString& token, int answerMs);
    void ListenForResponse(const QString& requestPath);
    void TakeTriggers(const QVariant& shortcuts);
    void Fail(const QString& reason);
    int IdOfName(const QString& name) const;

    QMap<int, Shortcut> m_shortcuts;
    QString m_appId;
    QString m_lockPath;
    std::unique_ptr<FileLock> m_lock;
    QMap<int, QString> m_wanted;   // id -> preferred trigger
    QMap<int, QString> m_triggers; // id -> the desktop's description of the bound trigger
    Step m_step = Step::Idle;
    bool m_bindAgain = false;
    bool m_lost = false;
    bool m_applicationTold = false;
    QString m_session;
    QString m_requestPath;
    QTimer m_bindSoon;
    QTimer m_answerWait;
    QDBusServiceWatcher* m_watcher = nullptr;
};
