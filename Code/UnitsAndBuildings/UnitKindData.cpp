/*
 * Reads the values that unit, creature, clan, ability, building and technique rules need out of
 * the game data tables. Many functions take a row the caller already holds and return one column,
 * casting it, testing a flag or rebuilding a float from its bits; others look a row up in
 * gDatLoader by index first. No result is cached and no row is changed, so a lookup sees whatever
 * the loader holds at that moment. Null handling differs by function: some give a neutral value
 * without a row, while others dereference it at once and need a valid one.
 */
#include "UnitsAndBuildings/UnitKindData.h"

#include <cstring>

#include "Game/GlobalObjects.h"
#include "World/Level.h"
#include "z_standard/Z_Fixed.h"

namespace UnitKindData {

// A null row becomes -1 and then fails the test below, so it shares the walker fallback with
// unlisted values. For example, a column value of 1 gives the walker category and a value of 2 is
// returned as it is.
int32_t GetPathingCategory(const DatUnitsRow* row)
{
    const int32_t category = row != nullptr ? row->c42 : -1;
    return (category == 0 || category == 2 || category == 3) ? category : PATHING_CATEGORY_WALKER;
}
// This getter and the plain ones after it, down to the target rank, dereference the row without a
// test, so the caller must have checked its lookup first.
int32_t GetClan(const DatUnitsRow* row) { return static_cast<int32_t>(row->c2); }
int32_t GetMaxHealth(const DatUnitsRow* row) { return row->c5; }
int32_t GetMaxStamina(const DatUnitsRow* row) { return row->c7; }
float GetStartHealthPercent(const DatUnitsRow* row) { return row->c8; }
int32_t GetStartStamina(const DatUnitsRow* row) { return row->c9; }
int32_t GetSightRange(const DatUnitsRow* row) { return row->c10; }
float GetSightScale(const DatUnitsRow* row) { return row->c13; }
float GetShadowRadius(const DatUnitsRow* row) { return row->c14; }
int32_t GetModelId(const DatUnitsRow* row) { return row->c15; }
int32_t AlwaysAnimates(const DatUnitsRow* row) { return (row->c16 & 1u) ? 1 : 0; }
int32_t AnimatesWhenSeen(const DatUnitsRow* row) { return (row->c16 & 2u) ? 1 : 0; }
int32_t GetTargetRank(const DatUnitsRow* row) { return row->c17; }

// The radius is taken as stored, even when it is zero or negative, and the height is always 0.
// GetBox replaces such a radius, so the two can disagree for the same kind.
Z_Vector GetFootprint(const DatUnitsRow* row)
{
    const float r = row != nullptr ? row->c18 : 0.0f;
    return Z_Vector(r, r, 0.0f);
}

// A kind that has a row always gets a box with positive sides: a radius that is not above zero
// becomes 0.5 and such a height becomes 1.0. A row with radius 0 and height 2 gives (0.5, 0.5, 2).
// Only a null row gives an empty box.
Z_Vector GetBox(const DatUnitsRow* row)
{
    if (row == nullptr)
        return Z_Vector(0, 0, 0);
    const float r = row->c18 > 0.0f ? row->c18 : 0.5f;
    const float h = row->c19 > 0.0f ? row->c19 : 1.0f;
    return Z_Vector(r, r, h);
}

// The reference points into the row itself, so it must not be kept longer than the row.
const Z_String& GetIconName(const DatUnitsRow* row) { return row->c60; }
const Z_String& GetTeamTextureName(const DatUnitsRow* row) { return row->c3; }
// From here to GetRiderAimAngle a null row is allowed and yields a neutral value. For the mount
// kind that is -1 and not 0, so a caller must test for a negative value.
int32_t GetSupportKind(const DatUnitsRow* row) { return row != nullptr ? static_cast<int32_t>(row->c6) : 0; }
int32_t GetMountKind(const DatUnitsRow* row) { return row != nullptr ? static_cast<int32_t>(row->c94) : -1; }
int32_t GetHerdSize(const DatUnitsRow* row) { return row != nullptr ? static_cast<int32_t>(row->c95) : 0; }
int32_t HasNoWake(const DatUnitsRow* row) { return (row != nullptr && (row->c96 & 1u)) ? 1 : 0; }
int32_t FightsInMelee(const DatUnitsRow* row) { return (row != nullptr && row->c97 != 0) ? 1 : 0; }
int32_t GetMaxAttackers(const DatUnitsRow* row) { return row != nullptr ? static_cast<int32_t>(row->c43) : 0; }
int32_t FightsHerdHorses(const DatUnitsRow* row) { return (row != nullptr && row->c44 != 0) ? 1 : 0; }
int32_t FrightensHorses(const DatUnitsRow* row) { return (row != nullptr && row->c45 != 0) ? 1 : 0; }
int32_t RefusesAbilities(const DatUnitsRow* row) { return (row != nullptr && row->c46 != 0) ? 1 : 0; }
float GetRiderAimAngle(const DatUnitsRow* row)
{
    if (row == nullptr)
        return 0.0f;
    float degrees;
    // The column is an integer that holds a float's bits. Copying the bytes keeps the value, where
    // a cast would convert the integer's numeric value instead.
    std::memcpy(&degrees, &row->c38, sizeof degrees);
    // Only a NaN differs from itself, so this comparison is the NaN test; it stops a bad value
    // from spreading through later angle arithmetic.
    return degrees == degrees ? degrees : 0.0f;  // a NaN aims straight
}
// A negative ability skips the lookup and counts as no ability, as does one without a row; both
// give 0.
int32_t MakesUserUntargetable(int32_t ability)
{
    const auto* r = ability >= 0 ? static_cast<const DatAbilitiesRow*>(gDatLoader.FindRow(DAT_Abilities, ability))
                                 : nullptr;
    return r != nullptr && (r->c163 != 0 || r->c164 != 0) ? 1 : 0;
}
float GetCallForHelpRadius(const DatClansRow* clan) { return clan != nullptr ? clan->alertRadius : 0.0f; }
float GetInBuildingRangeBonus(const DatClansRow* clan) { return clan != nullptr ? clan->c45 : 0.0f; }
float GetInBuildingMinimum(const DatClansRow* clan) { return clan != nullptr ? clan->c46 : 0.0f; }

// The row must not be null, because GetModelId reads it before anything is tested. A model id
// without a Models row gives an empty string.
Z_String GetModelName(const DatUnitsRow* row)
{
    const int32_t id = GetModelId(row);
    const void* model = gDatLoader.FindRow(DAT_Models, id);
    if (model == nullptr)
        return Z_String();
    return static_cast<const DatModelsRow*>(model)->c1;
}

// The null test has to come before GetModelId, which dereferences the row.
int32_t IsModelTranslucent(const DatUnitsRow* row)
{
    if (row == nullptr)
        return 0;
    const auto* model = static_cast<const DatModelsRow*>(gDatLoader.FindRow(DAT_Models, GetModelId(row)));
    return (model != nullptr && model->c6 != 0) ? 1 : 0;
}

// Index 0 is a valid row; only negative indexes mean none, and they never reach the loader. The
// result can still be null for an index without a row, which the Creature getters below accept.
const DatAmbientLifeRow* GetCreatureRow(int32_t ambientIndex)
{
    return ambientIndex < 0 ? nullptr
                            : static_cast<const DatAmbientLifeRow*>(gDatLoader.FindRow(DAT_AmbientLife, ambientIndex));
}
int32_t CreatureTurnsSlowly(const DatAmbientLifeRow* row) { return (row != nullptr && (row->c17 & 1u)) ? 1 : 0; }
int32_t CreatureMakesWake(const DatAmbientLifeRow* row) { return (row != nullptr && (row->c17 & 2u)) ? 1 : 0; }
int32_t CreatureIsFragile(const DatAmbientLifeRow* row) { return (row != nullptr && (row->c17 & 4u)) ? 1 : 0; }
int32_t CreatureIsLeashed(const DatAmbientLifeRow* row) { return (row != nullptr && (row->c17 & 8u)) ? 1 : 0; }

const DatAmbientLifeRow* GetAmbientLifeRow(int32_t index) { return GetCreatureRow(index); }
int32_t GetCreatureKind(const DatAmbientLifeRow* row) { return row != nullptr ? static_cast<int32_t>(row->c1) : -1; }
int32_t GetCreatureWanderSeconds(const DatAmbientLifeRow* row) { return row != nullptr ? row->c3 : -1; }
int32_t GetCreatureWanderJitter(const DatAmbientLifeRow* row)
{
    return row != nullptr ? static_cast<int32_t>(row->c4) : 0;
}
int32_t GetCreatureRespawnSeconds(const DatAmbientLifeRow* row)
{
    return row != nullptr ? static_cast<int32_t>(row->c7) : -1;
}
int32_t GetCreatureRespawnJitter(const DatAmbientLifeRow* row)
{
    return row != nullptr ? static_cast<int32_t>(row->c8) : 0;
}
int32_t CreatureSkipsPlacementTest(const DatAmbientLifeRow* row) { return (row != nullptr && row->c10 != 0) ? 1 : 0; }
float GetCreatureHeightOffset(const DatAmbientLifeRow* row) { return row != nullptr ? row->c11 : 0.0f; }
float GetCreatureHeightJitter(const DatAmbientLifeRow* row) { return row != nullptr ? row->c12 : 0.0f; }
int32_t CreatureRoamsTheMap(const DatAmbientLifeRow* row) { return (row != nullptr && row->c18 != 0) ? 1 : 0; }

namespace {
// The four horse getters below share this lookup of row 0 and test the result themselves, each
// returning 0 when it is null.
const DatWorldVariablesRow* HorseWorldRow()
{
    return static_cast<const DatWorldVariablesRow*>(gDatLoader.FindRow(DAT_WorldVariables, 0));
}
}  // namespace

int32_t GetHorseWanderBase()
{
    const DatWorldVariablesRow* w = HorseWorldRow();
    return w != nullptr ? w->horseWanderBase : 0;
}
int32_t GetHorseWanderJitter()
{
    const DatWorldVariablesRow* w = HorseWorldRow();
    return w != nullptr ? w->horseWanderJitter : 0;
}
int32_t GetHorseRespawnInterval()
{
    const DatWorldVariablesRow* w = HorseWorldRow();
    return w != nullptr ? static_cast<int32_t>(w->c20) : 0;
}
int32_t GetHorseReleaseDelay()
{
    const DatWorldVariablesRow* w = HorseWorldRow();
    return w != nullptr ? static_cast<int32_t>(w->c22) : 0;
}

namespace {

// Reinterprets the bits of an integer column as a float: 0x3F800000 gives 1.0, whereas a cast
// would give about 1.07 billion.
float UnitColumnFloat(uint32_t bits)
{
    float f;
    memcpy(&f, &bits, sizeof f);
    return f;
}

// The column of each damage type among the six that the row keeps in the
// order of types 1, 5, 0, 3, 2, 4.
constexpr int32_t kDamageTypeColumn[6] = {2, 0, 4, 3, 5, 1};

}  // namespace

// The array follows the column order and kDamageTypeColumn turns a type into a position in it.
// Type 0 maps to position 2, which is c33; type 5 maps to position 1, which is c32. The range test
// must come first, since the type indexes the table directly.
float GetDamageFactor(const DatUnitsRow* row, int32_t type)
{
    if (type < 0 || type > 5)
        return 1.0f;
    const float factors[6] = {row->c31, row->c32, row->c33, row->c34, row->c35, row->c36};
    return factors[kDamageTypeColumn[type]];
}

// Uses the same type-to-position table as GetDamageFactor, so the two column groups must keep the
// same order. Type 4 maps to position 5, which is c28. A stored 0xFFFFFFFF comes out as -1, the
// same as a type out of range.
int32_t GetHitEffect(const DatUnitsRow* row, int32_t type)
{
    if (type < 0 || type > 5)
        return -1;
    const uint32_t effects[6] = {row->c23, row->c24, row->c25, row->c26, row->c27, row->c28};
    return static_cast<int32_t>(effects[kDamageTypeColumn[type]]);
}

float GetStaminaRegen(const DatUnitsRow* row) { return row->c52; }
float GetRegenCap(const DatUnitsRow* row) { return row->c69; }
float GetHealthRegen(const DatUnitsRow* row) { return row->c71; }
float GetRunningCost(const DatUnitsRow* row) { return row->c72; }
float GetPointBonus(const DatUnitsRow* row) { return row->c84; }
float GetKillValue(const DatUnitsRow* row) { return row->c92; }
// The throw chance and the two slope factors sit in integer columns and need their bits
// reinterpreted, unlike the float columns read directly above.
float GetThrowChance(const DatUnitsRow* row) { return UnitColumnFloat(row->c63); }
float GetUphillFactor(const DatUnitsRow* row) { return UnitColumnFloat(row->c61); }
float GetDownhillFactor(const DatUnitsRow* row) { return UnitColumnFloat(row->c62); }

// Terrain types outside 0..6 give 1.0, which leaves a multiplied speed unchanged.
float GetTerrainTypeFactor(const DatUnitsRow* row, int32_t terrainType)
{
    const float factors[7] = {row->c75, row->c76, row->c77, row->c78, row->c79, row->c80, row->c81};
    return (terrainType >= 0 && terrainType < 7) ? factors[terrainType] : 1.0f;
}

float GetWaterFactor(const DatUnitsRow* row) { return row->c82; }

int32_t GetCommand(const DatUnitsRow* row, int32_t slot)
{
    const int32_t commands[5] = {row->c54, row->c55, row->c56, row->c88, row->c89};
    return (slot >= 0 && slot < 5) ? commands[slot] : -1;
}

int32_t GetInnateAbility(const DatUnitsRow* row) { return row->c93; }
int32_t GetDefaultBattleGear(const DatUnitsRow* row) { return row->c98; }
int32_t HasNoHeightPenalty(const DatUnitsRow* row) { return (row->c64 & 2u) ? 1 : 0; }
int32_t CanLeadHorses(const DatUnitsRow* row) { return row->c41 != 0 ? 1 : 0; }
int32_t CanConsume(const DatUnitsRow* row) { return row->c85 != 0 ? 1 : 0; }
int32_t CanBeConsumed(const DatUnitsRow* row) { return row->c86 != 0 ? 1 : 0; }
int32_t GetBuildingEntryFlag(const DatUnitsRow* row) { return row->c87 != 0 ? 1 : 0; }

const DatClansRow* GetClanRow(int32_t clan)
{
    return static_cast<const DatClansRow*>(gDatLoader.FindRow(DAT_Clans, clan));
}

// The four carrying capacities are scaled from whole units to thousandths, so a column value of 5
// returns 5000. The base limits and housing amounts further down stay in whole units, so the two
// must be brought to one scale before they are compared.
uint32_t GetRiceCapacity(const DatClansRow* clan) { return clan ? static_cast<uint32_t>(clan->c3) * 1000u : 0u; }
uint32_t GetWaterCapacity(const DatClansRow* clan) { return clan ? static_cast<uint32_t>(clan->c4) * 1000u : 0u; }
uint32_t GetHorseRiceCapacity(const DatClansRow* clan)
{
    return clan ? static_cast<uint32_t>(clan->c40) * 1000u : 0u;
}
uint32_t GetHorseWaterCapacity(const DatClansRow* clan)
{
    return clan ? static_cast<uint32_t>(clan->c41) * 1000u : 0u;
}

int32_t GetHarvestRate(const DatClansRow* clan) { return clan ? static_cast<int32_t>(clan->c27) : 0; }
uint32_t GetSpawnMinimumSeconds(const DatClansRow* clan) { return clan ? clan->c28 : 0u; }
uint32_t GetSpawnMaximumSeconds(const DatClansRow* clan) { return clan ? clan->c29 : 0u; }
// The fraction is stored as float bits in an integer column; without a clan row it stays 0.0.
float GetSpawnFraction(const DatClansRow* clan)
{
    float f = 0.0f;
    if (clan != nullptr)
        std::memcpy(&f, &clan->c33, 4);
    return f;
}
uint32_t GetPeasantCap(const DatClansRow* clan, int32_t setting)
{
    if (clan == nullptr)
        return 0;
    switch (setting) {
    case 0: return clan->c30;
    case 1: return clan->c31;
    case 2: return clan->c32;
    default: return 0;
    }
}
uint32_t GetBaseRiceLimit(const DatClansRow* clan) { return clan ? clan->c8 : 0u; }
uint32_t GetBaseWaterLimit(const DatClansRow* clan) { return clan ? clan->c15 : 0u; }
uint32_t GetHutRice(const DatClansRow* clan) { return clan ? clan->hutRice : 0u; }
uint32_t GetHutWater(const DatClansRow* clan) { return clan ? clan->hutWater : 0u; }
uint32_t GetExtraHousingRice(const DatClansRow* clan) { return clan ? clan->extraHousingRice : 0u; }
uint32_t GetExtraHousingWater(const DatClansRow* clan) { return clan ? clan->extraHousingWater : 0u; }

// A result of 0 can mean a missing row as well as a stored zero, so the caller cannot tell the two
// apart.
int32_t GetBuildTimeSeconds(int32_t buildingKind)
{
    const void* row = buildingKind >= 0 ? gDatLoader.FindRow(DAT_Buildings, buildingKind) : nullptr;
    return row != nullptr ? static_cast<int32_t>(static_cast<const DatBuildingsRow*>(row)->c27) : 0;
}

// Returns 0.0 when row 0 is missing, so a caller that divides by the factor must test it first.
float GetRepairTimeFactor()
{
    const void* row = gDatLoader.FindRow(DAT_WorldVariables, 0);
    return row != nullptr ? static_cast<const DatWorldVariablesRow*>(row)->c29 : 0.0f;
}

// Both ends are inclusive: the four ranges join without gap or overlap and cover 0..69, with clan
// 3 (25..39) lying before clan 2 (40..54). When the result is 0, first and last are left
// untouched, so they may be read only after a result of 1.
int32_t GetTechniqueRange(int32_t clan, int32_t* first, int32_t* last)
{
    switch (clan) {
    case 0: *first = 0; *last = 24; return 1;
    case 2: *first = 40; *last = 54; return 1;
    case 3: *first = 25; *last = 39; return 1;
    case 5: *first = 55; *last = 69; return 1;
    default: return 0;
    }
}

int32_t GetTechniqueClan(const DatTechniquesRow* row) { return row->c4; }

int32_t TechniqueListsKind(const DatTechniquesRow* row, int32_t kind)
{
    return (row->c5 == kind || row->c6 == kind || row->c7 == kind || row->c8 == kind) ? 1 : 0;
}

// Any pair other than 0, 1 or 2 reads the fourth pair, negative numbers included.
// GetTechniqueValue chooses in the same way, so passing both the same number keeps key and value
// matched: pair 1 reads c19 here and c20 there.
int32_t GetTechniqueKey(const DatTechniquesRow* row, int32_t pair)
{
    switch (pair) {
    case 0: return row->c12;
    case 1: return row->c19;
    case 2: return row->c21;
    default: return row->c23;
    }
}

float GetTechniqueValue(const DatTechniquesRow* row, int32_t pair)
{
    switch (pair) {
    case 0: return row->c13;
    case 1: return row->c20;
    case 2: return row->c22;
    default: return row->c24;
    }
}

int32_t GetTechniqueWeaponSelector(const DatTechniquesRow* row) { return row->c15; }

// The seconds are first rebuilt from the column's float bits and then converted to 16.16 fixed
// point, so 1.5 seconds becomes 98304 (1.5 x 65536).
int32_t GetTechniqueDuration(const DatTechniquesRow* row)
{
    return Z_ToFixed(static_cast<double>(UnitColumnFloat(row->c16)));
}

int32_t GetTechniqueDamageType(const DatTechniquesRow* row) { return static_cast<int32_t>(row->c17); }
int32_t GetTechniqueBuilding(const DatTechniquesRow* row) { return static_cast<int32_t>(row->c11); }
int32_t GetRiceCost(const DatUnitsRow* row) { return static_cast<int32_t>(row->c29); }
int32_t GetWaterCost(const DatUnitsRow* row) { return static_cast<int32_t>(row->c30); }

}  // namespace UnitKindData
