#pragma once

#include <QString>

// Update hand-over: copies the running program over `target`, logs digest and
// version, and starts the target without arguments. A relative target is taken
// from the current folder (never looked up in PATH) and a symbolic link updates
// the file it points to. `nameIntact` is false when the command line held bytes
// that the system encoding cannot carry, so that `target` no longer names the
// file that was meant: the hand-over is then refused. True when the copy
// succeeded and the caller should end with exit code 0; false after a logged
// failure, when the caller goes on with a normal start.
bool RunHandOver(const QString& target, bool nameIntact = true);
