// A saved projectile record from any bytes: Load either reads a whole record
// of a known type (the row found again) or refuses it. A version other than
// 100 or 101 is the specified fatal stop, so those inputs are passed over.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "UnitsAndBuildings/Projectile.h"
#include "Data/DatLoader.h"
#include "Game/GlobalObjects.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "z_standard/Z_File.h"

namespace {

bool LoadData()
{
    std::vector<uint8_t> image;
    std::string error;
    const std::map<std::string, std::string> sources = {{"Data_Projectiles", "row 3 C8=3 C5=-1"}};
    return GdcCompile(sources, image, error) && gDatLoader.LoadMemory(image.data(), image.size()) == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = LoadData();
    if (!ready)
        std::abort();
    int32_t version = 0;
    if (size < 4)
        return 0;
    memcpy(&version, data, 4);
    if (version != 100 && version != 101)
        return 0;
    Z_File file;
    if (!file.OpenBlock(data, static_cast<uint32_t>(size)))
        return 0;
    Projectile p;
    if (p.Load(file) && (p.m_pRow == nullptr || p.m_Type < 0 || p.m_Type >= PROJECTILE_TYPE_COUNT))
        std::abort();
    return 0;
}
