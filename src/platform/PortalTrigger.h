#pragma once

#include <QString>

// A hotkey as the global shortcuts portal takes a preferred trigger: the
// shortcuts format of freedesktop.org, modifiers (CTRL, ALT, SHIFT) and the
// key's XKB name joined by "+", such as "CTRL+ALT+F10" or "F10". Empty when
// the virtual key has no such name.
QString PortalTrigger(quint32 modifiers, quint32 virtualKey);
