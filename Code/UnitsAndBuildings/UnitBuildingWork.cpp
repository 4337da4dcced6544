// Building work of peasants: placing a planned building (kind 18, with the
// walk callback 0), raising it (19) and repairing a damaged building (17).
//
// A placement pays the building's costs only when it really creates the
// building; a second peasant given the same placement finds the site under
// construction at the same centre and orientation and adopts it. A placement
// planned where the owner sees nothing shows a ghost of the building first.
#include <cmath>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/VisualBuildingManager.h"
#include "Game/TurnClock.h"
#include "Game/GameClock.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Game/ProgramLog.h"
#include "UnitsAndBuildings/FreeSpot.h"
#include "UnitsAndBuildings/PeasantManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitsAndBuildings/UnitOrderSteps.h"
#include "UnitsAndBuildings/UnitPeasantWork.h"
#include "World/FogOfWar.h"
#include "World/ObjectManager.h"
#include "World/ProximityIndex.h"
#include "World/StaticObject.h"
#include "World/StaticObjectIndex.h"
#include "World/StaticObjectManager.h"
#include "World/WorldObject.h"
#include "z_standard/Z_Fixed.h"

namespace {

// Words of ORDER_PLACE_BUILDING. The placed word says how the placement
// stands: 0 on its way, 1 placed, 2 refused while its walk still ran (the
// order then ends once the walk is popped). Word 36 is the sender's: the
// command layer fills it with 0xFFFF, so no state may live there.
constexpr uint32_t kPlaceKind = 20, kPlacePlaced = 24, kPlaceGhost = 28, kPlaceBuilding = 32;
constexpr int32_t kPlacePending = 0, kPlaceDone = 1, kPlaceRefused = 2;
// The rotation fills four words, 60 to 72, in the order w, x, y, z. ReadFootprint and
// MakePlaceBuildingOrder both rely on this layout and must change together.
constexpr uint32_t kPlaceX0 = 40, kPlaceY0 = 44, kPlaceX1 = 48, kPlaceY1 = 52, kPlaceZ = 56, kPlaceOrient = 60;
// The animations of building work.
constexpr int32_t kWorkAnimation = 55;

// The ground rectangle of a placement as its order carries it, with the centre worked out from the
// corners. Inside compares against x0 and y0 as the lower bounds, so x0 must not exceed x1, nor y0
// exceed y1.
struct Footprint
{
    float x0, y0, x1, y1;
    float cx, cy, z;
    Z_Quaternion orientation;
};

// Rebuilds the footprint from the order's words. The centre is the midpoint, so corners at x 10
// and 16 give 13. The same corners give the same floats each time, which the exact comparison in
// CheckBuilding depends on.
Footprint ReadFootprint(const Order& o)
{
    Footprint f;
    f.x0 = o.GetFloat(kPlaceX0);
    f.y0 = o.GetFloat(kPlaceY0);
    f.x1 = o.GetFloat(kPlaceX1);
    f.y1 = o.GetFloat(kPlaceY1);
    f.cx = (f.x0 + f.x1) / 2.0f;
    f.cy = (f.y0 + f.y1) / 2.0f;
    f.z = o.GetFloat(kPlaceZ);
    f.orientation.w = o.GetFloat(kPlaceOrient);
    f.orientation.x = o.GetFloat(kPlaceOrient + 4);
    f.orientation.y = o.GetFloat(kPlaceOrient + 8);
    f.orientation.z = o.GetFloat(kPlaceOrient + 12);
    return f;
}

// Tests the four corners alone, so ground seen only in the middle of the rectangle counts as
// unseen. Place waits for this to become true, while ShowGhost acts only when it is false.
bool AnyCornerVisible(int32_t player, const Footprint& f)
{
    return FogOfWar::IsPointVisible(player, f.x0, f.y0) || FogOfWar::IsPointVisible(player, f.x1, f.y0) ||
           FogOfWar::IsPointVisible(player, f.x0, f.y1) || FogOfWar::IsPointVisible(player, f.x1, f.y1);
}

// Compares exactly, component by component. A quaternion and its negation describe the same
// rotation but count as different here.
bool SameOrientation(const Z_Quaternion& a, const Z_Quaternion& b)
{
    return a.w == b.w && a.x == b.x && a.y == b.y && a.z == b.z;
}

// --- Clearance ------------------------------------------------------------------------------

struct Clearance
{
    // The question and the answer of a clearance check. The checks only ever turn free from true
    // to false, and a site is recorded only together with free being false, so callers test free
    // first and look at site afterwards.
    int32_t owner;
    int32_t kind;
    Footprint f;
    bool free = true;
    Building* site = nullptr;
};

// A standing building blocks the ground, and one that matches the planned placement is also
// remembered as the site to adopt. Destroyed and unused buildings do not count.
void CheckBuilding(Clearance& c, Building* b)
{
    if (b == nullptr || b->IsDestroyed() || b->GetState() == BUILDING_STATE_UNUSED)
        return;
    c.free = false;
    // All of these must hold for adoption: still under construction, same kind, exactly the same
    // centre and exactly the same orientation. A finished building at the same place merely
    // blocks.
    if (b->IsUnderConstruction() && b->GetKind() == c.kind && b->m_Position.x == c.f.cx && b->m_Position.y == c.f.cy &&
        SameOrientation(b->m_Orientation, c.f.orientation))
        c.site = b;
}

void CheckWorldObject(Clearance& c, WorldObject* o)
{
    // Objects of these two kinds do not block, because ClearGround destroys them once the building
    // is made.
    if (o != nullptr && !o->m_Removed && !o->IsKind55() && !o->IsKind50())
        c.free = false;
}

void CheckUnit(Clearance& c, Unit* u)
{
    // The owner's units, warhorses, wild horses and ambient units do not block the ground, since a
    // creation is followed by ClearGround, which asks units in the way to move. A living unit of
    // another player outside these kinds does block.
    if (u == nullptr || u->IsDead() || u->m_Owner == c.owner || u->m_Kind == KIND_WARHORSE ||
        u->m_Kind == KIND_WILD_HORSE || u->m_IsAmbient)
        return;
    c.free = false;
}

// The bounds are inclusive, and grow widens the rectangle on each side: x from 10 to 16 with a
// grow of 10 accepts x from 0 to 26.
bool Inside(const Footprint& f, const Z_Vector& p, float grow = 0.0f)
{
    return p.x >= f.x0 - grow && p.x <= f.x1 + grow && p.y >= f.y0 - grow && p.y <= f.y1 + grow;
}

// Calls visit for every object of the index whose footprint meets the
// rectangle (the pool walk without an index).
template <class Visit>
void ForEachIn(ProximityIndex& index, const Footprint& f, float grow, Visit visit)
{
    // The query takes a plain function and a user pointer, so the callback cannot capture
    // anything. The pointer to visit travels in this wrapper on the stack, which is good only
    // while QueryRect runs.
    struct Wrap
    {
        Visit* v;
    } w{&visit};
    const ProximityRect rect = {f.x0 - grow, f.y0 - grow, f.x1 + grow, f.y1 + grow};
    index.QueryRect(
        [](uint32_t id, void* user) -> int32_t {
            (*static_cast<Wrap*>(user)->v)(id);
            return 1;
        },
        &w, rect);
}

// Without the index a unit is judged by its position alone, not by its footprint. The index path
// passes on whatever GetUnit returns for an id, so visitors must accept null.
template <class Visit>
void ForUnitsIn(const Footprint& f, float grow, Visit visit)
{
    if (gUnitProximity.IsInitialised()) {
        ForEachIn(gUnitProximity, f, grow, [&](uint32_t id) { visit(UnitManager::GetUnit(id)); });
        return;
    }
    uint32_t cursor = 0;
    for (Unit* u = UnitManager::NextUnit(&cursor); u != nullptr; u = UnitManager::NextUnit(&cursor))
        if (Inside(f, u->m_Position, grow))
            visit(u);
}

// Buildings are checked first because only they can supply a site to adopt. The remaining checks
// can do no more than clear free.
void CheckClearance(Clearance& c)
{
    if (gBuildingProximity.IsInitialised()) {
        ForEachIn(gBuildingProximity, c.f, 0.0f,
                  [&](uint32_t id) { CheckBuilding(c, BuildingManager::GetBuilding(id)); });
    } else {
        for (uint32_t i = 0; i < BuildingManager::GetBuildingCount(); ++i) {
            Building* b = BuildingManager::GetActive(i);
            // Without the index the rectangle is widened by the building's half extent in x, on
            // both axes. With a half extent of 3, a rectangle from 10 to 16 catches centres from 7
            // to 19.
            if (b != nullptr && Inside(c.f, b->m_Position, b->m_FootprintHalfExtents.x))
                CheckBuilding(c, b);
        }
    }
    // Once a building blocks, nothing below could change the result, so the other queries are
    // skipped.
    if (!c.free)
        return;
    if (ObjectManager::IsInitialised() && gWorldObjectProximity.IsInitialised())
        ForEachIn(gWorldObjectProximity, c.f, 0.0f,
                  [&](uint32_t id) { CheckWorldObject(c, ObjectManager::GetObject(id)); });
    if (gStaticObjectIndex.IsBuilt() && StaticObjectManager::IsInitialised()) {
        struct Q
        {
            Clearance* c;
        } q{&c};
        gStaticObjectIndex.QueryRect(
            [](uint32_t index, void* user) -> int32_t {
                StaticObject* o = StaticObjectManager::GetObject(index);
                // Dead static objects and those that are no obstacle leave the ground free.
                if (o != nullptr && !o->IsDead() && o->IsObstacle())
                    static_cast<Q*>(user)->c->free = false;
                return 1;
            },
            &q, c.f.x0, c.f.y0, c.f.x1, c.f.y1);
    }
    ForUnitsIn(c.f, 0.0f, [&](Unit* u) { CheckUnit(c, u); });
}

// --- Creation -----------------------------------------------------------------------------

// Clears the new building's ground: own units, free horses and animals step
// aside, piles go, gather points move, walkers nearby plan again.
void ClearGround(Unit* builder, const Footprint& f, int32_t owner)
{
    // The filter runs from rider to owner to order: ridden horses are left alone, then units of
    // other players unless they are horses or ambient, then units already moving, whose paths are
    // dropped at the end of this function instead.
    ForUnitsIn(f, 0.0f, [&](Unit* u) {
        if (u == nullptr || u->IsDead())
            return;
        const bool horse = u->m_Kind == KIND_WARHORSE || u->m_Kind == KIND_WILD_HORSE || u->m_Kind == KIND_HERD_HORSE;
        if (horse && u->m_pRider != nullptr)
            return;
        if (u->m_Owner != owner && !horse && !u->m_IsAmbient)
            return;
        if (u->GetCurrentOrderKind() == ORDER_MOVE)
            return;
        // The target is the unit's own position, which now lies within the new building's
        // footprint; finding a place to stand is left to the move order.
        u->PushMoveToPoint(u->m_Position.x, u->m_Position.y, 1, 1, 2, u->GetFootprintRadius(), nullptr, 0);
    });
    if (ObjectManager::IsInitialised() && gWorldObjectProximity.IsInitialised()) {
        // The piles are gathered first and destroyed after the query, so that the index is not
        // changed while it is being walked. One call removes at most 64 of them.
        WorldObject* piles[64];
        uint32_t n = 0;
        ForEachIn(gWorldObjectProximity, f, 0.0f, [&](uint32_t id) {
            WorldObject* o = ObjectManager::GetObject(id);
            if (o != nullptr && !o->m_Removed && (o->IsKind55() || o->IsKind50()) && n < 64)
                piles[n++] = o;
        });
        for (uint32_t i = 0; i < n; ++i)
            ObjectManager::DestroyObject(piles[i]);
    }
    // Only gather points of the owner's buildings are looked at. One inside the footprint moves to
    // a free spot sized for the builder's footprint, or is set to -1, -1 when the search finds
    // none.
    const uint32_t count = BuildingManager::GetPlayerBuildingCount(owner);
    for (uint32_t i = 0; i < count; ++i) {
        Building* b = BuildingManager::GetPlayerBuilding(owner, i);
        if (b == nullptr || !b->HasRallyPoint())
            continue;
        float rx = 0.0f, ry = 0.0f;
        b->GetRallyPoint(&rx, &ry);
        if (!Inside(f, Z_Vector(rx, ry, 0.0f)))
            continue;
        Z_Vector spot;
        if (FindFreeSpot(Z_Vector(rx, ry, 0.0f), builder->GetFootprintRadius(), &spot, nullptr, 35.0f, nullptr, 0, 0))
            b->SetRallyPoint(spot.x, spot.y, 0, 0);
        else
            b->SetRallyPoint(-1.0f, -1.0f, 0, 0);
    }
    // The rectangle is widened by 10 units on each side here, since walkers close to the site may
    // hold a path that leads across it.
    ForUnitsIn(f, 10.0f, [&](Unit* u) {
        if (u != nullptr && !u->IsDead() && u->GetCurrentOrderKind() == ORDER_MOVE)
            u->DropPath();
    });
}

// A refused placement ends; from its walk it ends once the walk is popped.
void Refuse(Unit* u, Order* o, const char* why)
{
    // The message is written before the order is finished, because it still reads the kind from
    // it.
    ShellLog(
        Z_String("Placement of building kind %d for player %d refused: %s", o->GetInt(kPlaceKind), u->m_Owner, why));
    // When the walk lies on top, FinishOrder would end the walk and not the placement. The mark is
    // left for StepPlaceBuildingOrder, which finishes the order once it runs again. Callers return
    // right after a refusal and do not touch the order any more.
    if (u->GetCurrentOrder() == o)
        u->FinishOrder();
    else
        o->SetInt(kPlacePlaced, kPlaceRefused);
}

// The placement itself; 1 when the walk may end.
int32_t Place(Unit* u, Order* o)
{
    const Footprint f = ReadFootprint(*o);
    const int32_t owner = u->m_Owner;
    // Until the owner sees a corner nothing is decided or paid: the placement stays pending and 0
    // lets the walk go on.
    if (!AnyCornerVisible(owner, f))
        return 0;
    const int32_t kind = o->GetInt(kPlaceKind);
    Clearance c{owner, kind, f};
    CheckClearance(c);
    Building* building = nullptr;
    if (c.free) {
        // A unique kind is refused if the owner has one standing or under construction; other
        // kinds are held to the kind limit only. This runs only on free ground, so a peasant
        // adopting an existing site is not stopped by the building it came to help with.
        if ((Building::IsUniqueKind(kind) &&
             (BuildingManager::HasKind(owner, kind) || BuildingManager::IsKindUnderConstruction(owner, kind))) ||
            !BuildingManager::IsBelowKindLimit(owner, kind)) {
            Refuse(u, o, "one of the kind already stands or is being built, or the limit is reached");
            return 1;
        }
        Player* p = PlayerManager::GetPlayer(owner);
        const DatBuildingsRow* row = static_cast<const DatBuildingsRow*>(gDatLoader.FindRow(DAT_Buildings, kind));
        if (p == nullptr || row == nullptr) {
            Refuse(u, o, "no player or no building row");
            return 1;
        }
        // Negative costs become 0 before the cast; otherwise -1 would turn into 4294967295 and no
        // player could pay it.
        const uint32_t rice = static_cast<uint32_t>(row->c25 > 0 ? row->c25 : 0);
        const uint32_t water = static_cast<uint32_t>(row->c26 > 0 ? row->c26 : 0);
        // With build checks switched off, the price is neither tested nor taken.
        const bool pays = PlayerManager::GetBuildChecks() != 0;
        if (pays && (p->GetRice() < rice || p->GetWater() < water)) {
            Refuse(u, o, "the price cannot be paid");
            return 1;
        }
        // Creation comes before payment, so that a failure here costs the player nothing.
        building = BuildingManager::CreateBuilding(kind, owner, -1, 0);
        if (building == nullptr) {
            // Refused by the building manager: nothing was paid.
            Refuse(u, o, "no building could be made");
            return 1;
        }
        if (pays) {
            p->SubtractRice(rice);
            p->SubtractWater(water);
        }
        // Rotation and centre come straight from the order, which lets a second peasant with the
        // same placement recognise the site in CheckBuilding.
        building->SetRotation(f.orientation);
        building->SetPosition(Z_Vector(f.cx, f.cy, f.z));
        ClearGround(u, f, owner);
        ShellLog(Z_String("Building site laid out: kind %d for player %d at %.1f %.1f; paid %u rice and %u water, "
                          "%u rice and %u water left",
                          kind, owner, f.cx, f.cy, pays ? rice : 0u, pays ? water : 0u, p->GetRice(), p->GetWater()));
    } else if (c.site != nullptr) {
        // Adoption pays nothing; the peasant simply receives the handle of the existing site.
        building = c.site;
    } else {
        Refuse(u, o, "the ground is taken");
        return 1;
    }
    // The order is only marked here, as the walk may still lie above it. StepPlaceBuildingOrder
    // later turns the mark and the handle into a build order.
    o->SetInt(kPlacePlaced, kPlaceDone);
    o->SetInt(kPlaceBuilding, building->GetHandle());
    return 1;
}

// The owner's view of a placement into the fog: a ghost of the building
// where it will stand, for the local player only. It is drawing alone: no
// building is made for it, so the game runs the same whoever looks on and
// whether anything is drawn.
void ShowGhost(Unit* u, Order* o)
{
    const Footprint f = ReadFootprint(*o);
    if (u->m_Owner != PlayerManager::GetLocalPlayer() || AnyCornerVisible(u->m_Owner, f))
        return;
    const int32_t kind = o->GetInt(kPlaceKind);
    const Z_Vector at(f.cx, f.cy, f.z);
    // Looking for a ghost at the same point first keeps several peasants with the same placement
    // from stacking ghosts on top of each other.
    if (gDatLoader.FindRow(DAT_Buildings, kind) != nullptr &&
        VisualBuildingManager::FindAt(at.x, at.y, at.z) == nullptr)
        VisualBuildingManager::CreateFreeVisualBuilding(kind, NEUTRAL_PLAYER, at, f.orientation, 1);
}

// --- Work -------------------------------------------------------------------------------------

void WalkToWork(Unit* u, Building* b, int32_t modifier)
{
    // Brings the peasant to its work place in one of two ways. With a reserved slot it walks to
    // the slot, or starts the work animation if already within two footprint radii of it. Without
    // a slot it waits near the building's edge, and a later call from Work tries the reservation
    // again.
    const float radius = u->GetFootprintRadius();
    const float reach = 2.0f * radius;
    if (u->ReserveBuildingSlot(b)) {
        Z_Vector slot = b->m_Position;
        b->GetSlotPosition(u->m_BuildingSlot, slot);
        if (PeasantDistance(u, slot.x, slot.y) <= reach) {
            if (!PeasantPlays(u, kWorkAnimation))
                PeasantPlay(u, kWorkAnimation);
            // Face the point 5 units out from the slot, away from the centre.
            float dx = slot.x - b->m_Position.x, dy = slot.y - b->m_Position.y;
            const float len = std::sqrt(dx * dx + dy * dy);
            // A slot exactly at the centre has no direction; the test avoids a division by zero
            // and leaves the offset at zero.
            if (len > 0.0f) {
                dx /= len;
                dy /= len;
            }
            u->FacePoint(slot.x + dx * 5.0f, slot.y + dy * 5.0f, 0);
        } else {
            u->PushMoveToPoint(slot.x, slot.y, 1, modifier, 2, radius, nullptr, 0);
        }
        return;
    }
    Z_Vector near;
    b->GetNearestPoint(u->m_Position, near);
    float dx = near.x - b->m_Position.x, dy = near.y - b->m_Position.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    if (len > 0.0f) {
        // The waiting point is moved 2 units outward from the centre: an edge point 3 units to the
        // right of the centre becomes one 5 units to the right.
        near.x += dx / len * 2.0f;
        near.y += dy / len * 2.0f;
    }
    if (PeasantDistance(u, near.x, near.y) > reach)
        u->PushMoveToPoint(near.x, near.y, 1, modifier, 2, radius, nullptr, 0);
    // This is not the work animation, so a peasant without a slot fails the test in Work and adds
    // no progress.
    PeasantPlay(u, 10);
}

// The work rate in hit points per second (16.16).
int32_t WorkRate(const Building* b, bool repair)
{
    // At least one second is assumed, which keeps the division below from dividing by zero.
    int32_t seconds = UnitKindData::GetBuildTimeSeconds(b->GetKind());
    seconds = seconds > 0 ? seconds : 1;
    // The shift leaves 15 bits for the whole part, so the maximum must stay below 32768. With 600
    // hit points and 30 seconds, building runs at 20 hit points per second, or 1310720 in 16.16.
    const int32_t max = b->GetMaxHitPoints() << 16;
    if (!repair)
        return Z_FixedDiv(max, seconds << 16);
    // The factor stretches the build time: with 2, those 30 seconds become 60 and the rate drops
    // to 10. Zero or negative factors count as 1.
    float factor = UnitKindData::GetRepairTimeFactor();
    factor = factor > 0.0f ? factor : 1.0f;
    return Z_FixedDiv(max, Z_ToFixedFloat(static_cast<float>(seconds) * factor));
}

// One step of building or repairing. It settles in turn whether the target still needs work,
// whether it burns, and whether the peasant is at its slot, and only then adds progress.
void Work(Unit* u, bool repair)
{
    Order* o = PeasantPreamble(u);
    if (o == nullptr)
        return;
    Building* b = GetBuildingFromHandle(static_cast<uint16_t>(o->GetInt(20)), 0);
    const bool valid = b != nullptr && !b->IsDead() && (repair ? b->IsDamaged() != 0 : b->IsUnderConstruction() != 0);
    if (!valid) {
        u->ReleaseBuildingSlot();
        // A builder with nothing else waiting looks for another construction site within its sight
        // range and reuses the same order for it, continuing on the next step. Repair does not
        // move on to another building.
        if (!repair && IsIdleBelow(u)) {
            Building* next = PeasantManager::FindNearestConstructionSite(u->m_Owner, u->m_Position.x, u->m_Position.y,
                                                                         static_cast<float>(u->GetSightRange()),
                                                                         u->GetPathingCategory());
            if (next != nullptr) {
                o->SetInt(20, next->GetHandle());
                return;
            }
        }
        u->FinishOrder();
        return;
    }
    // Fire goes before work. The slot is given up and this order finished before the extinguish
    // order is pushed, so that the new order is not the one being finished.
    if (b->GetFire() > 0.0f) {
        u->ReleaseBuildingSlot();
        const uint16_t handle = b->GetHandle();
        u->FinishOrder();
        PushExtinguishFire(u, handle, 1, 1);
        return;
    }
    // Progress needs both the work animation and a slot at this very building; the animation alone
    // could stem from another one.
    if (!PeasantPlays(u, kWorkAnimation) || u->m_pSlotBuilding != b) {
        WalkToWork(u, b, o->m_Modifier);
        // WalkToWork may have pushed a move on top or found no slot. If the peasant was already in
        // reach, all three conditions hold and it works in this same step.
        if (!PeasantPlays(u, kWorkAnimation) || u->m_pSlotBuilding != b || u->GetCurrentOrder() != o)
            return;
    }
    u->FacePoint(b->m_Position.x, b->m_Position.y, 0);
    if (u->GetNudgeTimeLeft() == 0 && u->m_BuildingSlot >= 0) {
        // Work at the outer edge of the slot.
        Z_Vector slot = u->m_Position;
        b->GetSlotPosition(u->m_BuildingSlot, slot);
        float dx = slot.x - b->m_Position.x, dy = slot.y - b->m_Position.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        if (len > 0.0f) {
            const float r = u->GetFootprintRadius();
            // The target lies one footprint radius beyond the slot: with the centre at 0, 0, the
            // slot at 6, 0 and a radius of 0.5, it is 6.5, 0.
            const Z_Vector target(slot.x + dx / len * r, slot.y + dy / len * r, u->m_Position.z);
            const Z_Vector offset(target.x - u->m_Position.x, target.y - u->m_Position.y, 0.0f);
            // The comparison is with the squared distance, so offsets of up to 0.01 units are
            // ignored and do not start a new shift.
            if (offset.x * offset.x + offset.y * offset.y > 1.0e-4f)
                u->m_Interp[1].Set(offset, gGameClock.GetGameTime(), 200, 0);
        }
    }
    // Each peasant that gets here adds its own share, so more peasants finish sooner. At 20 hit
    // points per second and a turn of 0.1 seconds, one adds 2 and two add 4.
    b->AddConstruction(Z_FixedMul(WorkRate(b, repair), GameTurnClock().GetTurnSeconds()));
}

}  // namespace

