/*
 * Cuts a selection's interior out of the frozen screen picture, converting logical coordinates to
 * device pixels, and writes pictures as BMP through a save file.
 */
#include "capture/CCapture.h"

#include <QSaveFile>

QImage CCapture::CopyScreenToBitmap(const QImage& screen, const SelectRect& r) const
{
    if (screen.isNull())
        return {};
    // The selection is in logical pixels, the picture in device pixels.
    const qreal ratio = screen.devicePixelRatio();
    const QSize logicalSize = (QSizeF(screen.size()) / ratio).toSize();
    const QRect interior = CaptureInterior(r, logicalSize);
    if (interior.isEmpty())
        return {};
    // At ratio 1.5, an interior at (10,20) of 100×50 becomes device (15,30) of 150×75;
    // intersecting with the picture drops any rounding overshoot.
    const QRect device(qRound(interior.x() * ratio), qRound(interior.y() * ratio),
                       qRound(interior.width() * ratio), qRound(interior.height() * ratio));
    QImage copy = screen.copy(device.intersected(screen.rect()));
    copy.setDevicePixelRatio(1.0);
    return copy;
}

bool CCapture::SaveBitmap(const QImage& image, const QString& path)
{
    if (image.isNull())
        return false;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && image.save(&file, "BMP") && file.commit();
}
