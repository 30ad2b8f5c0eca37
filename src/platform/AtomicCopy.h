#pragma once

#include <QString>

// Copies `source` over `target` so that `target` is never half written: the
// bytes go to a temporary file in the target's folder, are flushed to disk and
// renamed over the target. The source's permission bits (the executable bit
// among them) are kept. Returns 0 on success, otherwise the errno of the failure.
int CopyFileAtomically(const QString& source, const QString& target);
