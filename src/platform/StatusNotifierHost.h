#pragma once

// Whether the session bus has a StatusNotifierWatcher: Qt then shows tray
// icons as StatusNotifierItems (the trays of KDE Plasma, and of GNOME with
// its AppIndicator extension) rather than in an X tray.
bool HasStatusNotifierWatcher();
