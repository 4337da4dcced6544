// Bitmap fonts: loading, the loaded set and the font that text drawing uses.
#pragma once

#include <cstdint>

#include "z_standard/Z_String.h"

class Z_Font
{
public:
    // Loads the font file; null when it is missing or empty.
    static Z_Font* Load(const Z_String& path);
    // Frees every loaded font; the current font becomes none.
    static void FreeAll();
    static uint32_t GetLoadedCount();
    // The font the text drawing uses.
    static void SetCurrent(Z_Font* font);
    static Z_Font* GetCurrent();

    const Z_String& GetPath() const { return m_Path; }

private:
    Z_String m_Path;
};
