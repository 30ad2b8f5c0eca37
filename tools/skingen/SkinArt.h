#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QString>

// One generated picture and where it goes below the output folder ("png/207.png").
struct SkinPicture
{
    QString path;
    QImage image;
};

enum class ButtonState
{
    Normal,
    Hover,
    Pressed
};

// Each group appends its pictures to `out`.
void AddTitlePictures(QList<SkinPicture>& out);
void AddPopupPictures(QList<SkinPicture>& out);
void AddWindowPictures(QList<SkinPicture>& out);

namespace SkinArt {
QString PngPath(int id);
QString BmpPath(int id);

// The scale the pictures are drawn at: 1, or 2 for screens of twice the
// density. Every picture is drawn afresh at each scale, never enlarged.
void SetScale(int scale);
int Scale();

// A fully transparent picture with alpha, `width` x `height` in pixels of the
// 1x picture; it holds that many times Scale() pixels, and painters on it
// draw in 1x coordinates.
QImage NewImage(int width, int height);
// An opaque picture for window backgrounds (saved without alpha).
QImage NewOpaqueImage(int width, int height, const QColor& fill);
QPainter& Smooth(QPainter& painter);

// Hover pictures are brighter, pressed ones paler than the normal picture.
QColor Tint(const QColor& color, ButtonState state);

QFont ScriptFont(qreal pixelSize);
QFont CjkFont(int pixelSize, bool bold);

// The gold-brown, vertically striped ground of the title strip. The stripe
// period divides the middle tile's width, so the tile repeats without a seam.
void FillTitleGround(QPainter& painter, const QRectF& rect);
// Writes `text` in the script face, scaled to fit `box`, cream with a dark outline.
void DrawScriptName(QPainter& painter, const QString& text, const QRectF& box);
// A centred line of text with a faint shadow below.
void DrawLabel(QPainter& painter, const QRectF& box, const QString& text, const QFont& font,
               const QColor& color, const QColor& shadow, Qt::Alignment align = Qt::AlignCenter);
} // namespace SkinArt
