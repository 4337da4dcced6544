// Stand-ins for managers that start empty and succeed; the object detail
// value is kept as given.
#include "Buildings/VisualBuildingManager.h"
#include "Buildings/MagicObject.h"
#include "Buildings/MagicObjectManager.h"
#include "Buildings/BattleGearManager.h"
#include "Buildings/MagicAbilityManager.h"
#include "StandIns/TurnStepStamp.h"
#include "StandIns/StandInMacros.h"


void MagicObjectManager::RemovePlayerObjects(int32_t) {}
// No magic objects live yet, so none is struck.
MagicObject* MagicObjectManager::GetObject(uint32_t) { return nullptr; }
int32_t MagicObject::IsDead() { return m_HitPoints <= 0 ? 1 : 0; }
int32_t MagicObject::AllowsHits() const { return 1; }
void MagicObject::ApplyDamage(int32_t amount, int32_t, int32_t overTime)
{
    m_HitPoints -= overTime ? amount / 2 : amount;
}
uint32_t MagicObjectManager::GetPlayerObjectCount(int32_t) { return 0; }
SightedObject* MagicObjectManager::GetPlayerObject(int32_t, uint32_t) { return nullptr; }
uint32_t MagicAbilityManager::GetPlayerUnitCount(int32_t) { return 0; }


OT_LIFECYCLE_STANDIN(VisualBuildingManager)
OT_OBJECT_DETAIL_STANDIN(VisualBuildingManager)
OT_LIFECYCLE_STANDIN(MagicObjectManager)

// --- Per-turn steps: no objects yet, so each step only records its
// turn-step stamp and game time. ---
namespace {
uint32_t sMagicObjectManagerStamp = 0, sMagicObjectManagerTime = 0;
}  // namespace

void MagicObjectManager::Update(uint32_t gameTime)
{
    sMagicObjectManagerStamp = NextTurnStepStamp();
    sMagicObjectManagerTime = gameTime;
}

uint32_t MagicObjectManager::GetStepStamp() { return sMagicObjectManagerStamp; }
uint32_t MagicObjectManager::GetStepTime() { return sMagicObjectManagerTime; }
