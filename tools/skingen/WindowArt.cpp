// Backgrounds of the skinned dialogs, the capture information box and the
// application icon.
#include "SkinArt.h"

#include <QPainterPath>
#include <QRadialGradient>

using namespace SkinArt;

namespace {
const QColor KeyGreen(0, 255, 0);
const QColor Gold(0xd2, 0x9e, 0x48);
const QColor Cream(0xf3, 0xe2, 0xb8);

QPainterPath PanelShape(const QSize& size, qreal radius)
{
    QPainterPath shape;
    if (radius > 0)
        shape.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
    else
        shape.addRect(QRectF(QPointF(0, 0), size));
    return shape;
}

// A dark wooden panel on pure green. The windows make their mask from the green
// pixels, so the panel's edge is drawn without anti-aliasing: every pixel is
// either exactly the key colour or clearly not.
QImage PanelImage(const QSize& size, qreal radius)
{
    QImage image = NewOpaqueImage(size.width(), size.height(), KeyGreen);
    QPainter painter(&image);
    QLinearGradient wood(0, 0, 0, size.height());
    wood.setColorAt(0.0, QColor(0x45, 0x2b, 0x14));
    wood.setColorAt(1.0, QColor(0x22, 0x15, 0x0a));
    painter.fillPath(PanelShape(size, radius), wood);
    return image;
}

void TitleBand(QPainter& painter, const QSize& size, qreal radius, int height, const QString& title)
{
    painter.save();
    painter.setClipPath(PanelShape(size, radius));
    FillTitleGround(painter, QRectF(0, 0, size.width(), height));
    painter.restore();
    DrawLabel(painter, QRectF(14, 0, 200, height), title, CjkFont(14, true), QColor(0x45, 0x20, 0x04),
              QColor(0xff, 0xf0, 0xc0, 120), Qt::AlignLeft | Qt::AlignVCenter);
}

// Gold hairline just inside the panel's edge.
void Frame(QPainter& painter, const QSize& size, qreal radius)
{
    painter.save();
    Smooth(painter);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Gold, 1.5));
    const QRectF line = QRectF(QPointF(0, 0), size).adjusted(2, 2, -2, -2);
    if (radius > 0)
        painter.drawRoundedRect(line, radius - 2, radius - 2);
    else
        painter.drawRect(line);
    painter.restore();
}

// Small diamonds at the bottom corners, for panels whose corners stay empty: a
// page well there would cut them into stray nubs.
void CornerDiamonds(QPainter& painter, const QSize& size, qreal radius)
{
    painter.save();
    Smooth(painter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Gold);
    const qreal d = 3;
    const qreal in = radius > 0 ? radius : 8;
    for (const QPointF c :
         {QPointF(in, size.height() - in), QPointF(size.width() - in, size.height() - in)}) {
        painter.drawPolygon(
            QPolygonF({c + QPointF(0, -d), c + QPointF(d, 0), c + QPointF(0, d), c + QPointF(-d, 0)}));
    }
    painter.restore();
}

// The dark well where a web page shows once it has loaded.
void PageWell(QPainter& painter, const QRect& page)
{
    painter.fillRect(page.adjusted(-1, -1, 1, 1), QColor(0x8a, 0x63, 0x28));
    QLinearGradient well(page.topLeft(), page.bottomLeft());
    well.setColorAt(0.0, QColor(0x1a, 0x10, 0x06));
    well.setColorAt(1.0, QColor(0x2c, 0x1b, 0x0c));
    painter.fillRect(page, well);
}

QImage LoginBackground()
{
    const QSize size(640, 414);
    const qreal radius = 16;
    QImage image = PanelImage(size, radius);
    QPainter painter(&image);
    Frame(painter, size, radius);
    DrawLabel(painter, QRectF(22, 3, 300, 15), QStringLiteral("Solvane极速登录器"), CjkFont(11, false), Gold,
              QColor(0, 0, 0, 120), Qt::AlignLeft | Qt::AlignVCenter);
    const QRect page(16, 18, 619, 380);
    PageWell(painter, page);
    DrawScriptName(painter, QStringLiteral("Solvane"), QRectF(190, 130, 260, 96));
    DrawLabel(painter, QRectF(page.left(), 236, page.width(), 24), QStringLiteral("极 速 登 录 器"),
              CjkFont(16, false), Gold, QColor(0, 0, 0, 160));
    return image;
}

