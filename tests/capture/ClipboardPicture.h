#pragma once

#include "capture/CCapture.h"

#include <QImage>

// The picture that the clipboard hand-over test puts on the clipboard: a
// capture cut from a small patterned "screen", as the overlay cuts one.
inline QImage ClipboardPicture()
{
    QImage screen(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            screen.setPixel(x, y, qRgb(x * 4, y * 5, (x + y) * 2));
    return CCapture().CopyScreenToBitmap(screen, SelectRect{10, 8, 50, 40});
}
