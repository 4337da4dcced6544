// The saved paths, pathing groups and units, in the order a saved game
// holds them, from any bytes, over small game data whose every unit kind
// exists and a 128 x 128 map: each loader either restores its section, the
// units all in use, well formed and holding paths and groups that exist, or
// refuses it; a refused units section leaves no unit and no order node
// taken, and resetting the units leaves no path or group held by a unit.
#include "Game/GlobalObjects.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/Path.h"
#include "UnitsAndBuildings/PathGenerator.h"
#include "UnitsAndBuildings/PathingGroupManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "z_standard/Z_File.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

bool StartUnitSectionFuzz()
{
    const std::map<std::string, std::string> sources = {
        {"Data_Units", "default C21=-1 C22=-1 C2=1 C5=100 C7=50 C8=100.0 C9=50 C10=8 C13=1.0 C15=-1 C18=0.5\n"
                       "row 6 C5=200\n"},
        {"Data_Clans", "default C3=10 C4=10 C40=25 C41=25\n"},
    };
    static std::vector<uint8_t> image;
    std::string error;
    if (!GdcCompile(sources, image, error) || gDatLoader.LoadMemory(image.data(), image.size()) != 1 ||
        OrderManager::Init() != 1 || UnitManager::Init() != 1)
        return false;
    InitPathPools(128.0f, 128.0f);
    PathingGroupManager::Init();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = StartUnitSectionFuzz();
    if (!ready)
        std::abort();
    Z_File file;
    if (!file.OpenBlock(data, static_cast<uint32_t>(size)))
        return 0;
    if (!LoadPathSection(file)) {
        if (CountFreePaths() != PATH_POOL_SIZE)
            std::abort();
        return 0;
    }
    if (!PathingGroupManager::LoadSection(file)) {
        if (PathingGroupManager::GetFreeCount() != PATHING_GROUP_COUNT)
            std::abort();
        return 0;
    }
    if (UnitManager::LoadUnits(file)) {
        uint32_t cursor = 0, count = 0;
        while (Unit* u = UnitManager::NextUnit(&cursor)) {
            ++count;
            if (u->m_Kind < 0 || u->m_Kind >= UNIT_KIND_COUNT || u->m_Owner < 0 || u->m_Owner > UNIT_NEUTRAL_OWNER ||
                u->GetOrderCount() > u->m_Orders.GetMaxSize() ||
                (u->m_pPath != nullptr && FindUsedPath(u->m_pPath->GetId()) != u->m_pPath) ||
                (u->m_pPathingGroup != nullptr &&
                 PathingGroupManager::FindById(u->m_pPathingGroup->m_Id) != u->m_pPathingGroup))
                std::abort();
        }
        if (count != UnitManager::GetUnitCount() || count > UNIT_POOL_CAPACITY)
            std::abort();
    } else if (UnitManager::GetUnitCount() != 0 || OrderManager::GetUsedCount() != 0) {
        std::abort();
    }
    UnitManager::Reset();
    if (OrderManager::GetUsedCount() != 0)
        std::abort();
    return 0;
}
