#include "platform/AtomicCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Short and fixed, so that the temporary name fits beside a target of any legal
// name length and a later copy can recognise what an interrupted one left.
const QString kTempPrefix = QStringLiteral(".velquin-copy-");
const QString kTempPattern = kTempPrefix + QStringLiteral("XXXXXX");

int CopyBytes(int from, int to)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            done += w;
        }
    }
}

// A copy in progress holds a lock on its temporary file for its whole life and
// the system drops it when the copier dies, so a temporary file whose lock can
// be taken belongs to nobody any more.
void RemoveStaleTemporaries(const QString& folder)
{
    const QStringList names = QDir(folder).entryList(
        {kTempPrefix + u'*'}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& name : names) {
        if (name.size() != kTempPattern.size())
            continue;
        const QByteArray path = QFile::encodeName(folder + u'/' + name);
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        ::close(fd);
    }
}

// Creates and locks the temporary file; its descriptor, or -1 with errno set.
int CreateTemporary(QByteArray& path, const QString& folder)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        path = QFile::encodeName(folder + u'/' + kTempPattern);
        const int fd = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        struct stat st
        {
        };
        // Another copy's clean-up may have taken the fresh file for a stale one
        // before the lock was held: then it is gone, and a new one is made.
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0)
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

void SyncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // The rename is done either way; this only makes it survive a power cut.
    ::fsync(fd);
    ::close(fd);
}
} // namespace

int CopyFileAtomically(const QString& source, const QString& target)
{
    if (target.isEmpty())
        return ENOENT;
    const int from = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (from < 0)
        return errno;
    struct stat sourceStat
    {
    };
    if (::fstat(from, &sourceStat) != 0) {
        const int error = errno;
        ::close(from);
        return error;
    }
    const QString folder = QFileInfo(target).absolutePath();
    RemoveStaleTemporaries(folder);
    QByteArray temp;
    const int to = CreateTemporary(temp, folder);
    if (to < 0) {
        const int error = errno;
        ::close(from);
        return error;
    }
    int error = CopyBytes(from, to);
    if (error == 0 && ::fchmod(to, sourceStat.st_mode & 07777) != 0)
        error = errno;
    if (error == 0 && ::fsync(to) != 0)
        error = errno;
    ::close(from);
    if (error == 0 && ::rename(temp.constData(), QFile::encodeName(target).constData()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(temp.constData());
    // Closed only now: the lock guards the temporary file until it is renamed or removed.
    ::close(to);
    if (error == 0)
        SyncFolder(folder);
    return error;
}
