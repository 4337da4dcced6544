// Stand-ins for managers that start empty and succeed; the object detail
// value is kept as given.
#include "Units/OrderManager.h"
#include "Units/UnitManager.h"
#include "Units/PathingGroupManager.h"
#include "Units/PeasantManager.h"
#include "Units/DockingManager.h"
#include "Units/HorseSpawner.h"
#include "StandIns/TurnStepStamp.h"
#include "StandIns/StandInMacros.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Data/DatLoader.h"
#include "Shell/GlobalObjects.h"
#include "Shell/PlayerManager.h"
#include "Units/Path.h"
#include "Units/Unit.h"
#include "World/Level.h"
#include "World/ProximityIndex.h"

// The units of the game, in order of creation, taken from the unit pool. A
// dead unit stays in its player's list until the next turn step releases it.
namespace {

std::vector<Unit*> sUnits;

void ReleaseUnit(Unit* u)
{
    if (u->IsInProximityIndex() && gUnitProximity.IsInitialised())
        gUnitProximity.RemoveObject(u);
    u->Release();
    u->m_KindId = 0;
    u->m_Owner = -1;
    u->m_Dead = 0;
    u->m_Orders.clear();
}

void UpdateUnits()
{
    for (size_t i = 0; i < sUnits.size();) {
        if (sUnits[i]->m_Dead) {
            ReleaseUnit(sUnits[i]);
            sUnits.erase(sUnits.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    PlayerManager::ClearHasUnit();
    for (Unit* u : sUnits)
        PlayerManager::MarkHasUnit(u->m_Owner);
}

uint32_t Mix(uint32_t h, uint32_t v)
{
    return (h ^ v) * 16777619u + (h >> 27);
}

uint32_t FloatBits(float f)
{
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}

bool SpotIsFree(float x, float y)
{
    if (const Terrain* t = gLevel.GetTerrain()) {
        if (x < 0.0f || y < 0.0f || x > static_cast<float>(t->GetWorldWidth()) ||
            y > static_cast<float>(t->GetWorldHeight()))
            return false;
    }
    for (const Unit* u : sUnits) {
        const float dx = u->m_Position.x - x, dy = u->m_Position.y - y;
        if (!u->m_Dead && dx * dx + dy * dy < 1.0f)
            return false;
    }
    return true;
}

}  // namespace

Unit* UnitManager::CreateUnit(int32_t kind, int32_t player, const Z_Vector& position, float facing)
{
    if (kind < 0 || gDatLoader.FindRow(DAT_Units, kind) == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < UNIT_POOL_CAPACITY; ++i) {
        Unit* u = GetPooledUnit(i);
        if (!u->IsFree())
            continue;
        u->Activate();
        u->m_KindId = kind;
        u->m_Owner = player;
        u->m_Dead = 0;
        u->m_Facing = facing;
        u->m_Position = position;
        // Every unit sees 12 world units around it; a standing unit's sight
        // is the fog of war's business once units move.
        u->SetSightRadius(12.0f);
        u->SnapshotSightPosition();
        if (gUnitProximity.IsInitialised())
            gUnitProximity.AddObject(u, i);
        u->m_Orders.assign(1, Order{0});  // idle
        sUnits.push_back(u);
        return u;
    }
    return nullptr;
}

void UnitManager::KillUnit(Unit* unit)
{
    if (unit == nullptr || unit->m_Dead)
        return;
    unit->m_Dead = 1;
    unit->m_Orders.assign(1, Order{10});  // dying
}

uint32_t UnitManager::GetPlayerUnitCount(int32_t player)
{
    uint32_t n = 0;
    for (const Unit* u : sUnits)
        n += u->m_Owner == player ? 1u : 0u;
    return n;
}

Unit* UnitManager::GetPlayerUnit(int32_t player, uint32_t i)
{
    // Walks in order of i go on from the previous hit (the fog of war reads
    // every player's list each turn).
    static int32_t lastPlayer = -2;
    static uint32_t lastI = 0;
    static size_t lastAt = 0;
    size_t at = 0;
    uint32_t k = 0;
    if (player == lastPlayer && i > lastI && lastAt < sUnits.size() && sUnits[lastAt]->m_Owner == player) {
        at = lastAt + 1;
        k = lastI + 1;
    }
    for (; at < sUnits.size(); ++at) {
        if (sUnits[at]->m_Owner != player)
            continue;
        if (k++ == i) {
            lastPlayer = player;
            lastI = i;
            lastAt = at;
            return sUnits[at];
        }
    }
    return nullptr;
}

uint32_t UnitManager::GetUnitCount() { return static_cast<uint32_t>(sUnits.size()); }

uint32_t UnitManager::CountUnitsOfKind(int32_t player, int32_t kind)
{
    uint32_t n = 0;
    for (const Unit* u : sUnits)
        n += u->m_Owner == player && u->m_KindId == kind && !u->m_Dead ? 1u : 0u;
    return n;
}

uint32_t UnitManager::CountDeadUnits(int32_t player)
{
    uint32_t n = 0;
    for (const Unit* u : sUnits)
        n += u->m_Owner == player && u->m_Dead ? 1u : 0u;
    return n;
}

int32_t UnitManager::GetPopulation(int32_t player)
{
    return static_cast<int32_t>(GetPlayerUnitCount(player) - CountDeadUnits(player));
}

void UnitManager::RemovePlayerUnits(int32_t player)
{
    for (size_t i = 0; i < sUnits.size();) {
        if (sUnits[i]->m_Owner == player) {
            ReleaseUnit(sUnits[i]);
            sUnits.erase(sUnits.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

void UnitManager::NotifyTechniqueLearned(int32_t, int32_t) {}
int32_t UnitManager::GetHorseKindOf(int32_t) { return 79; }

int32_t UnitManager::FindFreeSpot(const Z_Vector& near, float radius, uint32_t limit, Z_Vector* out)
{
    // Candidates ring by ring around the point, one world unit apart.
    uint32_t tries = 0;
    const int32_t rings = static_cast<int32_t>(radius);
    for (int32_t r = 0; r <= rings; ++r) {
        for (int32_t dy = -r; dy <= r; ++dy) {
            for (int32_t dx = -r; dx <= r; ++dx) {
                if (dx != -r && dx != r && dy != -r && dy != r)
                    continue;
                if (tries++ >= limit)
                    return 0;
                const float x = near.x + static_cast<float>(dx), y = near.y + static_cast<float>(dy);
                if (SpotIsFree(x, y)) {
                    out->Set(x, y, near.z);
                    return 1;
                }
            }
        }
    }
    return 0;
}

void UnitManager::Reset()
{
    for (Unit* u : sUnits)
        if (u->IsInProximityIndex() && gUnitProximity.IsInitialised())
            gUnitProximity.RemoveObject(u);
    std::vector<Unit*>().swap(sUnits);
    ResetUnitPool();  // every slot back to generation 0
}

uint32_t UnitManager::LogSyncData(int32_t)
{
    uint32_t h = 0;  // no records: 0
    for (const Unit* u : sUnits) {
        h = Mix(h, u->GetHandle());
        h = Mix(h, static_cast<uint32_t>(u->m_KindId));
        h = Mix(h, static_cast<uint32_t>(u->m_Owner));
        h = Mix(h, static_cast<uint32_t>(u->m_Dead));
        h = Mix(h, FloatBits(u->m_Position.x));
        h = Mix(h, FloatBits(u->m_Position.y));
        h = Mix(h, FloatBits(u->m_Position.z));
    }
    return h;
}

// Paths: straight from the start to the goal until the pathing system plans
// around the ground.
Path* Path::Create(int32_t, const Z_Vector& from, const Z_Vector& to)
{
    Path* path = new Path;
    path->m_Points.push_back(from);
    path->m_Points.push_back(to);
    return path;
}

void Path::Release(Path* path) { delete path; }



OT_LIFECYCLE_STANDIN(OrderManager)
OT_LIFECYCLE_STANDIN(UnitManager)
OT_OBJECT_DETAIL_STANDIN(UnitManager)

// --- Per-turn steps: no objects yet, so each step only records its
// turn-step stamp and game time. ---
namespace {
uint32_t sPathingGroupManagerStamp = 0, sPathingGroupManagerTime = 0;
}  // namespace

void PathingGroupManager::Update()
{
    sPathingGroupManagerStamp = NextTurnStepStamp();
}

uint32_t PathingGroupManager::GetStepStamp() { return sPathingGroupManagerStamp; }
uint32_t PathingGroupManager::GetStepTime() { return sPathingGroupManagerTime; }

namespace {
uint32_t sUnitManagerStamp = 0, sUnitManagerTime = 0;
}  // namespace

void UnitManager::Update(uint32_t gameTime)
{
    UpdateUnits();
    sUnitManagerStamp = NextTurnStepStamp();
    sUnitManagerTime = gameTime;
}

uint32_t UnitManager::GetStepStamp() { return sUnitManagerStamp; }
uint32_t UnitManager::GetStepTime() { return sUnitManagerTime; }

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
