/*
 * Answers the planner's questions straight from the game's managers, setup and objects, keeping no
 * state of its own between calls. The building questions turn away negative kinds before they
 * reach BuildingManager. The paddy search combines the growth and distance helpers while it walks
 * the object list. The order readers give a neutral answer for a unit without an order, and
 * TargetOrder builds orders in the layout that CurrentOrderMode reads.
 */
#include "AI/EconomyQueries.h"

#include <cmath>

#include "UnitsAndBuildings/BattleGearItem.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Game/GameSetup.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "World/GameObject.h"
#include "World/ObjectManager.h"
#include "World/WorldObject.h"

namespace EconomyQueries {

Player* PlayerOf(int32_t player)
{
    return PlayerManager::GetPlayer(player);
}

int32_t ClanOf(int32_t player)
{
    const Player* p = PlayerOf(player);
    return p != nullptr ? p->GetClan() : -1;
}

uint32_t OwnedCount(int32_t player, int32_t kind)
{
    return kind >= 0 ? BuildingManager::GetKindCount(player, kind) : 0;
}

int32_t Owns(int32_t player, int32_t kind)
{
    return OwnedCount(player, kind) > 0 ? 1 : 0;
}

int32_t Constructing(int32_t player, int32_t kind)
{
    return kind >= 0 ? BuildingManager::IsKindUnderConstruction(player, kind) : 0;
}

int32_t IsGameTypeThree()
{
    return gGameSetup.GameType == 3 ? 1 : 0;
}

float Distance2(const Z_Vector& a, const Z_Vector& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    // Left squared to save a root, so callers must compare it with a squared radius: offsets 3 and
    // 4 give 25, not 5.
    return dx * dx + dy * dy;
}

Z_Vector PositionOf(GameObject* object)
{
    Z_Vector p;
    object->GetPosition(p);
    return p;
}

Z_Vector Toward(const Z_Vector& from, const Z_Vector& to)
{
    Z_Vector d(to.x - from.x, to.y - from.y, 0.0f);
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // Coinciding points skip the division by zero and return the zero vector. Otherwise an offset
    // of (3, 4) has length 5 and becomes (0.6, 0.8).
    if (length > 0.0f) {
        d.x /= length;
        d.y /= length;
    }
    return d;
}

float PaddyGrowth(const WorldObject* paddy)
{
    const int32_t most = paddy->GetMaxAmount();
    // The casts keep the fraction, 30 of 40 giving 0.75 where integer division would give 0. A
    // paddy with no maximum counts as ungrown.
    return most > 0 ? static_cast<float>(paddy->GetAmount()) / static_cast<float>(most) : 0.0f;
}

WorldObject* NearestPaddy(const Z_Vector& point, float radius, float least, bool strictly)
{
    WorldObject* best = nullptr;
    float bestD = 0.0f;
    Z_List<WorldObject*>::Node* node = nullptr;
    for (WorldObject* o = ObjectManager::GetFirst(&node); o != nullptr; o = ObjectManager::GetNext(&node)) {
        if (!o->IsRicePaddy())
            continue;
        const float g = PaddyGrowth(o);
        // With least at 0.5, a paddy at exactly 0.5 passes unless strictly is set.
        if (strictly ? !(g > least) : !(g >= least))
            continue;
        const float d = Distance2(PositionOf(o), point);
        // A paddy exactly on the radius still counts.
        if (radius > 0.0f && d > radius * radius)
            continue;
        // The null test lets the first match in; against the starting bestD of 0 no distance could
        // be smaller.
        if (best == nullptr || d < bestD) {
            best = o;
            bestD = d;
        }
    }
    return best;
}

int32_t HasScriptOrder(const Unit* unit)
{
    const Order* o = unit->GetCurrentOrder();
    return o != nullptr && o->m_Reserved != 0 ? 1 : 0;
}

int32_t CurrentOrderKind(const Unit* unit)
{
    const Order* o = unit->GetCurrentOrder();
    return o != nullptr ? o->m_Kind : ORDER_NONE;
}

int32_t CurrentOrderMode(const Unit* unit)
{
    const Order* o = unit->GetCurrentOrder();
    return o != nullptr ? o->GetInt(28) : 0;
}

int32_t GearOf(const Unit* unit)
{
    // Unlike the order readers above, this accepts a null unit and answers -1.
    const BattleGearItem* g = unit != nullptr ? unit->GetBattleGear() : nullptr;
    return g != nullptr ? g->m_GearId : -1;
}

Order TargetOrder(int32_t kind, const GameObject* target, int32_t mode)
{
    Order o;
    o.m_Kind = kind;
    o.m_Priority = 1;
    o.m_bDirect = 1;
    o.m_Modifier = 1;
    // 0xFFFF fills the handle word when there is no target, as it does for the unused second
    // handle at 24. The mode goes to 28, where CurrentOrderMode looks for it.
    o.SetInt(20, target != nullptr ? target->GetHandle() : 0xFFFF);
    o.SetInt(24, 0xFFFF);
    o.SetInt(28, mode);
    return o;
}

}  // namespace EconomyQueries
