// ScanPresence: what the target scan (UnitTargetAcquisition.cpp) keeps of
// the unit index, to tell a scan that can meet no opponent before it walks
// the index. Every filing of a unit's footprint in the index, and every move
// of it there, is told to it.
#pragma once

#include <cstdint>

class Unit;

void NoteUnitFootprintFiled(const Unit* u);
// Lets go of what it keeps, at a game turn's start: the turn's first scan
// works it out afresh from the index.
void ForgetScanPresence();

// The side of each unit of the pool as one code, which the unit index's
// visits ask by the unit's pool index before (or instead of) reading the
// unit: its owner's slot (the owner itself from 0 to the neutral one,
// kSideOtherOwner for any other owner), plus kSideHerdHorse for a herd horse,
// plus kSideOutOfPlay while the unit is out of play. A pool unit's code is
// written wherever its kind or owner is set (NoteUnitSide), so it always
// equals UnitSideOf(unit).
constexpr uint32_t kSideOtherOwner = 10;
constexpr uint32_t kSideHerdHorse = 16;
constexpr uint32_t kSideOutOfPlay = 32;
extern uint8_t gUnitSides[];
uint32_t UnitSideOf(const Unit* u);
// Writes the code of a unit of the pool (others are left alone).
void NoteUnitSide(const Unit* u);
// Whether every pool unit's code equals UnitSideOf (for tests).
bool UnitSidesHold();
// Stops the game when the pool unit's code differs from its state.
void StopOnUnitSideMismatch(uint32_t id);
// The code of the pool unit `id`. A build with UNIT_SIDES_CHECK defined
// compares it with the unit's state at every read (StopOnUnitSideMismatch).
inline uint32_t UnitSideCode(uint32_t id)
{
#ifdef UNIT_SIDES_CHECK
    StopOnUnitSideMismatch(id);
#endif
    return gUnitSides[id];
}
