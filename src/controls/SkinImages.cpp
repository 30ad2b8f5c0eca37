#include "SkinImages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QWidget>

namespace {
QImage LoadImageResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QImage image;
    if (bytes.isEmpty() || !image.loadFromData(bytes, "PNG"))
        return {};
    return image;
}

QImage LoadScaledResource(const QString& folder, int id, qreal devicePixelRatio)
{
    if (devicePixelRatio > 1) {
        QImage fine = LoadImageResource(QStringLiteral(":/%1/%2@2x.png").arg(folder).arg(id));
        if (!fine.isNull()) {
            fine.setDevicePixelRatio(2);
            if (devicePixelRatio >= 2)
                return fine;
            // Between 1x and 2x (1.25, 1.5): the 2x picture shrunk once, smoothly, to the
            // screen's pixels, so that painting it is a plain copy.
            const QSize device = (fine.deviceIndependentSize() * devicePixelRatio).toSize();
            QImage shrunk = fine.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            shrunk.setDevicePixelRatio(devicePixelRatio);
            return shrunk;
        }
    }
    return LoadImageResource(QStringLiteral(":/%1/%2.png").arg(folder).arg(id));
}
} // namespace

QImage LoadPngImage(int id, qreal devicePixelRatio)
{
    return LoadScaledResource(QStringLiteral("png"), id, devicePixelRatio);
}

QImage LoadBitmapImage(int id, qreal devicePixelRatio)
{
    return LoadScaledResource(QStringLiteral("bmp"), id, devicePixelRatio);
}

qreal SkinRatio(const QWidget* widget)
{
    return widget ? widget->devicePixelRatioF() : qApp->devicePixelRatio();
}

QIcon LoadApplicationIcon()
{
    QIcon icon;
    const QDir folder(QStringLiteral(":/icon"));
    // Without a size, QIcon reads each picture for its own.
    for (const QString& name : folder.entryList({QStringLiteral("273*.png")}, QDir::Files))
        icon.addFile(folder.filePath(name));
    return icon;
}

QFont CreateArialFont(qreal pixelSize)
{
    // Font matching falls back through the style hint when no Arial (or an
    // alias of it) is installed.
    QFont font(QStringLiteral("arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setWeight(QFont::Normal);
    font.setStyle(QFont::StyleNormal);
    return font;
}

QStringList ChineseFontFamilies()
{
    return {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
            QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Microsoft YaHei")};
}

QFont CreateChineseFont(qreal pixelSize)
{
    QFont font;
    font.setFamilies(ChineseFontFamilies());
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    return font;
}

QBrush ApplySkinnedBackground(QWidget& window, int id)
{
    const QImage shape = LoadBitmapImage(id).convertToFormat(QImage::Format_RGB32);
    if (shape.isNull())
        return {};
    // Pure green in the background is where the window is see-through.
    window.setMask(
        QPixmap::fromImage(shape).createMaskFromColor(QColor::fromRgb(0xff00ff00), Qt::MaskInColor));
    const QImage background = LoadBitmapImage(id, SkinRatio(&window)).convertToFormat(QImage::Format_RGB32);
    return QBrush(QPixmap::fromImage(background));
}
