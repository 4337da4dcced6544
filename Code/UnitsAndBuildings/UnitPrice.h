// What a unit the keep or the crypt calls costs: rice, water and points
// (Yin for clans 2 and 3, Yang for clans 0 and 5, or always Yin for the
// crypt's summons), and the checks and payments on a player's stores.
#pragma once

#include <cstdint>

class Player;

struct UnitPrice
{
    int32_t rice = 0;
    int32_t water = 0;
    int32_t points = 0;
    int32_t yin = 0;  // 1: the points are Yin points, 0: Yang points

    // The plain Units-row prices of the kind, points in the clan's kind of
    // points; all 0 for a kind outside the table.
    static UnitPrice Plain(int32_t kind, int32_t clan);
    // Rice and water after the player's technique factors for the building
    // kind, the plain points price.
    static UnitPrice AtBuilding(const Player& player, int32_t kind, int32_t buildingKind);
    // Points are Yin for clans 2 and 3.
    static int32_t PaysInYin(int32_t clan) { return clan == 2 || clan == 3 ? 1 : 0; }

    // The player holds at least each of the three amounts (always, with the
    // player manager's cost switch off).
    int32_t CanPay(const Player& player) const;
    // Takes the three amounts (points never below 0); nothing with the cost
    // switch off.
    void Pay(Player& player) const;
};
