/*
 * Gives the building code typed access to the game data tables and checks the Buildings table
 * against them. Lookups go to the global loader, and the optional ones give null for a negative
 * id, so callers test the result before reading it. Numbered columns are reached by training pair
 * or damage type through switches, which the unit-matching and checking code loops over. Texture
 * paths are built from the building and clan rows, with a shared texture as the fallback. Nothing
 * is cached here, so the loader must hold its tables before these functions are called.
 */
#include "UnitsAndBuildings/BuildingData.h"

#include <cmath>

#include "Data/GearBuildings.h"
#include "Game/GlobalObjects.h"

namespace BuildingData {

const DatBuildingsRow* FindRow(int32_t kind)
{
    return gDatLoader.FindBuildings(kind);
}

int32_t IsAttackable(const DatBuildingsRow* row)
{
    return (row == nullptr || row->attackable != 0) ? 1 : 0;
}

// The row must not be null. A pair outside 0..5 gives -1, the same value that marks an unused
// pair, so callers need one test for both.
int32_t TrainingInput(const DatBuildingsRow* r, int32_t pair)
{
    switch (pair) {
    case 0:
        return r->trainInput0;
    case 1:
        return r->trainInput1;
    case 2:
        return r->trainInput2;
    case 3:
        return r->trainInput3;
    case 4:
        return r->trainInput4;
    case 5:
        return r->trainInput5;
    default:
        return -1;
    }
}

int32_t TrainingOutput(const DatBuildingsRow* r, int32_t pair)
{
    switch (pair) {
    case 0:
        return r->trainOutput0;
    case 1:
        return r->trainOutput1;
    case 2:
        return r->trainOutput2;
    case 3:
        return r->trainOutput3;
    case 4:
        return r->trainOutput4;
    case 5:
        return r->trainOutput5;
    default:
        return -1;
    }
}

float TrainingTime(const DatBuildingsRow* r, int32_t pair)
{
    switch (pair) {
    case 0:
        return r->trainTime0;
    case 1:
        return r->trainTime1;
    case 2:
        return r->trainTime2;
    case 3:
        return r->trainTime3;
    case 4:
        return r->trainTime4;
    case 5:
        return r->trainTime5;
    default:
        return 0.0f;
    }
}

// Reads the row without a null test. ScaleHit therefore returns early for a null row before it
// calls this.
float ArmourFactor(const DatBuildingsRow* r, int32_t type)
{
    switch (type) {
    case 0:
        return r->armour0;
    case 1:
        return r->armour1;
    case 2:
        return r->armour2;
    case 3:
        return r->armour3;
    case 4:
        return r->armour4;
    case 5:
        return r->armour5;
    default:
        return 1.0f;
    }
}

const DatClansRow* FindClan(int32_t clan)
{
    return clan >= 0 ? static_cast<const DatClansRow*>(gDatLoader.FindRow(DAT_Clans, clan)) : nullptr;
}

const DatTechniquesRow* FindTechnique(int32_t id)
{
    return id >= 0 ? static_cast<const DatTechniquesRow*>(gDatLoader.FindRow(DAT_Techniques, id)) : nullptr;
}

const DatBattleGearRow* FindBattleGear(int32_t id)
{
    return id >= 0 ? static_cast<const DatBattleGearRow*>(gDatLoader.FindRow(DAT_BattleGear, id)) : nullptr;
}

const DatUnitsRow* FindUnit(int32_t kind)
{
    return kind >= 0 ? static_cast<const DatUnitsRow*>(gDatLoader.FindRow(DAT_Units, kind)) : nullptr;
}

// The world variables are a single row with id 0; callers fall back to their own defaults when it
// is null.
const DatWorldVariablesRow* WorldVariables()
{
    return static_cast<const DatWorldVariablesRow*>(gDatLoader.FindRow(DAT_WorldVariables, 0));
}

namespace {

// The team texture every building model's skin is laid out for.
const char16_t* const kSharedTeamTexture = u"bld_team.tga";

// A battle gear named by a unit row (0 and -1 name none).
const DatBattleGearRow* ListedGear(int32_t id)
{
    return id > 0 ? FindBattleGear(id) : nullptr;
}

// The unit is accepted either as a training input or through a battle gear of the type fitted
// here. unitKind must not be -1, or it would match an unused training pair; TakesUnitsTrainedBy
// filters that out.
bool TakesKind(const DatBuildingsRow* row, int32_t kind, int32_t unitKind)
{
    for (int32_t pair = 0; pair < BUILDING_TRAINING_PAIRS; ++pair)
        if (TrainingInput(row, pair) == unitKind)
            return true;
    // A negative type means that no gear is fitted at this kind, which leaves the training inputs
    // as the only way in.
    const int32_t type = GearTypeFittedAt(kind);
    const DatUnitsRow* unit = FindUnit(unitKind);
    if (type < 0 || unit == nullptr)
        return false;
    const int32_t gears[3] = {static_cast<int32_t>(unit->c100), unit->c101, static_cast<int32_t>(unit->c102)};
    for (const int32_t id : gears)
        if (const DatBattleGearRow* g = ListedGear(id); g != nullptr && static_cast<int32_t>(g->c4) == type)
            return true;
    return false;
}

}  // namespace

int32_t TakesUnitsTrainedBy(int32_t kind, int32_t trainerKind)
{
    const DatBuildingsRow* trainer = FindRow(trainerKind);
    const DatBuildingsRow* row = FindRow(kind);
    if (trainer == nullptr || row == nullptr)
        return 0;
    for (int32_t pair = 0; pair < BUILDING_TRAINING_PAIRS; ++pair) {
        const int32_t k = TrainingOutput(trainer, pair);
        if (k != -1 && TakesKind(row, kind, k))
            return 1;
    }
    return 0;
}

namespace {

// An empty name stays empty instead of becoming a bare folder path, so callers can still tell that
// there is no texture. Folder "skins" and name "a.tga" give "skins/a.tga".
Z_String InFolder(const Z_String& name, const Z_String& folder)
{
    if (name.IsEmpty() || folder.IsEmpty())
        return name;
    Z_String path = folder;
    path += u"/";
    path += name;
    return path;
}

}  // namespace

Z_String TeamTexturePath(const DatBuildingsRow* row, int32_t slot, const Z_String& folder)
{
    if (slot == 0)
        return InFolder(row != nullptr && !row->c12.IsEmpty() ? row->c12 : Z_String(kSharedTeamTexture), folder);
    // A slot other than 0 or 1 gives an empty path, as does slot 1 without a row.
    return InFolder(slot == 1 && row != nullptr ? row->c13 : Z_String(), folder);
}

Z_String LayerTexturePath(int32_t layer, const Z_String& folder)
{
    const DatClansRow* clan = FindClan(BUILDING_LAYERED_CLAN);
    // The range test must come before names[layer] is read, as the array has four entries.
    if (clan == nullptr || layer < 0 || layer > 3)
        return Z_String();
    const Z_String* names[4] = {&clan->c48, &clan->c49, &clan->c50, &clan->c51};
    return InFolder(names[layer]->IsEmpty() ? Z_String(kSharedTeamTexture) : *names[layer], folder);
}

namespace {

// Writes a message such as "Data_Buildings row 12 column 24: negative range". error may be null.
// CheckRows uses it as "Refuse(...), 0", where the comma operator drops the bool and returns 0.
bool Refuse(std::string* error, int32_t row, int32_t column, const std::string& what)
{
    if (error)
        *error = "Data_Buildings row " + std::to_string(row) + " column " + std::to_string(column) + ": " + what;
    return false;
}

// -1 or a kind of the Units table.
bool IsUnitKindOrNone(int32_t kind)
{
    return kind == -1 || FindUnit(kind) != nullptr;
}

}  // namespace

// Stops at the first bad value, so the error names one problem at a time. An empty table passes.
int32_t CheckRows(std::string* error)
{
    const uint32_t n = gDatLoader.GetBuildingsCount();
    const DatBuildingsRow* rows = gDatLoader.GetBuildingsRows();
    for (uint32_t i = 0; i < n; ++i) {
        const DatBuildingsRow* r = &rows[i];
        const int32_t id = r->id;
        if (r->modelId != -1 && gDatLoader.FindRow(DAT_Models, r->modelId) == nullptr)
            return Refuse(error, id, 2, "unknown model " + std::to_string(r->modelId)), 0;
        if (r->maxHitPoints < 0)
            return Refuse(error, id, 16, "negative hit points"), 0;
        if (r->range < 0)
            return Refuse(error, id, 24, "negative range"), 0;
        if (r->c25 < 0 || r->c26 < 0)
            return Refuse(error, id, r->c25 < 0 ? 25 : 26, "negative cost"), 0;
        for (int32_t p = 0; p < BUILDING_TRAINING_PAIRS; ++p) {
            // Each pair takes four columns from 29 on. For pair 2 the input is column 37, the
            // output 38 and the time 40.
            const int32_t column = 29 + 4 * p;
            if (!IsUnitKindOrNone(TrainingInput(r, p)))
                return Refuse(error, id, column, "unknown unit kind " + std::to_string(TrainingInput(r, p))), 0;
            if (!IsUnitKindOrNone(TrainingOutput(r, p)))
                return Refuse(error, id, column + 1, "unknown unit kind " + std::to_string(TrainingOutput(r, p))), 0;
            const float t = TrainingTime(r, p);
            // The finite test is needed beside the sign test because a comparison with NaN is
            // false, so NaN would pass as not negative.
            if (!std::isfinite(t) || t < 0.0f)
                return Refuse(error, id, column + 3, "negative or bad training time"), 0;
        }
        if (!IsUnitKindOrNone(r->dockUnitKind))
            return Refuse(error, id, 70, "unknown unit kind " + std::to_string(r->dockUnitKind)), 0;
        if (r->batchTime < 0)
            return Refuse(error, id, 75, "negative batch time"), 0;
        if (!IsUnitKindOrNone(r->batchOutput))
            return Refuse(error, id, 76, "unknown unit kind " + std::to_string(r->batchOutput)), 0;
        // -1 grants nothing; another value must be a kind in this same table.
        if (r->grantedKind != -1 && FindRow(r->grantedKind) == nullptr)
            return Refuse(error, id, 84, "unknown building kind " + std::to_string(r->grantedKind)), 0;
        // The two arrays pair by index, so a value added to one needs its column number at the
        // same place in the other, and a higher loop bound.
        const float floats[] = {r->fireRate, r->burnDamage, r->dieDownThreshold, r->spreadThreshold};
        const int32_t floatColumns[] = {17, 81, 82, 83};
        for (int32_t k = 0; k < 4; ++k)
            if (!std::isfinite(floats[k]) || floats[k] < 0.0f)
                return Refuse(error, id, floatColumns[k], "negative or bad value"), 0;
    }
    return 1;
}

}  // namespace BuildingData
