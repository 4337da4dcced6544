// Stand-ins for managers that start empty and succeed; the object detail
// value is kept as given.
#include "Buildings/BuildingManager.h"
#include "Buildings/VisualBuildingManager.h"
#include "Buildings/ProjectileManager.h"
#include "Buildings/MagicObjectManager.h"
#include "Buildings/BattleGearManager.h"
#include "Buildings/MagicAbilityManager.h"
#include "Buildings/KeepManager.h"
#include "Buildings/CrypManager.h"
#include "Buildings/SerpentManager.h"
#include "StandIns/TurnStepStamp.h"
#include "StandIns/StandInMacros.h"



OT_LIFECYCLE_STANDIN(BuildingManager)
OT_OBJECT_DETAIL_STANDIN(BuildingManager)
OT_LIFECYCLE_STANDIN(VisualBuildingManager)
OT_OBJECT_DETAIL_STANDIN(VisualBuildingManager)
OT_LIFECYCLE_STANDIN(ProjectileManager)
OT_OBJECT_DETAIL_STANDIN(ProjectileManager)
OT_LIFECYCLE_STANDIN(MagicObjectManager)
OT_LIFECYCLE_STANDIN(BattleGearManager)
OT_LIFECYCLE_STANDIN(MagicAbilityManager)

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

namespace {
uint32_t sMagicAbilityManagerStamp = 0, sMagicAbilityManagerTime = 0;
}  // namespace

void MagicAbilityManager::Update(uint32_t gameTime)
{
    sMagicAbilityManagerStamp = NextTurnStepStamp();
    sMagicAbilityManagerTime = gameTime;
}

uint32_t MagicAbilityManager::GetStepStamp() { return sMagicAbilityManagerStamp; }
uint32_t MagicAbilityManager::GetStepTime() { return sMagicAbilityManagerTime; }

namespace {
uint32_t sBattleGearManagerStamp = 0, sBattleGearManagerTime = 0;
}  // namespace

void BattleGearManager::Update(uint32_t gameTime)
{
    sBattleGearManagerStamp = NextTurnStepStamp();
    sBattleGearManagerTime = gameTime;
}

uint32_t BattleGearManager::GetStepStamp() { return sBattleGearManagerStamp; }
uint32_t BattleGearManager::GetStepTime() { return sBattleGearManagerTime; }

namespace {
uint32_t sBuildingManagerStamp = 0, sBuildingManagerTime = 0;
}  // namespace

void BuildingManager::Update(uint32_t gameTime)
{
    sBuildingManagerStamp = NextTurnStepStamp();
    sBuildingManagerTime = gameTime;
}

uint32_t BuildingManager::GetStepStamp() { return sBuildingManagerStamp; }
uint32_t BuildingManager::GetStepTime() { return sBuildingManagerTime; }
uint32_t BuildingManager::LogSyncData(int32_t) { return 0; }

namespace {
uint32_t sKeepManagerStamp = 0, sKeepManagerTime = 0;
}  // namespace

void KeepManager::Update(uint32_t gameTime)
{
    sKeepManagerStamp = NextTurnStepStamp();
    sKeepManagerTime = gameTime;
}

uint32_t KeepManager::GetStepStamp() { return sKeepManagerStamp; }
uint32_t KeepManager::GetStepTime() { return sKeepManagerTime; }

namespace {
uint32_t sCrypManagerStamp = 0, sCrypManagerTime = 0;
}  // namespace

void CrypManager::Update(uint32_t gameTime)
{
    sCrypManagerStamp = NextTurnStepStamp();
    sCrypManagerTime = gameTime;
}

uint32_t CrypManager::GetStepStamp() { return sCrypManagerStamp; }
uint32_t CrypManager::GetStepTime() { return sCrypManagerTime; }

namespace {
uint32_t sSerpentManagerStamp = 0, sSerpentManagerTime = 0;
}  // namespace

void SerpentManager::Update(uint32_t gameTime)
{
    sSerpentManagerStamp = NextTurnStepStamp();
    sSerpentManagerTime = gameTime;
}

uint32_t SerpentManager::GetStepStamp() { return sSerpentManagerStamp; }
uint32_t SerpentManager::GetStepTime() { return sSerpentManagerTime; }

namespace {
uint32_t sProjectileManagerStamp = 0, sProjectileManagerTime = 0;
}  // namespace

void ProjectileManager::Update(uint32_t gameTime)
{
    sProjectileManagerStamp = NextTurnStepStamp();
    sProjectileManagerTime = gameTime;
}

uint32_t ProjectileManager::GetStepStamp() { return sProjectileManagerStamp; }
uint32_t ProjectileManager::GetStepTime() { return sProjectileManagerTime; }
uint32_t ProjectileManager::LogSyncData(int32_t) { return 0; }
