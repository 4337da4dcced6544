// Stand-ins for the level start's and level end's calls into subsystems that
// are not built yet: each does what a healthy subsystem reports (success,
// empty state after a reset) and keeps what the level start's tests look at.
#include "Audio/AmbientSounds.h"
#include "Buildings/BattleGearManager.h"
#include "Buildings/BuildingManager.h"
#include "Buildings/MagicAbilityManager.h"
#include "Buildings/MagicObjectManager.h"
#include "Buildings/ProjectileManager.h"
#include "Buildings/VisualBuildingManager.h"
#include "Data/ToolScriptExecutor.h"
#include "Interface/Console.h"
#include "Interface/MiniMap.h"
#include "Models/EffectManager.h"
#include "Units/HorseSpawner.h"
#include "Units/OrderManager.h"
#include "Units/PeasantManager.h"
#include "Units/UnitManager.h"
#include "World/DecalManager.h"
#include "World/GameParticles.h"
#include "World/Level.h"
#include "World/LightManager.h"
#include "World/LightningManager.h"
#include "World/VisualObjectManager.h"

int32_t InitToolScriptExecutor() { return 1; }

void PeasantManager::Init() {}
void PeasantManager::Shutdown() {}
void PeasantManager::RestoreLinks() {}
void HorseSpawner::Populate() {}
void HorseSpawner::Reset() {}
void UnitManager::RefreshVisibility() {}

// --- Buildings and world ---
void VisualBuildingManager::UpdateFrame(uint32_t) {}
void VisualBuildingManager::Reset() {}
void MagicObjectManager::Reset() {}
void ProjectileManager::Reset() {}
void DecalManager::Reset() {}
void VisualObjectManager::Reset() {}
void VisualObjectManager::SetFreshGame(int32_t) {}
void GameParticles::Reset() {}
void LightningManager::Clear() {}
void EffectManager::SpawnLevelEffects() {}
void EffectManager::Reset() {}

namespace {
uint32_t sLights = 0;
int32_t sAmbientRunning = 0;
int32_t sLightSelection[9] = {};
uint32_t sSelectedLights = 0;
}

void LightManager::CreateLevelLights(const Level& level) { sLights = static_cast<uint32_t>(level.m_Lights.size()); }
void LightManager::Destroy() { sLights = 0; }
uint32_t LightManager::GetLightCount() { return sLights; }
void LightManager::SetSelection(uint32_t entry, int32_t set)
{
    if (entry >= 1 && entry <= 8)
        sLightSelection[entry] = set;
}
int32_t LightManager::GetSelection(uint32_t entry) { return entry >= 1 && entry <= 8 ? sLightSelection[entry] : 0; }
void LightManager::SelectLights(uint32_t n)
{
    if (n != 0)
        sSelectedLights = n > 8 ? 8 : n;
}
uint32_t LightManager::GetSelectedCount() { return sSelectedLights; }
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
int32_t Console::GetNetworkFlag() { return sNetworkFlag; }
void Console::AddDisturbanceAlert(const Z_Vector&) { ++sDisturbanceAlerts; }
void MiniMap::Update(int32_t) { ++sMiniMapUpdates; }
void MiniMap::Reset() {}
uint32_t MiniMap::GetUpdateCount() { return sMiniMapUpdates; }
