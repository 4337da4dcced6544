// Stand-ins for the level start's and level end's calls into subsystems that
// are not built yet: each does what a healthy subsystem reports (success,
// empty state after a reset) and keeps what the level start's tests look at.
#include "Audio/AmbientSounds.h"
#include "Units/PeasantManager.h"
#include "Units/UnitManager.h"
#include "World/Level.h"

// The saved game's restore of the peasants' links is not built yet.
void PeasantManager::RestoreLinks() {}
void UnitManager::RefreshVisibility() {}

namespace {
int32_t sAmbientRunning = 0;
}

void AmbientSounds::StartLevel(const Level&) { sAmbientRunning = 1; }
void AmbientSounds::Stop() { sAmbientRunning = 0; }
int32_t AmbientSounds::IsRunning() { return sAmbientRunning; }
