// Stand-ins for the level start's and level end's calls into subsystems that
// are not built yet: each does what a healthy subsystem reports (success,
// empty state after a reset) and keeps what the level start's tests look at.
#include "Audio/AmbientSounds.h"
#include "Buildings/BattleGearManager.h"
#include "Buildings/Building.h"
#include "Buildings/BuildingManager.h"
#include "Buildings/MagicAbilityManager.h"
#include "Buildings/MagicObjectManager.h"
#include "Buildings/VisualBuildingManager.h"
#include "Data/ToolScriptExecutor.h"
#include "Interface/Console.h"
#include "Interface/MiniMap.h"
#include "Models/EffectManager.h"
#include "Units/OrderManager.h"
#include "Units/PeasantManager.h"
#include "Units/UnitManager.h"
#include "World/Level.h"
#include "World/VisualObjectManager.h"

#include <vector>

// The level start does not fill the ToolScript registry yet.
int32_t InitToolScriptExecutor() { return 1; }

// The saved game's restore of the peasants' links is not built yet.
void PeasantManager::RestoreLinks() {}
void UnitManager::RefreshVisibility() {}

// --- Buildings and world ---
// Visual buildings made from a building: kept as their positions only.
namespace {
struct StandInVisual {
    float x, y, z;
    int32_t ghost;
};
std::vector<StandInVisual> sStandInVisuals;
}  // namespace

void VisualBuildingManager::UpdateFrame(uint32_t) {}
void VisualBuildingManager::Reset() { sStandInVisuals.clear(); }
VisualBuilding* VisualBuildingManager::CreateVisualBuilding(Building* building, int32_t ghost)
{
    if (building == nullptr || sStandInVisuals.size() >= BUILDING_POOL_CAPACITY)
        return nullptr;
    sStandInVisuals.reserve(BUILDING_POOL_CAPACITY);  // the records never move
    sStandInVisuals.push_back({building->m_Position.x, building->m_Position.y, building->m_Position.z, ghost});
    return reinterpret_cast<VisualBuilding*>(&sStandInVisuals.back());
}
VisualBuilding* VisualBuildingManager::FindAt(float x, float y, float z)
{
    for (StandInVisual& v : sStandInVisuals)
        if (v.x == x && v.y == y && v.z == z)
            return reinterpret_cast<VisualBuilding*>(&v);
    return nullptr;
}
uint32_t VisualBuildingManager::GetGhostCount()
{
    uint32_t n = 0;
    for (const StandInVisual& v : sStandInVisuals)
        n += v.ghost ? 1u : 0u;
    return n;
}
void MagicObjectManager::Reset() {}
void VisualObjectManager::Reset() {}
void VisualObjectManager::SetFreshGame(int32_t) {}
void EffectManager::SpawnLevelEffects() {}
void EffectManager::Reset() {}

namespace {
int32_t sAmbientRunning = 0;
}

void AmbientSounds::StartLevel(const Level&) { sAmbientRunning = 1; }
void AmbientSounds::Stop() { sAmbientRunning = 0; }
int32_t AmbientSounds::IsRunning() { return sAmbientRunning; }

// --- Interface ---
namespace {
int32_t sDiplomacyShown = 0, sNetworkFlag = 0;
uint32_t sMiniMapUpdates = 0;
uint32_t sDisturbanceAlerts = 0;
}

void Console::ShowDiplomacyControls(int32_t show) { sDiplomacyShown = show != 0 ? 1 : 0; }
int32_t Console::AreDiplomacyControlsShown() { return sDiplomacyShown; }
void Console::SetNetworkFlag(int32_t flag) { sNetworkFlag = flag; }
namespace {
uint32_t sChatFiltered = 0;
}
bool Console::IsChatFiltered(int32_t player)
{
    return player >= 0 && player < 32 && (sChatFiltered >> player & 1u) != 0;
}
void Console::SetChatFiltered(int32_t player, bool filtered)
{
    if (player < 0 || player >= 32)
        return;
    const uint32_t bit = 1u << player;
    sChatFiltered = filtered ? (sChatFiltered | bit) : (sChatFiltered & ~bit);
}
int32_t Console::GetNetworkFlag() { return sNetworkFlag; }
void Console::AddDisturbanceAlert(const Z_Vector&) { ++sDisturbanceAlerts; }
void Console::ShowMinimapAlert(float, float) {}
void MiniMap::Update(int32_t) { ++sMiniMapUpdates; }
void MiniMap::Reset() {}
uint32_t MiniMap::GetUpdateCount() { return sMiniMapUpdates; }
