// The capture's information box keeps its read-outs inside its frame, drawn
// as the overlay draws it on screens of 1x and 2x density.
#include "capture/CaptureInfoBox.h"
#include "controls/SkinImages.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {
const QRect kBox(10, 10, 111, 120);
// Below the separator line of the box's picture.
constexpr int kBandTop = 81;

QImage Drawn(qreal ratio, const QString& size, const QString& colour)
{
    QImage canvas((QSizeF(140, 150) * ratio).toSize(), QImage::Format_RGB32);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::blue);
    QPainter painter(&canvas);
    // The overlay's font.
    CaptureInfoBox::Draw(painter, kBox, LoadBitmapImage(156, ratio), CreateArialFont(11), size, colour);
    return canvas;
}

TEST(CaptureInfoBoxTest, ReadOutsStayInsideTheFrameAtEachScale)
{
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        // The widest read-outs; what differs from the bare box is their ink.
        const QImage text = Drawn(ratio, QStringLiteral("8888 x 8888"), QStringLiteral("RGB:(255,255,255)"));
        const QImage bare = Drawn(ratio, QString(), QString());
        const QRect inside = kBox.adjusted(1, kBandTop, -1, -1);
        int inkAbove = 0;
        int inkBelow = 0;
        QStringList outside;
        for (int y = 0; y < text.height(); ++y) {
            for (int x = 0; x < text.width(); ++x) {
                if (text.pixel(x, y) == bare.pixel(x, y))
                    continue;
                const QPoint at(int(x / ratio), int(y / ratio));
                if (!inside.contains(at) && outside.size() < 5)
                    outside << QStringLiteral("%1,%2").arg(at.x()).arg(at.y());
                (at.y() < inside.center().y() ? inkAbove : inkBelow)++;
            }
        }
        EXPECT_TRUE(outside.isEmpty())
            << "ink on or beyond the frame at " << outside.join(u' ').toStdString();
        EXPECT_GT(inkAbove, 0) << "no size read-out";
        EXPECT_GT(inkBelow, 0) << "no colour read-out";
    }
}
} // namespace
