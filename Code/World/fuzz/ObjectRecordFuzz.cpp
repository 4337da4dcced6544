// The saved records of a static object and of a world object, from any bytes
// (without game data, so every kind other than -1 is refused): Load either
// takes a record of no kind or refuses it, and never reads past the bytes.
#include "World/StaticObject.h"
#include "World/WorldObject.h"
#include "z_standard/Z_File.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        Z_File file;
        if (!file.OpenBlock(data, static_cast<uint32_t>(size)))
            return 0;
        StaticObject object;
        if (object.Load(file) && object.GetKind() != -1)
            std::abort();
    }
    {
        Z_File file;
        if (!file.OpenBlock(data, static_cast<uint32_t>(size)))
            return 0;
        WorldObject object;
        if (object.Load(file) && object.m_Kind != -1)
            std::abort();
    }
    return 0;
}
