/*
 * Builds a unit's price from its DAT_Units row, then tests or takes that price against a player's
 * rice, water and yin or yang. AtBuilding starts from Plain and replaces rice and water alone, so
 * the points stay the row's. CanPay and Pay each read the cost switch, and Pay does not repeat
 * CanPay's test.
 */
#include "UnitsAndBuildings/UnitPrice.h"

#include "Data/DatLoader.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/UnitManager.h"

UnitPrice UnitPrice::Plain(int32_t kind, int32_t clan)
{
    UnitPrice p;
    p.yin = PaysInYin(clan);
    const auto* row = static_cast<const DatUnitsRow*>(gDatLoader.FindRow(DAT_Units, kind));
    if (row == nullptr)
        return p;
    p.rice = static_cast<int32_t>(row->c29);
    p.water = static_cast<int32_t>(row->c30);
    p.points = row->pointsPrice;
    return p;
}

UnitPrice UnitPrice::AtBuilding(const Player& player, int32_t kind, int32_t buildingKind)
{
    UnitPrice p = Plain(kind, player.GetClan());
    if (gDatLoader.FindRow(DAT_Units, kind) == nullptr)
        return p;
    p.rice = UnitManager::GetRiceCost(player.m_Index, kind, buildingKind);
    p.water = UnitManager::GetWaterCost(player.m_Index, kind, buildingKind);
    return p;
}

int32_t UnitPrice::CanPay(const Player& player) const
{
    // With the cost switch off nothing is checked or paid.
    if (!PlayerManager::GetBuildChecks())
        return 1;
    // Compared in 64 bits, so a negative price counts as covered instead of wrapping to a huge
    // unsigned number.
    const int64_t held = yin ? player.GetYin() : player.GetYang();
    return held >= points && static_cast<int64_t>(player.GetRice()) >= rice &&
                   static_cast<int64_t>(player.GetWater()) >= water
               ? 1
               : 0;
}

void UnitPrice::Pay(Player& player) const
{
    if (!PlayerManager::GetBuildChecks())
        return;
    player.SubtractRice(static_cast<uint32_t>(rice > 0 ? rice : 0));
    player.SubtractWater(static_cast<uint32_t>(water > 0 ? water : 0));
    // Points are capped at the store: a price of 50 with 30 held spends 30.
    const uint32_t n = static_cast<uint32_t>(points > 0 ? points : 0);
    const uint32_t held = yin ? player.GetYin() : player.GetYang();
    if (yin)
        player.SpendYin(n < held ? n : held);
    else
        player.SpendYang(n < held ? n : held);
}
