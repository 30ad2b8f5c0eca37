/*
 * Wraps POSIX calls for permission bits and timestamps on a path. Bits above 0777 are masked off,
 * and both times are set to the same whole second.
 */
#include "platform/FileAttributes.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

namespace FileAttributes {
bool SetPermissionBits(const QString& path, unsigned mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode & 0777)) == 0;
}

bool SetFileTimes(const QString& path, const QDateTime& when)
{
    if (!when.isValid())
        return false;
    struct timespec times[2] = {};
    times[0].tv_sec = time_t(when.toSecsSinceEpoch());
    times[1] = times[0];
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}
} // namespace FileAttributes
