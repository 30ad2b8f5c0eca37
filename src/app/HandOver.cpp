#include "app/HandOver.h"

#include "app/ClientSlot.h"
#include "app/FileUtils.h"
#include "app/UpdateLog.h"
#include "platform/AtomicCopy.h"
#include "platform/Paths.h"

#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <exception>

namespace {
const QString kSeparator = QStringLiteral("=====================");
// As many links as the system itself follows before it gives up.
constexpr int kMaxLinks = 40;

bool LogFailure(int error)
{
    WriteUpdateLog(QString::asprintf("Update failure.Error Code:%ld", long(error)));
    WriteUpdateLog(kSeparator);
    return false;
}

// The file to replace: absolute, so that the copy and the start name the same
// file; the end of any chain of links, so that a link keeps pointing at the
// updated program instead of being replaced by a copy. Empty after a loop.
QString FileToReplace(const QString& target)
{
    QString path = QFileInfo(target).absoluteFilePath();
    for (int links = 0; QFileInfo(path).isSymLink(); ++links) {
        if (links == kMaxLinks)
            return QString();
        path = QFileInfo(path).symLinkTarget();
    }
    return path;
}

bool CopyAndStart(const QString& given)
{
    // An empty target stays empty: the copy then fails as it should.
    const QString target = given.isEmpty() ? given : FileToReplace(given);
    if (!given.isEmpty() && target.isEmpty())
        return LogFailure(ELOOP);
    // The file this process runs from, whatever its name names by now.
    const int error = CopyFileAtomically(Paths::RunningProgramFile(), target);
    if (error != 0)
        return LogFailure(error);
    QString digest;
    GetFileMd5Text(target, digest);
    WriteUpdateLog(QStringLiteral("Finish download,current file md5=") + digest);
    WriteUpdateLog(QStringLiteral("Update success.Current Version:") + GetFileVersionText(target));
    WriteUpdateLog(kSeparator);
    // Whether the new program starts or not, this one has done its job. The
    // client it replaces may still be ending: the new one waits for its slot.
    qputenv(ClientSlot::kHandedOverVariable, "1");
    QProcess::startDetached(target, {});
    return true;
}
} // namespace

bool RunHandOver(const QString& target, bool nameIntact)
{
    if (!nameIntact)
        return LogFailure(EILSEQ);
    try {
        return CopyAndStart(target);
    } catch (const std::exception& e) {
        WriteUpdateLog(QStringLiteral("Try Commond -d Exception"));
        WriteUpdateLog(QString::fromLocal8Bit(e.what()).left(255));
        return false;
    }
}
