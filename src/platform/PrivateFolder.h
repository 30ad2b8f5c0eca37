#pragma once

#include <QString>

// A folder where only this user can create names, for local sockets that
// other users must not be able to plant or reach.
namespace PrivateFolder {
// $XDG_RUNTIME_DIR when it is such a folder; else "<temp>/<name>-<uid>", else
// (another user took that name first) "<cache>/<name>-<host>", each made with
// mode 0700 when missing. Each is used only when it is a real folder (not a
// link) that this user owns and nobody else may enter. Empty when none is,
// with the reasons in `problem`.
QString ForSockets(const QString& name, QString* problem);
// Whether the process at the other end of the connected local socket
// `descriptor` runs as this user.
bool PeerIsThisUser(qintptr descriptor);
} // namespace PrivateFolder
