#pragma once

class QWidget;

// Keeps a top-level window that only belongs to another one (an overlay) out of
// taskbars and pagers, whichever window manager and panel run. Call it before
// the window first shows: the window manager reads the hint when it maps the window.
void KeepOffTaskbar(QWidget* window);
