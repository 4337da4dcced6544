// Loads bit-array records from arbitrary bytes.
#include "z_standard/Z_BitArray.h"
#include "z_standard/Z_File.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    Z_File file;
    if (!file.OpenBlock(data, uint32_t(size)))
        return 0;
    Z_BitArray bits;
    // Records are read back to back until one fails to load.
    while (bits.Load(file))
    {
        // Touch every word of what was accepted.
        uint32_t ones = 0;
        for (uint32_t i = 0; i < bits.GetBitCount(); ++i)
            ones += bits.IsSet(i) ? 1u : 0u;
        // Each index adds at most one, so a larger sum means the bit count changed during the
        // loop.
        if (ones > bits.GetBitCount())
            __builtin_trap();
        // Edits go to a copy, which also exercises the copy constructor.
        Z_BitArray copy(bits);
        copy.Set(0);
        copy.Clear(bits.GetBitCount() - 1);
    }
    return 0;
}
