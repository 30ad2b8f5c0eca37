#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

// A program file opened for reading, read and checked through its descriptor
// and then run through that same descriptor, so that what was checked is what
// runs, whatever its name names by then.
class ProgramFile
{
public:
    // Opens `path` (links followed); IsOpen() tells whether it could.
    explicit ProgramFile(const QString& path);
    ~ProgramFile();
    ProgramFile(const ProgramFile&) = delete;
    ProgramFile& operator=(const ProgramFile&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }
    // Bytes of a regular file; -1 when it is not open or not a regular file.
    qint64 Size() const;
    // Digest of its bytes (hex); empty on a read error.
    QByteArray HashHex(QCryptographicHash::Algorithm algorithm) const;

    // Replaces this process with the file, started as `name` with `arguments`
    // (argv after its first entry, ending in a null pointer) and this process's
    // environment. Returns only when it could not, with the errno.
    int Exec(const QByteArray& name, char* const arguments[]) const;

    // The digest of the file open for reading at `fd`, read from its start; empty on a read error.
    static QByteArray HashHex(int fd, QCryptographicHash::Algorithm algorithm);

private:
    int m_fd = -1;
};
