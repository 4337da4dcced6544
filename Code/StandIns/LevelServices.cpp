// Stand-ins for the level start's and level end's calls into subsystems that
// are not built yet: each does what a healthy subsystem reports (success,
// empty state after a reset) and keeps what the level start's tests look at.
#include "Units/PeasantManager.h"
#include "World/Level.h"

// The saved game's restore of the peasants' links is not built yet.
void PeasantManager::RestoreLinks()
{}
