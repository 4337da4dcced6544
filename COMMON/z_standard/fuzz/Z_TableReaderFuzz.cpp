// Opens the input as a typed-table file and reads every row of every table
// with every column bound.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "z_standard/Z_TableReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DatTableReader r;
    if (!r.OpenMemory(data, size))
        return 0;
    for (uint32_t t = 0; t < r.GetTableCount(); ++t)
    {
        r.FindTable(*r.GetTableName(t));
        if (!r.SelectTable(t))
            continue;
        std::vector<Z_String> values(r.GetColumnCount(t) < 64 ? r.GetColumnCount(t) : 64);
        for (uint32_t c = 0; c < values.size(); ++c)
            r.BindColumn(c, &values[c]);
        for (uint32_t row = 0; row < 100000 && r.ReadRow(); ++row)
        {
        }
    }
    return 0;
}
