// The game data the war parties and the attack planner read, by role:
//
//   AIWarPartyMakeUps (row by mission): C1 / C2 / C3 the shares of unit
//       classes 2, 3 and 5, C4 unused, C5 the share of class 7, C6 the share
//       of healers (class 1), C7 / C8 the smallest and largest party.
//   UnitToWarPartyEffectiveness (row by unit-and-gear entry): C1..C11 how
//       well the entry serves a mission (column by mission below), C12
//       unused. The all-out attack reads no column: every entry rates 10.
//   Units: C99 the unit class (1 healer, 2, 3, 5), C94 the mounted form.
//   Spells: C2 the stamina a spell costs.
#pragma once

#include <cstdint>

namespace AIWarData {

constexpr int32_t MISSIONS = 12;

struct MakeUp
{
    float m_Share2 = 0, m_Share3 = 0, m_Share5 = 0, m_Share7 = 0, m_Share1 = 0;
    int32_t m_Minimum = 0, m_Maximum = 0;
};

// The make-up row of the mission (all zero for a mission outside 0..11).
MakeUp MakeUpOf(int32_t mission);
// truncate((smallest + largest) / 2) of the mission's make-up.
int32_t HalfSize(int32_t mission);
// The entry's effectiveness for the mission; 10 for the all-out attack, 0
// for no entry or no mission.
float Effectiveness(int32_t entry, int32_t mission);
// The unit class of the kind (Units C99); -1 without a row.
int32_t UnitClass(int32_t kind);
int32_t IsHealerKind(int32_t kind);
// The kind has a mounted form.
int32_t HasMountedForm(int32_t kind);
// The stamina the spell costs (Spells C2).
int32_t SpellStaminaCost(int32_t spell);
// The entry's flag word (UnitAndBattleGear C3).
uint32_t EntryFlags(int32_t entry);

}  // namespace AIWarData
