#pragma once

class QWidget;

// Keeps a top-level window that only belongs to another one (an overlay) out of
// taskbars and pagers, whichever window manager and panel run. Call it before
// the window first shows: the window manager reads the hint when it maps the window.
void KeepOffTaskbar(QWidget* window);

// Keeps `window` off taskbars each time it shows while it has an owner (a
// parent window): it then belongs to its owner's entry. A window without an
// owner keeps its entry, so that the player can always find it again.
void KeepOffTaskbarWhenOwned(QWidget* window);
