// One carried piece of battle gear: the record that links a unit to the
// magic ability its gear (a BattleGear row) grants, and that follows the
// ability's on/off state. The battle-gear manager (BattleGearManager.h)
// pools the records; a unit holds at most one.
#pragma once

#include <cstdint>

#include "Data/DatLoader.h"

class MagicAbility;
class Unit;

class BattleGearItem
{
public:
    // Stores the gear and its unit, inactive, and creates the gear's
    // ability on the unit (none when the ability pool is exhausted).
    void Init(int32_t gearId, Unit* unit);
    // Switches the ability on; the record is active when the ability came on
    // (0 without an ability).
    void Activate();
    // Switches the ability off; the record is inactive.
    void Deactivate();

    int32_t m_GearId = -1;  // -1: a free record
    Unit* m_pUnit = nullptr;
    uint32_t m_UnitHandle = 0xFFFF;
    int32_t m_Active = 0;  // the gear is in use
    MagicAbility* m_pAbility = nullptr;
    const DatBattleGearRow* m_pRow = nullptr;
    int32_t m_Version = 101;
};
