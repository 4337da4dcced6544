// The game data the economy planner reads, by role:
//
//   Buildings:  C25 / C26 rice / water price, C27 build time, the six
//               training entries; C60 rank base and C61 rank category of a
//               building request, C62 required tech level, C63 base-building
//               flag, C64 clustering flag, C65 docking capacity, C66 points
//               price.
//   BuildingTechTree: C1..C4 the prerequisite building kinds (-1 none).
//   Units:      C29 / C30 rice / water price, C47 points price, C59 the
//               produced-directly flag, C21 / C22 the weapons. The buildings
//               that train a kind are the first three kinds (in kind order)
//               whose training entries output it.
//   UnitToUnitAndBattleGear: C1 the plain entry of a kind, C2..C4 its three
//               geared entries; UnitAndBattleGear: C1 unit kind, C2 gear.
//   BattleGear: C1 / C2 rice / water price, C4 acquisition type.
//   Techniques: C1 paid in Yang, C2 points price, C4 clan, C5..C8 the unit
//               kinds improved, C11 research building, C12 effect type.
//   Clans:      C3 / C4 rice / water a gatherer carries, C26 heroes (and
//               points) in Yang.
// Rows outside a table read as "none" (-1 kinds, 0 prices).
#pragma once

#include <cstdint>

#include "Data/DatLoader.h"

namespace EconomyData {

constexpr int32_t TECH_TREE_PREREQUISITES = 4;
// Half the side of the square around a start position whose rice paddies
// make the player's rice centre, the base point of its huts and towers.
constexpr float RICE_CENTRE_REACH = 64.0f;
constexpr int32_t UNIT_PRODUCERS = 3;
constexpr int32_t UNIT_GEARS = 3;

const DatBuildingsRow* Building(int32_t kind);
int32_t BuildingRice(int32_t kind);
int32_t BuildingWater(int32_t kind);
int32_t BuildingPoints(int32_t kind);
int32_t BuildingRankBase(int32_t kind);
int32_t BuildingRankCategory(int32_t kind);
int32_t BuildingLevel(int32_t kind);
// The clan that builds the kind; -1 for a kind without a row.
int32_t BuildingClan(int32_t kind);
int32_t IsBaseBuilding(int32_t kind);
int32_t IsClusterBuilding(int32_t kind);
int32_t DockCapacity(int32_t kind);
// The unit kind a docking building takes in; -1 for none.
int32_t DockUnitKind(int32_t kind);
// The units the crypt (building 43) summons: 31, 32 and 33 for its summon
// kinds 0, 1 and 2.
constexpr int32_t CRYP_BUILDING = 43;
inline bool IsCrypSummonKind(int32_t kind) { return kind >= 31 && kind <= 33; }
int32_t Prerequisite(int32_t kind, int32_t index);

const DatUnitsRow* Unit(int32_t kind);
int32_t UnitRice(int32_t kind);
int32_t UnitWater(int32_t kind);
int32_t UnitPoints(int32_t kind);
int32_t IsProducedDirectly(int32_t kind);
int32_t UnitWeapon(int32_t kind);
// The index-th building kind of the clan that trains the kind (-1 none);
// with clan -1 every clan's kinds count, in id order. A kind that several
// clans train (every clan's hall makes the soldier) has more producers than
// a player looks at, and a player can build only its own clan's kinds.
int32_t Producer(int32_t kind, int32_t index, int32_t clan = -1);
// Producer(kind, i, clan) for i = 0 .. count - 1 in one pass over the buildings.
void Producers(int32_t kind, int32_t clan, int32_t* out, int32_t count);

int32_t PlainEntry(int32_t kind);
// Geared entry 0..2 of the kind.
int32_t GearedEntry(int32_t kind, int32_t index);
int32_t EntryKind(int32_t entry);
int32_t EntryGear(int32_t entry);
// The kind's index-th battle gear (-1 none).
int32_t UnitGear(int32_t kind, int32_t index);

int32_t GearRice(int32_t gear);
int32_t GearWater(int32_t gear);
int32_t GearPoints(int32_t gear);
int32_t GearType(int32_t gear);
// The building kind where gear of the acquisition type is fitted (types 0,
// 1, 9..14 and 16); -1 for the types fitted elsewhere or by units.
int32_t GearBuildingOfType(int32_t type);
// The building kind where the gear is fitted to a unit of the kind: the one
// building of the gear's type, whichever kind takes it there (the units
// take gear where the building offers its type, clan 2's gear houses too);
// -1 when no building fits it.
int32_t GearBuildingFor(int32_t kind, int32_t gear);
// 0 when the gear is fitted to the kind only at a building of another clan
// than the given one: a player never builds another clan's kinds.
int32_t IsGearObtainable(int32_t kind, int32_t gear, int32_t clan);

int32_t ClanRiceAmount(int32_t clan);
int32_t ClanWaterAmount(int32_t clan);
int32_t ClanPaysHeroesInYang(int32_t clan);

// Clan kinds (clan 0 / 2 / 3 / 5; -1 for another clan).
int32_t ClanPeasant(int32_t clan);
int32_t ClanHut(int32_t clan);
int32_t ClanWell(int32_t clan);
int32_t ClanExtraHousing(int32_t clan);
int32_t ClanWatchtower(int32_t clan);
int32_t ClanKeep(int32_t clan);
int32_t ClanStable(int32_t clan);
int32_t ClanBasicUnit(int32_t clan);
int32_t IsPeasantKind(int32_t kind);
int32_t IsHutKind(int32_t kind);
int32_t IsTowerKind(int32_t kind);
int32_t IsHeroKind(int32_t kind);

}  // namespace EconomyData
