// The move order (kind 2) and the face order (kind 46): how units are given
// moves, and the per-turn step that plans a path, picks a free stopping
// spot, follows the waypoints and finishes on arrival.
#include <cmath>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/PlayerSelections.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/FreeSpot.h"
#include "UnitsAndBuildings/Path.h"
#include "UnitsAndBuildings/PathGenerator.h"
#include "UnitsAndBuildings/PathingGroupManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitsAndBuildings/UnitOrderSteps.h"
#include "World/ProximityIndex.h"
#include "World/StaticObject.h"

namespace {

// Payload offsets of a move order.
constexpr uint32_t MOVE_GOAL_X = 20, MOVE_GOAL_Y = 24, MOVE_TARGET_CLASS = 28, MOVE_TARGET_HANDLE = 32,
                   MOVE_STOP_DISTANCE = 36, MOVE_TO_POINT = 40, MOVE_SPOT_CHOSEN = 44;
// A stopping spot is chosen once the path's end lies this close.
constexpr float MOVE_SPOT_RANGE = 12.0f;
// A second test of arrival beside passing the node, applied when one node is left and the order
// below is not a move.
constexpr float MOVE_ARRIVAL_DISTANCE = 0.5f;

float MoveDistance2D(const Z_Vector& a, const Z_Vector& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

float MoveDistanceSquared2D(const Z_Vector& a, const Z_Vector& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// A rider's order and path stay on the rider, while the position, the path generator and the goal
// marker are those of the horse beneath it.
Unit* MoveMoverOf(Unit* u) { return u->m_pMount != nullptr ? u->m_pMount : u; }

// Goals and path points are built with height 0, so positions compared with them are flattened
// too.
Z_Vector MoveGroundPosition(const Unit* u) { return Z_Vector(u->m_Position.x, u->m_Position.y, 0.0f); }

// The object a move order is aimed at: a unit or a building of the handle,
// null for none or one that is gone.
GameObject* MoveTargetOf(const Order& o)
{
    const int32_t cls = o.GetInt(MOVE_TARGET_CLASS);
    const uint16_t handle = static_cast<uint16_t>(o.GetInt(MOVE_TARGET_HANDLE));
    if (handle == 0xFFFF)
        return nullptr;
    // A building is looked up by the index inside the handle, and the whole handle is compared
    // afterwards, so that another building in the same slot is not taken for the target.
    if (cls == OBJECT_CLASS_UNIT)
        return GetObjectByHandle(handle, 0);
    if (cls == OBJECT_CLASS_BUILDING) {
        Building* b = BuildingManager::GetBuilding(HandleToIndex(handle));
        return (b != nullptr && b->GetHandle() == handle) ? b : nullptr;
    }
    return nullptr;
}

int32_t MoveIsUnitTarget(const GameObject* target)
{
    return target != nullptr && target->GetClassId() == OBJECT_CLASS_UNIT ? 1 : 0;
}

void MoveClearTarget(Order* o)
{
    // With these values MoveTargetOf finds nothing, and the order goes on as a move to the goal
    // point it still holds.
    o->SetInt(MOVE_TARGET_CLASS, -1);
    o->SetInt(MOVE_TARGET_HANDLE, 0xFFFF);
}

bool MoveIsMoveOrder(const Order* o) { return o != nullptr && o->m_Kind == ORDER_MOVE; }

}  // namespace

// --- Building the order -----------------------------------------------------------

void BuildMoveOrder(Order* o, float x, float y, int32_t direct, int32_t modifier, int32_t priority, int32_t targetClass,
                    int32_t targetHandle, float stopDistance, OrderCallback done, int32_t argument)
{
    *o = Order();
    o->m_Kind = ORDER_MOVE;
    // Priority 0 stands for the default and becomes 1.
    o->m_Priority = priority != 0 ? priority : 1;
    o->m_bDirect = direct;
    o->m_Modifier = modifier;
    o->SetFloat(MOVE_GOAL_X, x);
    o->SetFloat(MOVE_GOAL_Y, y);
    // Class -1 with handle 0xFFFF makes a move to a point. With a real target the goal is just
    // where the target stood when the order was built; PlanToObject refreshes it.
    o->SetInt(MOVE_TARGET_CLASS, targetClass);
    o->SetInt(MOVE_TARGET_HANDLE, targetHandle);
    o->SetFloat(MOVE_STOP_DISTANCE, stopDistance);
    // A nonzero value here would make StepMoveOrder plan to the point even though the order has a
    // target.
    o->SetInt(MOVE_TO_POINT, 0);
    o->SetInt(MOVE_SPOT_CHOSEN, 0);
    o->SetDoneCallback(done, argument);
}

// --- Giving moves -------------------------------------------------------------------

namespace {

// Combat release: a unit leaving a fight counts as commanded out of it.
void MoveReleaseCombat(Unit* u, int32_t* direct, int32_t* modifier)
{
    // The engagement flags are tested before EndMelee and EndRanged. A unit engaged in melee but
    // with no attackers does not count as leaving a fight, so its flags stay as the caller gave
    // them.
    if ((u->m_MeleeEngaged && u->GetAttackerCount() > 0) || u->m_RangedEngaged) {
        u->m_OrderFlag = 1;
        *direct = 1;
        *modifier = 1;
    }
    u->EndMelee();
    u->EndRanged();
}

// Watch: a direct move looks for enemies once it ends.
void MoveWatch(Unit* u, int32_t direct)
{
    if (direct)
        u->m_WatchAfterMove = 1;
}

}  // namespace

int32_t Unit::IssueMove(float x, float y, int32_t direct, int32_t modifier, int32_t priority, float stopDistance,
                        OrderCallback done, int32_t argument)
{
    if (m_InBuilding)
        return 0;
    const Order* current = GetCurrentOrder();
    // The repeat is recognised for a point move with the same direct flag and a modifier, lying
    // alone above the base order. A goal of (10, 10) and a new one of (10.1, 10.2) give 0.05,
    // under 0.0625, so the running move and its path are kept and the new stop distance and
    // callback are dropped.
    if (current != nullptr && current->m_Kind == ORDER_MOVE && current->GetInt(MOVE_TARGET_HANDLE) == 0xFFFF &&
        current->m_bDirect == direct && current->m_Modifier != 0 && GetOrderCount() == 2) {
        const float dx = current->GetFloat(MOVE_GOAL_X) - x, dy = current->GetFloat(MOVE_GOAL_Y) - y;
        if (dx * dx + dy * dy < 0.25f * 0.25f)
            return 1;  // the same move again
    }
    if (current != nullptr && current->m_Kind == ORDER_PLACE_BUILDING) {
        // The footprint rectangle x0, y0, x1, y1 of the placement.
        const float cx = 0.5f * (current->GetFloat(40) + current->GetFloat(48));
        // A footprint from (4, 4) to (8, 8) has its centre at (6, 6). A move to (7, 7) gives 2,
        // under 2.25, so the placement goes on and is merely marked as direct.
        const float cy = 0.5f * (current->GetFloat(44) + current->GetFloat(52));
        const float dx = cx - x, dy = cy - y;
        if (dx * dx + dy * dy < 1.5f * 1.5f) {
            Order* placing = GetCurrentOrder();
            placing->m_bDirect = 1;
            placing->m_Modifier = 1;
            return 1;
        }
    }
    // Comes before direct is looked at, because leaving a fight raises it. A move that is not
    // direct also becomes direct when an enemy is near, but then without the watch flag.
    MoveReleaseCombat(this, &direct, &modifier);
    ReleaseTargetBuilding();
    Unpair();
    if (direct)
        m_WatchAfterMove = 1;
    else if (IsEnemyNear())
        direct = 1;
    ResetCurrentPriority();
    Order o;
    BuildMoveOrder(&o, x, y, direct, modifier, priority, -1, 0xFFFF, stopDistance, done, argument);
    // StepMoveOrder hands this point to the test for a passed node, so the aim of an earlier walk
    // must not linger.
    m_SteerTarget = m_Position;
    return AddOrder(o);
}

int32_t Unit::IssueMove(const Z_Vector& p, int32_t direct, int32_t modifier, int32_t priority, float stopDistance,
                        OrderCallback done, int32_t argument)
{
    return IssueMove(p.x, p.y, direct, modifier, priority, stopDistance, done, argument);
}

int32_t Unit::IssueMoveToObject(GameObject* target, int32_t direct, int32_t modifier, int32_t priority,
                                float stopDistance, OrderCallback done, int32_t argument)
{
    if (m_InBuilding || target == nullptr)
        return 0;
    // The position is just the first goal. The class and handle stored with it let the step follow
    // the target when it moves. Unlike the point move, there is no shortcut for a repeated order.
    Z_Vector at;
    target->GetPosition(at);
    MoveReleaseCombat(this, &direct, &modifier);
    ReleaseTargetBuilding();
    Unpair();
    if (direct)
        m_WatchAfterMove = 1;
    else if (IsEnemyNear())
        direct = 1;
    Order o;
    BuildMoveOrder(&o, at.x, at.y, direct, modifier, priority, static_cast<int32_t>(target->GetClassId()),
                   target->GetHandle(), stopDistance, done, argument);
    m_SteerTarget = m_Position;
    return AddOrder(o);
}

void Unit::SetPendingMove(float x, float y, int32_t direct, int32_t modifier, int32_t priority, float stopDistance,
                          OrderCallback done, int32_t argument)
{
    // Meant for members of a pathing group; for others nothing is stored. Combat and pairing are
    // left alone, since the order is not started here.
    if (m_InBuilding || m_pPathingGroup == nullptr)
        return;
    Order o;
    BuildMoveOrder(&o, x, y, direct, modifier, priority, -1, 0xFFFF, stopDistance, done, argument);
    SetPendingOrder(o);
}

void Unit::DeferMove(float x, float y, int32_t direct, int32_t modifier, int32_t priority, float stopDistance,
                     OrderCallback done, int32_t argument)
{
    if (m_InBuilding)
        return;
    m_SteerTarget = m_Position;
    // The order is kept only while an engagement has started. Otherwise it is dropped, although
    // the steering target has been reset by then; OrderUnitsToMove checks the flag before it
    // calls.
    if (!m_EngageStarted)
        return;
    Order o;
    BuildMoveOrder(&o, x, y, direct, modifier, priority, -1, 0xFFFF, stopDistance, done, argument);
    DeferOrder(o);
}

int32_t Unit::PushMoveToPoint(float x, float y, int32_t direct, int32_t modifier, int32_t priority,
                              float stopDistance, OrderCallback done, int32_t argument)
{
    if (m_InBuilding)
        return 0;
    // The order beneath stays on the stack and resumes when this move finishes. The mount and
    // attack steps rely on that to walk somewhere and then carry on.
    MoveReleaseCombat(this, &direct, &modifier);
    m_SteerTarget = m_Position;
    MoveWatch(this, direct);
    Order o;
    BuildMoveOrder(&o, x, y, direct, modifier, priority, -1, 0xFFFF, stopDistance, done, argument);
    // No dead check and no path clearing: straight onto the stack.
    return m_Orders.PushOrder(o, 0);
}

int32_t Unit::PushMoveToPointQuiet(float x, float y, int32_t direct, int32_t modifier, int32_t priority,
                                   float stopDistance, OrderCallback done, int32_t argument)
{
    if (m_InBuilding)
        return 0;
    MoveReleaseCombat(this, &direct, &modifier);
    MoveWatch(this, direct);
    m_SteerTarget = m_Position;
    Order o;
    BuildMoveOrder(&o, x, y, direct, modifier, priority, -1, 0xFFFF, stopDistance, done, argument);
    // Unlike PushMoveToPoint, this goes through the unit's own PushOrder, with 1 as its second
    // argument.
    return PushOrder(o, 1);
}

int32_t Unit::PushMoveToObject(GameObject* target, int32_t direct, int32_t modifier, int32_t priority,
                               float stopDistance, OrderCallback done, int32_t argument)
{
    if (target == nullptr)
        return 0;
    MoveReleaseCombat(this, &direct, &modifier);
    MoveWatch(this, direct);
    m_SteerTarget = m_Position;
    Z_Vector at;
    target->GetPosition(at);
    Order o;
    // The target's current position is the first goal; its class and handle make the step follow
    // it.
    BuildMoveOrder(&o, at.x, at.y, direct, modifier, priority, static_cast<int32_t>(target->GetClassId()),
                   target->GetHandle(), stopDistance, done, argument);
    return PushOrder(o, 0);
}

int32_t Unit::QueueMove(float x, float y, int32_t direct, int32_t modifier, int32_t priority, float stopDistance,
                        OrderCallback done, int32_t argument)
{
    // A queued move does not run yet, so the present fight, the steering target and the watch flag
    // are left as they are.
    Order o;
    BuildMoveOrder(&o, x, y, direct, modifier, priority, -1, 0xFFFF, stopDistance, done, argument);
    return QueueOrder(o);
}

// --- Queries ---------------------------------------------------------------------------

namespace {

// Shared by the unit and building callbacks, so that one search can run over both indexes and stop
// looking once found is set.
struct MoveEnemySearch {
    const Unit* self;
    int32_t found;
};

int32_t MoveNoteEnemyUnit(uint32_t id, void* user)
{
    // The result is 0 whether or not an enemy was noted, so later candidates still arrive; the
    // test of found makes them cheap.
    MoveEnemySearch* s = static_cast<MoveEnemySearch*>(user);
    Unit* other = UnitManager::GetUnit(id);
    if (!s->found && other != nullptr && other != s->self && other->IsInUse() && !other->IsDead() &&
        PlayerManager::AreEnemies(s->self->m_Owner, other->m_Owner))
        s->found = 1;
    return 0;
}

int32_t MoveNoteEnemyBuilding(uint32_t id, void* user)
{
    // Buildings have no self to exclude, since the searcher is a unit.
    MoveEnemySearch* s = static_cast<MoveEnemySearch*>(user);
    Building* b = BuildingManager::GetBuilding(id);
    if (!s->found && b != nullptr && !b->IsDead() && PlayerManager::AreEnemies(s->self->m_Owner, b->GetOwner()))
        s->found = 1;
    return 0;
}

struct MoveBuildingSearch {
    const Unit* self;
    Building* found;
};

int32_t MoveNoteBuildingSite(uint32_t id, void* user)
{
    // Keeps the first unfinished, standing building of an ally under the goal point; later ones do
    // not replace it.
    MoveBuildingSearch* s = static_cast<MoveBuildingSearch*>(user);
    Building* b = BuildingManager::GetBuilding(id);
    if (s->found == nullptr && b != nullptr && !b->IsDead() && !b->IsComplete() &&
        PlayerManager::AreAllies(s->self->m_Owner, b->GetOwner()))
        s->found = b;
    return 0;
}

}  // namespace

int32_t Unit::IsEnemyNear()
{
    // The box reaches 0.7 of the sight range each way. With a range of 20 that is 14, and its
    // corners lie about 19.8 away, so the whole square fits inside the circle of sight.
    const float half = 0.7f * static_cast<float>(GetSightRange());
    const ProximityRect box{m_Position.x - half, m_Position.y - half, m_Position.x + half, m_Position.y + half};
    MoveEnemySearch search{this, 0};
    if (gUnitProximity.IsInitialised())
        gUnitProximity.QueryRectInWalkOrder(MoveNoteEnemyUnit, &search, box);
    // Buildings are asked just when no unit was found.
    if (!search.found && gBuildingProximity.IsInitialised())
        gBuildingProximity.QueryRect(MoveNoteEnemyBuilding, &search, box);
    return search.found;
}

int32_t Unit::IsTargetOutsideLeash(GameObject* target)
{
    // The leash binds orders of priority 3; with another priority the target counts as inside.
    const Order* o = GetCurrentOrder();
    if (target == nullptr || o == nullptr || o->m_Priority != 3)
        return 0;
    Z_Vector anchor;
    if (m_LeashClass >= 0 && m_LeashHandle != 0xFFFF) {
        // A throwaway order carries the leash's class and handle, so that MoveTargetOf can do the
        // lookup with its check for vanished objects.
        Order probe;
        probe.SetInt(MOVE_TARGET_CLASS, m_LeashClass);
        probe.SetInt(MOVE_TARGET_HANDLE, m_LeashHandle);
        GameObject* leash = MoveTargetOf(probe);
        // With the leash object gone, or being the target itself, there is no distance to hold the
        // unit to.
        if (leash == nullptr || leash == target)
            return 0;
        leash->GetPosition(anchor);
    } else if (m_LeashPosValid) {
        anchor = m_LeashPos;
    } else {
        return 0;
    }
    // Set to 0 beforehand, so that a range that is not filled in adds nothing to the reach.
    float lo = 0.0f, hi = 0.0f, lo2 = 0.0f, hi2 = 0.0f;
    GetWeaponRange(&lo, &hi);
    GetWeaponRange2(&lo2, &hi2);
    const float sight = static_cast<float>(GetSightRange());
    // The target must lie beyond both reaches. With sight 20, weapon ranges 1 and 15 and a radius
    // of 1, r1 is 22 and r2 is 37, so a target 30 from the anchor is still within the leash.
    const float r1 = sight + hi + GetFootprintRadius();
    const float r2 = sight + hi2 + 2.0f * GetFootprintRadius();
    Z_Vector at;
    target->GetPosition(at);
    const float d2 = MoveDistanceSquared2D(at, anchor);
    return (d2 > r1 * r1 && d2 > r2 * r2) ? 1 : 0;
}

void OrderUnitsToMove(int32_t player, float x, float y, int32_t queue, int32_t direct, int32_t modifier)
{
    // The groups are formed before the orders are given, because the step later reads the group
    // and the formation offset of each member.
    PathingGroupManager::FormGroups(player, queue, x, y);
    // The candidates are taken before any is ordered, so that a unit that
    // leaves the selection on its order does not cut the walk short.
    Unit* units[SELECTION_CAPACITY];
    const uint32_t count = PlayerSelections::CopyPlayerSelection(player, units);
    for (uint32_t i = 0; i < count; ++i) {
        Unit* u = units[i];
        // The selection may hold dead units, units inside buildings and units of another owner;
        // they get no order.
        if (u->IsDead() || u->m_InBuilding || u->m_Owner != player)
            continue;
        const float stop = u->GetFootprintRadius();
        // Queued moves go behind the present orders, a unit that has started an engagement gets a
        // deferred move, and the rest change course at once.
        if (queue)
            u->QueueMove(x, y, direct, modifier, 1, stop, nullptr, 0);
        else if (u->m_EngageStarted)
            u->DeferMove(x, y, direct, modifier, 1, stop, nullptr, 0);
        else
            u->IssueMove(x, y, direct, modifier, 1, stop, nullptr, 0);
    }
}

// --- Planning ---------------------------------------------------------------------------

namespace {

void MoveGiveUp(Unit* u);

// The attack that takes over from a move that reached its enemy, unless an
// attack is current already; both flags are the move's direct flag.
void MovePushAttack(Unit* u, GameObject* target, int32_t direct, int32_t priority)
{
    // Callers finish the move first, so the current order here is the one that lay beneath it. If
    // that is the attack which sent the unit walking, it resumes and no second one is stacked.
    if (u->GetCurrentOrderKind() != ORDER_ATTACK)
        u->PushAttack(target, direct, direct, priority, 0);
}

// A shooter within reach of its enemy: with the target in sight the move
// hands over to the attack and the shooting begins; otherwise the unit
// walks once to the nearest spot in reach that sees the target. False when
// the move goes on as planned.
bool MoveOpenFire(Unit* u, Unit* mover, Order* o, GameObject* target, const Z_Vector& q, float stop)
{
    // Copied because FinishOrder ends the order o points to, and the attack pushed afterwards
    // needs both.
    const int32_t direct = o->m_bDirect, priority = o->m_Priority;
    if (u->HasLineOfSight(q, 1)) {
        u->FinishOrder();
        MovePushAttack(u, target, direct, priority);
        u->BeginRanged(target);
        return true;
    }
    // One walk to a better spot is allowed per order; after that the unit follows the normal plan
    // instead of hopping between spots.
    if (o->GetInt(MOVE_SPOT_CHOSEN) != 0)
        return false;
    Z_Vector from;
    u->GetPosition(from);
    from.z = 0.0f;
    const float radius = mover->GetFootprintRadius();
    Z_Vector spot = from;
    // The band runs from 1 to the stop distance around the target. If it holds no fitting spot the
    // attack takes over anyway.
    if (!FindSpotInBand(from, q, radius, &spot, 1.0f, stop, mover, nullptr, 0, 0, 1)) {
        u->FinishOrder();
        MovePushAttack(u, target, direct, priority);
        return true;
    }
    // The best spot is within the mover's own radius, so there is nowhere better to walk; the unit
    // finishes and turns to the target.
    if (MoveDistanceSquared2D(spot, mover->m_Position) <= radius * radius) {
        u->FinishOrder();
        u->FacePoint(q.x, q.y, 1);
        return true;
    }
    u->ClearPath();
    u->Replan(MoveGroundPosition(mover), spot, mover->m_pPathGenerator, 1);
    // True makes PlanToObject report that this step is over. The new path is followed from the
    // next turn, when line of sight is tested again.
    o->SetInt(MOVE_SPOT_CHOSEN, 1);
    return true;
}

}  // namespace

int32_t Unit::PlanToPoint(Unit* mover, const Z_Vector& goal)
{
    // Returns 1 when the unit has a path to walk this turn. With 0 the step ends: the order was
    // finished, or the unit waits.
    Order* o = GetCurrentOrder();
    PathGenerator* generator = mover->m_pPathGenerator;
    if (generator == nullptr) {
        FinishOrder();
        return 0;
    }
    // The counter passes 0 once in six steps, so a blocked goal is noticed then and not on each
    // turn.
    if (m_CheckCounter == 0 && !generator->IsPassable(goal))
        return 0;  // wait while the goal is blocked
    const Z_Vector from = MoveGroundPosition(mover);
    // An existing path is kept from turn to turn. Code that wants a new one clears the old one
    // first.
    if (m_pPath == nullptr) {
        if (Replan(from, goal, generator, 1) == nullptr) {
            FinishOrder();
            return 0;
        }
        RemoveGoalMarkers();
    }
    if (IsPeasantType(this) && !HasOrder(ORDER_BUILD)) {
        // A peasant sent onto an allied building site builds it.
        MoveBuildingSearch site{this, nullptr};
        if (gBuildingProximity.IsInitialised())
            gBuildingProximity.QueryPoint(MoveNoteBuildingSite, &site, goal.x, goal.y);
        if (site.found != nullptr) {
            // The fields are copied from the move before it is finished. A placement order beneath
            // it is finished as well, so that building replaces it.
            Order build;
            build.m_Kind = ORDER_BUILD;
            build.m_Priority = o->m_Priority;
            build.m_bDirect = o->m_bDirect;
            build.m_Modifier = o->m_Modifier;
            build.SetInt(20, site.found->GetHandle());
            FinishOrder();
            if (GetCurrentOrderKind() == ORDER_PLACE_BUILDING)
                FinishOrder();
            PushOrder(build, 0);
            return 0;
        }
    }
    const Order* mo = mover->GetCurrentOrder();
    // When the mover has a move of its own, that order's stop distance counts; otherwise this
    // one's does.
    const float stop = (MoveIsMoveOrder(mo) ? mo : o)->GetFloat(MOVE_STOP_DISTANCE);
    if (MoveDistanceSquared2D(from, goal) > stop * stop)
        return 1;
    // The goal is near enough but somebody stands on it. The walk goes on, so that StepMoveOrder
    // can pick another stopping spot. Moves made for a task finish here regardless.
    if (!IsMoveForTask() && !IsSpotFree(goal, mover->GetFootprintRadius(), this, nullptr, 0))
        return 1;  // the stopping-spot rule moves the goal
    FinishOrder();
    // This is the order that lay beneath the move. Just a ranged attack needs more, namely a place
    // to shoot from.
    const Order* now = GetCurrentOrder();
    if (now == nullptr || now->m_Kind != ORDER_ATTACK || IsMeleeFighter())
        return 0;
    // A ranged attack resumes: stand where the target can be seen.
    if (HasLineOfSight(goal, 1))
        return 0;
    // The new spot lies between 1 and the stop distance from the goal. If none is found the attack
    // resumes from where the unit stands.
    Z_Vector spot = MoveGroundPosition(mover);
    if (FindSpotInBand(MoveGroundPosition(mover), goal, mover->GetFootprintRadius(), &spot, 1.0f, stop, mover,
                       nullptr, 0, 0, 1))
        PushMoveToPoint(spot.x, spot.y, now->m_bDirect, now->m_Modifier, now->m_Priority, GetFootprintRadius(),
                        nullptr, 0);
    return 0;
}

float Unit::GetTargetRadius(const GameObject* target)
{
    // Class by class, since each keeps its size elsewhere. Building half extents of 3 and 2 give 3
    // * 1.4142 * 2, about 8.49; world object half extents of 1.5 and 1 give 6.
    if (target == nullptr)
        return 0.0f;
    const Z_Vector& foot = target->m_FootprintHalfExtents;
    const Z_Vector& box = target->m_BoxHalfExtents;
    switch (target->GetClassId()) {
    case OBJECT_CLASS_UNIT:
        return static_cast<const Unit*>(target)->GetFootprintRadius();
    case OBJECT_CLASS_BUILDING:
        return (foot.x > foot.y ? foot.x : foot.y) * 1.4142135f * 2.0f;
    case OBJECT_CLASS_WORLD_OBJECT:
        return (box.x > box.y ? box.x : box.y) * 4.0f;
    case OBJECT_CLASS_STATIC_OBJECT:
        return static_cast<const StaticObject*>(target)->IsKind70() ? 2.0f : 0.0f;
    default:
        return 0.0f;
    }
}

int32_t Unit::RetargetNearObject(Order* o, Unit* mover, GameObject* target)
{
    ClearPath();
    Z_Vector at;
    target->GetPosition(at);
    at.z = 0.0f;
    // The goal is moved to where the target is now, which is also the point PlanToObject measures
    // later drift from.
    o->SetFloat(MOVE_GOAL_X, at.x);
    o->SetFloat(MOVE_GOAL_Y, at.y);
    Unit* targetUnit = MoveIsUnitTarget(target) ? static_cast<Unit*>(target) : nullptr;
    float size = 0.0f;
    if (targetUnit != nullptr)
        size = targetUnit->GetFootprintRadius();
    else if (target->GetClassId() == OBJECT_CLASS_BUILDING)
        size = GetTargetRadius(target);
    const float stop = o->GetFloat(MOVE_STOP_DISTANCE);
    // The ring is at least 1 wide beyond the target's size: a stop distance of 2 and a size of 3
    // give an outer edge of 4.
    const float outer = stop > size + 1.0f ? stop : size + 1.0f;
    const float radius = mover->GetFootprintRadius();
    Z_Vector spot = at;
    int32_t found;
    // A melee fighter takes a free place around the target. A ranged one looks in the band from
    // its own position. The choice is remembered because the fallback search differs too.
    const bool ringsSearched = IsMeleeFighter();
    if (ringsSearched)
        found = FindFreeSpotSpiral(at, radius, &spot, size, outer, mover, 0, targetUnit, 0, 1);
    else
        found = FindSpotInBand(MoveGroundPosition(this), at, radius, &spot, size, outer, mover, targetUnit, 0, 0, 1);
    if (!found) {
        m_CommandedOutOfCombat = 0;
        // A spiral that found nothing leaves its rings to be passed over.
        if (!(ringsSearched ? FindFreeSpotPastRings(at, radius, &spot, mover, 35.0f, targetUnit, size, outer)
                            : FindFreeSpot(at, radius, &spot, mover, 35.0f, targetUnit, 0, 1)))
            return 0;
        // The fallback spot is within 1 of where the unit stands, so walking there would gain
        // nothing. Callers finish the order on 0.
        if (MoveDistanceSquared2D(spot, m_Position) <= 1.0f)
            return 0;
        // There was no room by the target, so the order stops following it and becomes a plain
        // move to the fallback spot.
        MoveClearTarget(o);
        o->SetFloat(MOVE_GOAL_X, spot.x);
        o->SetFloat(MOVE_GOAL_Y, spot.y);
    }
    ClearPath();
    // The path starts at the mover, which is the horse for a rider, and uses its generator.
    if (Replan(MoveGroundPosition(mover), spot, mover->m_pPathGenerator, 1) == nullptr)
        return 0;
    RemoveGoalMarkers();
    return 1;
}

// Returns 1 to go on with the step and 0 to end it. near is set when the unit is within 10 of the
// target, for the choice of speed.
int32_t Unit::PlanToObject(Unit* mover, GameObject* target, int32_t* near)
{
    *near = 0;
    Order* o = GetCurrentOrder();
    Z_Vector q;
    target->GetPosition(q);
    // Squared, like the limits it is compared with: 625 is a distance of 25, 225 is 15 and 100 is
    // 10.
    const float e = MoveDistanceSquared2D(m_Position, q);
    Z_Vector h(o->GetFloat(MOVE_GOAL_X), o->GetFloat(MOVE_GOAL_Y), 0.0f);
    Unit* targetUnit = MoveIsUnitTarget(target) ? static_cast<Unit*>(target) : nullptr;
    const float stop = o->GetFloat(MOVE_STOP_DISTANCE);
    if (m_CheckCounter == 0) {
        if (target->IsDead()) {
            // The target died far away, so the unit keeps walking to the stored goal. This step
            // ends, and the next one finds no target and plans to the point.
            if (e > 625.0f) {
                MoveClearTarget(o);  // walk on to the last known point
                return 0;
            }
            FinishOrder();
            return 0;
        }
        // A building does not stop being a target by being hidden. For others the move turns into
        // one to the last goal.
        if (target->GetClassId() != OBJECT_CLASS_BUILDING && target->IsHiddenFrom(m_Owner)) {
            MoveClearTarget(o);
            Order* below = const_cast<Order*>(GetOrderBelow());
            if (below != nullptr && below->m_Kind == ORDER_ATTACK)
                MoveClearTarget(below);
            return 1;
        }
    }
    // Stays at -1 for targets without an owner, which then count as neither enemy nor friend.
    int32_t targetOwner = -1;
    Building* targetBuilding = nullptr;
    if (targetUnit != nullptr) {
        targetOwner = targetUnit->m_Owner;
    } else if (target->GetClassId() == OBJECT_CLASS_BUILDING) {
        targetBuilding = static_cast<Building*>(target);
        targetOwner = targetBuilding->GetOwner();
    }
    const bool enemy = targetOwner >= 0 && PlayerManager::AreEnemies(m_Owner, targetOwner);
    // An enemy's anchor is where it fights; it means nothing while the enemy
    // is not engaged.
    if (enemy && targetUnit != nullptr && targetUnit->IsEngaged())
        h = targetUnit->m_AnchorPos;
    const float radius = GetFootprintRadius();
    bool support = false;
    if (enemy && targetUnit != nullptr) {
        // No room left around the target for another melee attacker: shoot
        // instead, or give up without a ranged weapon.
        if (IsMeleeFighter() && targetUnit->GetAttackerCount() >= targetUnit->GetMaxAttackers()) {
            if (GetSecondaryWeapon() == -1) {
                MoveGiveUp(this);
                return 0;
            }
            // The flag is set before the order ends, so the choice of the ranged weapon is in
            // place when the order beneath becomes current.
            m_UseRanged = 1;
            FinishOrder();
            return 0;
        }
        const bool footSoldier =
            IsMeleeFighter() && m_Kind != KIND_WARHORSE && m_Kind != KIND_WILD_HORSE && m_pMount == nullptr;
        // stop * stop >= e means the target is within the stop distance. A target whose
        // m_OrderFlag is set, as happens when it is ordered out of a fight, is not engaged but
        // followed. Foot soldiers may engage on a crowded spot; others need a free one.
        if (stop * stop >= e && !targetUnit->m_OrderFlag &&
            (footSoldier || IsSpotFree(MoveGroundPosition(this), radius, this, targetUnit, 1))) {
            if (!IsMeleeFighter()) {
                if (MoveOpenFire(this, mover, o, target, q, stop))
                    return 0;
            } else if (HasLineOfSight(q, 0)) {  // q: the anchor while engaged
                // Copied before FinishOrder, since the pushed attack needs them. The attack goes
                // onto the stack before the melee begins.
                const int32_t direct = o->m_bDirect, priority = o->m_Priority;
                FinishOrder();
                MovePushAttack(this, target, direct, priority);
                BeginMelee(target);
                return 0;
            }
        }
    } else if (enemy && targetBuilding != nullptr) {
        if (stop * stop >= e) {
            if (IsMeleeFighter()) {
                // Melee against a building: walk into one of its slots.
                if (!ReserveBuildingSlot(targetBuilding)) {
                    if (GetSecondaryWeapon() != -1)
                        m_UseRanged = 1;
                    FinishOrder();
                    return 0;
                }
                // The slot becomes the goal and the handle is cleared, so from the next step this
                // is a move to a point. It ends within twice the mover's radius.
                Z_Vector slot;
                targetBuilding->GetSlotPosition(m_BuildingSlot, slot);
                o->SetFloat(MOVE_GOAL_X, slot.x);
                o->SetFloat(MOVE_GOAL_Y, slot.y);
                o->SetInt(MOVE_TARGET_HANDLE, 0xFFFF);
                o->SetFloat(MOVE_STOP_DISTANCE, 2.0f * mover->GetFootprintRadius());
                ClearPath();
                // Without this StepMoveOrder would look for another stopping spot near the
                // building and lead the unit away from its slot. The path is cleared, so the step
                // ends here even though 1 is returned.
                m_AvoidBuildings = 0;
                return 1;
            }
            if (IsSpotFree(MoveGroundPosition(this), radius, this, nullptr, 1) &&
                MoveOpenFire(this, mover, o, target, q, stop))
                return 0;
        }
    } else if (targetUnit != nullptr && m_pKindData != nullptr && UnitKindData::GetSupportKind(m_pKindData) == 1) {
        const Order* below = GetOrderBelow();
        // A supporter that approaches to cast needs just the stop distance. It does not set near
        // on the way either.
        if (below != nullptr && below->m_Kind == ORDER_CAST_SPELL) {
            support = true;
            if (stop * stop >= e) {
                FinishOrder();
                return 0;
            }
        }
    }
    if (m_CheckCounter == 0) {
        // Far targets may drift further before a new plan is made. At a distance of 20 a shift of
        // 3 gives 9, under 25, and the path stays; at a distance of 10 a shift of 1 gives 1, over
        // 0.25, and it is replaced.
        const float drift = MoveDistanceSquared2D(q, h);
        if ((e > 225.0f && drift >= 25.0f) || (e <= 225.0f && drift >= 0.25f)) {
            if (!RetargetNearObject(o, mover, target)) {
                FinishOrder();
                // With just the base order left the unit settles where it stands. Otherwise the
                // order beneath decides what comes next.
                if (GetOrderCount() < 2) {
                    const Order* now = GetCurrentOrder();
                    PushMoveToPoint(m_Position.x, m_Position.y, 0, 0, now != nullptr ? now->m_Priority : 1,
                                    GetFootprintRadius(), nullptr, 0);
                }
                return 0;
            }
        }
        if (m_pPath != nullptr) {
            // A path that ends more than 15 from the target's place, or on an occupied spot, is
            // dropped and planned anew just below. An enemy target itself is left out of that
            // test.
            const Z_Vector last = m_pPath->GetLastNode()->m_Position;
            if (MoveDistanceSquared2D(last, h) > 225.0f ||
                !IsSpotFree(last, GetFootprintRadius(), this, enemy ? targetUnit : nullptr, 1))
                ClearPath();
        }
    }
    if (m_pPath == nullptr && !RetargetNearObject(o, mover, target)) {
        FinishOrder();
        return 0;
    }
    if (!support && e <= 100.0f)
        *near = 1;
    return 1;
}

// --- The step ------------------------------------------------------------------------------

namespace {

// A move to the unit's own place, onto the nearest free spot. A grouped unit
// counts as placed already: its formation offset is not applied again,
// which would send it a whole offset away from where it stopped.
void MoveSettle(Unit* u, int32_t direct, int32_t modifier, int32_t priority)
{
    u->PushMoveToPoint(u->m_Position.x, u->m_Position.y, direct, modifier, priority, u->GetFootprintRadius(),
                       nullptr, 0);
    if (u->m_pPathingGroup != nullptr)
        u->m_GroupArrived = 1;
}

// Arrival: the order finishes and, unless the order now current goes on by
// itself, the unit settles on a free spot.
void MoveArrive(Unit* u, bool singleNode)
{
    const Order* o = u->GetCurrentOrder();
    // All four values are read while the move is still current, as FinishOrder takes it off the
    // stack.
    const int32_t direct = o->m_bDirect, modifier = o->m_Modifier, priority = o->m_Priority;
    const int32_t task = u->IsMoveForTask();
    u->ClearPath();
    u->FinishOrder();
    if (task)
        return;
    const Order* now = u->GetCurrentOrder();
    const int32_t kind = now != nullptr ? now->m_Kind : -1;
    // These orders take the unit on by themselves, so settling it first would get in their way.
    if (kind == ORDER_NONE || kind == ORDER_MOVE || kind == ORDER_USE_ABILITY || kind == ORDER_CAST_SPELL)
        return;
    if (kind == ORDER_ATTACK && (!singleNode || u->IsMeleeFighter()))
        return;
    // A guard order beneath allows settling when the path had one node left; otherwise the base
    // order must be the sole one remaining.
    const bool mayPush = singleNode ? (u->GetOrderCount() <= 1 || kind == ORDER_GUARD) : u->GetOrderCount() <= 1;
    if (mayPush && !IsSpotFree(MoveGroundPosition(u), u->GetFootprintRadius(), u, nullptr, 1))
        MoveSettle(u, direct, modifier, priority);
}

// Giving up: the order finishes and a unit left with nothing else to do
// settles where it stands.
void MoveGiveUp(Unit* u)
{
    u->FinishOrder();
    // An order still waiting beneath takes over, and pushing a move on top would hold it up.
    if (u->GetOrderCount() > 1)
        return;
    const Order* now = u->GetCurrentOrder();
    MoveSettle(u, 0, 0, now != nullptr ? now->m_Priority : 1);
}

}  // namespace

void StepMoveOrder(Unit* u, uint32_t)
{
    if (!u->CanBeOrdered()) {
        u->ClearOrders();
        return;
    }
    // The counter runs 0, 5, 4, 3, 2, 1, 0, so the costly checks in the planning, done at 0, come
    // once in six steps.
    u->m_CheckCounter = u->m_CheckCounter == 0 ? 5 : u->m_CheckCounter - 1;
    Order* o = u->GetCurrentOrder();
    Unit* m = MoveMoverOf(u);
    const Z_Vector p = MoveGroundPosition(m);
    GameObject* target = MoveTargetOf(*o);
    if (target != nullptr && u->IsTargetOutsideLeash(target)) {
        u->FinishOrder();
        return;
    }
    int32_t near = 0;
    const int32_t planned = (target != nullptr && o->GetInt(MOVE_TO_POINT) == 0) ? u->PlanToObject(m, target, &near)
                                                                                   : u->PlanToPoint(m, Z_Vector(o->GetFloat(MOVE_GOAL_X), o->GetFloat(MOVE_GOAL_Y), 0.0f));
    // Planning may finish this order or push another, after which o is no longer the current one
    // and must not be used. A missing path means it was cleared for planning next turn.
    if (!planned || u->m_pPath == nullptr || u->GetCurrentOrder() != o)
        return;
    // Read again, because planning may have cleared the target or moved the goal.
    target = MoveTargetOf(*o);
    Z_Vector g(o->GetFloat(MOVE_GOAL_X), o->GetFloat(MOVE_GOAL_Y), 0.0f);
    u->m_MoveGoal = g;
    Path* path = u->m_pPath;
    bool single = path->GetNodeCount() == 1;
    const bool belowIsMove = MoveIsMoveOrder(u->GetOrderBelow());
    PathNode* last = path->GetLastNode();
    Z_Vector d = last->m_Position;
    float dist = MoveDistance2D(p, d);
    Unit* targetUnit = MoveIsUnitTarget(target) ? static_cast<Unit*>(target) : nullptr;
    const float radius = u->GetFootprintRadius();

    // The spot is chosen on the last stretch, when the neighbours at the goal are known. Moves for
    // a task, moves with another move beneath them and walks into a building slot keep their exact
    // end.
    if (dist < MOVE_SPOT_RANGE && u->m_AvoidBuildings && !u->IsMoveForTask() && !belowIsMove) {
        if (u->m_pPathingGroup != nullptr && u->m_GroupArrived == 0 && !u->IsBadlyWounded()) {
            // The group's stopping spots: each member aims at the goal
            // shifted by its place in the formation.
            u->m_GroupArrived = 1;
            const float w = GetPathMapWidth(), h = GetPathMapHeight();
            Z_Vector s(g.x + u->m_FormationOffset.x, g.y + u->m_FormationOffset.y, 0.0f);
            // The shifted goal is kept 0.1 inside the map: on a width of 100 an x of 120 becomes
            // 99.9.
            s.x = s.x < 0.1f ? 0.1f : (s.x > w - 0.1f ? w - 0.1f : s.x);
            s.y = s.y < 0.1f ? 0.1f : (s.y > h - 0.1f ? h - 0.1f : s.y);
            // The shift can put the spot somewhere not connected closely to the goal, and the
            // member then aims at the goal itself.
            if (!IsRegionNear(s, g))
                s = g;
            Z_Vector spot = s;
            if (!FindFreeSpotInCrowd(s, radius, &spot, u, static_cast<float>(u->GetSightRange()), targetUnit, 0, 1))
                return MoveGiveUp(u);
            if (u->Replan(p, spot, m->m_pPathGenerator, 1) == nullptr)
                return;
            path = u->m_pPath;
            u->RemoveGoalMarkers();
            g = spot;
            // The last node is set to the chosen spot itself, so the arrival test measures to that
            // spot.
            path->GetLastNode()->m_Position = spot;
            single = path->GetNodeCount() == 1;
            d = spot;
            dist = MoveDistance2D(p, d);
            if (dist < MOVE_SPOT_RANGE)
                m->SetGoalMarker(d);
        } else if (target == nullptr && !IsSpotFree(d, radius, u, targetUnit, 1)) {
            Z_Vector spot = g;
            if (!FindFreeSpotInCrowd(g, radius, &spot, u, static_cast<float>(u->GetSightRange()), targetUnit, 0, 1,
                                     &d))
                return MoveGiveUp(u);
            // Here a missing path means giving up, unlike in the group case.
            if (u->Replan(p, spot, m->m_pPathGenerator, 1) == nullptr)
                return MoveGiveUp(u);
            path = u->m_pPath;
            u->RemoveGoalMarkers();
            path->GetLastNode()->m_Position = spot;
            single = path->GetNodeCount() == 1;
            d = spot;
            dist = MoveDistance2D(p, d);
            if (targetUnit == nullptr && dist < MOVE_SPOT_RANGE)
                m->SetGoalMarker(d);
        } else if (!m->m_GoalMarker.IsInProximityIndex()) {
            // The end of the path is free and stays as it is. The marker is set once, while the
            // mover has none in the index.
            m->SetGoalMarker(d);
        }
    }

    // The formation's steering target only counts while it is kept up to
    // date, that is until the unit has taken its stopping spot.
    const int32_t steerFlag =
        (u->m_pPathingGroup != nullptr && !u->m_GroupArrived && (u->m_LineClear || u->m_FollowSteer)) ? 1 : 0;
    if (single && !belowIsMove) {
        if (path->HasPassedNode(p, u->m_SteerTarget, steerFlag) || dist < MOVE_ARRIVAL_DISTANCE)
            return MoveArrive(u, true);
    } else if (path->HasPassedNode(p, u->m_SteerTarget, steerFlag) && !u->AdvancePathNode()) {
        // Reached when the node is passed and no further one follows. With another move beneath,
        // the last node is treated the same way, so the unit walks through it without having to
        // come close.
        return MoveArrive(u, false);
    }

    // Walk.
    if (OrderCallback done = o->GetDoneCallback())
        if (done(u, dist, o->GetDoneArgument()))
            return u->FinishOrder();
    // The positions at the start of the step, after steering and at its end are kept separately.
    u->m_StepStartPos = u->m_Position;
    // Fetched again, since the callback ran in between and may have cleared the path.
    path = u->m_pPath;
    if (path == nullptr)
        return;
    // Remembered before the path is refined and the line checked. If the count differs at the end,
    // the path changed shape and following the steering target is switched off.
    const uint32_t nodes = path->GetNodeCount();
    path->Refine(p);
    u->CheckLine(0);
    u->CheckObstacles();
    // Speed is settled before the steering, and the animation and its rate after it.
    u->SelectMoveSpeed(m, o, target, near, dist);
    u->Steer(m);
    u->SelectMoveAnimation(m, o);
    u->m_StepSteerPos = u->m_Position;
    u->UpdateMoveAnimationRate(m);
    if (u->m_pPath != nullptr && u->m_pPath->GetNodeCount() != nodes)
        u->m_FollowSteer = 0;
    u->m_StepEndPos = u->m_Position;
}

void StepFaceOrder(Unit* u, uint32_t)
{
    if (!u->CanBeOrdered()) {
        u->FinishOrder();
        return;
    }
    const Order* o = u->GetCurrentOrder();
    // The face order keeps its point in the same two words as a move order. Height is ignored, so
    // the unit turns about the vertical alone.
    Z_Vector dir(o->GetFloat(MOVE_GOAL_X) - u->m_Position.x, o->GetFloat(MOVE_GOAL_Y) - u->m_Position.y, 0.0f);
    const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y);
    // The unit stands on the point itself. There is no direction to turn to, and the division
    // below would fail.
    if (len <= 0.0f) {
        u->FinishOrder();
        return;
    }
    dir = Z_Vector(dir.x / len, dir.y / len, 0.0f);
    u->TurnToward(dir, 1);
    Z_Vector facing;
    u->GetForward(facing);
    facing.z = 0.0f;
    // The facing is normalised before the comparison. With the wanted direction (1, 0), a unit 1
    // degree off has a y of about 0.017, over the limit of 0.01, and goes on turning; at half a
    // degree it is about 0.009 and the order ends.
    const float fl = std::sqrt(facing.x * facing.x + facing.y * facing.y);
    if (fl > 0.0f && std::fabs(facing.x / fl - dir.x) <= 0.01f && std::fabs(facing.y / fl - dir.y) <= 0.01f)
        u->FinishOrder();
}
