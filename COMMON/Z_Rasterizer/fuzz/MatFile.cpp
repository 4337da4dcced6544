// Material files of any content are read or refused, never crash.
#include "Z_Rasterizer/Z_TextureMgr.h"
#include "Z_Rasterizer/Z_Material.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > MAT_MAX_FILE_SIZE)
        return 0;
    Z_Material m;
    if (m.LoadFromMemory(data, (uint32_t)size) == 0) {
        // Refused: the defaults remain.
        if (m.stageMask != 0)
            __builtin_trap();
    }
    for (uint32_t n = 0; n < 8; ++n)
        if (m.stages[n].texture)
            Z_TextureMgr::ReleaseTexture(m.stages[n].texture);
    return 0;
}
