// What peasants and pack horses carry: piles dropped on the ground and the
// loads credited or dropped when a peasant's order changes.
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "World/ObjectManager.h"
#include "World/WorldObject.h"
#include "z_standard/Z_Fixed.h"

namespace {

constexpr int32_t kWaterPile = 50;
constexpr int32_t kRicePile = 55;
constexpr int32_t kRiceCarry = 62;   // the rice-carrying animation
constexpr int32_t kWaterCarry = 67;  // the water-carrying animation

// Amounts are in thousandths of a unit, as peasants and horses carry them, while the pile takes
// whole units in fixed point: 1500 is stored as 1.5. Returns null when no object could be made.
WorldObject* DropPile(int32_t kind, uint32_t amount, float x, float y)
{
    if (!ObjectManager::IsInitialised())
        return nullptr;
    WorldObject* pile = ObjectManager::CreateObject(kind, -1, Z_Matrix(Z_Vector(x, y, 0.0f), Z_Quaternion()), -1);
    if (pile != nullptr)
        pile->SetAmount(Z_ToFixed(static_cast<double>(amount) / 1000.0));
    return pile;
}

// The most a pile of the kind holds, in thousandths (at least one unit).
uint32_t PileCapacity(int32_t kind)
{
    const void* row = gDatLoader.FindRow(DAT_Objects, kind);
    // A missing row and a capacity of zero or less both fall back to 1000. The drop loops below
    // rely on this: with a capacity of 0 they would take nothing from the horse and never end.
    const int32_t units = row != nullptr ? static_cast<const DatObjectsRow*>(row)->c6 : 0;
    return units > 0 ? static_cast<uint32_t>(units) * 1000u : 1000u;
}

}  // namespace

WorldObject* Unit::DropRicePile(uint32_t amount) { return DropPile(kRicePile, amount, m_Position.x, m_Position.y); }
WorldObject* Unit::DropWaterPile(uint32_t amount) { return DropPile(kWaterPile, amount, m_Position.x, m_Position.y); }
WorldObject* Unit::DropRicePileAt(uint32_t amount, float x, float y) { return DropPile(kRicePile, amount, x, y); }
WorldObject* Unit::DropWaterPileAt(uint32_t amount, float x, float y) { return DropPile(kWaterPile, amount, x, y); }

void Unit::DropAllWater()
{
    // A peasant with no water of its own returns here, before the horse is looked at.
    if (!IsPeasantKind(m_Kind) || m_Water == 0)
        return;
    DropWaterPile(m_Water);
    m_Water = 0;
    Unit* horse = m_pClaimedHorse;
    if (horse == nullptr || horse->m_Water == 0)
        return;
    const uint32_t cap = PileCapacity(kWaterPile);
    // The horse's load is split into piles laid side by side. With a capacity of 1000 and a load
    // of 2500 it drops 1000, 1000 and 500 at x offsets of -0.5, 0 and +0.5.
    for (uint32_t k = 1; horse->m_Water > 0; ++k) {
        const uint32_t pile = horse->m_Water < cap ? horse->m_Water : cap;
        horse->DropWaterPileAt(pile, horse->m_Position.x - 1.0f + 0.5f * static_cast<float>(k),
                               horse->m_Position.y - 0.5f);
        horse->m_Water -= pile;
    }
}

void Unit::DropAllRice()
{
    if (!IsPeasantKind(m_Kind) || m_Rice == 0)
        return;
    DropRicePile(m_Rice);
    m_Rice = 0;
    Unit* horse = m_pClaimedHorse;
    if (horse == nullptr || horse->m_Rice == 0)
        return;
    const uint32_t cap = PileCapacity(kRicePile);
    // Split as for water but spaced 0.6 apart, so the first three piles lie at x offsets of -0.6,
    // 0 and +0.6.
    for (uint32_t k = 1; horse->m_Rice > 0; ++k) {
        const uint32_t pile = horse->m_Rice < cap ? horse->m_Rice : cap;
        horse->DropRicePileAt(pile, horse->m_Position.x - 1.2f + 0.6f * static_cast<float>(k),
                              horse->m_Position.y - 0.5f);
        horse->m_Rice -= pile;
    }
}

// Settles what a peasant carries when it is given a new order. The order's kind decides which
// goods are settled, and the current animation decides how: a peasant in the matching carrying
// animation has the load credited to its owner, otherwise the load is dropped on the ground.
void Unit::OnOrderChangeLoads(const Order* order)
{
    if (!IsPeasantKind(m_Kind) || order == nullptr)
        return;
    const int32_t k = order->m_Kind;
    if (k < 2 || k > 35)
        return;
    const bool secondFlag = order->m_Reserved != 0;  // the order's second flag word
    // These orders leave the loads with the peasant. A move does so only while its second flag is
    // clear.
    if ((k == ORDER_MOVE && !secondFlag) || k == 5 || (k >= 20 && k <= 23) || k == 26 || (k >= 28 && k <= 33))
        return;
    Player* owner = PlayerManager::GetPlayer(m_Owner);
    // Only a claimed warhorse adds its load to the credit.
    Unit* horse = (m_pClaimedHorse != nullptr && m_pClaimedHorse->m_Kind == KIND_WARHORSE) ? m_pClaimedHorse : nullptr;
    auto creditRice = [&] {
        // Both loads are added before the division, so their fractions count together: 600 and 700
        // credit 1 unit, where dividing each alone would credit none. The remaining 300 is not
        // kept.
        uint32_t total = m_Rice + (horse ? horse->m_Rice : 0u);
        if (owner != nullptr)
            owner->AddRice(total / 1000u, 1);
        m_Rice = 0;
        if (horse)
            horse->m_Rice = 0;
    };
    auto creditWater = [&] {
        uint32_t total = m_Water + (horse ? horse->m_Water : 0u);
        if (owner != nullptr)
            owner->AddWater(total / 1000u, 1);
        m_Water = 0;
        if (horse)
            horse->m_Water = 0;
    };
    const int32_t state = GetAnimation();
    // These kinds settle rice alone and leave any water with the peasant; the next group does the
    // reverse.
    if (k == 9 || k == 12 || k == 15 || k == 24) {
        if (state == kRiceCarry) {
            creditRice();
            ReleaseBuildingSlot();
        } else {
            DropAllRice();
        }
    } else if (k == 11 || k == 16) {
        if (state == kWaterCarry) {
            creditWater();
            ReleaseBuildingSlot();
        } else {
            DropAllWater();
        }
    } else if (state == kRiceCarry || state == kWaterCarry) {
        // For the other orders either carrying animation credits both goods, and the slot is
        // released once.
        creditRice();
        creditWater();
        ReleaseBuildingSlot();
    } else {
        DropAllRice();
        DropAllWater();
    }
}
