// Loads the input as a game-data file and visits every indexed row.

#include <cstddef>
#include <cstdint>

#include "Data/DatLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static DatLoader loader;
    if (!loader.LoadMemory(data, size))
        return 0;
    for (int t = 0; t < DAT_TABLE_COUNT; ++t)
        for (int id = 0; id < DatLoader::GetTableInfo(t).idBound; ++id)
            loader.FindRow(t, id);
    return 0;
}
