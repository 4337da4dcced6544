// TGA images of any content are read or refused, never crash; what one file
// can make the reader allocate is bounded by what it holds.
#include "Z_Rasterizer/Z_TextureMgr.h"

#include "z_standard/fuzz/FuzzAllocationBudget.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 22))
        return 0;
    FuzzAllocationBudget budget(size, 4, 1u << 20);
    Z_TextureSource source;
    if (Z_TextureMgr::ReadTGAMemory(data, static_cast<uint32_t>(size), &source) == 0) {
        // A read image fits what the file holds.
        const uint64_t texels = static_cast<uint64_t>(source.width) * source.height;
        if (!source.pixels || texels == 0 || texels * 2 > size)
            __builtin_trap();
        volatile uint32_t last = source.pixels[texels - 1];
        (void)last;
    }
    return 0;
}
