// The more-functions drop-down and the shading overlay of the game window.
#include "SkinArt.h"

#include "app/Words.h"

#include <QPainterPath>
#include <QtMath>

using namespace SkinArt;

namespace {
// Pale wood: a light ground with soft, slightly wavy grain lines.
void FillWood(QPainter& painter, const QRectF& rect)
{
    // Grain lines run every 3 px. Each is sampled every 4 px as a sine of 0.8 px amplitude, and
    // its phase shifts by 0.7 per row so that neighbouring lines do not run in step. Alpha varies
    // by row: row 0 gives 18, row 3 gives 18 + 111 % 28 = 45, and row 6 gives 18 + 222 % 28 = 44.
    // The clip trims the samples that run up to 4 px past the right edge, and save/restore drops
    // both the clip and the smoothing afterwards.
    painter.fillRect(rect, QColor(0xef, 0xdc, 0xb4));
    painter.save();
    Smooth(painter);
    painter.setClipRect(rect);
    for (int row = 0; row < int(rect.height()); row += 3) {
        QPainterPath grain;
        const qreal y = rect.top() + row + 1.5;
        grain.moveTo(rect.left(), y);
        for (qreal x = rect.left(); x <= rect.right() + 4; x += 4)
            grain.lineTo(x, y + 0.8 * qSin(x / 9.0 + row * 0.7));
        const int alpha = 18 + (row * 37) % 28;
        painter.setPen(QPen(QColor(0xa0, 0x70, 0x36, alpha), 1));
        painter.drawPath(grain);
    }
    painter.restore();
}

QImage MenuBackground()
{
    QImage image = NewImage(82, 49);
    QPainter painter(&image);
    FillWood(painter, QRectF(0, 0, 82, 49));
    // A dark line at y 25 with a pale line under it at y 26 draws a groove between the upper and
    // lower halves.
    painter.fillRect(QRectF(1, 25, 80, 1), QColor(0xb0, 0x86, 0x4e));
    painter.fillRect(QRectF(1, 26, 80, 1), QColor(0xff, 0xf6, 0xe0, 170));
    painter.setPen(QColor(0x8a, 0x5a, 0x26));
    painter.setBrush(Qt::NoBrush);
    // No antialiasing is set here, so the 1 px outline of QRect(0, 0, 81, 48) lands exactly on the
    // outermost pixel ring of the 82 x 49 image.
    painter.drawRect(QRect(0, 0, 81, 48));
    return image;
}

QImage MenuItem(int width, int height, const QString& words, bool hover)
{
    QImage image = NewImage(width, height);
    QPainter painter(&image);
    Smooth(painter);
    // Only the hover state gets the orange rounded fill, inset by 1 px. Both states draw the same
    // dark label.
    if (hover) {
        QLinearGradient orange(0, 0, 0, height);
        orange.setColorAt(0.0, QColor(0xfb, 0xb0, 0x4a));
        orange.setColorAt(1.0, QColor(0xe2, 0x7c, 0x14));
        painter.setPen(Qt::NoPen);
        painter.setBrush(orange);
        painter.drawRoundedRect(QRectF(1, 1, width - 2, height - 2), 3, 3);
    }
    // The white shadow is fainter on hover (alpha 60 against 110), because it sits on orange
    // rather than on the transparent ground.
    DrawLabel(painter, QRectF(0, 0, width, height), words, CjkFont(12, false), QColor(0x3b, 0x24, 0x09),
              QColor(255, 255, 255, hover ? 60 : 110));
    return image;
}

QImage ShadePixel()
{
    QImage image = NewImage(1, 1);
    // A single nearly opaque black pixel. At a skin scale above 1 it is a square of that many
    // pixels per side.
    image.fill(QColor(0, 0, 0, 230));
    return image;
}

// A 2 x 2 grid of brown squares; the marked square moves clockwise with the frame.
QImage SpinnerFrame(int frame)
{
    // Clockwise order: top-left, top-right, bottom-right, bottom-left. Each 9 px square leaves a 2
    // px margin and a 1 px gap, for example 2..10, a gap at 11, then 12..20. A frame outside 0..3
    // marks no square.
    static const QPoint cells[4] = {{2, 2}, {12, 2}, {12, 12}, {2, 12}};
    QImage image = NewImage(23, 23);
    QPainter painter(&image);
    Smooth(painter);
    painter.setPen(QPen(QColor(0x3e, 0x22, 0x08), 1));
    for (int i = 0; i < 4; ++i) {
        painter.setBrush(i == frame ? QColor(0xf6, 0xb8, 0x4c) : QColor(0x7a, 0x4a, 0x1e));
        // The half-pixel inset puts the 1 px pen on pixel centres, so the edges stay sharp.
        painter.drawRoundedRect(QRectF(cells[i], QSizeF(9, 9)).adjusted(0.5, 0.5, -0.5, -0.5), 1.5, 1.5);
    }
    return image;
}
} // namespace

// Each picture id is paired with the art written to its path. The normal and hover rows of one
// entry take consecutive ids, and the clear-cache hover row is 23 px high where its normal row is
// 24.
void AddPopupPictures(QList<SkinPicture>& out)
{
    out.append({PngPath(239), MenuBackground()});
    out.append({PngPath(248), MenuItem(79, 26, QStringLiteral("游戏官网"), false)});
    out.append({PngPath(249), MenuItem(79, 26, QStringLiteral("游戏官网"), true)});
    out.append({PngPath(252), MenuItem(79, 24, QString::fromUtf16(Words::kClearCache), false)});
    out.append({PngPath(253), MenuItem(79, 23, QString::fromUtf16(Words::kClearCache), true)});
    out.append({PngPath(294), MenuItem(79, 24, QStringLiteral("系统设置"), false)});
    out.append({PngPath(295), MenuItem(79, 24, QStringLiteral("系统设置"), true)});
    // The screen capture entry, a row that a deployment may add.
    out.append({PngPath(296), MenuItem(79, 24, QStringLiteral("屏幕截图"), false)});
    out.append({PngPath(297), MenuItem(79, 24, QStringLiteral("屏幕截图"), true)});
    // The game's zoom rows.
    const QString zoomWords[] = {QStringLiteral("放大"), QStringLiteral("缩小"), QStringLiteral("实际大小"),
                                 QStringLiteral("适应窗口")};
    for (int i = 0; i < 4; ++i) {
        // Zoom rows take ids 298 to 305: the even id is the normal row and the odd id the hover
        // row, so i = 3 ("适应窗口") gives 304 and 305.
        out.append({PngPath(298 + 2 * i), MenuItem(79, 24, zoomWords[i], false)});
        out.append({PngPath(299 + 2 * i), MenuItem(79, 24, zoomWords[i], true)});
    }
    out.append({PngPath(275), ShadePixel()});
    for (int frame = 0; frame < 4; ++frame)
        out.append({PngPath(276 + frame), SpinnerFrame(frame)});
}
