// One computer player: its reactions to what happens to its units between
// its own steps.
//
// Until this subsystem is built its stand-in only records the notices it is
// given (tests read them); it plans and orders nothing.
#pragma once

#include <cstdint>
#include <string>

class AIWarParty;
class Unit;
struct Z_Vector;

class AI
{
public:
    // One of the player's units or buildings was damaged by the attacker.
    void OnAttacked(Unit* attacker);
    // The battle-gear reaction of the attacked unit.
    void OnUnitAttacked(Unit* unit, Unit* attacker);
    // One of the player's peasants was attacked: the peasant alarm.
    void OnPeasantAttacked(Unit* attacker);
    // One of the player's units began (Engaged) or ended (Disengaged) a melee
    // or ranged engagement.
    void OnUnitEngaged(Unit* unit, Unit* target);
    void OnUnitDisengaged(Unit* unit);
    // The responder answered a call for help for the player's victim.
    void OnHelpGiven(Unit* responder, Unit* victim, Unit* attacker);
    // An allied human player's look-here and fight-here markers.
    void OnLookHere(const Z_Vector& point);
    void OnFightHere(const Z_Vector& point);
    // One more notice from a peasant's horse fetch (a horse came out of a
    // stable for it).
    void CountOrderNotice();
    // War party 0..7, or 27 for the home party; null for any other id.
    AIWarParty* GetWarParty(int32_t id);

    // Stand-in: the player slot, and the notices received since the last
    // call, one line each (tests).
    int32_t GetPlayerSlot() const { return m_PlayerSlot; }
    std::string TakeNotices();

    int32_t m_PlayerSlot = -1;
};
