// The values of the game data that the unit core reads, each from its
// column of the Units, Clans or Techniques table:
//
//   Units:  C2 clan, C5 maximum health, C7 maximum stamina, C8 start-health
//           percentage, C9 start stamina, C10 sight range, C13 sight scale,
//           C14 shadow radius, C15 model ("Data_Models" id, -1 none), C16
//           flags (bit 0 always animate, bit 1 animate when seen), C17 target
//           rank, C18 footprint radius, C19 box height, C60 icon name, C90
//           support kind (1: a support unit), C94 mount kind, C95 herd size,
//           C96 presentation flags (bit 0 no wake), C97 melee flag;
//           C23..C28 hit-effect ids and C31..C36 damage factors, both in the
//           order of damage types 1, 5, 0, 3, 2, 4; C29 rice and C30 water
//           costs; C41 may lead horses;
//           C52 stamina regeneration per second, C54..C56, C88, C89 the five
//           command ids, C61 uphill and C62 downhill speed factors, C63 the
//           warhorse's throw chance, C64 flags (bit 1 no height penalty),
//           C69 regeneration cap fraction, C71 health regeneration rate, C72
//           running stamina cost per second, C75..C81 speed factors of
//           terrain types 0..6, C82 water speed factor, C84 Yin/Yang bonus
//           per point, C85 may consume, C86 may be consumed, C87 building
//           entry flag, C92 kill value, C93 innate ability (-1 none), C98
//           default battle gear (-1 none). Plain 32-bit columns that hold a
//           real keep the float's bits.
//   Models: C1 the model's descriptor file name, C6 translucent flag.
//   Creatures (one row per horse-marker type): C1 the ambient-life row.
//   Buildings: C14 clan (2: the tower always shows its occupant on top).
//   AmbientLife (a mounted kind's creature row): C11 flying altitude (0
//           walks), C14 swimmer flag, C15 swimming depth fraction (a real),
//           C17 flags (bit 0 turns slowly, bit 1 makes a wake, bit 2
//           fragile).
//   Clans:  C3 rice and C4 water a peasant carries, C40 and C41 those of a
//           pack horse (whole units); C8 and C15 the base rice and water
//           limits, C10/C17 what a peasant hut and C23/C24 what extra housing
//           adds; C27 the harvest rate (hundredths of a unit per second),
//           C28 and C29 the minimum and maximum peasant spawn interval in
//           seconds, C30..C32 the peasant caps of the cap settings 0..2,
//           C33 the population fraction (a real) below which the minimum
//           interval holds.
//   Buildings: C27 build time in seconds.
//   WorldVariables: C29 the repair-time factor (a real).
//   Techniques: C4 clan (-1 any), C5..C8 the four unit kinds, and the four
//           (stat key, value) pairs in C12/C13, C19/C20, C21/C22, C23/C24.
#pragma once

#include <cstdint>

#include "Data/DatLoader.h"
#include "z_standard/Z_Vector.h"

