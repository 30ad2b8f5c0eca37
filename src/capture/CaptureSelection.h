#pragma once

#include <QDateTime>
#include <QPoint>
#include <QRect>
#include <QString>

// A rectangle as the selection keeps it: left/top is where the drag started,
// right/bottom the opposite corner (exclusive), so right may be less than left.
struct SelectRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    // Smaller x as left, smaller y as top.
    SelectRect Normalized() const;
    // Empty unless right > left and bottom > top, as stored.
    bool IsEmpty() const { return right <= left || bottom <= top; }
    // Strictly inside the normalised rectangle: the frame line itself is outside.
    bool StrictlyContains(const QPoint& p) const;
    int AbsWidth() const { return right > left ? right - left : left - right; }
    int AbsHeight() const { return bottom > top ? bottom - top : top - bottom; }
    bool operator==(const SelectRect&) const = default;
};

// What the capture overlay knows about the pointer and the selection, apart
// from drawing. Coordinates are the overlay's, which start at its screen's origin.
//
// Idle: nothing selected, the information box follows the pointer.
// Dragging: a new selection's far corner follows the pointer.
// Selected: the selection shows its frame and size label, no information box.
// Moving: a press inside a finished selection drags it along.
class CaptureSelection
{
public:
    static constexpr QSize kInfoSize{111, 120};
    // The information box sits this far right of and below the pointer...
    static constexpr QPoint kInfoOffset{5, 25};
    // ...and jumps this far left or up where it would leave the work area.
    static constexpr int kInfoJumpLeft = 152;
    static constexpr int kInfoJumpUp = 180;

    void Press(const QPoint& p);
    void Release();
    // `workArea` in overlay coordinates. True when the pointer is over a finished
    // selection, which then shows the size-all cursor.
    bool Move(const QPoint& p, const QRect& workArea);

    bool ShowsInfoBox() const { return !m_bSelected; }
    bool ShowsSelection() const { return m_bSelecting || m_bSelected; }
    // "W x H" of the selection while the button is held, else "0 x 0".
    QString InfoSizeText() const;
    // The size label above the selection: empty while a new selection is being dragged.
    // On a scaled screen (`ratio` above 1) it names the size of the picture a
    // double-click gives, in the picture's pixels; `screenSize` is in logical pixels.
    QString LabelText(qreal ratio = 1.0, const QSize& screenSize = {}) const;
    // The label stands at (left, top - 16) and only over a rectangle that is not
    // empty as stored: a selection dragged up or left has none.
    bool ShowsLabel() const { return !m_rcSelect.IsEmpty(); }
    QPoint LabelPos() const { return {m_rcSelect.left, m_rcSelect.top - 16}; }

    QPoint m_ptAnchor;
    bool m_bMouseDown = false;
    bool m_bSelecting = false;
    SelectRect m_rcSelect;
    bool m_bSelected = false;
    QPoint m_ptMouse;
    QRect m_rcInfo{QPoint(5, 5), kInfoSize};
};

// "RGB:(r,g,b)" of the colour read-out.
QString ColourText(int red, int green, int blue);

// The part of a selection that a capture takes, in screen pixels of a screen
// `screenSize` big: inside the frame's left and top lines, clipped to the screen.
// Empty when nothing of it lies on the screen.
QRect CaptureInterior(const SelectRect& r, const QSize& screenSize);

// Proposed name of a saved capture: the local time's six numbers run together
// without leading zeros, "202615879.bmp" for 2026-01-05 08:07:09.
QString ProposedCaptureFileName(const QDateTime& localTime);
