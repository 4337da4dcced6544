// The font set: loads the game's bitmap font at start-up and selects which
// loaded font the text drawing uses.
#pragma once

#include <cstdint>

#include "gui/Z_Font.h"

// The game's fonts, below the start-up folder.
constexpr uint32_t FONT_SET_COUNT = 1;
extern const char16_t* const FONT_SET_FOLDER;           // "\Interface\Fonts\"
extern const char16_t* const FONT_SET_NAMES[FONT_SET_COUNT];  // "RovuVezired6.zfr"

class FontSet
{
public:
    FontSet() : m_Fonts{}, m_Current(-1) {}

    // Loads every font of the list; 0 when one is missing.
    int Load();
    // Frees the fonts; nothing is selected afterwards.
    void Release();
    // Makes the font family of the index the one text elements take by
    // default and returns its handle; null (selection unchanged) for an index
    // without a loaded family.
    Z_FontHandle Select(int32_t index);
    int32_t GetCurrent() const { return m_Current; }

private:
    Z_FontHandle m_Fonts[FONT_SET_COUNT];
    int32_t m_Current;
};

extern FontSet gFontSet;
