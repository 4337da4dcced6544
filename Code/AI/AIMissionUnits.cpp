/*
 * Answers small questions about a unit's size, class, weapon and orders, and searches a player's
 * buildings for the closest finished hut. Nothing is kept between calls. A null unit gets a fixed
 * answer: size 0.5, idle, and no to the other questions.
 */
#include "AI/AIMissionUnits.h"

#include "AI/EconomyData.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"

float AIMemberSize(const Unit* unit)
{
    if (unit == nullptr)
        return 0.5f;
    const float r = unit->GetFootprintRadius();
    return r > 0.5f ? r : 0.5f;
}

bool AIIsHealer(const Unit* unit)
{
    return unit != nullptr && unit->m_pKindData != nullptr && unit->m_pKindData->c99 == 1;
}

bool AIUsesRangedWeapon(const Unit* unit)
{
    return unit != nullptr && !unit->IsMeleeFighter();
}

bool AIIsIdle(const Unit* unit)
{
    const Order* o = unit != nullptr ? unit->GetCurrentOrder() : nullptr;
    // A null unit arrives here as a null order, so it counts as idle too.
    return o == nullptr || o->m_Kind == ORDER_IDLE;
}

bool AIIsGuarding(const Unit* unit)
{
    const Order* o = unit != nullptr ? unit->GetCurrentOrder() : nullptr;
    return o != nullptr && o->m_Kind == ORDER_GUARD;
}

bool AIHasAttackQueued(const Unit* unit)
{
    return unit != nullptr && unit->HasOrder(ORDER_ATTACK) != 0;
}

Building* AIFindNearestCompleteHut(int32_t player, const Z_Vector& point)
{
    const Player* p = PlayerManager::GetPlayer(player);
    if (p == nullptr)
        return nullptr;
    // The hut's building kind depends on the clan, so the player record is needed before the walk.
    const int32_t hutKind = EconomyData::ClanHut(p->GetClan());
    Building* best = nullptr;
    float bestD = 0.0f;
    uint32_t cursor = 0;
    for (Building* b = BuildingManager::GetFirstOfPlayer(player, &cursor); b != nullptr;
         b = BuildingManager::GetNextOfPlayer(player, &cursor)) {
        if (b->GetKind() != hutKind || !b->IsComplete())
            continue;
        const float d = AIGroundDistance2(b->m_Position, point);
        // Squared distances rank like real ones, so no root is taken. The strict comparison keeps
        // the building met first when two are equally near.
        if (best == nullptr || d < bestD) {
            best = b;
            bestD = d;
        }
    }
    return best;
}
