// Lists of pool ids (or handles) in saved games, written as runs: the free
// lists of the unit, path and pathing-group pools mostly count up or down by
// one, so a whole pool's list takes a few words instead of one per id.
//
// Format: u32 run count, then per run u32 first id, u32 length (>= 1) and
// i32 step (+1 or -1).
#pragma once

#include <cstdint>

#include "z_standard/Z_File.h"

// The end of the run that starts at i, and its step.
inline uint32_t IdRunEnd(const uint32_t* ids, uint32_t count, uint32_t i, int32_t* step)
{
    *step = 1;
    uint32_t j = i + 1;
    if (j < count) {
        const int64_t d = static_cast<int64_t>(ids[j]) - ids[i];
        if (d == 1 || d == -1) {
            *step = static_cast<int32_t>(d);
            while (j < count && static_cast<int64_t>(ids[j]) - ids[j - 1] == d)
                ++j;
        }
    }
    return j;
}

// Writes `count` ids as runs; 0 when a write fails.
inline int32_t WriteIdRuns(Z_File& file, const uint32_t* ids, uint32_t count)
{
    int32_t step = 1;
    uint32_t runs = 0;
    for (uint32_t i = 0; i < count; i = IdRunEnd(ids, count, i, &step))
        ++runs;
    if (!file.Write(&runs, 4, 1))
        return 0;
    for (uint32_t i = 0; i < count;) {
        const uint32_t j = IdRunEnd(ids, count, i, &step);
        const uint32_t words[3] = {ids[i], j - i, static_cast<uint32_t>(step)};
        if (!file.Write(words, 4, 3))
            return 0;
        i = j;
    }
    return 1;
}

// Reads runs into `ids` (room for `limit`): 0 on a short read, a step other
// than +1 or -1, an empty run, more than `limit` ids or an id at or above
// `bound`; *count the ids read.
inline int32_t ReadIdRuns(Z_File& file, uint32_t* ids, uint32_t limit, uint32_t bound, uint32_t* count)
{
    *count = 0;
    uint32_t runs = 0;
    if (!file.Read(&runs, 4, 1) || runs > limit)
        return 0;
    for (uint32_t r = 0; r < runs; ++r) {
        uint32_t words[3];
        if (!file.Read(words, 4, 3))
            return 0;
        const int32_t step = static_cast<int32_t>(words[2]);
        if (words[1] == 0 || words[1] > limit - *count || (step != 1 && step != -1))
            return 0;
        const int64_t last = static_cast<int64_t>(words[0]) + static_cast<int64_t>(step) * (words[1] - 1);
        if (words[0] >= bound || last < 0 || last >= bound)
            return 0;
        for (uint32_t k = 0; k < words[1]; ++k)
            ids[(*count)++] = static_cast<uint32_t>(static_cast<int64_t>(words[0]) + static_cast<int64_t>(step) * k);
    }
    return 1;
}
