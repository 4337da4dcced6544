/*
 * Looks up rows of the loaded game data by id and hands their columns on as plain values. Each
 * lookup goes through RowOf, and a missing row becomes a neutral result: zeros, or -1 for a unit
 * class. No row is cached here, so every call asks gDatLoader again.
 */
#include "AI/AIWarData.h"

#include "Data/DatLoader.h"
#include "Game/GlobalObjects.h"

namespace AIWarData {

namespace {

// The effectiveness column of each mission (0 for the all-out attack).
constexpr int32_t kEffectivenessColumn[MISSIONS] = {5, 4, 1, 0, 3, 2, 6, 9, 10, 7, 8, 11};

template <class Row>
const Row* RowOf(int table, int32_t id)
{
    // The cast is unchecked: Row must be the row type that belongs to the table.
    return id >= 0 ? static_cast<const Row*>(gDatLoader.FindRow(table, id)) : nullptr;
}

const DatUnitsRow* UnitRow(int32_t kind)
{
    return RowOf<DatUnitsRow>(DAT_Units, kind);
}

}  // namespace

MakeUp MakeUpOf(int32_t mission)
{
    MakeUp m;
    if (mission < 0 || mission >= MISSIONS)
        return m;
    const DatAIWarPartyMakeUpsRow* r = RowOf<DatAIWarPartyMakeUpsRow>(DAT_AIWarPartyMakeUps, mission);
    if (r == nullptr)
        return m;
    m.m_Share2 = r->c1;
    m.m_Share3 = r->c2;
    m.m_Share5 = r->c3;
    m.m_Share7 = r->c5;
    m.m_Share1 = r->c6;
    m.m_Minimum = r->c7;
    m.m_Maximum = r->c8;
    return m;
}

int32_t HalfSize(int32_t mission)
{
    const MakeUp m = MakeUpOf(mission);
    // Integer division drops the half: limits of 5 and 10 give 7.
    return (m.m_Minimum + m.m_Maximum) / 2;
}

float Effectiveness(int32_t entry, int32_t mission)
{
    // Must come before the column lookup: this mission's column is 0, which would index columns at
    // -1.
    if (mission == 3)
        return 10.0f;
    if (mission < 0 || mission >= MISSIONS)
        return 0.0f;
    const DatUnitToWarPartyEffectivenessRow* r =
        RowOf<DatUnitToWarPartyEffectivenessRow>(DAT_UnitToWarPartyEffectiveness, entry);
    if (r == nullptr)
        return 0.0f;
    const int32_t columns[11] = {r->c1, r->c2, r->c3, r->c4, r->c5, r->c6, r->c7, r->c8, r->c9, r->c10, r->c11};
    // Column numbers start at 1 and the array at 0: mission 0 has column 5 and reads columns[4],
    // which is c5.
    return static_cast<float>(columns[kEffectivenessColumn[mission] - 1]);
}

int32_t UnitClass(int32_t kind)
{
    const DatUnitsRow* r = UnitRow(kind);
    return r != nullptr ? static_cast<int32_t>(r->c99) : -1;
}

int32_t IsHealerKind(int32_t kind)
{
    return UnitClass(kind) == 1 ? 1 : 0;
}

int32_t HasMountedForm(int32_t kind)
{
    const DatUnitsRow* r = UnitRow(kind);
    // A negative c94 means no mounted form, while 0 counts as one.
    return r != nullptr && static_cast<int32_t>(r->c94) >= 0 ? 1 : 0;
}

int32_t SpellStaminaCost(int32_t spell)
{
    const DatSpellsRow* r = RowOf<DatSpellsRow>(DAT_Spells, spell);
    return r != nullptr ? r->c2 : 0;
}

uint32_t EntryFlags(int32_t entry)
{
    const DatUnitAndBattleGearRow* r = RowOf<DatUnitAndBattleGearRow>(DAT_UnitAndBattleGear, entry);
    return r != nullptr ? r->c3 : 0;
}

}  // namespace AIWarData
