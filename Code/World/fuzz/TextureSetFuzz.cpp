// Reads the input as a terrain texture-set file and looks up every entry.

#include <cstddef>
#include <cstdint>

#include "World/Terrain.h"
#include "z_standard/Z_File.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20)
        return 0;
    static Terrain terrain;
    static bool created = terrain.Create(4, 4);
    (void)created;
    Z_File file;
    if (!file.OpenBlock(data, static_cast<uint32_t>(size)))
        return 0;
    if (!terrain.ReadTextureSet(file))
        return 0;
    Z_Color color;
    for (uint32_t i = 0; i < 256; ++i)
        terrain.GetTextureSetColor(static_cast<uint8_t>(i), &color);
    terrain.GetTerrainTypeAt(2.0f, 2.0f);
    return 0;
}
