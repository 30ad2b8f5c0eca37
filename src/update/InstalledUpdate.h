#pragma once

#include "platform/ProgramFile.h"

#include <QByteArray>
#include <QString>

// The newer program that a verified update installed in the data folder. The
// update keeps the statement it verified beside the program it installs
// ("<program>.sig"). A client started from elsewhere (the package's program, a
// build tree) runs that program in its own place while the statement still
// verifies under the built-in key and matches the program byte for byte,
// instead of downloading the same update again. An older program, or one whose
// statement is missing or does not match, is left alone.
class InstalledUpdate
{
public:
    // Where the statement of `program` is kept.
    static QString StatementPath(const QString& program);
    // Keeps the verified `statement` beside `program`, written whole. False on failure.
    static bool KeepStatement(const QString& program, const QByteArray& statement);

    // Opens `program` and checks it, for a running program of version
    // `ownVersion`, against its statement under `publicKeyBase64`.
    InstalledUpdate(const QString& program, const QString& ownVersion, const QByteArray& publicKeyBase64);

    // Its version is readable and newer than the running program's.
    bool IsNewer() const { return m_newer; }
    QString Version() const { return m_version; }
    // Empty when it may take over; otherwise why not.
    QString Refusal() const { return m_refusal; }
    // Runs the checked file in this process's place, started as its path with
    // `arguments` (argv after its first entry). Returns only when it could
    // not, with the errno.
    int TakeOver(char* const arguments[]) const;

private:
    QString Check(const QString& ownVersion, const QByteArray& publicKeyBase64);

    QString m_path;
    ProgramFile m_file;
    QString m_version;
    bool m_newer = false;
    QString m_refusal;
};

// Hands this start over to the data folder's program when a verified update
// installed a newer one there, with the same `arguments` (argv after its first
// entry). Returns when there is none, it is not to be trusted, or it could not
// start; the update log tells which.
void RunInstalledUpdate(char* const arguments[]);
