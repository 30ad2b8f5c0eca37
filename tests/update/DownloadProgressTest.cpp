/*
 * Checks DownloadProgress's size text and percent against fixed pairs. For example, 6488064 of
 * 19925504 bytes is 6.19 MB of 19.0 MB and 32.56 %, shown as "6.2 MB / 19.0 MB" and 32. A total of
 * zero or below gives only the received size and a percent of -1.
 */
#include "update/DownloadProgress.h"

#include <gtest/gtest.h>

namespace {
TEST(DownloadProgress, SizesInMegabytesAndWholePercentRoundedDown)
{
    struct Case
    {
        qint64 received;
        qint64 total;
        const char* size;
        int percent;
    };
    // The sizes are in MiB: 1048575 bytes is 0.99999 and rounds to "1.0"; 52429 bytes is just over
    // 0.05 and rounds to "0.1".
    const Case cases[] = {
        {6488064, 19925504, "6.2 MB / 19.0 MB", 32},
        {0, 19925504, "0.0 MB / 19.0 MB", 0},
        {19925503, 19925504, "19.0 MB / 19.0 MB", 99},
        {19925504, 19925504, "19.0 MB / 19.0 MB", 100},
        // A server that sends more than it announced never shows more than all of it.
        {20000000, 19925504, "19.1 MB / 19.0 MB", 100},
        {1048575, 0, "1.0 MB", -1},
        {52429, -1, "0.1 MB", -1},
        {0, 0, "0.0 MB", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DownloadProgress::SizeText(c.received, c.total), QString::fromUtf8(c.size))
            << c.received << " of " << c.total;
        EXPECT_EQ(DownloadProgress::Percent(c.received, c.total), c.percent)
            << c.received << " of " << c.total;
    }
}
} // namespace
