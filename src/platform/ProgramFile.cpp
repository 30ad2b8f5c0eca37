/*
 * Holds one read-only descriptor from construction to destruction, and sizes, hashes and executes
 * the file through it alone, so all three see the same file even when its path is replaced
 * meanwhile.
 */
#include "platform/ProgramFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
// Hashing reads 1 MiB at a time into one reused buffer.
constexpr qsizetype kBlockBytes = 1 << 20;
} // namespace

ProgramFile::ProgramFile(const QString& path)
    : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
{
}

ProgramFile::~ProgramFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

qint64 ProgramFile::Size() const
{
    struct stat info = {};
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return qint64(info.st_size);
}

QByteArray ProgramFile::HashHex(QCryptographicHash::Algorithm algorithm) const
{
    return m_fd < 0 ? QByteArray() : HashHex(m_fd, algorithm);
}

QByteArray ProgramFile::HashHex(int fd, QCryptographicHash::Algorithm algorithm)
{
    QCryptographicHash hash(algorithm);
    QByteArray block(kBlockBytes, Qt::Uninitialized);
    for (off_t offset = 0;;) {
        // pread reads at an explicit offset and leaves the descriptor's position alone; an
        // interrupted read retries the same offset, and a zero-byte read marks the end.
        const ssize_t n = ::pread(fd, block.data(), size_t(block.size()), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return QByteArray();
        if (n == 0)
            break;
        hash.addData(QByteArrayView(block.constData(), n));
        offset += n;
    }
    return hash.result().toHex();
}

int ProgramFile::Exec(const QByteArray& name, char* const arguments[]) const
{
    // argv[0] is `name`; a null `arguments` adds nothing further.
    std::vector<char*> argv{const_cast<char*>(name.constData())};
    for (char* const* a = arguments; a && *a; ++a)
        argv.push_back(*a);
    argv.push_back(nullptr);
    // The program is a binary, so its descriptor may close on exec.
    ::fexecve(m_fd, argv.data(), environ);
    return errno;
}
