/*
 * Resolves per-user folders from HOME and the XDG base directory variables, and identifies the
 * running executable through /proc. Every environment value and link target passes through
 * Faithful, which rejects bytes that the filename codec cannot round-trip, so a folder is either
 * named exactly or treated as unset. XdgFolder prefers an absolute variable and otherwise appends
 * a fixed relative path to HOME, giving empty when there is no usable home. DesktopFolder also
 * reads user-dirs.dirs from the config folder, and the program-path helpers all start from
 * RunningProgramFile.
 */
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <climits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace Paths {
namespace {
// Checked in this order by UnfaithfulFolderVariable; the first one that fails is reported.
const char* const kFolderVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"};

// The text of a path's bytes when they survive the trip into text and back;
// none otherwise: decoded, such bytes would name another file.
std::optional<QString> Faithful(const QByteArray& bytes)
{
    QString text = QFile::decodeName(bytes);
    // With UTF-8 names, a lone 0xFF byte decodes to a replacement character that encodes back to
    // different bytes, so this comparison rejects it.
    if (QFile::encodeName(text) != bytes)
        return std::nullopt;
    return text;
}

QString Home()
{
    // An unset HOME and one that fails Faithful both give an empty string.
    return Faithful(qgetenv("HOME")).value_or(QString());
}

QString XdgFolder(const char* variable, const QString& homeRelative)
{
    const QString value = Faithful(qgetenv(variable)).value_or(QString());
    // The base directory rules ignore relative values.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    const QString home = Home();
    // Example: XDG_CONFIG_HOME=config (relative) and HOME=/home/u give /home/u/.config; with no
    // home the result is empty.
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
        // Only the double-quoted form is read, and the capture is everything between the quotes,
        // such as $HOME/Desktop.
        static const QRegularExpression line(QStringLiteral("^\\s*XDG_DESKTOP_DIR\\s*=\\s*\"([^\"]*)\""));
        while (!dirs.atEnd()) {
            const QByteArray raw = dirs.readLine();
            const std::optional<QString> text = Faithful(raw);
            // A desktop folder whose name cannot be carried exactly gets no launcher.
            if (!text && raw.contains("XDG_DESKTOP_DIR"))
                return QString();
            // A line that fails Faithful without naming XDG_DESKTOP_DIR becomes an empty string,
            // which cannot match and is skipped.
            const auto match = line.match(text.value_or(QString()));
            if (!match.hasMatch())
                continue;
            QString path = match.captured(1);
            // Only $HOME is expanded; a value that starts with any other variable stays relative
            // and is skipped below.
            path.replace(QStringLiteral("$HOME"), home);
            // A relative result does not end the search: later lines are still read, and the first
            // absolute one wins.
            if (QDir::isAbsolutePath(path))
                return QDir::cleanPath(path);
        }
    }
    // Reached when the file is missing or has no usable desktop line.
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

QString UnfaithfulFolderVariable()
{
    for (const char* variable : kFolderVariables) {
        if (!Faithful(qgetenv(variable)))
            return QString::fromLatin1(variable);
    }
    return QString();
}

QString OwnProgramPath()
{
    char target[PATH_MAX];
    const ssize_t length =
        ::readlink(QFile::encodeName(RunningProgramFile()).constData(), target, sizeof target);
    if (length <= 0 || size_t(length) >= sizeof target)
        return QString();
    const std::optional<QString> path = Faithful(QByteArray(target, length));
    // The link target is also rejected when no file exists at it any more, for example after the
    // program file was removed.
    return path && QFileInfo::exists(*path) ? *path : QString();
}

QString OwnProgramName()
{
    const QString name = QFileInfo(OwnProgramPath()).fileName();
    // An empty path gives an empty file name, hence the fixed fallback.
    return name.isEmpty() ? QStringLiteral("velquin") : name;
}

QString RunningProgramFile()
{
    return QStringLiteral("/proc/self/exe");
}

bool IsRunningProgram(const QString& path)
{
    struct stat running = {};
    struct stat named = {};
    // stat follows the /proc link to the running image while lstat does not follow path, so a
    // symlink to the program is a different inode and compares false; equal device and inode
    // numbers mean the same file.
    return ::stat(QFile::encodeName(RunningProgramFile()).constData(), &running) == 0 &&
           ::lstat(QFile::encodeName(path).constData(), &named) == 0 && running.st_dev == named.st_dev &&
           running.st_ino == named.st_ino;
}
} // namespace Paths
