/*
 * Feeds the input to Z_Explode, then treats the first 12 bytes as a block header and the rest as
 * data for Z_Unpack.
 */
#include "z_standard/Z_Compress.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::vector<uint8_t> out(1 << 20);
    size_t written = 0;
    Z_Explode(data, size, out.data(), out.size(), &written);
    if (size > 12) {
        Z_BlockHeader h = Z_ReadBlockHeader(data);
        Z_Unpack(data + 12, static_cast<uint32_t>(size - 12), out.data(), 1u << 20, h);
    }
    return 0;
}
