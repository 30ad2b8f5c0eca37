/*
 * Makes, inspects and runs a file strictly through descriptors. Create keeps the folder descriptor
 * and the raw name beside the file descriptor, so Remove can unlink the name only while it still
 * names the same inode. PrepareToRun swaps the writable descriptor for a read-only reopen of the
 * same inode. Close resets all three, and the members that read the file treat a negative
 * descriptor as not open.
 */
#include "platform/ExclusiveFile.h"

#include "platform/ProgramFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kFileMode = 0600;
constexpr mode_t kRunnableMode = 0700;

// Closes fd but returns the errno of the call that failed before it, since close may overwrite
// errno.
int CloseKeepingErrno(int fd)
{
    const int error = errno;
    ::close(fd);
    return error;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
} // namespace

ExclusiveFile::~ExclusiveFile()
{
    Close();
}

int ExclusiveFile::MakePrivateFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    // Parents get Qt's default modes and only the last folder is made with 0700; a parent that
    // could not be made shows up as the mkdir's errno.
    QDir().mkpath(QFileInfo(folder).path());
    if (::mkdir(path.constData(), kPrivateFolderMode) != 0 && errno != EEXIST)
        return errno;
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        return CloseKeepingErrno(fd);
    if (info.st_uid != ::geteuid()) {
        ::close(fd);
        return EPERM;
    }
    // Only the permission bits are compared, so a 0755 folder is narrowed to 0700, through the
    // descriptor rather than the path.
    if ((info.st_mode & 07777) != kPrivateFolderMode && ::fchmod(fd, kPrivateFolderMode) != 0)
        return CloseKeepingErrno(fd);
    ::close(fd);
    return 0;
}

int ExclusiveFile::Create(const QString& folder, const QString& name)
{
    Close();
    // Later calls go through this descriptor, so they stay in this folder even if its path is
    // renamed meanwhile.
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return errno;
    const QByteArray entry = QFile::encodeName(name);
    // Whatever lies there goes; a folder stays and makes the creation fail.
    if (::unlinkat(dir, entry.constData(), 0) != 0 && errno != ENOENT && errno != EISDIR)
        return CloseKeepingErrno(dir);
    // O_EXCL fails with EEXIST if anything took the name after the unlink, a symbolic link
    // included.
    const int fd =
        ::openat(dir, entry.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
    if (fd < 0)
        return CloseKeepingErrno(dir);
    // State is stored only on success, so a failed Create leaves the object closed.
    m_folder = dir;
    m_fd = fd;
    m_name = entry;
    return 0;
}

qint64 ExclusiveFile::Size() const
{
    struct stat info = {};
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0)
        return -1;
    return qint64(info.st_size);
}

QByteArray ExclusiveFile::HashHex(QCryptographicHash::Algorithm algorithm) const
{
    return m_fd < 0 ? QByteArray() : ProgramFile::HashHex(m_fd, algorithm);
}

QString ExclusiveFile::PrepareToRun()
{
    if (m_fd < 0 || ::fchmod(m_fd, kRunnableMode) != 0)
        return QString();
    // A descriptor for reading only, of this very file, in place of the writable one.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
    const int reader = ::open(self.constData(), O_RDONLY | O_CLOEXEC);
    if (reader < 0)
        return QString();
    struct stat a = {};
    struct stat b = {};
    // The /proc name is resolved anew, so the inodes are compared to be sure the reader is this
    // very file.
    if (::fstat(m_fd, &a) != 0 || ::fstat(reader, &b) != 0 || !SameFile(a, b)) {
        ::close(reader);
        return QString();
    }
    ::close(m_fd);
    m_fd = reader;
    // A started process inherits the descriptor table up to its exec, and the
    // system opens the program through that name before it closes the
    // descriptors marked close-on-exec.
    return QStringLiteral("/proc/self/fd/%1").arg(m_fd);
}

void ExclusiveFile::Remove()
{
    if (m_fd >= 0) {
        struct stat mine = {};
        struct stat named = {};
        // A name that has since been pointed at a different file is left alone.
        if (::fstat(m_fd, &mine) == 0 &&
            ::fstatat(m_folder, m_name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(mine, named))
            ::unlinkat(m_folder, m_name.constData(), 0);
    }
    Close();
}

void ExclusiveFile::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_folder >= 0)
        ::close(m_folder);
    m_fd = -1;
    m_folder = -1;
    m_name.clear();
}
