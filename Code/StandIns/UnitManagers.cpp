// Stand-ins for the peasant, docking and horse managers: they start
// empty and succeed.
#include "Units/PeasantManager.h"
#include "Units/DockingManager.h"
#include "Units/HorseSpawner.h"
#include "StandIns/TurnStepStamp.h"
#include "StandIns/StandInMacros.h"

#include "Data/DatLoader.h"
#include "Shell/GlobalObjects.h"

// --- Per-turn steps: no objects yet, so each step only records its
// turn-step stamp and game time. ---

namespace {
uint32_t sPeasantManagerStamp = 0, sPeasantManagerTime = 0;
}  // namespace

void PeasantManager::Update(uint32_t gameTime)
{
    sPeasantManagerStamp = NextTurnStepStamp();
    sPeasantManagerTime = gameTime;
}

uint32_t PeasantManager::GetStepStamp() { return sPeasantManagerStamp; }
uint32_t PeasantManager::GetStepTime() { return sPeasantManagerTime; }
uint32_t PeasantManager::LogSyncData(int32_t) { return 0; }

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

namespace {
uint32_t sHorseSpawnerStamp = 0, sHorseSpawnerTime = 0;
}  // namespace

void HorseSpawner::Update(uint32_t gameTime)
{
    sHorseSpawnerStamp = NextTurnStepStamp();
    sHorseSpawnerTime = gameTime;
}

uint32_t HorseSpawner::GetStepStamp() { return sHorseSpawnerStamp; }
uint32_t HorseSpawner::GetStepTime() { return sHorseSpawnerTime; }

uint32_t DockingManager::GetDockedCount(int32_t) { return 0; }
void DockingManager::Start() {}
void DockingManager::Reset() {}

// The game data's Creatures row of the marker type names the ambient-life
// row; -1 (or a type without a row) names none.
int32_t HorseSpawner::AmbientIndexOfType(int32_t type)
{
    const void* row = type >= 0 ? gDatLoader.FindRow(DAT_Creatures, type) : nullptr;
    if (row == nullptr)
        return -1;
    const int32_t index = static_cast<int32_t>(static_cast<const DatCreaturesRow*>(row)->ambientLifeIndex);
    return index >= 0 ? index : -1;
}
