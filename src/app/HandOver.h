#pragma once

#include <QString>

// Update hand-over: copies the running program over `target`, logs digest and
// version, and starts the target without arguments. True when the copy
// succeeded and the caller should end with exit code 0; false after a logged
// failure, when the caller goes on with a normal start.
bool RunHandOver(const QString& target);
