/*
 * Tracks a capture overlay's selection through press, move and release, and builds the texts and
 * rectangles shown around it. A press outside the current selection starts a new rectangle at the
 * pointer, and Move stretches its far corner until Release marks it selected. A press strictly
 * inside a finished selection stores an anchor instead, and each later Move shifts the whole
 * rectangle by the pointer's step. Move also keeps the information box beside the pointer and
 * inside the work area.
 */
#include "capture/CaptureSelection.h"

#include <algorithm>

SelectRect SelectRect::Normalized() const
{
    return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

// The rectangle is normalised first, so a selection dragged up or left still contains its inner
// points.
bool SelectRect::StrictlyContains(const QPoint& p) const
{
    const SelectRect r = Normalized();
    return r.left < p.x() && p.x() < r.right && r.top < p.y() && p.y() < r.bottom;
}

void CaptureSelection::Press(const QPoint& p)
{
    m_bMouseDown = true;
    m_bSelected = false;
    // m_bSelected was just cleared, so only a press inside the rectangle turns it back on and
    // switches Move from stretching to shifting.
    if (m_rcSelect.StrictlyContains(p)) {
        m_ptAnchor = p;
        m_bSelected = true;
    } else {
        m_bSelecting = true;
        m_rcSelect = {p.x(), p.y(), p.x(), p.y()};
    }
}

void CaptureSelection::Release()
{
    m_bMouseDown = false;
    m_bSelected = true;
}

bool CaptureSelection::Move(const QPoint& p, const QRect& workArea)
{
    m_rcInfo.moveTopLeft(p + kInfoOffset);
    // For example, with the pointer at (1000,500) the box's top-left is (1005,525) and its right
    // edge is 1116; in a work area 1100 wide it jumps left to x 853.
    if (m_rcInfo.x() + m_rcInfo.width() > workArea.x() + workArea.width())
        m_rcInfo.translate(-kInfoJumpLeft, 0);
    if (m_rcInfo.y() + m_rcInfo.height() > workArea.y() + workArea.height())
        m_rcInfo.translate(0, -kInfoJumpUp);
    m_ptMouse = p;

    // Before a selection is finished, the far corner follows the pointer and no size-all cursor is
    // asked for.
    if (!m_bSelected) {
        m_rcSelect.right = p.x();
        m_rcSelect.bottom = p.y();
        return false;
    }
    // A pointer that leaves the rectangle, even mid-drag, stops the shift until it is inside
    // again.
    if (!m_rcSelect.StrictlyContains(p))
        return false;
    if (m_bMouseDown) {
        // With the anchor at (100,100) and the pointer at (110,95), the rectangle moves 10 right
        // and 5 up. The anchor then takes the new point, so the next step is measured from here.
        const QPoint d = p - m_ptAnchor;
        m_rcSelect = {m_rcSelect.left + d.x(), m_rcSelect.top + d.y(), m_rcSelect.right + d.x(),
                      m_rcSelect.bottom + d.y()};
        m_ptAnchor = p;
    }
    return true;
}

QString CaptureSelection::InfoSizeText() const
{
    if (!m_bMouseDown)
        return QStringLiteral("0 x 0");
    return QStringLiteral("%1 x %2").arg(m_rcSelect.AbsWidth()).arg(m_rcSelect.AbsHeight());
}

QString CaptureSelection::LabelText(qreal ratio, const QSize& screenSize) const
{
    if (m_bMouseDown && !m_bSelected)
        return {};
    if (ratio <= 1.0)
        return QStringLiteral("%1 x %2").arg(m_rcSelect.AbsWidth()).arg(m_rcSelect.AbsHeight());
    // The frame's own size would be half the picture's at 2x.
    const QRect interior = CaptureInterior(m_rcSelect, screenSize);
    return QStringLiteral("%1 x %2")
        .arg(qRound(interior.width() * ratio))
        .arg(qRound(interior.height() * ratio));
}

QString ColourText(int red, int green, int blue)
{
    return QStringLiteral("RGB:(%1,%2,%3)").arg(red).arg(green).arg(blue);
}

QRect CaptureInterior(const SelectRect& stored, const QSize& screenSize)
{
    const SelectRect r = stored.Normalized();
    // The +1 skips the frame's left and top lines. The right and bottom edges are exclusive and
    // clipped to the screen.
    const int x = std::max(r.left + 1, 0);
    const int y = std::max(r.top + 1, 0);
    const int right = std::min(r.right, screenSize.width());
    const int bottom = std::min(r.bottom, screenSize.height());
    if (right <= x || bottom <= y)
        return {};
    return QRect(x, y, right - x, bottom - y);
}

QString ProposedCaptureFileName(const QDateTime& localTime)
{
    const QDate d = localTime.date();
    const QTime t = localTime.time();
    return QStringLiteral("%1%2%3%4%5%6.bmp")
        .arg(d.year())
        .arg(d.month())
        .arg(d.day())
        .arg(t.hour())
        .arg(t.minute())
        .arg(t.second());
}
