#pragma once

#include <QLoggingCategory>
#include <QObject>
#include <QString>

// "velquin.hotkeys": why a key was not had, or a source gave up.
Q_DECLARE_LOGGING_CATEGORY(lcHotkeys)

// Where global hotkeys come from: a grab on the X server, or the desktop's
// global shortcuts portal. The program picks one at start; the callers only
// register keys by id and hear Activated(id), whichever answers.
// Keys and modifiers are virtual-key codes and HotkeyModifier bits.
class HotkeySource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Replaces whatever `id` held. False when the key cannot be had (another
    // program or client holds it, or it has no key here).
    virtual bool Register(int id, quint32 modifiers, quint32 virtualKey) = 0;
    // Releases `id`; nothing happens when it holds nothing.
    virtual void Unregister(int id) = 0;
    virtual bool IsRegistered(int id) const = 0;
    // How the player triggers `id` as the desktop bound it ("Ctrl+Alt+F10"),
    // empty where the source binds exactly the key asked for.
    virtual QString TriggerDescription(int) const { return QString(); }

Q_SIGNALS:
    void Activated(int id);
    // The source stopped delivering keys (the portal refused, went silent or
    // left); the reason is logged. Nothing more comes from it.
    void Lost();
    // The desktop bound other triggers (TriggerDescription changed).
    void TriggersChanged();
};
