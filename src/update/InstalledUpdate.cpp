/*
 * Decides whether a program that an earlier update put in the data folder may replace this start,
 * and hands over to it. The constructor opens the file through ProgramFile and runs Check at once,
 * keeping the first reason for refusal, or an empty string. IsNewer, Version and Refusal then only
 * report that result. Check orders its tests so the version comparison comes first, then the
 * statement beside the program and its signature, and last the size and SHA-256 of the opened
 * file. RunInstalledUpdate builds the path, runs the check and calls TakeOver only when nothing
 * was refused.
 */
#include "update/InstalledUpdate.h"

#include "app/FileUtils.h"
#include "app/Texts.h"
#include "app/UpdateLog.h"
#include "platform/Paths.h"
#include "update/UpdateSettings.h"
#include "update/UpdateStatement.h"

#include <QFile>
#include <QSaveFile>

#include <cstring>

namespace {
// Asks for one byte over maxBytes, so a longer file is detected and returned empty, just as an
// unreadable one is; Check treats both as no statement.
QByteArray ReadStatement(const QString& path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray text = file.read(maxBytes + 1);
    return text.size() > maxBytes ? QByteArray() : text;
}
} // namespace

QString InstalledUpdate::StatementPath(const QString& program)
{
    return program + QStringLiteral(".sig");
}

bool InstalledUpdate::KeepStatement(const QString& program, const QByteArray& statement)
{
    QSaveFile file(StatementPath(program));
    // QSaveFile writes to a temporary file and replaces the statement only on commit, so a failed
    // or short write leaves any earlier statement in place.
    return file.open(QIODevice::WriteOnly) && file.write(statement) == statement.size() && file.commit();
}

InstalledUpdate::InstalledUpdate(const QString& program, const QString& ownVersion,
                                 const QByteArray& publicKeyBase64)
    : m_path(program), m_file(program)
{
    // The check runs only here; the accessors and TakeOver never repeat it.
    m_refusal = Check(ownVersion, publicKeyBase64);
}

QString InstalledUpdate::Check(const QString& ownVersion, const QByteArray& publicKeyBase64)
{
    if (!m_file.IsOpen())
        return QStringLiteral("no program");
    m_version = GetFileVersionText(m_file.Descriptor());
    const auto version = ParseVersionNumbers(m_version);
    const auto own = ParseVersionNumbers(ownVersion);
    // Both versions must parse; an unreadable one counts as not newer, and RunInstalledUpdate then
    // returns without writing a log line.
    m_newer = version && own && CompareVersionNumbers(*version, *own) > 0;
    if (!m_newer)
        return QStringLiteral("version %1 is not newer than %2").arg(m_version, ownVersion);
    const QByteArray text = ReadStatement(StatementPath(m_path), UpdateLimits().maxStatementBytes);
    if (text.isEmpty())
        return QStringLiteral("no update statement beside it");
    const std::optional<UpdateStatement> statement = ParseUpdateStatement(text);
    if (!statement)
        return QStringLiteral("malformed update statement");
    if (publicKeyBase64.isEmpty())
        return QStringLiteral("no update key is built in");
    if (!VerifyUpdateStatement(*statement, publicKeyBase64))
        return QStringLiteral("bad signature on the update statement");
    if (statement->version != m_version)
        return QStringLiteral("program version %1 differs from the signed %2")
            .arg(m_version, statement->version);
    // Size and hash are measured on the already opened m_file, the same file that TakeOver
    // executes.
    const qint64 size = m_file.Size();
    if (size != statement->size)
        return QStringLiteral("size %1 differs from the signed size %2").arg(size).arg(statement->size);
    if (m_file.HashHex(QCryptographicHash::Sha256) != statement->sha256Hex)
        return QStringLiteral("SHA-256 differs from the signed one");
    return QString();
}

int InstalledUpdate::TakeOver(char* const arguments[]) const
{
    // Execs through the opened file that Check measured, passing the path as the name it is
    // started under.
    return m_file.Exec(QFile::encodeName(m_path), arguments);
}

void RunInstalledUpdate(char* const arguments[])
{
    const QString program =
        Paths::AppDataFolder() + Texts::Text(Texts::PlatformFolder) + Paths::OwnProgramName();
    // Already the data folder's program, or none there: an ordinary start.
    if (Paths::IsRunningProgram(program) || !QFile::exists(program))
        return;
    const InstalledUpdate update(program, GetOwnVersionText(), UpdateSettings::Defaults().publicKeyBase64);
    // Only a newer program is logged: an older or equal one is an ordinary start and returns
    // silently.
    if (!update.IsNewer())
        return;
    if (!update.Refusal().isEmpty()) {
        WriteUpdateLog(QStringLiteral("Installed update not run: ") + update.Refusal());
        return;
    }
    WriteUpdateLog(QStringLiteral("Installed update runs,version=") + update.Version());
    // TakeOver returns only when the exec failed; its value is an errno, turned into text for the
    // log.
    const int error = update.TakeOver(arguments);
    WriteUpdateLog(QStringLiteral("Installed update did not start: ") +
                   QString::fromLocal8Bit(std::strerror(error)));
}