// Packs a planned placement into an order that ReadFootprint can unpack. Pass the lower corner as
// x0, y0, and give all peasants of one building identical values, because adoption compares them
// exactly.
Order MakePlaceBuildingOrder(int32_t kind, float x0, float y0, float x1, float y1, float z,
                             const Z_Quaternion& orientation)
{
    Order o;
    o.m_Kind = ORDER_PLACE_BUILDING;
    o.m_Priority = 1;
    o.m_bDirect = 1;
    o.SetInt(kPlaceKind, kind);
    // Stays 0xFFFF until Place writes the handle of the created or adopted building.
    o.SetInt(kPlaceBuilding, 0xFFFF);
    o.SetFloat(kPlaceX0, x0);
    o.SetFloat(kPlaceY0, y0);
    o.SetFloat(kPlaceX1, x1);
    o.SetFloat(kPlaceY1, y1);
    o.SetFloat(kPlaceZ, z);
    o.SetFloat(kPlaceOrient, orientation.w);
    o.SetFloat(kPlaceOrient + 4, orientation.x);
    o.SetFloat(kPlaceOrient + 8, orientation.y);
    o.SetFloat(kPlaceOrient + 12, orientation.z);
    return o;
}

// Drives the placement by its placed word: refused ends it, done replaces it with a build order,
// and pending shows the ghost once and then walks to the centre or tries to place at once.
void StepPlaceBuildingOrder(Unit* u, uint32_t)
{
    Order* o = PeasantPreamble(u);
    if (o == nullptr)
        return;
    if (o->GetInt(kPlacePlaced) == kPlaceRefused) {
        u->FinishOrder();
        return;
    }
    if (o->GetInt(kPlacePlaced) == kPlaceDone) {
        // The new order is filled completely before FinishOrder, as the placement must not be read
        // afterwards. Word 20 changes its meaning here: in a placement it is the building kind, in
        // a build order the building handle.
        Order build;
        build.m_Kind = ORDER_BUILD;
        build.m_Priority = o->m_Priority;
        build.m_bDirect = o->m_bDirect;
        build.m_Modifier = o->m_Modifier;
        build.SetInt(20, o->GetInt(kPlaceBuilding));
        u->FinishOrder();
        u->PushOrder(build, 0);
        return;
    }
    // The word is set whether or not a ghost appeared, so the attempt is made once per order.
    if (!o->GetInt(kPlaceGhost)) {
        ShowGhost(u, o);
        o->SetInt(kPlaceGhost, 1);
    }
    const Footprint f = ReadFootprint(*o);
    const float radius = u->GetFootprintRadius();
    // Already at the centre, no walk is needed. The result is ignored: if the ground is still
    // unseen, the placement stays pending and the next step tries again.
    if (PeasantDistance(u, f.cx, f.cy) <= radius) {
        PlaceBuildingArrived(u, 0.0f, 0);
        return;
    }
    u->PushMoveToPoint(f.cx, f.cy, o->m_bDirect, o->m_Modifier, 2, radius, PlaceBuildingArrived, 0);
}

void StepBuildOrder(Unit* u, uint32_t)
{
    Work(u, false);
}
void StepRepairOrder(Unit* u, uint32_t)
{
    Work(u, true);
}

int32_t PlaceBuildingArrived(Unit* u, float, int32_t)
{
    // Called by the placement step itself or by its walk (the placement then
    // lies right below the move).
    Order* o = u->GetCurrentOrder();
    if (o != nullptr && o->m_Kind == ORDER_MOVE)
        o = PeasantOrderBelow(u);
    // A placement that is already done or refused only lets the walk end. Without the pending
    // test, a second call could run Place again on a settled order.
    if (o == nullptr || o->m_Kind != ORDER_PLACE_BUILDING || o->GetInt(kPlacePlaced) != kPlacePending)
        return 1;
    return Place(u, o);
}
