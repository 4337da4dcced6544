/*
 * Answers questions about buildings, units, gear, entries and clans with plain integers, so that
 * the planner's cost and request code need not handle table rows. The accessors hold no state:
 * each lookup finds its row again and falls back to 0 for prices and flags or -1 for kinds and
 * categories when there is none. Some answers chain several lookups, as from a unit kind through
 * its geared entry to the gear, or from gear through its type and building to a clan.
 * Clan-specific kinds come partly from the peasant table and partly from constants here.
 */
#include "AI/EconomyData.h"

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingData.h"
#include "Data/GearBuildings.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "UnitsAndBuildings/PeasantManager.h"

namespace EconomyData {

namespace {

// Clans 0, 2, 3 and 5 map to positions 0 to 3; clans 1 and 4 have no kinds of their own here and
// give -1.
constexpr int32_t kClanIndexOf[6] = {0, -1, 1, 2, -1, 3};

int32_t ClanIndex(int32_t clan)
{
    return clan >= 0 && clan < 6 ? kClanIndexOf[clan] : -1;
}

// The four kinds must be passed in the order of clans 0, 2, 3, 5. ByClan(3, 13, 53, 39, 66) finds
// position 2 and returns 39; clan 1 or 9 returns -1.
int32_t ByClan(int32_t clan, int32_t c0, int32_t c2, int32_t c3, int32_t c5)
{
    const int32_t kinds[4] = {c0, c2, c3, c5};
    const int32_t i = ClanIndex(clan);
    return i >= 0 ? kinds[i] : -1;
}

// Some columns are stored unsigned, so a "none" entry reads as 0xFFFFFFFF; the cast turns it back
// into the -1 that callers compare with.
int32_t AsInt(uint32_t bits)
{
    return static_cast<int32_t>(bits);
}

// Negative kinds are stopped before the lookup, because -1 is the usual "none" value that callers
// pass along.
const DatBuildingTechTreeRow* TechTree(int32_t kind)
{
    return kind >= 0 ? static_cast<const DatBuildingTechTreeRow*>(gDatLoader.FindRow(DAT_BuildingTechTree, kind))
                     : nullptr;
}

const DatUnitToUnitAndBattleGearRow* KindEntries(int32_t kind)
{
    return kind >= 0 ? static_cast<const DatUnitToUnitAndBattleGearRow*>(
                           gDatLoader.FindRow(DAT_UnitToUnitAndBattleGear, kind))
                     : nullptr;
}

const DatUnitAndBattleGearRow* Entry(int32_t entry)
{
    return entry >= 0 ? static_cast<const DatUnitAndBattleGearRow*>(gDatLoader.FindRow(DAT_UnitAndBattleGear, entry))
                      : nullptr;
}

}  // namespace

// The result can be null, so a caller that reads columns directly has to test it as the accessors
// below do.
const DatBuildingsRow* Building(int32_t kind)
{
    return gDatLoader.FindBuildings(kind);
}

int32_t BuildingRice(int32_t kind)
{
    const DatBuildingsRow* r = Building(kind);
    return r != nullptr ? r->c25 : 0;
}

int32_t BuildingWater(int32_t kind)
{
    const DatBuildingsRow* r = Building(kind);
    return r != nullptr ? r->c26 : 0;
}

int32_t BuildingPoints(int32_t kind)
{
    const DatBuildingsRow* r = Building(kind);
    return r != nullptr ? r->c66 : 0;
}

int32_t BuildingRankBase(int32_t kind)
{
    const DatBuildingsRow* r = Building(kind);
    return r != nullptr ? AsInt(r->c60) : 0;
}

// A missing row gives -1 and not 0, because 0 is a real category that would make RequestBuilding
// shift the rank.
int32_t BuildingRankCategory(int32_t kind)
{
    const DatBuildingsRow* r = Building(kind);
    return r != nullptr ? AsInt(r->c61) : -1;
}

int32_t BuildingLevel(int32_t kind)
{
    const DatBuildingsRow* r = Building(kind);
    return r != nullptr ? AsInt(r->c62) : 0;
}

int32_t BuildingClan(int32_t kind)
{
    const DatBuildingsRow* r = Building(kind);
    return r != nullptr ? static_cast<int32_t>(r->clan) : -1;
}

int32_t IsBaseBuilding(int32_t kind)
{
    const DatBuildingsRow* r = Building(kind);
    return r != nullptr && r->c63 != 0 ? 1 : 0;
}

int32_t IsClusterBuilding(int32_t kind)
{
    const DatBuildingsRow* r = Building(kind);
    return r != nullptr && r->c64 != 0 ? 1 : 0;
}

int32_t DockCapacity(int32_t kind)
{
    const DatBuildingsRow* r = Building(kind);
    return r != nullptr ? r->dockCapacity : 0;
}

int32_t DockUnitKind(int32_t kind)
{
    const DatBuildingsRow* r = Building(kind);
    return r != nullptr ? r->dockUnitKind : -1;
}

// Indexes 0 to 3 select columns c1 to c4. Any other index reads as "no prerequisite", the same
// answer as for a kind without a row.
int32_t Prerequisite(int32_t kind, int32_t index)
{
    const DatBuildingTechTreeRow* r = TechTree(kind);
    if (r == nullptr)
        return -1;
    switch (index) {
    case 0:
        return r->c1;
    case 1:
        return r->c2;
    case 2:
        return r->c3;
    case 3:
        return r->c4;
    default:
        return -1;
    }
}

const DatUnitsRow* Unit(int32_t kind)
{
    return BuildingData::FindUnit(kind);
}

int32_t UnitRice(int32_t kind)
{
    const DatUnitsRow* r = Unit(kind);
    return r != nullptr ? AsInt(r->c29) : 0;
}

int32_t UnitWater(int32_t kind)
{
    const DatUnitsRow* r = Unit(kind);
    return r != nullptr ? AsInt(r->c30) : 0;
}

int32_t UnitPoints(int32_t kind)
{
    const DatUnitsRow* r = Unit(kind);
    return r != nullptr ? AsInt(r->pointsPrice) : 0;
}

int32_t IsProducedDirectly(int32_t kind)
{
    const DatUnitsRow* r = Unit(kind);
    return r != nullptr && r->c59 != 0 ? 1 : 0;
}

// The second weapon counts only when the first is -1, and it may be -1 itself, so the result still
// has to be tested.
int32_t UnitWeapon(int32_t kind)
{
    const DatUnitsRow* r = Unit(kind);
    if (r == nullptr)
        return -1;
    return r->firstWeapon != -1 ? r->firstWeapon : r->secondWeapon;
}

namespace {

// Whether the building row trains the kind and, with a clan given, is that
// clan's: a player builds only its own clan's kinds, so another clan's hall
// (or a building no clan builds) is no way for it to get the kind.
bool ProducesFor(const DatBuildingsRow* r, int32_t kind, int32_t clan)
{
    if (r == nullptr || (clan != -1 && r->clan != clan))
        return false;
    // One matching output among the training pairs is enough; the input unit of that pair plays no
    // part here.
    for (int32_t pair = 0; pair < BUILDING_TRAINING_PAIRS; ++pair)
        if (BuildingData::TrainingOutput(r, pair) == kind)
            return true;
    return false;
}

}  // namespace

// Rescans the building kinds on every call and counts matches in id order. If kinds 12 and 40
// match, index 0 gives 12, index 1 gives 40 and index 2 gives -1. Producers fills several indexes
// with a single scan.
int32_t Producer(int32_t kind, int32_t index, int32_t clan)
{
    if (kind < 0 || index < 0)
        return -1;
    int32_t found = 0;
    for (int32_t b = 0; b < 84; ++b) {
        if (!ProducesFor(Building(b), kind, clan))
            continue;
        // The old count is compared before it is raised, so the first match answers index 0.
        if (found++ == index)
            return b;
    }
    return -1;
}

void Producers(int32_t kind, int32_t clan, int32_t* out, int32_t count)
{
    // The whole output is set to -1 first, so the unused tail reads as "none", also when the kind
    // is negative and the scan is skipped.
    for (int32_t i = 0; i < count; ++i)
        out[i] = -1;
    if (kind < 0)
        return;
    int32_t found = 0;
    // Stops as soon as the output is full, which keeps the lowest building ids when more kinds
    // match than fit.
    for (int32_t b = 0; b < 84 && found < count; ++b)
        if (ProducesFor(Building(b), kind, clan))
            out[found++] = b;
}

int32_t PlainEntry(int32_t kind)
{
    const DatUnitToUnitAndBattleGearRow* r = KindEntries(kind);
    return r != nullptr ? AsInt(r->c1) : -1;
}

int32_t GearedEntry(int32_t kind, int32_t index)
{
    const DatUnitToUnitAndBattleGearRow* r = KindEntries(kind);
    if (r == nullptr)
        return -1;
    switch (index) {
    case 0:
        return AsInt(r->c2);
    case 1:
        return AsInt(r->c3);
    case 2:
        return AsInt(r->c4);
    default:
        return -1;
    }
}

int32_t EntryKind(int32_t entry)
{
    const DatUnitAndBattleGearRow* r = Entry(entry);
    return r != nullptr ? AsInt(r->c1) : -1;
}

int32_t EntryGear(int32_t entry)
{
    const DatUnitAndBattleGearRow* r = Entry(entry);
    return r != nullptr ? r->c2 : -1;
}

// A failure at either step passes through: a kind without a row or an index outside 0 to 2 gives
// entry -1, for which EntryGear returns -1.
int32_t UnitGear(int32_t kind, int32_t index)
{
    return EntryGear(GearedEntry(kind, index));
}

int32_t GearRice(int32_t gear)
{
    const DatBattleGearRow* r = BuildingData::FindBattleGear(gear);
    return r != nullptr ? r->riceCost : 0;
}

int32_t GearWater(int32_t gear)
{
    const DatBattleGearRow* r = BuildingData::FindBattleGear(gear);
    return r != nullptr ? r->waterCost : 0;
}

int32_t GearPoints(int32_t gear)
{
    const DatBattleGearRow* r = BuildingData::FindBattleGear(gear);
    return r != nullptr ? AsInt(r->c8) : 0;
}

// The fallback is -1 because 0 is a real acquisition type with a building of its own.
int32_t GearType(int32_t gear)
{
    const DatBattleGearRow* r = BuildingData::FindBattleGear(gear);
    return r != nullptr ? AsInt(r->c4) : -1;
}

int32_t GearBuildingOfType(int32_t type)
{
    return GearFittingBuilding(type);
}

int32_t GearBuildingFor(int32_t /*kind*/, int32_t gear)
{
    return GearBuildingOfType(GearType(gear));
}

// Having no gear, or gear that no building fits, counts as obtainable, since no other clan's
// building stands in the way. Otherwise the fitting building has to belong to the given clan.
int32_t IsGearObtainable(int32_t kind, int32_t gear, int32_t clan)
{
    if (gear == -1)
        return 1;
    const int32_t building = GearBuildingFor(kind, gear);
    return building == -1 || BuildingClan(building) == clan ? 1 : 0;
}

int32_t ClanRiceAmount(int32_t clan)
{
    const DatClansRow* r = BuildingData::FindClan(clan);
    return r != nullptr ? r->c3 : 0;
}

int32_t ClanWaterAmount(int32_t clan)
{
    const DatClansRow* r = BuildingData::FindClan(clan);
    return r != nullptr ? r->c4 : 0;
}

int32_t ClanPaysHeroesInYang(int32_t clan)
{
    const DatClansRow* r = BuildingData::FindClan(clan);
    return r != nullptr && r->c26 != 0 ? 1 : 0;
}

int32_t ClanPeasant(int32_t clan)
{
    const PeasantClanKinds* k = GetPeasantClanKinds(clan);
    return k != nullptr ? k->peasant : -1;
}

int32_t ClanHut(int32_t clan)
{
    const PeasantClanKinds* k = GetPeasantClanKinds(clan);
    return k != nullptr ? k->hut : -1;
}

int32_t ClanWell(int32_t clan)
{
    const PeasantClanKinds* k = GetPeasantClanKinds(clan);
    return k != nullptr ? k->well : -1;
}

int32_t ClanExtraHousing(int32_t clan)
{
    const PeasantClanKinds* k = GetPeasantClanKinds(clan);
    return k != nullptr ? k->extraHousing : -1;
}

int32_t ClanKeep(int32_t clan)
{
    return ClanKeepKind(clan);
}

// The arguments follow the clan order 0, 2, 3, 5, so clan 5 gets 66.
int32_t ClanWatchtower(int32_t clan)
{
    return ByClan(clan, 13, 53, 39, 66);
}

int32_t ClanStable(int32_t clan)
{
    return ByClan(clan, 10, 49, 35, 68);
}

int32_t ClanBasicUnit(int32_t clan)
{
    return ByClan(clan, 8, 30, 29, 46);
}

// A fixed list that does not consult the table behind ClanPeasant, so a change of peasant kinds
// has to be made in both places.
int32_t IsPeasantKind(int32_t kind)
{
    return kind == 5 || kind == 40 || kind == 24 || kind == 51 ? 1 : 0;
}
int32_t IsHutKind(int32_t kind)
{
    // The leading :: is needed: inside this namespace, plain Building names the row lookup
    // function above and hides the class.
    return ::Building::IsPeasantHutKind(kind);
}
int32_t IsTowerKind(int32_t kind)
{
    return ::Building::IsWatchtowerKind(kind);
}
int32_t IsHeroKind(int32_t kind)
{
    // Both ends of the range are included.
    return kind >= 85 && kind <= 114 ? 1 : 0;
}

}  // namespace EconomyData
