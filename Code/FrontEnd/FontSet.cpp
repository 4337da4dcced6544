// The font set.
#include "FrontEnd/FontSet.h"

#include "gui/Z_Font.h"
#include "Models/ResourceRegistry.h"
#include "Z_Rasterizer/Z_TextureMgr.h"
#include "z_standard/Z_String.h"

const char16_t* const FONT_SET_FOLDER = u"\\Interface\\Fonts\\";
const char16_t* const FONT_SET_NAMES[FONT_SET_COUNT] = {u"RovuVezired6.zfr"};

FontSet gFontSet;

// Walks the name list and stops at the first font that fails; fonts loaded before it stay in
// m_Fonts. On success font 0 becomes the default.
int FontSet::Load()
{
    // Font pages are plain textures with their own tag.
    const uint32_t previousDDS = Z_TextureMgr::SetUseDDS(0);
    const uint32_t previousTag = SetTextureResourceTag(2);
    int result = 1;
    for (uint32_t i = 0; i < FONT_SET_COUNT; ++i) {
        Z_String path;
        path.AssignStartupDirectory();
        path += FONT_SET_FOLDER;
        path += FONT_SET_NAMES[i];
        m_Fonts[i] = Z_FontFamily::Load(path);
        if (!m_Fonts[i]) {
            result = 0;
            break;
        }
    }
    if (result)
        Select(0);
    // The texture manager's settings come back on failure too.
    SetTextureResourceTag(previousTag);
    Z_TextureMgr::SetUseDDS(previousDDS);
    return result;
}

void FontSet::Release()
{
    // The handles are cleared before FreeAll, so no entry outlives its family and Select returns
    // null until the next Load.
    for (Z_FontHandle& f : m_Fonts)
        f = nullptr;
    Z_FontFamily::FreeAll();
    m_Current = -1;
}

Z_FontHandle FontSet::Select(int32_t index)
{
    // The tests come before any assignment, so a refused index changes nothing; with one font in
    // the set, only index 0 can pass.
    if (index < 0 || static_cast<uint32_t>(index) >= FONT_SET_COUNT || !m_Fonts[index])
        return nullptr;
    m_Current = index;
    Z_FontFamily::SetDefault(m_Fonts[index]);
    return m_Fonts[index];
}
