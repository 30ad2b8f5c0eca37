/*
 * Defines the hotkey log category; messages below warning level are off by default.
 */
#include "platform/HotkeySource.h"

Q_LOGGING_CATEGORY(lcHotkeys, "velquin.hotkeys", QtWarningMsg)