// Green outside the rounded top corners: the dialog's mask cuts them away.
QPainterPath TopRoundedShape(const QSize& size, qreal radius)
{
    QPainterPath shape;
    shape.moveTo(0, size.height());
    shape.lineTo(0, radius);
    shape.quadTo(0, 0, radius, 0);
    shape.lineTo(size.width() - radius, 0);
    shape.quadTo(size.width(), 0, size.width(), radius);
    shape.lineTo(size.width(), size.height());
    shape.closeSubpath();
    return shape;
}

// The small dialogs' panel: a gold title band, the frame with its corner
// diamonds, and top corners cut to the key colour last and with hard edges, so
// every pixel is either exactly the key colour or untouched by it.
QImage SmallDialogPanel(const QSize& size, const QString& title)
{
    const qreal radius = 8;
    QImage image = PanelImage(size, 0);
    QPainter painter(&image);
    FillTitleGround(painter, QRectF(0, 0, size.width(), 30));
    DrawLabel(painter, QRectF(14, 0, 200, 30), title, CjkFont(14, true), QColor(0x45, 0x20, 0x04),
              QColor(0xff, 0xf0, 0xc0, 120), Qt::AlignLeft | Qt::AlignVCenter);
    Frame(painter, size, 0);
    CornerDiamonds(painter, size, 0);
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPainterPath outside;
    outside.addRect(QRectF(QPointF(0, 0), size));
    painter.fillPath(outside.subtracted(TopRoundedShape(size, radius)), KeyGreen);
    return image;
}

// The confirmation dialog shows no text of its own: its question is part of
// its background. Its buttons have their own pictures (242 to 247).
QImage ConfirmBackground()
{
    QImage image = SmallDialogPanel(QSize(430, 183), QStringLiteral("提示"));
    QPainter painter(&image);
    DrawLabel(painter, QRectF(0, 62, 430, 24), QStringLiteral("截图已复制到剪贴板，是否保存为文件？"),
              CjkFont(15, false), Cream, QColor(0, 0, 0, 160));
    return image;
}

// The update's progress dialog draws its texts and its bar over this itself.
QImage UpdateBackground()
{
    return SmallDialogPanel(QSize(430, 183), QStringLiteral("版本更新"));
}

QImage ConfirmButton(const QString& label, ButtonState state)
{
    const QRect rect(0, 0, 76, 26);
    QImage image = NewImage(rect.width(), rect.height());
    QPainter painter(&image);
    Smooth(painter);
    QLinearGradient gold(rect.topLeft(), rect.bottomLeft());
    gold.setColorAt(0.0, Tint(QColor(0xfb, 0xe6, 0xa2), state));
    gold.setColorAt(0.5, Tint(QColor(0xe3, 0xb0, 0x52), state));
    gold.setColorAt(1.0, Tint(QColor(0xb8, 0x7e, 0x2a), state));
    painter.setPen(QPen(QColor(0x6b, 0x3f, 0x10), 1));
    painter.setBrush(gold);
    painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    // Pressed: the label sinks by a pixel.
    const QRect box = state == ButtonState::Pressed ? rect.translated(0, 1) : rect;
    DrawLabel(painter, box, label, CjkFont(13, true), QColor(0x4a, 0x23, 0x06),
              QColor(0xff, 0xf3, 0xc4, 130));
    return image;
}

