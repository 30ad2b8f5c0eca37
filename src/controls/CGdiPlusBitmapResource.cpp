/*
 * Loads a skin PNG into the owned image, clearing first, so a failed load leaves no bitmap held.
 */
#include "CGdiPlusBitmapResource.h"

#include "SkinImages.h"

bool CGdiPlusBitmapResource::LoadPngResource(int id, qreal devicePixelRatio)
{
    Clear();
    QImage image = LoadPngImage(id, devicePixelRatio);
    if (image.isNull())
        return false;
    m_pGdipBitmap = std::make_unique<QImage>(std::move(image));
    return true;
}

void CGdiPlusBitmapResource::Clear()
{
    m_pGdipBitmap.reset();
}
