// Font family files of any content are read or refused, never crash, and
// what is read builds fonts whose glyph lookup stays in bounds.
#include <cstddef>
#include <cstdint>

#include "gui/Z_Font.h"
#include "gui/Z_FontFile.h"
#include "z_standard/fuzz/FuzzAllocationBudget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > Z_FONT_MAX_FILE_BYTES)
        return 0;
    // Up to Z_FONT_MAX_PAGES names, each copied a few times by the sizes that
    // name them, are the constant.
    FuzzAllocationBudget budget(size, 4, 512u << 10);
    Z_FontFileData family;
    if (!Z_ParseFontFile(data, size, family))
        return 0;
    uint32_t materialsLeft = Z_FONT_MAX_MATERIALS;
    for (const Z_FontSizeRecord& record : family.sizes) {
        for (size_t i = 1; i < record.glyphs.size(); ++i)
            if (record.glyphs[i - 1].code >= record.glyphs[i].code)
                __builtin_trap();
        Z_Font font;
        font.Build(record, Z_String("fuzz\\"), materialsLeft);
        for (uint32_t code : {0u, 32u, 65u, 0xFFFFu, 0x10000u})
            if (const Z_FontGlyph* g = font.FindGlyph(code))
                if (g->code != code || (g->fontMaterial != nullptr && g->texture >= record.textures.size()))
                    __builtin_trap();
    }
    return 0;
}
