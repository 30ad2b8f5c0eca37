#include "platform/PrivateFolder.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivateFolder {
namespace {
// Why `path` is not a folder of this user's alone; empty when it is.
QString WhyNotPrivate(const QString& path)
{
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISDIR(status.st_mode))
        return QStringLiteral("%1 is not a folder").arg(path);
    if (status.st_uid != ::getuid())
        return QStringLiteral("%1 belongs to user %2").arg(path).arg(status.st_uid);
    if ((status.st_mode & 077) != 0)
        return QStringLiteral("%1 is open to others (mode %2)")
            .arg(path)
            .arg(status.st_mode & 0777, 4, 8, QChar(u'0'));
    return {};
}
} // namespace

QString ForSockets(const QString& name, QString* problem)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString runtimeProblem;
    if (QDir::isAbsolutePath(runtime)) {
        runtimeProblem = WhyNotPrivate(runtime);
        if (runtimeProblem.isEmpty())
            return QDir::cleanPath(runtime);
    }
    QStringList problems;
    if (!runtimeProblem.isEmpty())
        problems << runtimeProblem;
    // The cache folder (per host: a home may be shared between machines) is
    // for when someone else holds the name in the shared temporary folder.
    const QString cache = Paths::CacheFolder();
    const QStringList own = {QDir::tempPath() + QStringLiteral("/%1-%2").arg(name).arg(::getuid()),
                             cache.isEmpty() ? QString()
                                             : cache + u'/' + name + u'-' + QSysInfo::machineHostName()};
    for (const QString& folder : own) {
        if (folder.isEmpty())
            continue;
        // Made with the right mode from the start; one that is there already,
        // made by anyone, is checked like any other.
        QDir().mkpath(QFileInfo(folder).path());
        ::mkdir(QFile::encodeName(folder).constData(), 0700);
        const QString folderProblem = WhyNotPrivate(folder);
        if (folderProblem.isEmpty())
            return folder;
        problems << folderProblem;
    }
    if (problem)
        *problem = problems.join(QStringLiteral("; "));
    return {};
}

bool PeerIsThisUser(qintptr descriptor)
{
    struct ucred peer = {};
    socklen_t length = sizeof peer;
    return ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
           length == sizeof peer && peer.uid == ::getuid();
}
} // namespace PrivateFolder
