#pragma once

#include "settings/HotkeyCapture.h"

class QKeyEvent;

// Hotkey capture for a Qt key event: a press with Alt held, or F10 alone, counts
// as a system key down, other presses as key downs, everything else passes.
HotkeyCaptureResult CaptureHotkey(const CHotkeyCodec& codec, const QKeyEvent& event);
