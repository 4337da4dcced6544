// Checks shared by the readers of the players', buildings', computer
// players', magic and single-object sections.
#pragma once

#include <cstdint>
#include <string>

#include "SaveGame/SaveGameStream.h"
#include "SaveGame/SaveRestSections.h"
#include "World/GameObject.h"
#include "z_standard/Z_Quaternion.h"
#include "z_standard/Z_String.h"
#include "z_standard/Z_Vector.h"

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

// A Z_String record of at most maxUnits units, either width; a length of 0
// is an empty text with no units (as Z_String::Save writes one).
inline bool Text(SaveGameReader& in, Z_String& text, uint32_t maxUnits)
{
    const uint8_t narrow = in.U8();
    const uint32_t length = in.U32();
    if (!in.Ok())
        return false;
    if (length == 0) {
        text.Empty();
        return true;
    }
    if (narrow > 1 || length - 1 > maxUnits)
        return in.Fail("a text is too long");
    if (!in.Charge(uint64_t(length) * 2))
        return false;
    std::u16string units(length - 1, u'\0');
    for (uint32_t i = 0; i < length; ++i) {
        const char16_t c = narrow ? static_cast<char16_t>(in.U8()) : static_cast<char16_t>(in.U16());
        if (!in.Ok())
            return false;
        if ((c == 0) != (i + 1 == length))
            return in.Fail("a text lacks its terminator or holds a zero");
        if (i + 1 < length)
            units[i] = c;
    }
    text.Assign(units.c_str(), length - 1);
    return true;
}

// Whether a stored handle word names an object (not one of the "none"
// values of the three reference forms).
inline bool Names(int32_t word)
{
    return word != -1 && word != 0 && word != 0xFFFF;
}

}  // namespace SaveChecks

// --- The base world-object record (68 bytes) ----------------------------------------------

namespace SaveChecks {

constexpr uint32_t kObjectBaseBytes = 68;

inline void WriteObjectBase(SaveGameWriter& out, const GameObject& o)
{
    out.I32(static_cast<int32_t>(GAME_OBJECT_VERSION));
    out.Quat(o.m_Orientation);
    out.Vec3(o.m_Position);
    out.Vec3(o.m_Velocity);
    out.Vec3(o.m_BoxHalfExtents);
    out.Vec3(o.m_FootprintHalfExtents);
}

inline bool ReadObjectBase(SaveGameReader& in, SavedObjectBase& b)
{
    in.Version({static_cast<int32_t>(GAME_OBJECT_VERSION)}, "GameObject load failed: bad version number");
    in.Quat(b.orientation);
    in.Vec3(b.position);
    in.Vec3(b.velocity);
    in.Vec3(b.box);
    in.Vec3(b.footprint);
    return in.Ok();
}

inline void ApplyObjectBase(GameObject& o, const SavedObjectBase& b)
{
    o.m_Orientation = b.orientation;
    o.m_Position = b.position;
    o.m_Velocity = b.velocity;
    o.m_BoxHalfExtents = b.box;
    o.m_FootprintHalfExtents = b.footprint;
}

// Gives a re-created object the handle (generation included) it had.
inline void RestoreHandle(GameObject& o, int32_t handle)
{
    o.m_ObjectWord = (static_cast<uint32_t>(handle) << 16) | (o.m_ObjectWord & 0xFFFFu);
}

}  // namespace SaveChecks
