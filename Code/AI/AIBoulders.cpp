#include "AI/AIBoulders.h"

#include <cmath>

#include "AI/AIManager.h"
#include "AI/AIUnitQueries.h"
#include "AI/EconomyQueries.h"
#include "Game/GameClock.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingData.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "World/ObjectManager.h"
#include "World/PathingRegionMap.h"
#include "World/Terrain.h"
#include "World/WorldObject.h"

namespace {

// A slope gentler than this does not carry a boulder far; the target must
// lie within this cosine of the way down; a friend this near the boulder's
// line (and short of a little past the target) is in the way.
constexpr float kLeastSlope = 0.15f;
constexpr float kDownhillCosine = 0.7f;
constexpr float kCorridorHalfWidth = 3.0f;
constexpr float kCorridorBeyond = 2.0f;

bool IsHorseKind(int32_t kind)
{
    return kind == 79 || kind == 81 || kind == 82;
}

float Ground2(const Z_Vector& a, const Z_Vector& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// A unit the player may send to push: a soldier of its own on foot, out of
// buildings and walking groups, free of a fight and of a mission script.
bool CanPush(Unit* u)
{
    return AIUnitQueries::IsLiving(u) && !IsPeasantType(u) && !IsHorseKind(u->m_Kind) && !u->m_Riding &&
           u->m_pMount == nullptr && u->m_pBuilding == nullptr && u->m_pPathingGroup == nullptr &&
           !u->IsEngaged() && !AIUnitQueries::IsScriptOrder(u) && u->CanBeOrdered();
}

// Whether the point lies in the boulder's way down to the target.
bool InTheWay(const Z_Vector& boulder, const Z_Vector& way, float reach, const Z_Vector& point)
{
    const float rx = point.x - boulder.x, ry = point.y - boulder.y;
    const float along = rx * way.x + ry * way.y;
    if (along <= 0.0f || along > reach + kCorridorBeyond)
        return false;
    const float lx = rx - way.x * along, ly = ry - way.y * along;
    return lx * lx + ly * ly < kCorridorHalfWidth * kCorridorHalfWidth;
}

// Any unit or building of the player or its allies (the pusher aside) in
// the way.
bool FriendInTheWay(int32_t player, const Unit* pusher, const Z_Vector& boulder, const Z_Vector& way, float reach)
{
    for (int32_t s = 0; s < AI_SLOT_COUNT; ++s) {
        if (s != player && !PlayerManager::AreAllies(s, player))
            continue;
        uint32_t cursor = 0;
        for (Unit* u = UnitManager::FirstPlayerUnit(s, &cursor); u; u = UnitManager::NextPlayerUnit(s, &cursor))
            if (u != pusher && AIUnitQueries::IsLiving(u) && InTheWay(boulder, way, reach, u->m_Position))
                return true;
        for (Building* b = BuildingManager::GetFirstOfPlayer(s, &cursor); b;
             b = BuildingManager::GetNextOfPlayer(s, &cursor))
            if (!b->IsDead() && InTheWay(boulder, way, reach, b->m_Position))
                return true;
    }
    return false;
}

// The nearest enemy unit or building below the boulder along its way down.
GameObject* TargetBelow(int32_t player, const Z_Vector& boulder, float ground, const Z_Vector& down,
                        const Terrain& terrain)
{
    GameObject* best = nullptr;
    float bestD = AIBoulders::kTargetReach * AIBoulders::kTargetReach;
    auto consider = [&](GameObject* o) {
        const float d = Ground2(o->m_Position, boulder);
        if (d >= bestD || !(d > 0.0f))
            return;
        if (terrain.GetHeight(o->m_Position.x, o->m_Position.y) > ground - AIBoulders::kLeastDrop)
            return;
        const float inv = 1.0f / std::sqrt(d);
        const float cosine = ((o->m_Position.x - boulder.x) * down.x + (o->m_Position.y - boulder.y) * down.y) * inv;
        if (cosine < kDownhillCosine)
            return;
        best = o;
        bestD = d;
    };
    for (int32_t s = 0; s < AI_SLOT_COUNT; ++s) {
        if (s == player || PlayerManager::AreAllies(s, player))
            continue;
        uint32_t cursor = 0;
        for (Unit* u = UnitManager::FirstPlayerUnit(s, &cursor); u; u = UnitManager::NextPlayerUnit(s, &cursor))
            if (AIUnitQueries::IsLiving(u) && !IsHorseKind(u->m_Kind))
                consider(u);
        for (Building* b = BuildingManager::GetFirstOfPlayer(s, &cursor); b;
             b = BuildingManager::GetNextOfPlayer(s, &cursor))
            if (!b->IsDead() && BuildingData::IsAttackable(b->GetRow()) != 0)
                consider(b);
    }
    return best;
}

// The player's nearest soldier that may push, within reach of the boulder.
Unit* NearestPusher(int32_t player, const Z_Vector& boulder)
{
    Unit* best = nullptr;
    float bestD = AIBoulders::kPusherReach * AIBoulders::kPusherReach;
    uint32_t cursor = 0;
    for (Unit* u = UnitManager::FirstPlayerUnit(player, &cursor); u; u = UnitManager::NextPlayerUnit(player, &cursor)) {
        const float d = Ground2(u->m_Position, boulder);
        if (d < bestD && CanPush(u)) {
            best = u;
            bestD = d;
        }
    }
    return best;
}

// The pusher can walk to the stand: both lie in one connected piece of the
// ground its kind walks on.
bool CanWalkTo(const Unit* u, const Z_Vector& point)
{
    const PathingRegionMap* map = gLevel.GetPathingCategoryGrid(u->GetPathingCategory());
    if (map == nullptr)
        return false;
    const uint32_t from = map->GetRegionId(map->GetRegionAt(u->m_Position.x, u->m_Position.y));
    const uint32_t to = map->GetRegionId(map->GetRegionAt(point.x, point.y));
    return to != REGION_NONE && from == to;
}

// Whether one of the player's soldiers is still on its way to push. A push
// that has not come off in kPushPatience (the soldier cannot get within
// reach of the boulder) is taken back with the soldier's orders, so that
// its war party has it again.
bool PushUnderWay(int32_t player)
{
    bool underWay = false;
    const uint32_t now = gGameClock.GetGameTime();
    uint32_t cursor = 0;
    for (Unit* u = UnitManager::FirstPlayerUnit(player, &cursor); u; u = UnitManager::NextPlayerUnit(player, &cursor)) {
        if (!AIUnitQueries::IsLiving(u))
            continue;
        const int32_t at = u->FindOrder(ORDER_PUSH_BOULDER, 1);
        const Order* push = at >= 0 ? u->GetOrderAt(at) : nullptr;
        if (push == nullptr)
            continue;
        const uint32_t given = static_cast<uint32_t>(push->GetInt(AIBoulders::kPushGivenWord));
        if (given != 0 && now - (given - 1) > AIBoulders::kPushPatience)
            u->ClearOrders();
        else
            underWay = true;
    }
    return underWay;
}

}  // namespace

namespace AIBoulders {

AIBoulderPush FindPush(int32_t player)
{
    AIBoulderPush push;
    const Terrain* terrain = gLevel.GetTerrain();
    if (terrain == nullptr || player < 0 || PushUnderWay(player))
        return push;
    Z_List<WorldObject*>::Node* node = nullptr;
    for (WorldObject* w = ObjectManager::GetFirst(&node); w != nullptr; w = ObjectManager::GetNext(&node)) {
        if (w->m_Removed || !w->IsKind41Group() || !w->IsPushable() || !w->m_AtRest)
            continue;
        const Z_Vector at = w->m_Position;
        Z_Vector normal;
        const float ground = terrain->GetHeightAndNormal(at.x, at.y, &normal);
        const float slope = std::sqrt(normal.x * normal.x + normal.y * normal.y);
        if (slope < kLeastSlope)
            continue;
        const Z_Vector down(normal.x / slope, normal.y / slope, 0.0f);
        GameObject* target = TargetBelow(player, at, ground, down, *terrain);
        if (target == nullptr)
            continue;
        Unit* pusher = NearestPusher(player, at);
        if (pusher == nullptr)
            continue;
        const float reach = std::sqrt(Ground2(target->m_Position, at));
        const Z_Vector way((target->m_Position.x - at.x) / reach, (target->m_Position.y - at.y) / reach, 0.0f);
        if (FriendInTheWay(player, pusher, at, way, reach))
            continue;
        // Just inside the push's reach, on the far side from the target.
        const float back = 0.9f * (pusher->GetFootprintRadius() + w->m_Radius);
        const Z_Vector stand(at.x - way.x * back, at.y - way.y * back, 0.0f);
        if (!CanWalkTo(pusher, stand))
            continue;
        push.m_Boulder = w;
        push.m_Pusher = pusher;
        push.m_Target = target;
        push.m_Stand = stand;
        return push;
    }
    return push;
}

void OrderPush(const AIBoulderPush& push)
{
    if (push.m_Boulder == nullptr || push.m_Pusher == nullptr)
        return;
    Unit* u = push.m_Pusher;
    // The push waits under the walk round to the stand.
    Order order = EconomyQueries::TargetOrder(ORDER_PUSH_BOULDER, push.m_Boulder, 0);
    order.SetInt(kPushGivenWord, static_cast<int32_t>(gGameClock.GetGameTime() + 1));
    u->PushOrder(order, 0);
    u->PushMoveToPoint(push.m_Stand.x, push.m_Stand.y, 1, 1, 2, 0.3f, nullptr, 0);
}

int32_t RollBouldersAtEnemies(int32_t player)
{
    const AIBoulderPush push = FindPush(player);
    if (push.m_Boulder == nullptr)
        return 0;
    OrderPush(push);
    return 1;
}

}  // namespace AIBoulders
