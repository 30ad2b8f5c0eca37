#include "app/HandOver.h"

#include "app/FileUtils.h"
#include "app/UpdateLog.h"
#include "platform/AtomicCopy.h"
#include "platform/Paths.h"

#include <QProcess>

#include <exception>

namespace {
const QString kSeparator = QStringLiteral("=====================");

bool CopyAndStart(const QString& target)
{
    const int error = CopyFileAtomically(Paths::OwnProgramPath(), target);
    if (error != 0) {
        WriteUpdateLog(QString::asprintf("Update failure.Error Code:%ld", long(error)));
        WriteUpdateLog(kSeparator);
        return false;
    }
    QString digest;
    GetFileMd5Text(target, digest);
    WriteUpdateLog(QStringLiteral("Finish download,current file md5=") + digest);
    WriteUpdateLog(QStringLiteral("Update success.Current Version:") + GetFileVersionText(target));
    WriteUpdateLog(kSeparator);
    // Whether the new program starts or not, this one has done its job.
    QProcess::startDetached(target, {});
    return true;
}
} // namespace

bool RunHandOver(const QString& target)
{
    try {
        return CopyAndStart(target);
    } catch (const std::exception& e) {
        WriteUpdateLog(QStringLiteral("Try Commond -d Exception"));
        WriteUpdateLog(QString::fromLocal8Bit(e.what()).left(255));
        return false;
    }
}
