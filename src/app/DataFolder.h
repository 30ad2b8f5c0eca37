#pragma once

#include <QString>

// The per-user data folder "<appdata>/VELT/", always ending in a separator so
// callers append relative names directly. Computed on first use, then kept
// for the life of the process. No folder is created here.
QString GetDataFolder();
