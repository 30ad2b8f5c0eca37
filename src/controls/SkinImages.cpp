#include "SkinImages.h"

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
} // namespace

QImage LoadPngImage(int id)
{
    return LoadImageResource(QStringLiteral(":/png/%1.png").arg(id));
}

QImage LoadBitmapImage(int id)
{
    return LoadImageResource(QStringLiteral(":/bmp/%1.png").arg(id));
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
    const QImage background = LoadBitmapImage(id).convertToFormat(QImage::Format_RGB32);
    if (background.isNull())
        return {};
    const QPixmap pixmap = QPixmap::fromImage(background);
    // Pure green in the background is where the window is see-through.
    window.setMask(pixmap.createMaskFromColor(QColor::fromRgb(0xff00ff00), Qt::MaskInColor));
    return QBrush(pixmap);
}
