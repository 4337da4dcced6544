// Checks shared by the readers of the players', buildings', computer
// players', magic and single-object sections.
#pragma once

#include <cstdint>

#include "SaveGame/SaveGameStream.h"

namespace SaveChecks {

// A word that must lie in [lo, hi]; outside it fails the reader.
inline int32_t Range(SaveGameReader& in, int32_t lo, int32_t hi, const char* what)
{
    const int32_t v = in.I32();
    if (in.Ok() && (v < lo || v > hi))
        in.Fail(what);
    return v;
}

// A word that must equal `expected` (a count the format fixes).
inline void Exact(SaveGameReader& in, int32_t expected, const char* what)
{
    if (in.I32() != expected && in.Ok())
        in.Fail(what);
}

// A handle stored in a 32-bit word: -1 or 0xFFFF (none), 0 (none in the
// records that use it), or a 16-bit handle whose pool index lies below the
// bound. Anything else fails the reader.
inline int32_t Handle(SaveGameReader& in, uint32_t bound, const char* what)
{
    const int32_t v = in.I32();
    if (!in.Ok() || v == -1 || v == 0 || v == 0xFFFF)
        return v;
    if (v < 0 || v > 0xFFFF || (static_cast<uint32_t>(v) & 0x3FFFu) >= bound)
        in.Fail(what);
    return v;
}

// Whether a stored handle word names an object (not one of the "none"
// values of the three reference forms).
inline bool Names(int32_t word)
{
    return word != -1 && word != 0 && word != 0xFFFF;
}

}  // namespace SaveChecks
