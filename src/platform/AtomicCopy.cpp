#include "platform/AtomicCopy.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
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
    const QFileInfo targetInfo(target);
    QByteArray temp = QFile::encodeName(targetInfo.absolutePath() + QStringLiteral("/.") +
                                        targetInfo.fileName() + QStringLiteral(".XXXXXX"));
    const int to = ::mkostemp(temp.data(), O_CLOEXEC);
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
    if (::close(to) != 0 && error == 0)
        error = errno;
    ::close(from);
    if (error == 0 && ::rename(temp.constData(), QFile::encodeName(target).constData()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(temp.constData());
    return error;
}
