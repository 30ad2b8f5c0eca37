#pragma once

#include <QColor>
#include <QRect>
#include <QString>

class QFont;
class QImage;
class QPainter;

// The capture's information box: its picture (cross-hair above, a separator
// line at y 80) with the selection's size and the colour under the pointer
// below it, one text row each. The rows are laid out from the font as the
// painter draws it, so that they stay inside the box's frame at every scale
// and with whatever font the system has for the face asked for.
namespace CaptureInfoBox {
// First pixel row below the separator, and the frame's row at the bottom.
inline constexpr int kTextBandTop = 82;
inline constexpr int kFrameWidth = 1;
inline constexpr int kTextLeft = 5;
inline const QColor kFrame(191, 140, 77);
// Light on the box's near-black ground, as its cross-hair is.
inline const QColor kText(243, 226, 184);

// The two text rows inside a box at `box`, for text of `lineHeight` pixels.
struct Rows
{
    QRect size;
    QRect colour;
};
Rows LayOut(const QRect& box, int lineHeight);

// Draws the box at `box` with `background` (any pixel ratio) and the two texts
// in `font`.
void Draw(QPainter& painter, const QRect& box, const QImage& background, const QFont& font,
          const QString& sizeText, const QString& colourText);
} // namespace CaptureInfoBox
