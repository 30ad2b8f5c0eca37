/*
 * Turns byte counts into the progress dialog's size text and whole percent; a total of zero or
 * less means unknown, giving the size alone and a percent of -1.
 */
#include "update/DownloadProgress.h"

#include <algorithm>

namespace DownloadProgress {
namespace {
QString Megabytes(qint64 bytes)
{
    // Negative counts show as 0.0 MB, and 6,500,000 bytes, divided by 1,048,576, shows as 6.2 MB.
    return QString::number(double(std::max<qint64>(bytes, 0)) / (1024.0 * 1024.0), 'f', 1) +
           QStringLiteral(" MB");
}
} // namespace

QString SizeText(qint64 received, qint64 total)
{
    if (total <= 0)
        return Megabytes(received);
    return Megabytes(received) + QStringLiteral(" / ") + Megabytes(total);
}

int Percent(qint64 received, qint64 total)
{
    if (total <= 0)
        return -1;
    return int(std::clamp<qint64>(received, 0, total) * 100 / total);
}
} // namespace DownloadProgress
