/*
 * Reads the version text from a program file's version section, given a path, an open descriptor
 * or the running program. It also hashes files with MD5 and turns version texts into numbers that
 * can be compared. All three version readers share one decoding step, which stops at the section's
 * first zero byte.
 */
#include "app/FileUtils.h"

#include "platform/FileVersionElf.h"
#include "platform/Paths.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace {
QString VersionTextOf(const std::optional<QByteArray>& section)
{
    if (!section)
        return QStringLiteral("None VerSion Supprot");
    // The section holds the text and its terminating zero.
    const qsizetype end = section->indexOf('\0');
    return QString::fromUtf8(end < 0 ? *section : section->left(end));
}
} // namespace

QString GetFileVersionText(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return QString();
    return VersionTextOf(ReadFileVersionSection(path));
}

QString GetFileVersionText(int fd)
{
    return VersionTextOf(ReadFileVersionSection(fd));
}

QString GetOwnVersionText()
{
    return VersionTextOf(ReadFileVersionSection(Paths::RunningProgramFile()));
}

void GetFileMd5Text(const QString& path, QString& digest)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QCryptographicHash hash(QCryptographicHash::Md5);
    // The file is read one mebibyte at a time, so a large file is not held whole in memory. A read
    // error partway through returns before anything is appended, so no partial digest is written.
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(block.data(), block.size());
        if (n < 0)
            return;
        if (n == 0)
            break;
        hash.addData(QByteArrayView(block.constData(), n));
    }
    digest += QString::fromLatin1(hash.result().toHex());
}

qint64 GluedVersionNumber(const QString& versionText)
{
    QString digits = versionText;
    digits.remove(u'.');
    qint64 number = 0;
    for (const QChar c : digits) {
        // isDigit also accepts digits from other scripts, and this bound keeps only 0 to 9. For
        // example, "1.0a.9" becomes "10a9", which stops at 'a' and gives 10.
        if (!c.isDigit() || c.unicode() > '9')
            break;
        // Saturate rather than overflow on absurd texts.
        if (number > (std::numeric_limits<qint64>::max() - 9) / 10)
            break;
        number = number * 10 + (c.unicode() - '0');
    }
    return number;
}
