// A unit's links to building slots, its target building, world objects and
// horse markers, and the model look-ups order steps make (animation events,
// flagged bones, a tower's top).
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Game/GlobalObjects.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitModel.h"
#include "World/StaticObject.h"
#include "World/StaticObjectIndex.h"
#include "World/StaticObjectManager.h"
#include "World/WorldObject.h"

// --- Building slot and target building -------------------------------------------

int32_t Unit::ReserveBuildingSlot(Building* building)
{
    if (building == nullptr)
        return 0;
    // A slot already held at this building is kept, so a repeated call neither searches again nor
    // moves the unit to another slot.
    if (m_pSlotBuilding == building && m_BuildingSlot >= 0)
        return 1;
    // The old slot is given up before the search, so when no free slot is found the unit ends up
    // with none, not with its previous one.
    ReleaseBuildingSlot();
    int32_t slot = 16;
    float distance = 0.0f;
    if (!building->FindNearestFreeSlot(m_Position, &slot, &distance))
        return 0;
    m_BuildingSlot = slot;
    m_pSlotBuilding = building;
    m_SlotBuildingHandle = building->GetHandle();
    building->SetSlotOccupant(slot, this);
    return 1;
}

// Also resets the fields when no slot is held, so it may be called at any time, as
// ReserveBuildingSlot does before a new search.
void Unit::ReleaseBuildingSlot()
{
    // The building is asked through its handle: one that has left the game
    // since the slot was taken has nothing left to release.
    if (m_pSlotBuilding != nullptr && GetBuildingFromHandle(m_SlotBuildingHandle, 0) == m_pSlotBuilding)
        m_pSlotBuilding->ReleaseSlotsOf(this);
    m_BuildingSlot = -1;
    m_pSlotBuilding = nullptr;
    m_SlotBuildingHandle = 0xFFFF;
    m_AvoidBuildings = 1;
}

// The building's worker is cleared only when that worker is this unit, so leaving a target does
// not end another unit's training there.
void Unit::ReleaseTargetBuilding()
{
    if (Building* b = GetBuildingFromHandle(m_TargetBuilding, 0))
        if (b->IsTrainee(this))
            b->ClearWorker();
    m_TargetBuilding = 0xFFFF;
    m_AvoidBuildings = 1;
}

int32_t Unit::IsTrainingAtTarget()
{
    Building* b = GetBuildingFromHandle(m_TargetBuilding, 0);
    return (b != nullptr && b->IsTrainee(this) && b->HasTrainingOutput()) ? 1 : 0;
}

// --- World objects ----------------------------------------------------------------

void Unit::AttachToWorldObject(WorldObject* object)
{
    if (object == m_pWorldObject)
        return;
    // The old claim is lifted before the new one is made, so a unit holds one object at a time.
    // Passing null therefore simply detaches.
    DetachFromWorldObject();
    if (object == nullptr)
        return;
    m_pWorldObject = object;
    object->SetClaim(1, GetHandle());
}

// The claim is lifted only while it still carries this unit's handle. If another unit has claimed
// the object since, its claim stays.
void Unit::DetachFromWorldObject()
{
    WorldObject* object = static_cast<WorldObject*>(m_pWorldObject);
    m_pWorldObject = nullptr;
    uint16_t claimant = 0xFFFF;
    if (object != nullptr && object->GetClaimant(&claimant) && claimant == GetHandle())
        object->SetClaim(0, 0xFFFF);
}

// --- Horse markers ------------------------------------------------------------------

namespace {

struct MarkerQuery {
    int32_t m_Value;  // 16.16
};

// The filter FindNearest runs on candidates: 1 accepts an index, 0 passes over it.
int32_t AcceptsHorseMarker(uint32_t index, void* user)
{
    const StaticObject* o = StaticObjectManager::GetObject(index);
    return (o != nullptr && o->IsKind66() && !o->IsDestroyed() &&
            o->m_MarkerValue == static_cast<const MarkerQuery*>(user)->m_Value)
               ? 1
               : 0;
}

StaticObject* NearestHorseMarker(const Z_Vector& at, int32_t value)
{
    if (!gStaticObjectIndex.IsBuilt() || !StaticObjectManager::IsInitialised())
        return nullptr;
    // The value is moved to 16.16 to compare with m_MarkerValue, so 1 becomes 65536. The shift is
    // done unsigned because shifting a negative signed value is not well defined in older C++.
    MarkerQuery query{static_cast<int32_t>(static_cast<uint32_t>(value) << 16)};
    const uint32_t found = gStaticObjectIndex.FindNearest(AcceptsHorseMarker, &query, at.x, at.y);
    return found == StaticObjectIndex::NONE ? nullptr : StaticObjectManager::GetObject(found);
}

}  // namespace

StaticObject* Unit::FindMarkerState0() const { return NearestHorseMarker(m_Position, 0); }
StaticObject* Unit::FindMarkerState1() const { return NearestHorseMarker(m_Position, 1); }
StaticObject* Unit::FindMarkerOfValue(int32_t value) const { return NearestHorseMarker(m_Position, value); }

// The three horse kinds take their row from m_HorseClan instead of m_pClanData.
const DatClansRow* Unit::GetHorseClanData() const
{
    if (m_Kind == KIND_WARHORSE || m_Kind == KIND_WILD_HORSE || m_Kind == KIND_HERD_HORSE) {
        const void* row = gDatLoader.FindRow(DAT_Clans, m_HorseClan);
        return static_cast<const DatClansRow*>(row);
    }
    return m_pClanData;
}

// --- Model look-ups -------------------------------------------------------------------

int32_t Unit::GetAnimationEventTime(int32_t event, float* out) const
{
    return (m_pModel != nullptr && UnitModel::FindEvent(m_pModel, event, out)) ? 1 : 0;
}

// Event times are fractions of the animation: 0.25 in an animation of 800 gives 200. A missing
// event also gives 0, the same as an event at the very start.
float Unit::GetAnimationEventMs(int32_t event) const
{
    float at = 0.0f;
    return GetAnimationEventTime(event, &at) ? at * GetAnimationDuration() : 0.0f;
}

int32_t Unit::GetBonePosition(uint32_t bit, Z_Vector& out) const
{
    // Cleared first, so a failed look-up leaves the origin in out; GetBonePosition2D copies its x
    // and y without checking.
    out = Z_Vector(0, 0, 0);
    Z_Vector local;
    if (m_pModel == nullptr || !UnitModel::FindFlaggedBone(m_pModel, bit, &local))
        return 0;
    // The bone comes in the model's own space; the unit's position and orientation carry it into
    // the world.
    local.Transform(Z_Matrix(m_Position, m_Orientation));
    out = local;
    return 1;
}

int32_t Unit::GetBonePosition2D(uint32_t bit, float* x, float* y) const
{
    Z_Vector p;
    const int32_t found = GetBonePosition(bit, p);
    *x = p.x;
    *y = p.y;
    return found;
}

float Unit::GetDrawGroundOffset() const { return m_pModel ? UnitModel::GetChildGroundOffset(m_pModel) : 0.0f; }

// The tests run left to right, so out is not touched unless the building is a watchtower.
int32_t Unit::GetTowerTopPosition(Building* building, Z_Vector& out) const
{
    return (building != nullptr && building->IsWatchtower(0) && building->GetHardpointPosition(8, out)) ? 1 : 0;
}
