#include "TestEnvironment.h"

#include "app/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace TestEnvironment {
namespace {
QTemporaryDir& TempHome()
{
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
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
    QDir().mkpath(Home() + QStringLiteral("/.runtime"));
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
} // namespace TestEnvironment
