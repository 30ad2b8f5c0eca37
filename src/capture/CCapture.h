#pragma once

#include "capture/CaptureSelection.h"

#include <QImage>

// Cuts a selection out of the frozen screen picture that the overlay shows,
// which is exactly what the screen shows while the overlay is up.
class CCapture
{
public:
    virtual ~CCapture() = default;

    // The selection's interior (inside its left and top frame lines, up to its
    // right and bottom edges), clipped to the screen; `r` in the overlay's
    // coordinates. A null image when nothing of it lies on the screen.
    QImage CopyScreenToBitmap(const QImage& screen, const SelectRect& r) const;

    // Writes `image` as BMP data whatever the path's extension; the file is
    // replaced whole or not at all. False when it could not be written.
    static bool SaveBitmap(const QImage& image, const QString& path);
};