namespace UnitKindData {

int32_t GetClan(const DatUnitsRow* row);
// The kind's pathing category: 0, 2 or 3, and the walkers' for anything
// else (building placement has no generator) or no row.
int32_t GetPathingCategory(const DatUnitsRow* row);
int32_t GetMaxHealth(const DatUnitsRow* row);
int32_t GetMaxStamina(const DatUnitsRow* row);
float GetStartHealthPercent(const DatUnitsRow* row);
int32_t GetStartStamina(const DatUnitsRow* row);
int32_t GetSightRange(const DatUnitsRow* row);
float GetSightScale(const DatUnitsRow* row);
float GetShadowRadius(const DatUnitsRow* row);
int32_t GetModelId(const DatUnitsRow* row);
int32_t AlwaysAnimates(const DatUnitsRow* row);
int32_t AnimatesWhenSeen(const DatUnitsRow* row);
int32_t GetTargetRank(const DatUnitsRow* row);
// Footprint half-extents (radius each way) and the drawing box.
Z_Vector GetFootprint(const DatUnitsRow* row);
Z_Vector GetBox(const DatUnitsRow* row);
const Z_String& GetIconName(const DatUnitsRow* row);
// The texture whose black texels take the owner's colour (C3; empty: none).
const Z_String& GetTeamTextureName(const DatUnitsRow* row);
int32_t GetSupportKind(const DatUnitsRow* row);
int32_t GetMountKind(const DatUnitsRow* row);
int32_t GetHerdSize(const DatUnitsRow* row);
int32_t HasNoWake(const DatUnitsRow* row);
int32_t FightsInMelee(const DatUnitsRow* row);
// C43: the most units that may fight one of the kind in melee at once (0:
// the default of 4); C44: the kind attacks and is attacked by herd horses;
// C45: it frightens horses; C46: it receives no abilities.
int32_t GetMaxAttackers(const DatUnitsRow* row);
int32_t FightsHerdHorses(const DatUnitsRow* row);
int32_t FrightensHorses(const DatUnitsRow* row);
int32_t RefusesAbilities(const DatUnitsRow* row);
// C38 (a real, degrees): how far a rider of the kind turns its aim off the
// line to its melee target, about the vertical axis; 0 aims straight.
float GetRiderAimAngle(const DatUnitsRow* row);
// Abilities C163 and C164: while a unit uses the ability (its current order
// is the use-ability order naming it), either flag makes the unit no target.
// (C163 is also the ability's move of its caster: a caster that steps away
// through the ability is no target meanwhile.)
int32_t MakesUserUntargetable(int32_t ability);
// Clans C20, C42 and C44 (reals): the call-for-help radius, and the range
// bonus and the minimum distance of a unit shooting from inside a building.
float GetCallForHelpRadius(const DatClansRow* clan);
float GetInBuildingRangeBonus(const DatClansRow* clan);
float GetInBuildingMinimum(const DatClansRow* clan);
// The model's descriptor file name; empty for a kind without a model.
Z_String GetModelName(const DatUnitsRow* row);
// The kind's model is always drawn blended (its Models row's C6 is set).
int32_t IsModelTranslucent(const DatUnitsRow* row);

// The creature row of a mounted kind or ambient creature (null for none),
// and its flags.
const DatAmbientLifeRow* GetCreatureRow(int32_t ambientIndex);
int32_t CreatureTurnsSlowly(const DatAmbientLifeRow* row);
int32_t CreatureMakesWake(const DatAmbientLifeRow* row);
// Bit 2 of C17: the creature dies of any fright (a flight kills it).
int32_t CreatureIsFragile(const DatAmbientLifeRow* row);
// Bit 3 of C17: the creature keeps near its marker when it flees.
int32_t CreatureIsLeashed(const DatAmbientLifeRow* row);

// The wild-animal columns of an ambient-life row (Data_AmbientLife): C1
// the unit kind, C3 the wander interval in seconds (-1 never wanders), C4
// its jitter, C7 the respawn time in seconds (-1 never), C8 its jitter, C10
// the no-placement-test flag, C11 the height offset and C12 its jitter
// (reals), C18 the roams-the-map flag. Null rows give -1, 0 and 0.0.
const DatAmbientLifeRow* GetAmbientLifeRow(int32_t index);
int32_t GetCreatureKind(const DatAmbientLifeRow* row);
int32_t GetCreatureWanderSeconds(const DatAmbientLifeRow* row);
int32_t GetCreatureWanderJitter(const DatAmbientLifeRow* row);
int32_t GetCreatureRespawnSeconds(const DatAmbientLifeRow* row);
int32_t GetCreatureRespawnJitter(const DatAmbientLifeRow* row);
int32_t CreatureSkipsPlacementTest(const DatAmbientLifeRow* row);
float GetCreatureHeightOffset(const DatAmbientLifeRow* row);
float GetCreatureHeightJitter(const DatAmbientLifeRow* row);
int32_t CreatureRoamsTheMap(const DatAmbientLifeRow* row);
// The wild horses' world values (Data_WorldVariables row 0, whole seconds):
// C1 wander base and C2 wander jitter, C20 the respawn interval, C22 the
// delay before a released horse turns wild. 0 without the row.
int32_t GetHorseWanderBase();
int32_t GetHorseWanderJitter();
int32_t GetHorseRespawnInterval();
int32_t GetHorseReleaseDelay();

// Statistics of Part of the unit's rules (columns above). Damage types are
// 0..5; a type outside gives factor 1.0 and no effect (-1).
float GetDamageFactor(const DatUnitsRow* row, int32_t type);
int32_t GetHitEffect(const DatUnitsRow* row, int32_t type);
float GetStaminaRegen(const DatUnitsRow* row);
float GetRegenCap(const DatUnitsRow* row);
float GetHealthRegen(const DatUnitsRow* row);
float GetRunningCost(const DatUnitsRow* row);
float GetPointBonus(const DatUnitsRow* row);
float GetKillValue(const DatUnitsRow* row);
float GetThrowChance(const DatUnitsRow* row);
float GetUphillFactor(const DatUnitsRow* row);
float GetDownhillFactor(const DatUnitsRow* row);
float GetTerrainTypeFactor(const DatUnitsRow* row, int32_t terrainType);
float GetWaterFactor(const DatUnitsRow* row);
// Command slot 0..4.
int32_t GetCommand(const DatUnitsRow* row, int32_t slot);
int32_t GetInnateAbility(const DatUnitsRow* row);
int32_t GetDefaultBattleGear(const DatUnitsRow* row);
int32_t HasNoHeightPenalty(const DatUnitsRow* row);
int32_t CanLeadHorses(const DatUnitsRow* row);
int32_t CanConsume(const DatUnitsRow* row);
int32_t CanBeConsumed(const DatUnitsRow* row);
int32_t GetBuildingEntryFlag(const DatUnitsRow* row);
// C29 and C30: the rice and water a unit of the kind costs.
int32_t GetRiceCost(const DatUnitsRow* row);
int32_t GetWaterCost(const DatUnitsRow* row);

// The Clans row of a clan, null for a clan outside the table.
const DatClansRow* GetClanRow(int32_t clan);
uint32_t GetRiceCapacity(const DatClansRow* clan);
uint32_t GetWaterCapacity(const DatClansRow* clan);
uint32_t GetHorseRiceCapacity(const DatClansRow* clan);
uint32_t GetHorseWaterCapacity(const DatClansRow* clan);
// The harvest rate r: one harvest tick adds r x 10 thousandths.
int32_t GetHarvestRate(const DatClansRow* clan);
uint32_t GetSpawnMinimumSeconds(const DatClansRow* clan);
uint32_t GetSpawnMaximumSeconds(const DatClansRow* clan);
float GetSpawnFraction(const DatClansRow* clan);
// The cap of a peasant-cap setting 0..2 (0 for another setting).
uint32_t GetPeasantCap(const DatClansRow* clan, int32_t setting);
// Whole units: the base limits and what a hut and an extra housing add.
uint32_t GetBaseRiceLimit(const DatClansRow* clan);
uint32_t GetBaseWaterLimit(const DatClansRow* clan);
uint32_t GetHutRice(const DatClansRow* clan);
uint32_t GetHutWater(const DatClansRow* clan);
uint32_t GetExtraHousingRice(const DatClansRow* clan);
uint32_t GetExtraHousingWater(const DatClansRow* clan);
// The build time in seconds of a building kind (0 for a kind without a
// row).
int32_t GetBuildTimeSeconds(int32_t buildingKind);
// The repair-time factor of the world variables.
float GetRepairTimeFactor();

// The techniques a clan owns (0 for a clan without any).
int32_t GetTechniqueRange(int32_t clan, int32_t* first, int32_t* last);
int32_t GetTechniqueClan(const DatTechniquesRow* row);
int32_t TechniqueListsKind(const DatTechniquesRow* row, int32_t kind);
int32_t GetTechniqueKey(const DatTechniquesRow* row, int32_t pair);
float GetTechniqueValue(const DatTechniquesRow* row, int32_t pair);
// C15 the weapon selector (-1 none, 1, 2 or other), C16 the bonus hit's
// duration in seconds (a real; 0 none) as 16.16, C17 its damage type.
int32_t GetTechniqueWeaponSelector(const DatTechniquesRow* row);
int32_t GetTechniqueDuration(const DatTechniquesRow* row);
int32_t GetTechniqueDamageType(const DatTechniquesRow* row);
// C11: the building kind that researches the technique.
int32_t GetTechniqueBuilding(const DatTechniquesRow* row);

}  // namespace UnitKindData
