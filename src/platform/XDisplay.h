#pragma once

// Whether an X server can be reached through $DISPLAY. Qt ends the process
// with an abort when it cannot connect, so the client asks first.
bool CanOpenXDisplay();
