// A saved visual-building record from any bytes: Load either reads a whole
// record whose fields are in range or refuses it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/VisualBuilding.h"
#include "z_standard/Z_File.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Z_File file;
    if (!file.OpenBlock(data, static_cast<uint32_t>(size)))
        return 0;
    VisualBuilding v;
    if (v.Load(file) &&
        (v.m_Kind < -1 || v.m_Kind >= BUILDING_KIND_COUNT || v.m_DisplayedState > 2 || v.m_Clan < 0 || v.m_Clan > 5))
        std::abort();
    return 0;
}
