// PlayerForces: the door from a player's record (Player, PlayerManager) to
// the units and buildings the player commands. The record's rules ask it for
// counts (horses, creatures, population and the places in it that are taken),
// for the buildings where techniques are researched and for the huts that
// make the home, and tell it when a technique is learned or a player leaves
// the game. Every call goes through the installed door, synchronously, where
// the record's rule makes it, so the order of what happens is kept.
//
// The units and buildings (UnitManager) install their implementation as
// soon as they exist. A program that links none (the tests of the records
// alone) gets the answers of a game without units or buildings: no counts,
// no buildings, nothing to remove.
#pragma once

#include <cstdint>

class Unit;
class Building;
struct DatTechniquesRow;

class PlayerForces
{
public:
    virtual ~PlayerForces() = default;

    // --- Units ----------------------------------------------------------------------------
    // The unit's kind (a row of the unit table).
    virtual int32_t GetUnitKind(const Unit* unit) = 0;
    // The player's units of the kind in play.
    virtual uint32_t CountUnitsOfKind(int32_t player, int32_t kind) = 0;
    // The horse kind that a unit type rides.
    virtual int32_t GetHorseKindOf(int32_t unitType) = 0;
    // The player's population, and the places in it that are not free for
    // training: summoned units, keep units and heroes, crypt summons, the
    // dead still counted.
    virtual int32_t GetPopulation(int32_t player) = 0;
    virtual int32_t GetTakenPopulation(int32_t player) = 0;
    // Every unit of the player hears that it learned the technique.
    virtual void NotifyTechniqueLearned(int32_t player, int32_t technique) = 0;

    // --- Buildings ------------------------------------------------------------------------
    virtual int32_t HasLivingBuildingOfKind(int32_t player, int32_t kind) = 0;
    // The player's horses and creatures kept in finished stables.
    virtual uint32_t CountStabled(int32_t player) = 0;
    // The first of the player's buildings of the kind that neither trains,
    // researches nor is busy; null when there is none.
    virtual Building* FindIdleBuildingOfKind(int32_t player, int32_t kind) = 0;
    // The sum of the positions of the player's buildings of the kind and
    // their number.
    virtual uint32_t SumBuildingPositions(int32_t player, int32_t kind, float& x, float& y) = 0;
    // 1 when the player may not build the kind (a mission's bar).
    virtual int32_t IsKindBarred(int32_t player, int32_t kind) = 0;
    // Research at a building: dead, occupied (training, researching or busy),
    // the building the technique is researched at, start it (0 when the
    // building refuses), reset it.
    virtual int32_t IsBuildingDead(Building* building) = 0;
    virtual int32_t IsBuildingOccupied(Building* building) = 0;
    virtual int32_t IsResearchedAt(const DatTechniquesRow* row, Building* building) = 0;
    virtual int32_t StartTechniqueAt(Building* building, int32_t technique) = 0;
    virtual void ResetTechniqueAt(Building* building) = 0;

    // --- The player's departure ----------------------------------------------------------
    // The player's units, buildings and magic objects leave the game.
    virtual void RemoveForces(int32_t player) = 0;
};

// The installed forces, or the answers of a game without units or buildings.
PlayerForces& Forces();
void InstallPlayerForces(PlayerForces* forces);
