/*
 * Checks CMemDC, a buffer that covers an area of a target, takes drawing, and copies it onto the
 * target only when destroyed. A zero area means the target painter's clip box, or the whole target
 * when no clip is set.
 */
#include "controls/CMemDC.h"

#include <gtest/gtest.h>

namespace {
QImage WhiteCanvas()
{
    QImage canvas(40, 30, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    return canvas;
}

const QRgb White = qRgb(255, 255, 255);
const QRgb Red = qRgb(255, 0, 0);
} // namespace

TEST(CMemDC, ZeroAreaCoversTheTargetClipBoxAndCopiesOnDestruction)
{
    QImage canvas = WhiteCanvas();
    QPainter target(&canvas);
    target.setClipRect(QRect(10, 5, 20, 10));
    {
        CMemDC dc(target, QRect(0, 0, 0, 0));
        EXPECT_EQ(dc.Area(), QRect(10, 5, 20, 10));
        dc.fillRect(QRect(10, 5, 2, 2), Qt::red);
        // The painter is closed only so the canvas can be read, then reopened so it is active
        // again when dc is destroyed and copies.
        target.end();
        EXPECT_EQ(canvas.pixel(10, 5), White) << "drawn before the copy";
        target.begin(&canvas);
    }
    target.end();
    EXPECT_EQ(canvas.pixel(10, 5), Red);
    EXPECT_EQ(canvas.pixel(11, 6), Red);
    EXPECT_EQ(canvas.pixel(12, 7), White) << "pixels never drawn keep the target's";
    EXPECT_EQ(canvas.pixel(9, 5), White);
}

TEST(CMemDC, ZeroAreaWithoutClipCoversTheWholeTarget)
{
    QImage canvas = WhiteCanvas();
    QPainter target(&canvas);
    CMemDC dc(target);
    EXPECT_EQ(dc.Area(), QRect(0, 0, 40, 30));
}

TEST(CMemDC, DrawingOutsideTheAreaIsDropped)
{
    QImage canvas = WhiteCanvas();
    {
        CMemDC dc(canvas, QRect(5, 5, 10, 10));
        // The fill covers the whole canvas, but only the 10 x 10 area from (5,5) to (14,14)
        // reaches it.
        dc.fillRect(QRect(0, 0, 40, 30), Qt::red);
    }
    EXPECT_EQ(canvas.pixel(5, 5), Red);
    EXPECT_EQ(canvas.pixel(14, 14), Red);
    EXPECT_EQ(canvas.pixel(15, 15), White);
    EXPECT_EQ(canvas.pixel(4, 4), White);
}
