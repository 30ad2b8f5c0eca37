/*
 * Builds time-stamped lines and appends them to the update log, writing each character as two
 * little-endian bytes. TrimUpdateLog deletes the log once it passes its size limit.
 */
#include "app/UpdateLog.h"

#include "app/DataFolder.h"

#include <QFile>
#include <QFileInfo>

QString UpdateLogPath()
{
    return GetDataFolder() + QStringLiteral("res/update.log");
}

QString FormatUpdateLogLine(const QDateTime& when, const QString& message)
{
    const QDate d = when.date();
    const QTime t = when.time();
    return QString::asprintf("%2d-%2d-%2d %2d:%2d:%2d : \t", d.year(), d.month(), d.day(), t.hour(),
                             t.minute(), t.second()) +
           QStringLiteral("UpdateModule\t") + message;
}

int WriteUpdateLog(const QString& message)
{
    const QString line = FormatUpdateLogLine(QDateTime::currentDateTime(), message) + QStringLiteral("\r\n");
    QByteArray bytes;
    bytes.reserve(line.size() * 2);
    // Each UTF-16 code unit is written low byte first, so "A" (0x0041) becomes 41 00; a surrogate
    // pair goes out as its two units.
    for (const QChar c : line) {
        bytes.append(char(c.unicode() & 0xff));
        bytes.append(char(c.unicode() >> 8));
    }
    QFile log(UpdateLogPath());
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
        return -1;
    const bool ok = log.write(bytes) == bytes.size() && log.flush();
    return ok ? 0 : -1;
}

void TrimUpdateLog()
{
    const QFileInfo info(UpdateLogPath());
    // The log is deleted, not truncated; the next WriteUpdateLog creates a fresh file.
    if (info.isFile() && info.size() > kUpdateLogLimit)
        QFile::remove(info.filePath());
}