// The capture's information box; its two text lines go below the separator.
QImage CaptureInfoBackground()
{
    QImage image = NewOpaqueImage(111, 120, QColor(0x1c, 0x15, 0x10));
    QPainter painter(&image);
    Smooth(painter);
    painter.setPen(QPen(Gold, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(0.5, 0.5, 110, 119));
    const QPointF centre(55.5, 42);
    painter.drawEllipse(centre, 22, 22);
    painter.drawEllipse(centre, 3, 3);
    painter.drawLine(centre + QPointF(-30, 0), centre + QPointF(-8, 0));
    painter.drawLine(centre + QPointF(8, 0), centre + QPointF(30, 0));
    painter.drawLine(centre + QPointF(0, -30), centre + QPointF(0, -8));
    painter.drawLine(centre + QPointF(0, 8), centre + QPointF(0, 30));
    painter.setPen(QPen(QColor(0x6e, 0x4b, 0x22), 1));
    painter.drawLine(QPointF(8, 80.5), QPointF(103, 80.5));
    return image;
}

QImage ServerBackground()
{
    const QSize size(430, 414);
    QImage image = PanelImage(size, 0);
    QPainter painter(&image);
    Frame(painter, size, 0);
    DrawLabel(painter, QRectF(10, 2, 300, 16), QStringLiteral("选择服务器"), CjkFont(12, true), Gold,
              QColor(0, 0, 0, 120), Qt::AlignLeft | Qt::AlignVCenter);
    PageWell(painter, QRect(5, 18, 419, 388));
    return image;
}

QImage SettingsBackground()
{
    const QSize size(429, 421);
    const qreal radius = 10;
    QImage image = PanelImage(size, radius);
    QPainter painter(&image);
    TitleBand(painter, size, radius, 30, QStringLiteral("系统设置"));
    Frame(painter, size, radius);
    PageWell(painter, QRect(5, 30, 418, 384));
    return image;
}

// Drawn afresh at each size rather than shrunk from the largest, so that small
// icons get their own anti-aliasing.
QImage ApplicationIcon(int size)
{
    QImage image = NewImage(size, size);
    QPainter painter(&image);
    Smooth(painter);
    painter.scale(size / 256.0, size / 256.0);
    QRadialGradient rim(QPointF(100, 80), 190);
    rim.setColorAt(0.0, QColor(0xff, 0xe3, 0x8a));
    rim.setColorAt(1.0, QColor(0xa8, 0x6e, 0x1c));
    painter.setPen(Qt::NoPen);
    painter.setBrush(rim);
    painter.drawEllipse(QPointF(128, 128), 124, 124);
    QRadialGradient ground(QPointF(110, 95), 150);
    ground.setColorAt(0.0, QColor(0x9a, 0x5a, 0x22));
    ground.setColorAt(1.0, QColor(0x3e, 0x1e, 0x06));
    painter.setBrush(ground);
    painter.drawEllipse(QPointF(128, 128), 110, 110);
    DrawScriptName(painter, QStringLiteral("S"), QRectF(58, 40, 140, 176));
    return image;
}
} // namespace

void AddWindowPictures(QList<SkinPicture>& out)
{
    out.append({BmpPath(129), LoginBackground()});
    out.append({BmpPath(155), ConfirmBackground()});
    const ButtonState states[] = {ButtonState::Normal, ButtonState::Hover, ButtonState::Pressed};
    for (int i = 0; i < 3; ++i) {
        out.append({PngPath(242 + i), ConfirmButton(QStringLiteral("取消"), states[i])});
        out.append({PngPath(245 + i), ConfirmButton(QStringLiteral("确定"), states[i])});
    }
    out.append({BmpPath(156), CaptureInfoBackground()});
    out.append({BmpPath(157), UpdateBackground()});
    out.append({BmpPath(258), ServerBackground()});
    out.append({BmpPath(280), SettingsBackground()});
    // The largest is the program's icon of old; panels and menus pick the
    // smaller ones (the sizes that SkinFiles.cmake lists).
    out.append({QStringLiteral("icon/273.png"), ApplicationIcon(256)});
    for (int size : {16, 24, 32, 48, 64, 128})
        out.append({QStringLiteral("icon/273-%1.png").arg(size), ApplicationIcon(size)});
}
