#pragma once

#include <QString>

// An exclusive advisory lock (flock) on a lock file of its own, held for the
// object's life. The system drops it when the process ends, however it ends,
// so a killed holder never leaves the others waiting.
class FileLock
{
public:
    enum class Wait
    {
        UntilHeld,
        // Gives up at once when another holds the lock.
        No,
    };

    // Creates the lock file when missing (never through a link).
    explicit FileLock(const QString& path, Wait wait = Wait::UntilHeld);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // False when the lock file could not be opened (a missing or read-only
    // folder) or, without waiting, when another holds the lock.
    bool IsHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};
