#include "capture/CaptureInfoBox.h"

#include <QBrush>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

namespace CaptureInfoBox {
Rows LayOut(const QRect& box, int lineHeight)
{
    // The band between the separator and the bottom frame, shared out evenly:
    // a gap above, between and below the two rows.
    const int top = box.top() + kTextBandTop;
    const int bottom = box.bottom() + 1 - kFrameWidth - 1;
    const int gap = qMax(0, (bottom - top - 2 * lineHeight) / 3);
    const int width = box.width() - kTextLeft - kFrameWidth - 1;
    const QRect size(box.left() + kTextLeft, top + gap, width, lineHeight);
    return {size, size.translated(0, lineHeight + gap)};
}

void Draw(QPainter& painter, const QRect& box, const QImage& background, const QFont& font,
          const QString& sizeText, const QString& colourText)
{
    painter.save();
    painter.setPen(QPen(kFrame, 1));
    if (!background.isNull()) {
        painter.setBrushOrigin(box.topLeft());
        painter.setBrush(QBrush(background));
    } else {
        painter.setBrush(Qt::NoBrush);
    }
    // A 1-pixel outline on the box's own outer pixels.
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.setFont(font);
    painter.setPen(kText);
    // The painter's own metrics: those of the font as drawn on this device.
    const Rows rows = LayOut(box, painter.fontMetrics().height());
    // A read-out too long for the box is cut at its frame rather than drawn over it.
    painter.setClipRect(box.adjusted(kFrameWidth, kFrameWidth, -kFrameWidth, -kFrameWidth));
    painter.drawText(rows.size, Qt::AlignLeft | Qt::AlignTop, sizeText);
    painter.drawText(rows.colour, Qt::AlignLeft | Qt::AlignTop, colourText);
    painter.restore();
}
} // namespace CaptureInfoBox
