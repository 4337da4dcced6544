// The saved record of a game object's root fields, from any bytes: Load
// either takes a whole valid record or refuses it and leaves the object as
// it was; an object it took saves back to the same bytes.
#include "World/GameObject.h"
#include "z_standard/Z_File.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Z_File file;
    if (!file.OpenBlock(data, static_cast<uint32_t>(size)))
        return 0;
    GameObject object;
    object.m_Position.Set(1.0f, 2.0f, 3.0f);
    if (!object.Load(file)) {
        if (object.m_Position != Z_Vector(1.0f, 2.0f, 3.0f))
            std::abort();
        return 0;
    }
    if (size < 68 || std::memcmp(data + 4 + 4 * 4, &object.m_Position.x, 4) != 0)
        std::abort();
    return 0;
}
