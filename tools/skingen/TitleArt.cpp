// The game window's title strip: its three pieces, the round window buttons
// and the wide gold buttons with an icon and a label.
#include "SkinArt.h"

#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <functional>

using namespace SkinArt;

namespace {
// The height shared by all three strip pieces, so the tile, the left piece and the right piece
// line up edge to edge.
constexpr int StripHeight = 30;

// The tile's 96-pixel width must stay a multiple of the stripe period in FillTitleGround, or the
// repeated tile shows a seam.
QImage MiddleTile()
{
    QImage image = NewImage(96, StripHeight);
    QPainter painter(&image);
    FillTitleGround(painter, QRectF(0, 0, 96, StripHeight));
    return image;
}

QImage LeftPiece()
{
    QImage image = NewImage(74, StripHeight);
    QPainter painter(&image);
    FillTitleGround(painter, QRectF(0, 0, 74, StripHeight));
    // A 64-wide box at x 5 leaves 5 pixels on both sides of the 74-wide piece (5 + 64 + 5).
    DrawScriptName(painter, QStringLiteral("Solvane"), QRectF(5, 3, 64, 23));
    return image;
}

QImage RightPiece()
{
    // The rounded top-right corner is left transparent; the window's own
    // rounded region cuts the same corner.
    constexpr int width = 87;
    constexpr qreal radius = 7;
    QImage image = NewImage(width, StripHeight);
    QPainter painter(&image);
    Smooth(painter);
    // The outline runs from the top-left to x 80 (87 - 7), arcs a quarter turn clockwise down to
    // (87, 7) inside the box (73, 0, 14, 14), then closes along the right and bottom edges.
    QPainterPath shape;
    shape.moveTo(0, 0);
    shape.lineTo(width - radius, 0);
    shape.arcTo(QRectF(width - 2 * radius, 0, 2 * radius, 2 * radius), 90, -90);
    shape.lineTo(width, StripHeight);
    shape.lineTo(0, StripHeight);
    shape.closeSubpath();
    // The clip keeps the ground out of the transparent corner outside the arc.
    painter.setClipPath(shape);
    FillTitleGround(painter, QRectF(0, 0, width, StripHeight));
    // Clipping is turned off first because the highlight arc lies on the clip's edge and would
    // otherwise be partly cut.
    painter.setClipping(false);
    painter.setPen(QPen(QColor(0xff, 0xe8, 0xa8, 150), 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the 1-pixel pen on pixel centres; Qt counts angles in sixteenths
    // of a degree, so 0 to 90 * 16 is the top-right quarter that matches the cut corner.
    painter.drawArc(QRectF(width - 2 * radius + 0.5, 0.5, 2 * radius - 1, 2 * radius - 1), 0, 90 * 16);
    return image;
}

// --- round window buttons -------------------------------------------------

using SymbolPainter = std::function<void(QPainter&, const QColor& ground)>;

// Every colour passes through Tint, so the three states differ only in brightness; the gradient
// centre (9, 7) lies up and left of the ball's centre (11, 11) and gives it a highlight.
QImage RoundButton(ButtonState state, const SymbolPainter& symbol)
{
    QImage image = NewImage(22, 22);
    QPainter painter(&image);
    Smooth(painter);
    const QColor light = Tint(QColor(0xb5, 0x6c, 0x33), state);
    const QColor dark = Tint(QColor(0x5c, 0x2b, 0x0c), state);
    QRadialGradient ball(QPointF(9, 7), 12);
    ball.setColorAt(0.0, light);
    ball.setColorAt(1.0, dark);
    painter.setPen(QPen(Tint(QColor(0xf0, 0xcf, 0x86), state), 1.2));
    painter.setBrush(ball);
    // Radius 9.8 plus half the 1.2 pen reaches 21.4, just inside the 22-pixel picture.
    painter.drawEllipse(QPointF(11, 11), 9.8, 9.8);
    // Only the symbol moves when pressed, because the shift is applied after the ball is drawn.
    if (state == ButtonState::Pressed)
        painter.translate(0.5, 1);
    painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // The tinted brown is passed so that a symbol can cover lines with the ball's own colour.
    symbol(painter, Tint(QColor(0x8a, 0x4a, 0x1f), state));
    return image;
}

void Cross(QPainter& painter, const QColor&)
{
    // Both strokes span 11 ± 3.5, so the cross is centred on the ball.
    painter.drawLine(QPointF(7.5, 7.5), QPointF(14.5, 14.5));
    painter.drawLine(QPointF(14.5, 7.5), QPointF(7.5, 14.5));
}

void OneSquare(QPainter& painter, const QColor&)
{
    painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.drawRect(QRectF(6.5, 6.5, 9, 9));
    // The filled 2-pixel band along the top edge is drawn after the square's outline.
    painter.fillRect(QRectF(6.5, 6.5, 9, 2), Qt::white);
}

void TwoSquares(QPainter& painter, const QColor& ground)
{
    painter.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.drawRect(QRectF(8.5, 5.5, 8, 8));
    // The back square is drawn first as an outline, then the front one is filled with the ground
    // colour, hiding the overlap; swapping the order would show both squares whole.
    painter.setBrush(ground);
    painter.drawRect(QRectF(5.5, 8.5, 8, 8));
}

void Bar(QPainter& painter, const QColor&)
{
    painter.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(6.5, 14), QPointF(15.5, 14));
}

// --- wide gold buttons ----------------------------------------------------

using IconPainter = std::function<void(QPainter&)>;

// Icons draw in a 16 x 16 box at the origin; WideButton moves that box to (4, 7), which centres it
// on the face's middle line at y 15.
QPen IconPen()
{
    return QPen(QColor(0x5a, 0x2e, 0x08), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void FourArrows(QPainter& painter)
{
    painter.setPen(IconPen());
    const QPointF c(8, 8);
    for (const QPointF dir : {QPointF(-1, -1), QPointF(1, -1), QPointF(1, 1), QPointF(-1, 1)}) {
        const QPointF tip = c + dir * 6.5;
        painter.drawLine(c + dir * 1.5, tip);
        // For dir (-1, -1) the tip is (1.5, 1.5) and the two short strokes end at (5, 1.5) and
        // (1.5, 5), forming an arrowhead.
        painter.drawLine(tip, tip - QPointF(dir.x() * 3.5, 0));
        painter.drawLine(tip, tip - QPointF(0, dir.y() * 3.5));
    }
}

void DoubleChevron(QPainter& painter)
{
    painter.setPen(QPen(QColor(0x5a, 0x2e, 0x08), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF({QPointF(3, 3), QPointF(8, 7.5), QPointF(13, 3)}));
    painter.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(8, 13), QPointF(13, 8.5)}));
}

void Ingot(QPainter& painter)
{
    painter.setPen(QPen(QColor(0x7a, 0x45, 0x06), 1.1));
    painter.setBrush(QColor(0xff, 0xd4, 0x4a));
    // The lump is drawn before the boat, so the boat's fill covers its lower part.
    painter.drawEllipse(QPointF(8, 7.2), 3.6, 3.8);
    QPainterPath boat;
    boat.moveTo(0.5, 6);
    boat.quadTo(8, 17.5, 15.5, 6);
    boat.quadTo(13.5, 9.2, 11.5, 9);
    boat.quadTo(8, 10.6, 4.5, 9);
    boat.quadTo(2.5, 9.2, 0.5, 6);
    painter.setBrush(QColor(0xf2, 0xb8, 0x2c));
    painter.drawPath(boat);
    painter.setPen(QPen(QColor(0xff, 0xf4, 0xc0), 1));
    painter.drawLine(QPointF(6.5, 5.2), QPointF(7.5, 4.6));
}

void Eye(QPainter& painter)
{
    painter.setPen(IconPen());
    painter.setBrush(QColor(0xff, 0xf6, 0xdc));
    QPainterPath almond;
    almond.moveTo(0.8, 8);
    almond.quadTo(8, 0.5, 15.2, 8);
    almond.quadTo(8, 15.5, 0.8, 8);
    painter.drawPath(almond);
    painter.setBrush(QColor(0x5a, 0x2e, 0x08));
    painter.drawEllipse(QPointF(8, 8), 2.6, 2.6);
}

void CircularArrows(QPainter& painter)
{
    painter.setPen(IconPen());
    const QRectF circle(2.5, 2.5, 11, 11);
    // The two 140-degree arcs of the radius-5.5 circle leave 40-degree gaps from 170 to 210 and
    // from 350 to 30 degrees.
    painter.drawArc(circle, 30 * 16, 140 * 16);
    painter.drawArc(circle, 210 * 16, 140 * 16);
    // Arrowheads at the ends that run clockwise.
    const auto head = [&](qreal degrees, qreal turn) {
        const qreal a = qDegreesToRadians(degrees);
        // The y term is subtracted because screen y grows downwards; at 30 degrees the tip is
        // about (12.76, 5.25).
        const QPointF tip(8 + 5.5 * qCos(a), 8 - 5.5 * qSin(a));
        const QPointF along(turn * qSin(a), turn * qCos(a));
        // `out` is the radial unit vector; the two strokes spread 2 pixels either side of the line
        // that runs 3 pixels along the tangent.
        const QPointF out(qCos(a), -qSin(a));
        painter.drawLine(tip, tip - along * 3 + out * 2);
        painter.drawLine(tip, tip - along * 3 - out * 2);
    };
    head(30, -1);
    head(210, -1);
}

// Three stacked server boxes, each with a lamp.
void ServerStack(QPainter& painter)
{
    painter.setPen(IconPen());
    for (int row = 0; row < 3; ++row) {
        // The rows start at y 1, 6 and 11 and are 4 high, so the stack ends at y 15 inside the
        // 16-pixel icon box.
        const QRectF box(1.5, 1 + row * 5, 13, 4);
        painter.setBrush(QColor(0xff, 0xf0, 0xc8));
        painter.drawRoundedRect(box, 1, 1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x5a, 0x2e, 0x08));
        painter.drawEllipse(QPointF(11.5, box.center().y()), 0.9, 0.9);
        // The pen is restored because the lamp switched it off, and the next row's box needs its
        // outline.
        painter.setPen(IconPen());
    }
}

QImage WideButton(int width, ButtonState state, const IconPainter& icon, const QString& label)
{
    QImage image = NewImage(width, 31);
    QPainter painter(&image);
    Smooth(painter);
    // The face leaves 2 pixels above and 3 below inside the 31-pixel picture.
    const QRectF face(1, 2, width - 2, 26);
    QLinearGradient gold(face.topLeft(), face.bottomLeft());
    gold.setColorAt(0.0, Tint(QColor(0xfb, 0xe6, 0xa2), state));
    gold.setColorAt(0.5, Tint(QColor(0xe3, 0xb0, 0x52), state));
    gold.setColorAt(1.0, Tint(QColor(0xb8, 0x7e, 0x2a), state));
    painter.setPen(QPen(QColor(0x6b, 0x3f, 0x10, 210), 1));
    painter.setBrush(gold);
    painter.drawRoundedRect(face.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter.setPen(QPen(QColor(255, 255, 240, 120), 1));
    // The pale line at y 3.5 sits just inside the face's top edge as a highlight.
    painter.drawLine(QPointF(4, 3.5), QPointF(width - 4, 3.5));
    if (state == ButtonState::Pressed)
        painter.translate(0.5, 1);
    // save and restore keep the icon's (4, 7) offset out of the label, while the pressed shift
    // above still moves both.
    painter.save();
    painter.translate(4, 7);
    icon(painter);
    painter.restore();
    // The label box starts at x 21, right after the icon, which ends at x 20.
    DrawLabel(painter, QRectF(21, 2, width - 23, 26), label, CjkFont(13, true), QColor(0x4a, 0x23, 0x06),
              QColor(0xff, 0xf3, 0xc4, 130));
    return image;
}

// The three ids of one button are not consecutive, so each is listed separately.
struct StateIds
{
    int normal;
    int hover;
    int pressed;
};

// make runs once per state, and the pictures are appended in normal, hover, pressed order.
void AddStates(QList<SkinPicture>& out, const StateIds& ids, const std::function<QImage(ButtonState)>& make)
{
    out.append({PngPath(ids.normal), make(ButtonState::Normal)});
    out.append({PngPath(ids.hover), make(ButtonState::Hover)});
    out.append({PngPath(ids.pressed), make(ButtonState::Pressed)});
}
} // namespace

void AddTitlePictures(QList<SkinPicture>& out)
{
    out.append({PngPath(172), MiddleTile()});
    out.append({PngPath(203), LeftPiece()});
    out.append({PngPath(206), RightPiece()});

    const auto round = [](const SymbolPainter& symbol) {
        // The symbol is copied into the returned callable, so it stays valid for each of the three
        // calls.
        return [symbol](ButtonState s) { return RoundButton(s, symbol); };
    };
    AddStates(out, {207, 208, 227}, round(Cross));
    AddStates(out, {220, 213, 228}, round(OneSquare));
    AddStates(out, {221, 217, 229}, round(TwoSquares));
    AddStates(out, {209, 210, 230}, round(Bar));

    const auto wide = [](int width, const IconPainter& icon, const QString& label) {
        // Width, icon and label are captured by value; the widths differ slightly between buttons
        // (58 to 60).
        return [=](ButtonState s) { return WideButton(width, s, icon, label); };
    };
    AddStates(out, {224, 214, 234}, wide(60, FourArrows, QStringLiteral("全屏")));
    AddStates(out, {225, 216, 235}, wide(58, DoubleChevron, QStringLiteral("更多")));
    AddStates(out, {222, 218, 232}, wide(58, Ingot, QStringLiteral("充值")));
    AddStates(out, {223, 215, 233}, wide(58, Eye, QStringLiteral("隐藏")));
    AddStates(out, {226, 219, 236}, wide(59, CircularArrows, QStringLiteral("刷新")));
    AddStates(out, {290, 291, 292}, wide(58, ServerStack, QStringLiteral("选服")));
}
