// Stand-ins for managers that start empty and succeed; the object detail
// value is kept as given.
#include "Buildings/BuildingManager.h"
#include "Buildings/VisualBuildingManager.h"
#include "Buildings/MagicObject.h"
#include "Buildings/MagicObjectManager.h"
#include "Buildings/BattleGearManager.h"
#include "Buildings/MagicAbilityManager.h"
#include "Buildings/KeepManager.h"
#include "Buildings/CrypManager.h"
#include "Buildings/SerpentManager.h"
#include "StandIns/TurnStepStamp.h"
#include "StandIns/StandInMacros.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "Buildings/Building.h"
#include "Data/DatLoader.h"
#include "Shell/GlobalObjects.h"
#include "Shell/PlayerManager.h"
#include "World/FogOfWar.h"
#include "World/ProximityIndex.h"
#include "z_standard/Z_Matrix.h"

// The buildings of the game, in order of creation. Dead buildings stay in
// their player's list until the next turn step releases them.
namespace {

std::vector<Building*> sBuildings;
constexpr int32_t kStrength = 1000;
constexpr float kHalfExtent = 1.5f;
constexpr float kSight = 16.0f;
constexpr uint32_t kPoolSize = 500;

// The lowest pool index no building uses.
uint32_t FreeIndex()
{
    for (uint32_t i = 0; i < kPoolSize; ++i) {
        bool used = false;
        for (const Building* b : sBuildings)
            used = used || b->GetPoolIndex() == i;
        if (!used)
            return i;
    }
    return kPoolSize;
}

// Out of the building proximity index, then gone.
void DeleteBuilding(Building* b)
{
    if (b->IsInProximityIndex() && gBuildingProximity.IsInitialised())
        gBuildingProximity.RemoveObject(b);
    delete b;
}

bool IsOneOf(int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d)
{
    return kind == a || kind == b || kind == c || kind == d;
}

void UpdateBuildings()
{
    for (size_t i = 0; i < sBuildings.size();) {
        if (sBuildings[i]->IsDead()) {
            FogOfWar::MarkBuildingSightDirty(sBuildings[i]->m_Owner);
            DeleteBuilding(sBuildings[i]);
            sBuildings.erase(sBuildings.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    PlayerManager::ClearHasBuilding();
    for (Building* b : sBuildings) {
        PlayerManager::MarkHadBuilding(b->m_Owner);
        PlayerManager::MarkHasBuilding(b->m_Owner);
    }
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

}  // namespace

int32_t Building::IsPeasantHut() const { return IsOneOf(m_Kind, 6, 46, 32, 59) ? 1 : 0; }
int32_t Building::IsKeep() const { return IsOneOf(m_Kind, 5, 45, 29, 58) ? 1 : 0; }

int32_t Building::StartTechnique(int32_t technique)
{
    if (IsDead() || !m_Complete || m_Technique >= 0)
        return 0;
    m_Technique = technique;
    return 1;
}

void Building::TakeDamage(int32_t amount)
{
    if (amount <= 0)
        return;
    m_Strength = amount >= m_Strength ? 0 : m_Strength - amount;
}

int32_t Building::IsWatchtower(int32_t completeOnly) const
{
    if (!IsOneOf(m_Kind, 13, 39, 53, 66))
        return 0;
    return (!completeOnly || m_Complete) ? 1 : 0;
}

int32_t Building::GetHardpointPosition(uint32_t bit, Z_Vector& out) const
{
    // Without models: a tower's top stands above its centre; the other
    // points lie on the ground where the model-point stand-in puts them.
    if (bit == 8) {
        if (!IsWatchtower(0))
            return 0;
        out = Z_Vector(m_Position.x, m_Position.y, m_Position.z + 6.0f);
        return 1;
    }
    float x = 0.0f, y = 0.0f;
    if (!GetHardpointXY(bit == 7 ? 15 : static_cast<int32_t>(bit), &x, &y))
        return 0;
    out = Z_Vector(x, y, m_Position.z);
    return 1;
}

namespace {

// Slot k of a building: four on each side of the footprint, one unit out.
Z_Vector SlotPosition(const Building* b, int32_t k)
{
    const float hx = b->m_FootprintHalfExtents.x + 1.0f, hy = b->m_FootprintHalfExtents.y + 1.0f;
    const float t = -1.0f + (static_cast<float>(k % 4) + 0.5f) * 0.5f;
    switch (k / 4) {
    case 0: return Z_Vector(b->m_Position.x + t * hx, b->m_Position.y - hy, b->m_Position.z);
    case 1: return Z_Vector(b->m_Position.x + hx, b->m_Position.y + t * hy, b->m_Position.z);
    case 2: return Z_Vector(b->m_Position.x - t * hx, b->m_Position.y + hy, b->m_Position.z);
    default: return Z_Vector(b->m_Position.x - hx, b->m_Position.y - t * hy, b->m_Position.z);
    }
}

}  // namespace

int32_t Building::FindNearestFreeSlot(const Z_Vector& point, int32_t* slot, float* distance) const
{
    *slot = BUILDING_SLOT_COUNT;
    float best = 0.0f;
    for (int32_t k = 0; k < BUILDING_SLOT_COUNT; ++k) {
        if (m_SlotOccupant[k] != nullptr)
            continue;
        const Z_Vector p = SlotPosition(this, k);
        const float dx = p.x - point.x, dy = p.y - point.y;
        const float d = dx * dx + dy * dy;
        if (*slot == BUILDING_SLOT_COUNT || d < best) {
            *slot = k;
            best = d;
        }
    }
    if (*slot == BUILDING_SLOT_COUNT)
        return 0;
    *distance = std::sqrt(best);
    return 1;
}

int32_t Building::GetSlotPosition(int32_t slot, Z_Vector& out) const
{
    if (slot < 0 || slot >= BUILDING_SLOT_COUNT)
        return 0;
    out = SlotPosition(this, slot);
    return 1;
}

void Building::SetSlotOccupant(int32_t slot, Unit* unit)
{
    if (slot >= 0 && slot < BUILDING_SLOT_COUNT)
        m_SlotOccupant[slot] = unit;
}

void Building::ReleaseSlotsOf(const Unit* unit)
{
    for (Unit*& occupant : m_SlotOccupant)
        if (occupant == unit)
            occupant = nullptr;
}

void Building::SetRotation(float rotation)
{
    m_Rotation = rotation;
    Z_Matrix placement;
    placement.SetRotationZ(rotation);
    placement.SetTranslation(m_Position);
    const float hx = m_FootprintHalfExtents.x, hy = m_FootprintHalfExtents.y;
    m_Footprint.Set(-hx, -hy, hx, hy, placement);
}

// The collision box: the footprint, as tall as the drawing box, turned by
// the building's rotation about z.
int32_t Building::GetAttachmentTransform(int32_t point, int32_t index, Z_OrientedBox& out) const
{
    if (point != 6 || index != 0)
        return 0;
    out.m_HalfExtents = Z_Vector(m_FootprintHalfExtents.x, m_FootprintHalfExtents.y, m_BoxHalfExtents.z);
    out.m_Centre = Z_Vector(m_Position.x, m_Position.y, m_Position.z + m_BoxHalfExtents.z);
    out.m_Rotation = Z_Quaternion(0.0f, 0.0f, 1.0f, m_Rotation);
    return 1;
}

// Weapons take strength (whole points, rounded) and add their fire.
void Building::Damage(int32_t, GameObject*, int32_t health, float fire, int32_t, const Z_Vector&, const Z_Vector&,
                      int32_t)
{
    TakeDamage((health + 32768) >> 16);
    if (fire > 0.0f)
        m_Fire += fire;
}

void Building::AlertDefenders(Unit*) {}

uint32_t Building::GetCollisionBoxCount() const { return 1; }

int32_t Building::GetCollisionBox(uint32_t index, Z_OrientedBox& out) const
{
    return index == 0 ? GetAttachmentTransform(6, 0, out) : 0;
}

int32_t Building::GetMaterial() const
{
    const auto* row = static_cast<const DatBuildingsRow*>(gDatLoader.FindRow(DAT_Buildings, m_Kind));
    return row != nullptr ? static_cast<int32_t>(row->c88) : 0;
}

int32_t Building::GetClan() const
{
    const auto* row = static_cast<const DatBuildingsRow*>(gDatLoader.FindRow(DAT_Buildings, m_Kind));
    return row != nullptr ? static_cast<int32_t>(row->c2) : -1;
}

void Building::AddTowerPower(int32_t delta)
{
    const int64_t v = static_cast<int64_t>(m_TowerPower) + delta;
    m_TowerPower = v < 0 ? 0 : (v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v));
}

Building* BuildingManager::CreateBuilding(int32_t kind, int32_t player)
{
    if (kind < 0 || gDatLoader.FindRow(DAT_Buildings, kind) == nullptr)
        return nullptr;
    const uint32_t index = FreeIndex();
    if (index >= kPoolSize)
        return nullptr;
    Building* b = new Building;
    b->SetHandle(index, OBJECT_CLASS_BUILDING);
    b->Activate();
    b->m_Kind = kind;
    b->m_Owner = player;
    b->m_Strength = kStrength;
    b->m_FootprintHalfExtents = Z_Vector(kHalfExtent, kHalfExtent, 0.0f);
    b->m_BoxHalfExtents = Z_Vector(kHalfExtent, kHalfExtent, kHalfExtent);
    b->SetSightRadius(kSight);
    sBuildings.push_back(b);
    FogOfWar::MarkBuildingSightDirty(player);
    if (Player* p = PlayerManager::GetPlayer(player))
        p->m_Statistics.CountBuilding();
    return b;
}

void BuildingManager::PlaceBuilding(Building* building, const Z_Vector& position, float rotation)
{
    if (building == nullptr)
        return;
    building->m_Position = position;
    building->SetRotation(rotation);
    building->m_Placed = 1;
    building->SnapshotSightPosition();
    if (gBuildingProximity.IsInitialised()) {
        if (building->IsInProximityIndex())
            gBuildingProximity.MoveObject(building);
        else
            gBuildingProximity.AddObject(building, building->GetPoolIndex());
    }
    FogOfWar::MarkBuildingSightDirty(building->m_Owner);
}

void BuildingManager::DestroyBuilding(Building* building)
{
    for (size_t i = 0; i < sBuildings.size(); ++i) {
        if (sBuildings[i] == building) {
            FogOfWar::MarkBuildingSightDirty(building->m_Owner);
            DeleteBuilding(building);
            sBuildings.erase(sBuildings.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

uint32_t BuildingManager::GetPlayerBuildingCount(int32_t player)
{
    uint32_t n = 0;
    for (const Building* b : sBuildings)
        n += b->m_Owner == player ? 1u : 0u;
    return n;
}

Building* BuildingManager::GetPlayerBuilding(int32_t player, uint32_t i)
{
    for (Building* b : sBuildings)
        if (b->m_Owner == player && i-- == 0)
            return b;
    return nullptr;
}

uint32_t BuildingManager::GetBuildingCount() { return static_cast<uint32_t>(sBuildings.size()); }

namespace {

// Whether the point lies in the box, and whether the segment start..end
// crosses it.
bool OccluderBoxHolds(const Z_OrientedBox& box, const Z_Vector& p)
{
    Z_Quaternion inverse(box.m_Rotation);
    inverse.Conjugate();
    Z_Vector local = p - box.m_Centre;
    inverse.Rotate(local);
    return std::fabs(local.x) <= box.m_HalfExtents.x && std::fabs(local.y) <= box.m_HalfExtents.y &&
           std::fabs(local.z) <= box.m_HalfExtents.z;
}

bool OccluderSegmentCrosses(const Z_OrientedBox& box, const Z_Vector& start, const Z_Vector& end)
{
    Z_Quaternion inverse(box.m_Rotation);
    inverse.Conjugate();
    Z_Vector o = start - box.m_Centre, d = end - start;
    inverse.Rotate(o);
    inverse.Rotate(d);
    const float s[3] = {o.x, o.y, o.z}, v[3] = {d.x, d.y, d.z};
    const float h[3] = {box.m_HalfExtents.x, box.m_HalfExtents.y, box.m_HalfExtents.z};
    float lo = 0.0f, hi = 1.0f;
    for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(v[axis]) < 1e-9f) {
            if (s[axis] < -h[axis] || s[axis] > h[axis])
                return false;
            continue;
        }
        float t0 = (-h[axis] - s[axis]) / v[axis], t1 = (h[axis] - s[axis]) / v[axis];
        if (t0 > t1)
            std::swap(t0, t1);
        lo = t0 > lo ? t0 : lo;
        hi = t1 < hi ? t1 : hi;
        if (lo > hi)
            return false;
    }
    return true;
}

}  // namespace

// Over the buildings' collision boxes, in the order of creation.
Building* BuildingManager::FindOccluder(const Z_Vector& start, const Z_Vector& end, int32_t flag)
{
    for (Building* b : sBuildings) {
        Z_OrientedBox box;
        if (b->IsDead() || !b->GetAttachmentTransform(6, 0, box))
            continue;
        if (flag && OccluderBoxHolds(box, end))
            continue;
        if (OccluderSegmentCrosses(box, start, end))
            return b;
    }
    return nullptr;
}

Building* BuildingManager::GetBuilding(uint32_t index)
{
    for (Building* b : sBuildings)
        if (b->GetPoolIndex() == index)
            return b;
    return nullptr;
}

int32_t BuildingManager::HasLivingBuildingOfKind(int32_t player, int32_t kind)
{
    for (Building* b : sBuildings)
        if (b->m_Owner == player && b->m_Kind == kind && !b->IsDead())
            return 1;
    return 0;
}

int32_t BuildingManager::IsKindBarred(int32_t, int32_t) { return 0; }

void BuildingManager::RemovePlayerBuildings(int32_t player)
{
    for (size_t i = 0; i < sBuildings.size();) {
        if (sBuildings[i]->m_Owner == player) {
            FogOfWar::MarkBuildingSightDirty(player);
            DeleteBuilding(sBuildings[i]);
            sBuildings.erase(sBuildings.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

void BuildingManager::Reset()
{
    for (Building* b : sBuildings)
        DeleteBuilding(b);
    std::vector<Building*>().swap(sBuildings);
}

uint32_t BuildingManager::LogSyncData(int32_t)
{
    uint32_t h = 0;  // no records: 0
    for (const Building* b : sBuildings) {
        h = Mix(h, static_cast<uint32_t>(b->m_Kind));
        h = Mix(h, static_cast<uint32_t>(b->m_Owner));
        h = Mix(h, static_cast<uint32_t>(b->m_Strength));
        h = Mix(h, static_cast<uint32_t>(b->m_Complete));
        h = Mix(h, FloatBits(b->m_Position.x));
        h = Mix(h, FloatBits(b->m_Position.y));
        h = Mix(h, FloatBits(b->m_Position.z));
    }
    return h;
}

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
}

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

void CrypManager::Reset() { sCrypTrackedCount = 0; }
void SerpentManager::Reset() {}



OT_LIFECYCLE_STANDIN(BuildingManager)
OT_OBJECT_DETAIL_STANDIN(BuildingManager)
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

namespace {
uint32_t sBuildingManagerStamp = 0, sBuildingManagerTime = 0;
}  // namespace

void BuildingManager::Update(uint32_t gameTime)
{
    UpdateBuildings();
    for (Building* b : sBuildings)
        b->ResolveStrike(gameTime);
    sBuildingManagerStamp = NextTurnStepStamp();
    sBuildingManagerTime = gameTime;
}

uint32_t BuildingManager::GetStepStamp() { return sBuildingManagerStamp; }
uint32_t BuildingManager::GetStepTime() { return sBuildingManagerTime; }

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
