#pragma once

#include <QString>

// What the update's progress dialog says of a download, display-free.
namespace DownloadProgress {
// "6.2 MB / 19.0 MB" (binary megabytes, one decimal); "6.2 MB" when the total
// is not known.
QString SizeText(qint64 received, qint64 total);
// Whole percent received, 0 to 100, rounded down: 100 only once complete;
// -1 when the total is not known.
int Percent(qint64 received, qint64 total);
} // namespace DownloadProgress
