#pragma once

#include "settings/CHotkeyCodec.h"

#include <QString>
#include <Qt>

#include <optional>

// What the settings window does with one keyboard message while it captures a
// hotkey.
enum class KeyMessage
{
    KeyDown,
    SystemKeyDown, // a key pressed with Alt held, or F10 alone
    Other,
};

struct HotkeyCaptureResult
{
    bool consumed = false;       // the message goes no further
    std::optional<QString> text; // the captured hotkey text, if any

    bool operator==(const HotkeyCaptureResult&) const = default;
};

// Decides one message from its kind, virtual-key code and the held modifiers.
// Only modifier names, digits, capital letters and F1..F12 are ever produced.
HotkeyCaptureResult CaptureHotkey(const CHotkeyCodec& codec, KeyMessage kind, quint32 virtualKey, bool ctrl,
                                  bool shift, bool alt);

// The virtual-key code of a Qt key, 0 when it has none. Shifted symbols of a US
// layout map to their unshifted key (Shift+1 arrives as Qt::Key_Exclam);
// `keypad` selects the numeric keypad codes for digits and operators.
quint32 VirtualKeyFromQtKey(int qtKey, bool keypad);
