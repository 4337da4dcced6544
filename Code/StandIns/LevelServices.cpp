// Stand-ins for the level start's and level end's calls into subsystems that
// are not built yet: each does what a healthy subsystem reports (success,
// empty state after a reset) and keeps what the level start's tests look at.
#include "Audio/AmbientSounds.h"
#include "Interface/Console.h"
#include "Interface/MiniMap.h"
#include "Units/PeasantManager.h"
#include "Units/UnitManager.h"
#include "World/Level.h"
#include "World/VisualObjectManager.h"

// The saved game's restore of the peasants' links is not built yet.
void PeasantManager::RestoreLinks() {}
void UnitManager::RefreshVisibility() {}

// --- Buildings and world ---
void VisualObjectManager::Reset() {}
void VisualObjectManager::SetFreshGame(int32_t) {}

namespace {
int32_t sAmbientRunning = 0;
}

void AmbientSounds::StartLevel(const Level&) { sAmbientRunning = 1; }
void AmbientSounds::Stop() { sAmbientRunning = 0; }
int32_t AmbientSounds::IsRunning() { return sAmbientRunning; }

// --- Interface ---
namespace {
uint32_t sMiniMapUpdates = 0;
uint32_t sDisturbanceAlerts = 0;
}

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
void Console::AddDisturbanceAlert(const Z_Vector&) { ++sDisturbanceAlerts; }
void MiniMap::Update(int32_t) { ++sMiniMapUpdates; }
void MiniMap::Reset() {}
uint32_t MiniMap::GetUpdateCount() { return sMiniMapUpdates; }
