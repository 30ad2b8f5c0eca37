/*
 * Takes an exclusive flock on an opened lock file in the constructor and keeps the descriptor
 * until destruction; a negative descriptor means the lock is not held.
 */
#include "platform/FileLock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

FileLock::FileLock(const QString& path, Wait wait)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return;
    const int operation = wait == Wait::No ? LOCK_EX | LOCK_NB : LOCK_EX;
    int result = 0;
    // A signal that interrupts the wait retries instead of giving up.
    do
        result = ::flock(fd, operation);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        ::close(fd);
        return;
    }
    m_fd = fd;
}

FileLock::~FileLock()
{
    // Closing the last descriptor releases the lock.
    if (m_fd >= 0)
        ::close(m_fd);
}
