#pragma once

#include "CGdiPlusBitmap.h"

// A skin bitmap loaded from the compiled-in PNG pictures.
class CGdiPlusBitmapResource : public CGdiPlusBitmap
{
public:
    // Drops any earlier bitmap first; true when a usable bitmap is now held.
    bool LoadPngResource(int id);
    void Clear();
};
