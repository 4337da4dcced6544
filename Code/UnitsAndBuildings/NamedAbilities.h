// The ability rows ("Data_Abilities") the game creates or reads by number,
// not through another row: the rules below name them here, and the content
// check fails a game folder in which one of them has no row.
#pragma once

#include <cstdint>
#include <utility>

// The sacrificer's offering: its row's rice (C30) and water (C33) go to
// the owner.
constexpr int32_t ABILITY_SACRIFICE = 6;
// The watchtower specials of clans 0, 3 and 5, fired at the tower's top.
constexpr int32_t ABILITY_TOWER_CLAN0 = 33;
constexpr int32_t ABILITY_TOWER_CLAN3 = 119;
constexpr int32_t ABILITY_TOWER_CLAN5 = 146;
// The clan-2 tower's lightning where it comes down (its C11 also the
// radius of the target search).
constexpr int32_t ABILITY_TOWER_LIGHTNING = 72;
// The serpent raiser's raise of a corpse.
constexpr int32_t ABILITY_SERPENT_RAISE = 85;
// The crypt's storm and a mission's lightning where a bolt lands.
constexpr int32_t ABILITY_STORM_STRIKE = 169;

// The tower special of a clan other than 2; -1 for a clan without one.
constexpr int32_t TowerAbilityOfClan(int32_t clan)
{
    return clan == 0 ? ABILITY_TOWER_CLAN0
                     : clan == 3 ? ABILITY_TOWER_CLAN3 : clan == 5 ? ABILITY_TOWER_CLAN5 : -1;
}

// Every ability named above, with what the game does with it.
inline constexpr std::pair<int32_t, const char*> kNamedAbilities[] = {
    {ABILITY_SACRIFICE, "the sacrificer's offering"},
    {ABILITY_TOWER_CLAN0, "the clan-0 tower special"},
    {ABILITY_TOWER_LIGHTNING, "the clan-2 tower's lightning"},
    {ABILITY_SERPENT_RAISE, "the serpent raiser's raise"},
    {ABILITY_TOWER_CLAN3, "the clan-3 tower special"},
    {ABILITY_TOWER_CLAN5, "the clan-5 tower special"},
    {ABILITY_STORM_STRIKE, "the storm's strike"},
};
