/*
 * Reads text-table entries from the input opened as a memory file; the 16 MiB limit keeps the
 * 32-bit size cast exact.
 */
#include "z_standard/Z_File.h"
#include "z_standard/Z_TextTable.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 24))
        return 0;
    Z_File file;
    if (!file.OpenBlock(data, static_cast<uint32_t>(size)))
        return 0;
    std::vector<Z_TextTableEntry> entries;
    Z_ReadTextTableEntries(file, entries);
    return 0;
}
