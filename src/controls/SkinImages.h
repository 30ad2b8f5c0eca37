#pragma once

#include <QBrush>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QStringList>

class QWidget;

// Skin pictures are compiled in as ":/png/<id>.png", each also drawn for
// screens of twice the density as ":/png/<id>@2x.png". The picture for a
// device pixel ratio: the 2x one above 1 (a finer picture shrinks well, a
// coarser one would show its pixels), carrying its ratio, so that painters
// draw it at its 1x size. A null image when the id has no picture or its
// bytes do not decode.
QImage LoadPngImage(int id, qreal devicePixelRatio = 1);

// Window backgrounds are compiled in as ":/bmp/<id>.png" and
// ":/bmp/<id>@2x.png" (opaque; pure green RGB(0,255,0) marks see-through
// pixels). A null image when missing.
QImage LoadBitmapImage(int id, qreal devicePixelRatio = 1);

// The device pixel ratio that `widget` is painted at.
qreal SkinRatio(const QWidget* widget);

// The program's icon with every size compiled in (":/icon/273.png" and
// ":/icon/273-<size>.png"), so that panels and task switchers pick a sharp one.
QIcon LoadApplicationIcon();

// The skinned dialogs' look: background picture `id` at the window's pixel
// ratio as the brush to paint the window with, its pure green masked out of
// `window` (from the 1x picture: the window's shape is the same at every
// scale). No brush when missing.
QBrush ApplySkinnedBackground(QWidget& window, int id);

// Pixel-size "arial" font, falling back to the generic sans-serif family.
QFont CreateArialFont(qreal pixelSize);
// The font of the client's Chinese texts, the one the skin pictures use: its
// punctuation ("……", "？") has the Chinese forms, which a Latin font draws
// as low dots and a narrow mark.
QFont CreateChineseFont(qreal pixelSize);
// The font families of the Chinese texts, best first.
QStringList ChineseFontFamilies();
