#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

namespace Paths {
namespace {
QString Home()
{
    return QString::fromLocal8Bit(qgetenv("HOME"));
}

QString XdgFolder(const char* variable, const QString& homeRelative)
{
    const QString value = QString::fromLocal8Bit(qgetenv(variable));
    // The base directory rules ignore relative values.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    const QString home = Home();
    return home.isEmpty() ? QString() : QDir::cleanPath(home + u'/' + homeRelative);
}

QString ConfigFolder()
{
    return XdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
}
} // namespace

QString AppDataFolder()
{
    return XdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share"));
}

QString DesktopFolder()
{
    const QString home = Home();
    if (home.isEmpty())
        return QString();
    // user-dirs.dirs holds lines such as XDG_DESKTOP_DIR="$HOME/Desktop".
    QFile dirs(ConfigFolder() + QStringLiteral("/user-dirs.dirs"));
    if (dirs.open(QIODevice::ReadOnly | QIODevice::Text)) {
        static const QRegularExpression line(QStringLiteral("^\\s*XDG_DESKTOP_DIR\\s*=\\s*\"([^\"]*)\""));
        while (!dirs.atEnd()) {
            const auto match = line.match(QString::fromUtf8(dirs.readLine()));
            if (!match.hasMatch())
                continue;
            QString path = match.captured(1);
            path.replace(QStringLiteral("$HOME"), home);
            if (QDir::isAbsolutePath(path))
                return QDir::cleanPath(path);
        }
    }
    return home + QStringLiteral("/Desktop");
}

QString CacheFolder()
{
    return XdgFolder("XDG_CACHE_HOME", QStringLiteral(".cache"));
}

QString IconThemeFolder()
{
    const QString data = AppDataFolder();
    return data.isEmpty() ? QString() : data + QStringLiteral("/icons/hicolor");
}

QString AutostartFolder()
{
    return ConfigFolder() + QStringLiteral("/autostart");
}

QString OwnProgramPath()
{
    return QFileInfo(RunningProgramFile()).canonicalFilePath();
}

QString RunningProgramFile()
{
    return QStringLiteral("/proc/self/exe");
}

bool IsRunningProgram(const QString& path)
{
    struct stat running = {};
    struct stat named = {};
    return ::stat(QFile::encodeName(RunningProgramFile()).constData(), &running) == 0 &&
           ::lstat(QFile::encodeName(path).constData(), &named) == 0 && running.st_dev == named.st_dev &&
           running.st_ino == named.st_ino;
}
} // namespace Paths
