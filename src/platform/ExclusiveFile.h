#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

// A file this process makes afresh in a folder of the user's own: created
// exclusively and never through a link, then read back, checked and started
// through the descriptor it was written with, so that what is checked is
// exactly what runs, whatever another program does to the name meanwhile.
class ExclusiveFile
{
public:
    ExclusiveFile() = default;
    ~ExclusiveFile();
    ExclusiveFile(const ExclusiveFile&) = delete;
    ExclusiveFile& operator=(const ExclusiveFile&) = delete;

    // Makes `folder` (and its parents) when missing and leaves it readable and
    // writable by its owner only (0700). Refuses (EPERM) a folder of another
    // user. 0 or the errno of the failure.
    static int MakePrivateFolder(const QString& folder);

    // Removes what `name` in `folder` is (a link itself, never what it points
    // at) and creates a new, empty file there (0600), open for reading and
    // writing. Fails rather than open anything that another program put in its
    // place meanwhile. 0 or the errno of the failure.
    int Create(const QString& folder, const QString& name);

    bool IsOpen() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }
    // Bytes the file holds now; -1 when it is not open.
    qint64 Size() const;
    // Digest of the bytes the file holds now, read through the descriptor (hex);
    // empty on a read error.
    QByteArray HashHex(QCryptographicHash::Algorithm algorithm) const;

    // Makes the file executable by its owner and gives up the right to write
    // (the system runs no file that is open for writing). Returns a path that
    // starts exactly this file from a process started by this one; empty on failure.
    QString PrepareToRun();

    // Removes the name, when it still names this file, and closes the file.
    void Remove();
    // Closes the file and keeps it.
    void Close();

private:
    int m_folder = -1;
    int m_fd = -1;
    QByteArray m_name;
};
