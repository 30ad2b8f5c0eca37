#pragma once

#include <QString>

// Launchers and the trash, the freedesktop way.

// The icon theme name of the program's icon, as launchers name it.
QString AppIconName();

// Puts the PNG icon `png` into the per-user icon theme folder
// ($XDG_DATA_HOME/icons/hicolor/<w>x<h>/apps/<AppIconName()>.png), the size
// read from the picture. False when it is no PNG or cannot be written.
bool InstallAppIcon(const QByteArray& png);

// Writes the launcher `folder`/`linkName` (a Desktop Entry file) that starts
// `target` with `arguments` (a command line, split the way a shell would). It
// names the program's icon, and the window class of `target`'s windows so that
// desktops match the running windows to it.
// An existing file of that name is replaced. False when the folder does not
// exist or the file cannot be written.
bool CreateShortcut(const QString& folder, const QString& linkName, const QString& target,
                    const QString& arguments);

// Moves the file into the user's trash without asking. False when it is missing
// or cannot be moved.
bool RecycleFile(const QString& path);

// Cuts `path` before its last '/', so it names the removed item's folder; a
// text without '/' stays as it is.
void NotifyItemRemoved(QString& path);

// The Exec= value for `target` and `arguments`, quoted and escaped as the
// Desktop Entry rules require. Exposed for tests.
QString DesktopExecLine(const QString& target, const QStringList& arguments);
