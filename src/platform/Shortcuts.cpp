#include "platform/Shortcuts.h"

#include "platform/Paths.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

namespace {
// Characters that force an Exec argument into double quotes.
constexpr QStringView kReserved = u" \t\n\"'\\><~|&;$*?#()`";

QString QuoteExecArgument(const QString& argument)
{
    const bool needsQuotes = argument.isEmpty() || std::any_of(argument.begin(), argument.end(),
                                                               [](QChar c) { return kReserved.contains(c); });
    if (!needsQuotes)
        return argument;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    return quoted + u'"';
}

// The string-value escapes of a Desktop Entry file, applied after the Exec
// quoting: a literal backslash in a quoted argument ends up as four.
QString EscapeValue(const QString& value)
{
    QString escaped;
    escaped.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            escaped += QStringLiteral("\\\\");
            break;
        case '\n':
            escaped += QStringLiteral("\\n");
            break;
        case '\t':
            escaped += QStringLiteral("\\t");
            break;
        case '\r':
            escaped += QStringLiteral("\\r");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QString EntryName(const QString& linkName)
{
    const QString suffix = QStringLiteral(".desktop");
    return linkName.endsWith(suffix) ? linkName.chopped(suffix.size()) : linkName;
}
} // namespace

QString DesktopExecLine(const QString& target, const QStringList& arguments)
{
    QStringList parts{QuoteExecArgument(target)};
    for (const QString& argument : arguments)
        parts += QuoteExecArgument(argument);
    QString line = EscapeValue(parts.join(u' '));
    // '%' starts a field code; a literal one is doubled.
    line.replace(u'%', QStringLiteral("%%"));
    return line;
}

QString AppIconName()
{
    return QStringLiteral("velt-solvane");
}

bool InstallAppIcon(const QByteArray& png)
{
    // The PNG signature, then the IHDR chunk: width and height, big-endian.
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (png.size() < 24 || !png.startsWith(signature) || png.mid(12, 4) != "IHDR")
        return false;
    const auto readSize = [&png](int at) {
        return (quint32(quint8(png[at])) << 24) | (quint32(quint8(png[at + 1])) << 16) |
               (quint32(quint8(png[at + 2])) << 8) | quint32(quint8(png[at + 3]));
    };
    const quint32 width = readSize(16);
    const quint32 height = readSize(20);
    const QString theme = Paths::IconThemeFolder();
    if (theme.isEmpty() || width == 0 || height == 0 || width > 1024 || height > 1024)
        return false;
    const QString folder = QStringLiteral("%1/%2x%3/apps").arg(theme).arg(width).arg(height);
    const QString path = folder + u'/' + AppIconName() + QStringLiteral(".png");
    QFile present(path);
    if (present.open(QIODevice::ReadOnly) && present.readAll() == png)
        return true;
    if (!QDir().mkpath(folder))
        return false;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(png) == png.size() && file.commit();
}

bool CreateShortcut(const QString& folder, const QString& linkName, const QString& target,
                    const QString& arguments)
{
    if (!QFileInfo(folder).isDir())
        return false;
    const QString path = folder + u'/' + linkName;
    const QString entry =
        QStringLiteral("[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=%1\n"
                       "Exec=%2\n"
                       "Comment=\n"
                       "Terminal=false\n"
                       "Icon=%3\n"
                       "StartupWMClass=%4\n")
            .arg(EscapeValue(EntryName(linkName)), DesktopExecLine(target, QProcess::splitCommand(arguments)),
                 AppIconName(), EscapeValue(QFileInfo(target).fileName()));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(entry.toUtf8());
    if (!file.commit())
        return false;
    // Desktops only start launchers that are marked executable.
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                           QFile::ExeOther);
}

bool RecycleFile(const QString& path)
{
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return false;
    // Qt makes only the last level of $XDG_DATA_HOME/Trash; when that fails it
    // moves the file into "files" below the working folder instead. A fresh
    // account may lack $XDG_DATA_HOME, so it is made first, and without it
    // nothing is moved.
    const QString dataHome = Paths::AppDataFolder();
    if (dataHome.isEmpty() || !QDir().mkpath(dataHome))
        return false;
    return QFile::moveToTrash(path);
}

void NotifyItemRemoved(QString& path)
{
    // File managers watch the folders they show, so unlike other desktops no
    // change notice has to be sent; only the caller's text changes.
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash >= 0)
        path.truncate(slash);
}
