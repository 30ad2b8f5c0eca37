/*
 * Holds the shared helpers of the skin generator: picture paths, the global pixel scale, image
 * factories, fonts, colour tints and drawing routines. Every image from NewImage and
 * NewOpaqueImage is allocated at s_scale times its logical size, with a matching device pixel
 * ratio. Callers therefore paint in logical pixels whatever the scale. SetScale must come before
 * the images it should affect, because an image keeps the scale it was made with.
 */
#include "SkinArt.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>

namespace SkinArt {
QString PngPath(int id)
{
    return QStringLiteral("png/%1.png").arg(id);
}

QString BmpPath(int id)
{
    // The file still ends in ".png", only the folder differs: BmpPath(7) gives "bmp/7.png".
    return QStringLiteral("bmp/%1.png").arg(id);
}

namespace {
int s_scale = 1;

QImage NewScaledImage(int width, int height, QImage::Format format)
{
    // At scale 2, an 82 x 49 picture becomes 164 x 98 pixels, and the pixel ratio of 2 lets a
    // painter keep using 82 x 49 coordinates.
    QImage image(width * s_scale, height * s_scale, format);
    image.setDevicePixelRatio(s_scale);
    return image;
}
} // namespace

void SetScale(int scale)
{
    // A zero or negative scale would make empty images, so it is raised to 1.
    s_scale = qMax(1, scale);
}

int Scale()
{
    return s_scale;
}

QImage NewImage(int width, int height)
{
    QImage image = NewScaledImage(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared to transparent before use.
    image.fill(Qt::transparent);
    return image;
}

QImage NewOpaqueImage(int width, int height, const QColor& fill)
{
    // RGB32 has no alpha channel, so a translucent `fill` loses its transparency here.
    QImage image = NewScaledImage(width, height, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

QPainter& Smooth(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    return painter;
}

QColor Tint(const QColor& color, ButtonState state)
{
    switch (state) {
    case ButtonState::Normal:
        return color;
    case ButtonState::Hover:
        // lighter(122) raises the brightness by 22 percent.
        return color.lighter(122);
    case ButtonState::Pressed: {
        // Paler: a third of the way towards white.
        const auto mix = [](int c) { return c + (255 - c) / 3; };
        // The alpha is kept. For example, red 96 becomes 96 + 159 / 3 = 149.
        return QColor(mix(color.red()), mix(color.green()), mix(color.blue()), color.alpha());
    }
    }
    // Reached only for a value outside the three named states.
    return color;
}

QFont ScriptFont(qreal pixelSize)
{
    // Z003 is the chancery face of the URW base fonts; the hints pick an italic
    // serif when it is missing.
    QFont font(QStringLiteral("Z003"));
    font.setStyleHint(QFont::Cursive);
    font.setItalic(true);
    font.setPixelSize(qRound(pixelSize));
    return font;
}

QFont CjkFont(int pixelSize, bool bold)
{
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

void FillTitleGround(QPainter& painter, const QRectF& rect)
{
    // The stripes repeat every 6 px counted from floor(left): a dark line at phase 0 and a light
    // one at phase 3, so the pattern always starts at the box's left edge.
    QLinearGradient ground(rect.topLeft(), rect.bottomLeft());
    ground.setColorAt(0.0, QColor(0xe8, 0xbd, 0x66));
    ground.setColorAt(0.45, QColor(0xc0, 0x8a, 0x36));
    ground.setColorAt(1.0, QColor(0x86, 0x57, 0x1c));
    painter.fillRect(rect, ground);
    const int left = qFloor(rect.left());
    for (int x = left; x < qCeil(rect.right()); ++x) {
        const int phase = (x - left) % 6;
        if (phase == 0)
            painter.fillRect(QRectF(x, rect.top(), 1, rect.height()), QColor(0x5a, 0x36, 0x0e, 46));
        else if (phase == 3)
            painter.fillRect(QRectF(x, rect.top(), 1, rect.height()), QColor(0xff, 0xf0, 0xc0, 34));
    }
    painter.fillRect(QRectF(rect.left(), rect.top(), rect.width(), 1), QColor(0xff, 0xe8, 0xa8, 140));
    // QRectF::bottom() is top + height, so bottom() - 1 is the last pixel row, drawn dark under
    // the highlight line on the first row.
    painter.fillRect(QRectF(rect.left(), rect.bottom() - 1, rect.width(), 1), QColor(0x4e, 0x2c, 0x08));
}

void DrawScriptName(QPainter& painter, const QString& text, const QRectF& box)
{
    QPainterPath path;
    // The path is built at 64 px and then scaled, so its shape does not depend on font hinting at
    // the target size. For example, bounds of 200 x 50 in a 100 x 40 box give a scale of min(0.5,
    // 0.8) = 0.5, centred in the box.
    path.addText(0, 0, ScriptFont(64), text);
    const QRectF bounds = path.boundingRect();
    const qreal scale = qMin(box.width() / bounds.width(), box.height() / bounds.height());
    QTransform fit;
    fit.translate(box.center().x(), box.center().y());
    fit.scale(scale, scale);
    fit.translate(-bounds.center().x(), -bounds.center().y());
    const QPainterPath placed = fit.map(path);

    painter.save();
    Smooth(painter);
    // The outline is stroked first and the gradient fill drawn on top, so only the outer half of
    // the stroke shows. Its width follows the box height (height / 14, at least 1.6).
    painter.setPen(QPen(QColor(0x3a, 0x1c, 0x04, 220), qMax(1.6, box.height() / 14), Qt::SolidLine,
                        Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(placed);
    QLinearGradient fill(placed.boundingRect().topLeft(), placed.boundingRect().bottomLeft());
    fill.setColorAt(0.0, QColor(0xff, 0xfa, 0xe6));
    fill.setColorAt(1.0, QColor(0xf6, 0xc8, 0x5c));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(placed);
    painter.restore();
}

void DrawLabel(QPainter& painter, const QRectF& box, const QString& text, const QFont& font,
               const QColor& color, const QColor& shadow, Qt::Alignment align)
{
    painter.save();
    Smooth(painter);
    painter.setFont(font);
    painter.setPen(shadow);
    // The shadow copy sits 1 px lower and is drawn first, so the main text covers it except along
    // the lower edge.
    painter.drawText(box.translated(0, 1), align, text);
    painter.setPen(color);
    painter.drawText(box, align, text);
    painter.restore();
}
} // namespace SkinArt
