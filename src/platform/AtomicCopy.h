#pragma once

#include <QString>

// Copies `source` over `target` so that `target` is never half written: the
// bytes go to a temporary file in the target's folder, are flushed to disk and
// renamed over the target, and the folder is flushed after the rename. The
// source's permission bits (the executable bit among them) are kept. Temporary
// files that an interrupted copy left in that folder are removed first. Returns
// 0 on success, otherwise the errno of the failure.
int CopyFileAtomically(const QString& source, const QString& target);
