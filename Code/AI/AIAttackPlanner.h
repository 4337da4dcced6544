// The strategic half of a computer player: which mission its next war party
// carries out and where, which units that party asks for, when it throws
// everything into an all-out attack or a last stand, and how it answers an
// ally's look-here and fight-here markers. The planner keeps no state of its
// own: everything it decides lives in its computer player (the planned
// mission, the attack counter, the all-out flag, the last explore time), so
// it is made for one call and dropped.
#pragma once

#include <cstdint>

#include "z_standard/Z_Vector.h"

class AI;
class AIWarParty;

// The party size and unit counts by class of one mission's make-up.
struct AIMakeUp
{
    int32_t m_Size = 0;
    int32_t m_Mounted = 0;  // class 0
    int32_t m_Healers = 0;  // class 1
    int32_t m_Class2 = 0, m_Class3 = 0, m_Class5 = 0, m_Class7 = 0;
};

class AIAttackPlanner
{
public:
    explicit AIAttackPlanner(AI& ai) : m_AI(ai) {}

    // Chooses the next mission and composes a war party for it.
    void PlanAttack();
    // The planned mission's sub-mission.
    void ChooseSubMission();
    // Takes a free war party, asks for its units and gives it the plan.
    void ComposeWarParty();
    AIMakeUp ComputeMakeUp(int32_t mission);
    // Asks the party for count units of the class, drawn among the clan's
    // three best entries for the mission.
    void RequestUnits(AIWarParty& party, int32_t mission, int32_t clan, int32_t unitClass, int32_t count);
    void RequestHero(AIWarParty& party, int32_t mission, int32_t clan);
    void RequestSpecialUnit(AIWarParty& party, int32_t mission, int32_t clan);

    // Regions near the front: higher ones (three steps out) and covered ones
    // (two steps out); 0xFFFF when none qualifies.
    uint32_t FindHigherRegion(uint32_t region);
    uint32_t FindCoverRegion(uint32_t region);
    bool IsFrontHigh();
    bool IsFrontCovered();
    // A cell of the region lies in the walkers' region that holds the home
    // region's centre.
    bool IsReachableFromHome(uint32_t region);
    // One of the kind's training buildings is available (peasants always).
    bool CanObtainKind(int32_t kind);
    // The player owns every building its clan's keep needs.
    bool HasKeepPrerequisites();

    // The front region changed.
    void Replan();
    // Every step: the last stand when the economy is lost.
    void CheckLastStand();
    // An ally's markers at a world point.
    void OnLookHere(const Z_Vector& point);
    void OnFightHere(const Z_Vector& point);

private:
    uint32_t FindRegionAround(uint32_t region, bool higher);
    bool IsBuildingAvailable(int32_t kind, uint32_t depth);
    // Sets the all-out block (staging region given) and launches the party.
    void LaunchAllOut(AIWarParty& party, uint32_t staging, int32_t force);

    AI& m_AI;
};
