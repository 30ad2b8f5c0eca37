#pragma once

// The one way the client ends: every "Yes" of an exit question, the update's
// hand-over and every fatal path after start-up come here. The main loop then
// returns `exitCode`, and the entry closes the windows in order, so that
// whatever they still write (the program copy, the settings) reaches the disk.
#include <functional>

namespace ProgramEnd {
void Request(int exitCode);
// Tests of single windows take the request here instead of ending their own
// loop; an empty handler restores the end of the program.
void SetHandler(std::function<void(int exitCode)> handler);
// Whether the end was asked for: a window that is about to show stays hidden.
bool IsRequested();
// The code that was asked for, 0 when none was.
int ExitCode();
} // namespace ProgramEnd
