/*
 * Turns a Qt key event into the core capture call: it reads the held modifiers and the virtual-key
 * code, then classifies a press as a system or an ordinary key down.
 */
#include "settings/KeyEventCapture.h"

#include <QKeyEvent>

HotkeyCaptureResult CaptureHotkey(const CHotkeyCodec& codec, const QKeyEvent& event)
{
    const Qt::KeyboardModifiers mods = event.modifiers();
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    const bool alt = mods.testFlag(Qt::AltModifier);
    // The keypad flag picks the numeric keypad codes, so a keypad digit and a top-row digit give
    // different codes.
    const quint32 key = VirtualKeyFromQtKey(event.key(), mods.testFlag(Qt::KeypadModifier));

    // Releases and other event types stay Other; only a KeyPress is classified below.
    KeyMessage kind = KeyMessage::Other;
    if (event.type() == QEvent::KeyPress) {
        // Alt already makes any press a system key down, so this test only adds F10 pressed
        // without Ctrl or Shift.
        const bool f10Alone = key == VirtualKey::F10 && !ctrl && !shift;
        kind = (alt || f10Alone) ? KeyMessage::SystemKeyDown : KeyMessage::KeyDown;
    }
    return CaptureHotkey(codec, kind, key, ctrl, shift, alt);
}
