#pragma once

class QWidget;

// Centres `window` each time it shows: on its parent's window, or on the work
// area of its screen when it has none. A second client's windows go a step
// further down and right, a third's two steps, so that no client's window hides
// another's. Qt's own placement of a dialog guesses the size of frames that our
// frameless windows do not have. Once the window manager has framed or placed
// the window, its frame is centred again; once the player takes it, it stays.
void CentreWhenShown(QWidget* window);
