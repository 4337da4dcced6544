// The serpent clan's manager.
//
// Until this subsystem is built its stand-in keeps no objects: every step
// does nothing but note that it ran, and every checksum is that of no records.
#pragma once

#include <cstdint>
#include <string>

class Unit;

class SerpentManager
{
public:
    // Per-turn step.
    static void Update(uint32_t gameTime);
    // Stand-in: the turn-step stamp of the last per-turn step and its game
    // time (tests check the order of the game turn with them).
    static uint32_t GetStepStamp();
    static uint32_t GetStepTime();

    // The raiser (kind 104) died or went: its owner's bound units (kind 27,
    // at most three) and every raised unit (kind 83) of the owner die too.
    static void OnRaiserGone(Unit* unit);
    // A unit of a kind the manager follows was initialised: the raiser
    // (kind 104) becomes its owner's, a bound unit (kind 27) and a raised
    // unit (kind 83) join their lists.
    static void SetRaiser(Unit* unit);
    static void AddBoundUnit(Unit* unit);
    static void AddRaisedUnit(Unit* unit);
    // A raised unit (kind 83) or a bound unit (kind 27) leaves its list or
    // slot.
    static void RemoveRaisedUnit(Unit* unit);
    static void RemoveBoundUnit(Unit* unit);
    // Stand-in: the notices received since the last call, one line each
    // (tests).
    static std::string TakeNotices();
    // Back to its start state (level end).
    static void Reset();
};
