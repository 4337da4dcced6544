// ComputerPlayers: the door from the rules of units and buildings (and the
// players' stores) to the computer players. Every notice the rules give the
// computer players (a unit hit, attacking or finding a target, a unit
// produced or fitted with gear, the region tallies) and the one trait they
// read (a computer player's intelligence) goes through the installed door,
// synchronously, where the rule makes it, so the order of what happens is
// kept.
//
// The computer players install their implementation as soon as they exist
// (AI/AIPlayerProfileManager.cpp). A program that links no computer players
// (the tests of the units and buildings) gets the answers of a game without
// any: intelligence 0, and the notices reach no one.
#pragma once

#include <cstdint>

class Unit;
class Building;
class GameObject;

class ComputerPlayers
{
public:
    virtual ~ComputerPlayers() = default;

    // The intelligence trait of the player's profile (0 for a slot without a
    // computer player).
    virtual float GetIntelligence(int32_t player) = 0;
    // The difficulty chosen in the options (0..2; others are ignored).
    virtual void SetDifficulty(int32_t difficulty) = 0;

    // The unit manager's tick: BeginTick clears every computer player's
    // region tallies, then ObserveUnit tallies every living unit in list
    // order. TallyBuilding: every living building, every game turn.
    virtual void BeginTick() = 0;
    virtual void ObserveUnit(Unit* unit) = 0;
    virtual void TallyBuilding(Building* building) = 0;

    // A building produced the unit; a building finished fitting gear to it.
    virtual void OnUnitProduced(Building* building, Unit* unit) = 0;
    virtual void OnGearFitted(Unit* unit) = 0;
    // The unit went into a building of its owner (training, gear, docking)
    // and leaves the world: its computer player forgets it as idle.
    virtual void OnUnitEnteringBuilding(Unit* unit) = 0;
    // The unit begins a melee or ranged engagement (the target, null for a
    // point), or ends one: its owner's computer player hears of it.
    virtual void OnUnitEngaged(Unit* unit, GameObject* target) = 0;
    virtual void OnUnitDisengaged(Unit* unit) = 0;
    // The responder answered the call for help of the victim (a unit of a
    // computer player) against the attacker.
    virtual void OnHelpGiven(Unit* responder, Unit* victim, Unit* attacker) = 0;
    // A unit of the player could not pay for its training or gear: the
    // player's economy planner adds the rice and water to its demand.
    virtual void AddDemand(int32_t player, int32_t rice, int32_t water) = 0;

    // The computer player of the victim's owner hears that its unit was hit
    // (its reaction to the unit and to the attacker; the unit's war party
    // counts a hit from the attacker's owner).
    virtual void OnUnitAttacked(Unit* victim, Unit* attacker) = 0;
    // The computer player of the owner hears that one of its buildings was
    // attacked by the unit.
    virtual void OnBuildingAttacked(int32_t owner, Unit* attacker) = 0;
    // The war party of the player's computer player counts damage it dealt.
    virtual void AddDamageDealt(int32_t player, int32_t warParty, float amount) = 0;
    // A computer player's unit attacks (its gear tactics): 1 when the owner
    // has a computer player, which heard of it.
    virtual int32_t OnUnitAttacking(int32_t owner, Unit* unit, Unit* targetUnit, Building* targetBuilding) = 0;
    // A computer player's unit found a target by itself.
    virtual void OnUnitAutoTarget(int32_t owner, Unit* unit, Unit* target) = 0;
    // The owner's computer player counts an order notice (a horse fetched).
    virtual void CountOrderNotice(int32_t owner) = 0;
};

// The installed computer players, or the answers of a game without any.
ComputerPlayers& TheComputerPlayers();
void InstallComputerPlayers(ComputerPlayers* players);
