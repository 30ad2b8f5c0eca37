#pragma once

#include <QString>

// An exclusive advisory lock (flock) on a lock file of its own, held for the
// object's life. The system drops it when the process ends, however it ends,
// so a killed holder never leaves the others waiting.
class FileLock
{
public:
    // Waits until the lock is held; creates the lock file when missing.
    explicit FileLock(const QString& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // False when the lock file could not be opened (a missing or read-only folder).
    bool IsHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};
