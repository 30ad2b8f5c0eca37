/*
 * Gives the test programs one temporary home per process, read and write shortcuts, and a way to
 * run this same test program again as the unprivileged user nobody. The temporary folder is a
 * function-local static: it is made on the first call to Home and removed when the program exits.
 * ClearHome empties it and makes again the owner-only folder that XDG_RUNTIME_DIR points at, so
 * each test can start from nothing.
 */
#include "TestEnvironment.h"

#include "app/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace TestEnvironment {
namespace {
QTemporaryDir& TempHome()
{
    // QTemporaryDir replaces the XXXXXX with a unique suffix and removes the folder when this
    // static is destroyed at exit.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/velquin-test-XXXXXX"));
    return dir;
}
} // namespace

QString Home()
{
    return TempHome().path();
}

QString MakeResFolder()
{
    const QString res = GetDataFolder() + QStringLiteral("res");
    QDir().mkpath(res);
    return res;
}

void ClearHome()
{
    QDir home(Home());
    for (const QFileInfo& entry :
         home.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        // Links to folders are removed as links rather than followed, so clearing stays inside the
        // home.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
    QDir().mkpath(Home() + QStringLiteral("/.runtime"));
    // The runtime folder is made owner-only, as XDG_RUNTIME_DIR requires.
    QFile::setPermissions(Home() + QStringLiteral("/.runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString ClientProgram()
{
    return QStringLiteral(VELQUIN_BINARY_DIR "/velquin");
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
int RunAsPlayer(const QString& filter, const QStringList& environment, QByteArray* output)
{
    constexpr int kNobody = 65534;
    // A copy the player can reach: the build may lie in a folder only its
    // owner can enter (a clone in /root).
    QTemporaryDir place(QDir::tempPath() + QStringLiteral("/velquin-player-run-XXXXXX"));
    const QString program = place.path() + QStringLiteral("/test");
    // Any failed step returns -1, the same value as a run that did not finish; the copy is taken
    // through /proc/self/exe so the program run again is this very one.
    if (!place.isValid() ||
        !QFile::copy(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(), program) ||
        !QFile::setPermissions(place.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                 QFile::ReadOther | QFile::ExeOther) ||
        !QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadOther | QFile::ExeOther))
        return -1;
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    // setpriv switches to nobody's user and group and clears the other groups, then env adds the
    // marker that IsPlayerRun reads and the caller's variables before the copied program starts
    // with a one-test filter.
    QStringList arguments = {QStringLiteral("--reuid=%1").arg(kNobody),
                             QStringLiteral("--regid=%1").arg(kNobody),
                             QStringLiteral("--clear-groups"),
                             QStringLiteral("--"),
                             QStringLiteral("env"),
                             QStringLiteral("VELQUIN_PLAYER_RUN=1")};
    arguments << environment << program << QStringLiteral("--gtest_filter=") + filter;
    run.start(QStringLiteral("setpriv"), arguments);
    // A run that lasts over two minutes, or crashes, counts as not run.
    if (!run.waitForFinished(120000) || run.exitStatus() != QProcess::NormalExit)
        return -1;
    if (output)
        *output = run.readAll();
    return run.exitCode();
}

bool IsPlayerRun()
{
    return qgetenv("VELQUIN_PLAYER_RUN") == "1";
}
} // namespace TestEnvironment
