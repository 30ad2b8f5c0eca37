#pragma once

#include "update/UpdateSettings.h"

class CUpdateModule;
class QWidget;

// Starts the update check for the login window `window` and returns at once.
// The query is silent; once an update is offered a window-modal progress dialog
// over `window` shows the download and lets the player cancel it. Closing or
// destroying `window` abandons the check. A verified update ends the process.
// Returns the check, which deletes itself once it has finished.
CUpdateModule* RunUpdateCheck(QWidget* window, const UpdateSettings& settings = UpdateSettings::Defaults());
