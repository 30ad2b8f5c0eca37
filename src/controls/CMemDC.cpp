/*
 * A painter that draws into a transparent off-screen image sized to the area times the device
 * pixel ratio. It is translated so callers use the target's coordinates. The destructor ends
 * painting and copies the image once onto the target, through its painter or through a new one
 * opened on the device.
 */
#include "CMemDC.h"

#include <QWidget>

namespace {
// The device's area in the coordinates a painter on it uses.
QRect LogicalRect(const QPaintDevice& device)
{
    if (device.devType() == QInternal::Widget)
        return static_cast<const QWidget&>(device).rect();
    const qreal ratio = device.devicePixelRatioF();
    // Non-widget devices report device pixels: a 200 x 100 image at ratio 2 gives a 100 x 50 area.
    return QRect(0, 0, qRound(device.width() / ratio), qRound(device.height() / ratio));
}
} // namespace

CMemDC::CMemDC(QPainter& target, const QRect& area) : m_pTargetDC(&target)
{
    // Chosen in order: an explicit area, the target painter's clip box, then the whole device.
    if (!area.isNull())
        m_area = area;
    else if (target.hasClipping())
        m_area = target.clipBoundingRect().toAlignedRect();
    else if (target.device())
        m_area = LogicalRect(*target.device());
    BeginOffscreen(target.device() ? target.device()->devicePixelRatioF() : 1.0);
}

CMemDC::CMemDC(QPaintDevice& target, const QRect& area)
    : m_pTargetDevice(&target), m_area(area.isNull() ? LogicalRect(target) : area)
{
    BeginOffscreen(target.devicePixelRatioF());
}

void CMemDC::BeginOffscreen(qreal devicePixelRatio)
{
    const QSize pixels = (QSizeF(m_area.size()) * devicePixelRatio).toSize();
    // Expanded to at least 1 x 1 so the painter can begin even on an empty area; nothing is copied
    // back then.
    m_offscreenBitmap = QImage(pixels.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    m_offscreenBitmap.setDevicePixelRatio(devicePixelRatio);
    m_offscreenBitmap.fill(Qt::transparent);
    begin(&m_offscreenBitmap);
    // An area at (40,30) puts a drawing at (40,30) on the image's first pixel.
    translate(-m_area.topLeft());
}

CMemDC::~CMemDC()
{
    // Painting on the image ends before the image is copied out.
    end();
    if (m_area.isEmpty())
        return;
    // Pixels that were never drawn are transparent and leave the target as it was.
    if (m_pTargetDC) {
        m_pTargetDC->drawImage(m_area.topLeft(), m_offscreenBitmap);
    } else if (m_pTargetDevice) {
        QPainter target(m_pTargetDevice);
        target.drawImage(m_area.topLeft(), m_offscreenBitmap);
    }
}
