#pragma once

#include "platform/HotkeySource.h"

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QMap>

// Keys that reach this program wherever the keyboard focus is: each is a
// passive grab on the X root window, in every combination of the lock
// modifiers (NumLock, CapsLock, ScrollLock), so a lit lock light does not
// disable it. Presses arrive through a native event filter as Activated(id).
// Keys and modifiers are given as virtual-key codes and HotkeyModifier bits.
class GlobalHotkeys : public HotkeySource, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    explicit GlobalHotkeys(QObject* parent = nullptr);
    ~GlobalHotkeys() override;

    // Replaces whatever `id` held. False (and nothing grabbed) when there is no
    // X display, the key has no X key, or another program holds the key; the
    // reason goes to the "velquin.hotkeys" debug log.
    bool Register(int id, quint32 modifiers, quint32 virtualKey) override;
    // Releases the grabs of `id`; nothing happens when it holds none.
    void Unregister(int id) override;
    bool IsRegistered(int id) const override { return m_grabs.contains(id); }

    // The X key symbol of a virtual-key code; 0 when it has none.
    static quint32 KeySymForVirtualKey(quint32 virtualKey);

protected:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Grab
    {
        QList<quint8> keyCodes;
        quint16 modifiers = 0;
    };

    void Ungrab(const Grab& grab);
    QList<quint16> LockCombinations() const;

    void* m_connection = nullptr; // xcb_connection_t, owned by Qt
    quint32 m_root = 0;
    quint16 m_numLockMask = 0;
    quint16 m_scrollLockMask = 0;
    QMap<int, Grab> m_grabs;
};
