#pragma once

#include <QImage>
#include <memory>

// Owner of one decoded skin bitmap, or of none.
class CGdiPlusBitmap
{
public:
    virtual ~CGdiPlusBitmap() = default;

    bool IsLoaded() const { return m_pGdipBitmap != nullptr; }
    // The bitmap, or a null image when none is loaded.
    QImage Bitmap() const { return m_pGdipBitmap ? *m_pGdipBitmap : QImage(); }

protected:
    std::unique_ptr<QImage> m_pGdipBitmap;
};
