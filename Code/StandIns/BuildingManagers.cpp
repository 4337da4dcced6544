// Stand-ins for managers that start empty and succeed; the object detail
// value is kept as given. The keep and crypt managers remember each
// player's keep and crypt.
#include "Buildings/MagicObject.h"
#include "Buildings/MagicObjectManager.h"
#include "Buildings/BattleGearManager.h"
#include "Buildings/MagicAbilityManager.h"
#include "Buildings/KeepManager.h"
#include "Buildings/CrypManager.h"
#include "Buildings/SerpentManager.h"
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

// The keep: hero slots and clan groups per player; crypts: summon slots.
namespace {
int32_t sClanGroup[10] = {};
Building* sKeeps[10] = {};
Building* sCryps[10] = {};
uint32_t sKeepsSetUp = 0;
}  // namespace

uint32_t KeepManager::GetPlayerCount(int32_t) { return 0; }
uint32_t KeepManager::GetOccupiedHeroSlots(int32_t) { return 0; }

void KeepManager::SetClanGroup(int32_t player, int32_t on)
{
    if (player >= 0 && player < 10)
        sClanGroup[player] = on;
}

void KeepManager::SetUpKeeps() { ++sKeepsSetUp; }

void KeepManager::Reset()
{
    for (int32_t& g : sClanGroup)
        g = 0;
    for (Building*& k : sKeeps)
        k = nullptr;
}

void KeepManager::SetKeep(int32_t player, Building* keep)
{
    if (player >= 0 && player < 10)
        sKeeps[player] = keep;
}

Building* KeepManager::GetKeep(int32_t player) { return player >= 0 && player < 10 ? sKeeps[player] : nullptr; }

void CrypManager::SetCryp(int32_t player, Building* cryp)
{
    if (player >= 0 && player < 10)
        sCryps[player] = cryp;
}

Building* CrypManager::GetCryp(int32_t player) { return player >= 0 && player < 10 ? sCryps[player] : nullptr; }

uint32_t CrypManager::GetOccupiedSummonSlots(int32_t) { return 0; }

// Tracked values: a short list of (object, value) records.
namespace {
struct CrypTrackedValue {
    const GameObject* object;
    int32_t value;
};
CrypTrackedValue sCrypTracked[64];
uint32_t sCrypTrackedCount = 0;
}  // namespace

int32_t CrypManager::FindTrackedValue(const GameObject* object)
{
    for (uint32_t i = 0; i < sCrypTrackedCount; ++i)
        if (sCrypTracked[i].object == object)
            return sCrypTracked[i].value;
    return 0;
}

void CrypManager::TrackValue(const GameObject* object, int32_t value)
{
    for (uint32_t i = 0; i < sCrypTrackedCount; ++i)
        if (sCrypTracked[i].object == object) {
            if (value != 0) {
                sCrypTracked[i].value = value;
            } else {
                sCrypTracked[i] = sCrypTracked[--sCrypTrackedCount];
            }
            return;
        }
    if (value != 0 && sCrypTrackedCount < 64)
        sCrypTracked[sCrypTrackedCount++] = {object, value};
}

void CrypManager::Reset()
{
    sCrypTrackedCount = 0;
    for (Building*& c : sCryps)
        c = nullptr;
}
void SerpentManager::Reset() {}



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
