// The ability rows ("Data_Abilities") the game creates or reads by number,
// not through another row: the rules below name them here, and the content
// check fails a game folder in which one of them has no row.
#pragma once

#include <cstdint>
#include <utility>

// The sacrificer's offering: its row's rice (C30) and water (C33) go to
// the owner.
constexpr int32_t ABILITY_SACRIFICE = 6;
// The crypt units' three gifts (stamina, healing, sight): each costs the
// giver the first target's stamina, and a giver below 25 stamina gives none.
constexpr int32_t ABILITY_CRYP_GIFT_STAMINA = 14;
constexpr int32_t ABILITY_CRYP_GIFT_HEALING = 15;
constexpr int32_t ABILITY_CRYP_GIFT_SIGHT = 16;
// The docking building's summon: its Yang price (C28) is paid when a full
// dock is released.
constexpr int32_t ABILITY_DOCK_SUMMON = 29;
// The watchtower specials of clans 0, 3 and 5, fired at the tower's top.
constexpr int32_t ABILITY_TOWER_CLAN0 = 33;
constexpr int32_t ABILITY_TOWER_CLAN3 = 119;
constexpr int32_t ABILITY_TOWER_CLAN5 = 146;
// Befriending a wild horse.
constexpr int32_t ABILITY_TAME = 43;
// The clan-2 tower's lightning where it comes down (its C11 also the
// radius of the target search).
constexpr int32_t ABILITY_TOWER_LIGHTNING = 72;
// Raising the fallen: the dead stand up again.
constexpr int32_t ABILITY_RESURRECT = 77;
// The serpent raiser's raise of a corpse.
constexpr int32_t ABILITY_SERPENT_RAISE = 85;
// A slowing ability that holds no target in place.
constexpr int32_t ABILITY_NO_HOLD = 97;
// A spawn that stops at its kind's limit.
constexpr int32_t ABILITY_SPAWN_LIMITED = 123;
// A bonus that counts only while its unit runs.
constexpr int32_t ABILITY_RUNNING_BONUS = 130;
// Turning an enemy unit to the caster's side.
constexpr int32_t ABILITY_CONVERT = 145;
// The crypt's storm: C11 the search half-size, C14 the strike slots.
constexpr int32_t ABILITY_CRYPT_STORM = 147;
// A gear grant that stops at one per target.
constexpr int32_t ABILITY_GRANT_LIMITED = 158;
// The crypt's storm and a mission's lightning where a bolt lands.
constexpr int32_t ABILITY_STORM_STRIKE = 169;
// A ward that gathers its targets again wherever its host goes.
constexpr int32_t ABILITY_HOSTED_REGATHER = 170;
// The far sight of a unit of kind 38: over sight-blocking ground while on.
constexpr int32_t ABILITY_FAR_SIGHT = 178;

// The tower special of a clan other than 2; -1 for a clan without one.
constexpr int32_t TowerAbilityOfClan(int32_t clan)
{
    return clan == 0 ? ABILITY_TOWER_CLAN0
                     : clan == 3 ? ABILITY_TOWER_CLAN3 : clan == 5 ? ABILITY_TOWER_CLAN5 : -1;
}

// Every ability named above, with what the game does with it.
inline constexpr std::pair<int32_t, const char*> kNamedAbilities[] = {
    {ABILITY_SACRIFICE, "the sacrificer's offering"},
    {ABILITY_CRYP_GIFT_STAMINA, "the crypt unit's gift of stamina"},
    {ABILITY_CRYP_GIFT_HEALING, "the crypt unit's gift of healing"},
    {ABILITY_CRYP_GIFT_SIGHT, "the crypt unit's gift of sight"},
    {ABILITY_DOCK_SUMMON, "the docking building's summon price"},
    {ABILITY_TOWER_CLAN0, "the clan-0 tower special"},
    {ABILITY_TAME, "befriending a wild horse"},
    {ABILITY_TOWER_LIGHTNING, "the clan-2 tower's lightning"},
    {ABILITY_RESURRECT, "raising the fallen"},
    {ABILITY_SERPENT_RAISE, "the serpent raiser's raise"},
    {ABILITY_NO_HOLD, "the slowing that holds no one"},
    {ABILITY_TOWER_CLAN3, "the clan-3 tower special"},
    {ABILITY_SPAWN_LIMITED, "the spawn limited by kind"},
    {ABILITY_RUNNING_BONUS, "the running bonus"},
    {ABILITY_CONVERT, "turning an enemy unit"},
    {ABILITY_TOWER_CLAN5, "the clan-5 tower special"},
    {ABILITY_CRYPT_STORM, "the crypt's storm"},
    {ABILITY_GRANT_LIMITED, "the gear grant limited per target"},
    {ABILITY_STORM_STRIKE, "the storm's strike"},
    {ABILITY_HOSTED_REGATHER, "the ward that follows its host"},
    {ABILITY_FAR_SIGHT, "the far sight of kind 38"},
};
