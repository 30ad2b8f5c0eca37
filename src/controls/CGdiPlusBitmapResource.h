#pragma once

#include "CGdiPlusBitmap.h"

// A skin bitmap loaded from the compiled-in PNG pictures.
class CGdiPlusBitmapResource : public CGdiPlusBitmap
{
public:
    // Drops any earlier bitmap first; true when a usable bitmap is now held.
    // The picture drawn for `devicePixelRatio` (see LoadPngImage).
    bool LoadPngResource(int id, qreal devicePixelRatio = 1);
    void Clear();
};
