// The saved unit section from any bytes, over small game data whose every
// unit kind exists: LoadUnits either restores a section whose units are all
// in use and well formed, or refuses it and leaves no unit and no order node
// taken.
#include "Shell/GlobalObjects.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "Units/OrderManager.h"
#include "Units/Unit.h"
#include "Units/UnitManager.h"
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
    return GdcCompile(sources, image, error) && gDatLoader.LoadMemory(image.data(), image.size()) == 1 &&
           OrderManager::Init() == 1 && UnitManager::Init() == 1;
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
    if (UnitManager::LoadUnits(file)) {
        uint32_t cursor = 0, count = 0;
        while (Unit* u = UnitManager::NextUnit(&cursor)) {
            ++count;
            if (u->m_Kind < 0 || u->m_Kind >= UNIT_KIND_COUNT || u->m_Owner < 0 || u->m_Owner > UNIT_NEUTRAL_OWNER ||
                u->GetOrderCount() > u->m_Orders.GetMaxSize())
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
