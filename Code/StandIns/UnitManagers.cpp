// Stand-in for the docking manager: it starts empty and succeeds, keeps each
// building's docked units in the order they docked, and units it hands over
// to a batch leave the world.
#include "Units/DockingManager.h"
#include "StandIns/TurnStepStamp.h"
#include "StandIns/StandInMacros.h"

#include <vector>

#include "Buildings/Building.h"
#include "Data/DatLoader.h"
#include "Units/Unit.h"
#include "Units/UnitManager.h"
#include "Shell/GlobalObjects.h"

// --- Per-turn steps: no objects yet, so each step only records its
// turn-step stamp and game time. ---

namespace {
uint32_t sDockingManagerStamp = 0, sDockingManagerTime = 0;
}  // namespace

void DockingManager::Update(uint32_t gameTime)
{
    sDockingManagerStamp = NextTurnStepStamp();
    sDockingManagerTime = gameTime;
}

uint32_t DockingManager::GetStepStamp() { return sDockingManagerStamp; }
uint32_t DockingManager::GetStepTime() { return sDockingManagerTime; }

// Docked units: (building handle, unit) in docking order.
namespace {
struct StandInDocked {
    uint16_t building;
    Unit* unit;
};
std::vector<StandInDocked> sDocked;
}  // namespace

uint32_t DockingManager::GetDockedCount(int32_t player)
{
    uint32_t n = 0;
    for (const StandInDocked& d : sDocked)
        n += d.unit->GetOwner() == player ? 1u : 0u;
    return n;
}

void DockingManager::Dock(Unit* unit, const Building* building)
{
    if (unit != nullptr && building != nullptr)
        sDocked.push_back({building->GetHandle(), unit});
}

uint32_t DockingManager::CountDocked(const Building* building)
{
    uint32_t n = 0;
    for (const StandInDocked& d : sDocked)
        n += d.building == building->GetHandle() ? 1u : 0u;
    return n;
}

Unit* DockingManager::GetDocked(const Building* building, uint32_t i)
{
    for (const StandInDocked& d : sDocked)
        if (d.building == building->GetHandle() && i-- == 0)
            return d.unit;
    return nullptr;
}

void DockingManager::ClearDock(const Building* building)
{
    for (size_t i = 0; i < sDocked.size();) {
        if (sDocked[i].building == building->GetHandle()) {
            Unit* u = sDocked[i].unit;
            sDocked.erase(sDocked.begin() + static_cast<std::ptrdiff_t>(i));
            UnitManager::DestroyUnit(u);
        } else {
            ++i;
        }
    }
}

void DockingManager::Start() { sDocked.clear(); }
void DockingManager::Reset() { sDocked.clear(); }
