// The twelve war-party missions: one stateless object per mission kind. A
// mission keeps everything it needs in its war party's record (state code,
// regions, timers, route, candidate points), so a party's mission is its
// number and any party can be stepped by the same object. The war party
// calls Step once per update while it is launched and fighting is on; the
// mission reports back only through the party's record (objective reached,
// contact and its position, engaged) and by calling the party's own
// operations (SetMission to change into another mission, Disband when there
// is nothing left to do, SplitSubMission and Absorb for sub-parties).
#pragma once

#include <cstdint>

#include "AI/AIWarParty.h"
#include "z_standard/Z_Vector.h"

class GameObject;
class Unit;

constexpr int32_t AI_MISSION_KIND_COUNT = 12;

// First state codes of the missions (the state ranges do not overlap, so a
// state code also names its mission).
constexpr int32_t AI_STATE_ASSAULT = 0;
constexpr int32_t AI_STATE_RAID = 6;
constexpr int32_t AI_STATE_FLANK = 12;
constexpr int32_t AI_STATE_DIVERSION = 15;
constexpr int32_t AI_STATE_LURE = 18;
constexpr int32_t AI_STATE_FRONTAL_STRIKE = 21;
constexpr int32_t AI_STATE_HIGH_GROUND = 23;
constexpr int32_t AI_STATE_AMBUSH = 29;
constexpr int32_t AI_STATE_HOME_DEFENCE = 35;
constexpr int32_t AI_STATE_PATROL = 41;
constexpr int32_t AI_STATE_EXPLORE = 45;
constexpr int32_t AI_STATE_ALL_OUT_ATTACK = 50;

// What a step did to the party.
enum class AIMissionResult : int32_t {
    Continue = 0,   // the party goes on (possibly in another state or mission)
    Disbanded = 1,  // the party disbanded itself: its record is free now
};

class AIMission
{
public:
    virtual ~AIMission() = default;
    AIMission(const AIMission&) = delete;
    AIMission& operator=(const AIMission&) = delete;

    // The mission object of a kind 0..11; null for any other number.
    static const AIMission* Get(int32_t mission);
    // The mission whose range holds the state code (-1 for none).
    static int32_t MissionOfState(int32_t state);
    // A fight or hold state of the mission: reaching it means the party met
    // the enemy or took its position.
    static bool IsFightOrHoldState(int32_t mission, int32_t state);

    int32_t GetKind() const { return m_Kind; }
    const char* GetName() const { return m_Name; }
    int32_t GetFirstState() const { return m_FirstState; }
    int32_t GetLastState() const { return m_LastState; }
    bool HasState(int32_t state) const { return state >= m_FirstState && state <= m_LastState; }

    // One update of a launched party: the contact rule, then the step of the
    // current state (a state outside the mission's range does nothing).
    AIMissionResult Step(AIWarParty& party) const;
    // The computer player's front region moved (HomeDefence, Explore and
    // Patrol react; the others ignore it).
    virtual AIMissionResult OnFrontMoved(AIWarParty& party) const;

    // --- Hooks of the war parties that are not a mission's step ------------------------
    // Every live member without an attack order attacks the attacker
    // (HomeDefence when one of the owner's units or buildings is attacked).
    static void CounterAttack(AIWarParty& party, Unit* attacker);
    // The home war party (id 27) over its owner's war-ready list: its step,
    // its answer to a moved front and to an attack.
    static void UpdateHomeGuard(AIWarParty& party);
    static void HomeFrontMoved(AIWarParty& party);
    static void HomeCounterAttack(AIWarParty& party, Unit* attacker);

    // --- Counters for seed sweeps and the harness's end-of-game report ----------------
    // They watch the game and never feed it.
    // How often a party of the mission entered a fight or hold state.
    static uint32_t GetFightOrHoldCount(int32_t mission);
    // The longest time (game ms) a party stayed in one state that is not a
    // fight or hold state, and how many parties stayed longer than limitMs.
    static uint32_t GetLongestStall();
    // The mission and state of that longest stall (-1 when none).
    static int32_t GetLongestStallState(int32_t* mission);
    static uint32_t CountStalledParties(uint32_t limitMs);
    static void ResetCounters();

protected:
    AIMission(int32_t kind, const char* name, int32_t first, int32_t last)
        : m_Kind(kind), m_Name(name), m_FirstState(first), m_LastState(last)
    {}
    // The mission's reaction to members in combat; contact is the position
    // of the last engaged member in slot order. True when the step ends
    // there for this update.
    virtual bool OnContact(AIWarParty& party, const Z_Vector& contact) const = 0;
    // The step of the party's current state.
    virtual AIMissionResult StepState(AIWarParty& party) const = 0;

    // --- Building blocks of the missions ------------------------------------------------
    static void SetContact(AIWarParty& party, const Z_Vector& contact);
    // The contact reaction of the missions that fall back or press on: the
    // engaged flag is set; outside the fight or hold state the contact is
    // taken, states first..gatherLast go back to first, gatherLast + 1 ..
    // hold - 1 go straight to hold, and the step ends (true).
    static bool FallBackOrHold(AIWarParty& party, const Z_Vector& contact, int32_t first, int32_t gatherLast,
                               int32_t hold);
    // The engaged flag is set and, outside the fight state, the contact is
    // taken and the party goes to it; the step goes on (false).
    static bool EngageAt(AIWarParty& party, const Z_Vector& contact, int32_t fight);
    // Stops the members that kept the party waiting in one state that is not
    // a fight or hold state for two game minutes (a move that can never
    // finish would otherwise hold the party for ever).
    static void StopStuckMembers(AIWarParty& party);
    static bool AllIdle(const AIWarParty& party);
    static bool AllIdleOrGuarding(const AIWarParty& party);
    // The centre of a region of the owner's region table; false without one.
    static bool RegionCentre(const AIWarParty& party, int32_t region, Z_Vector* out);
    static int32_t RegionOf(const Z_Vector& point);
    // A new pathing group of every live member, started; its id is kept.
    static void StartGroup(AIWarParty& party);
    static void DetachFromGroups(AIWarParty& party);
    // Every live member moves to the point with its own size as range.
    static void SendAll(AIWarParty& party, const Z_Vector& point, int32_t direct, int32_t modifier, int32_t priority);
    // Attack and a pushed follow of the target, the way the fight steps
    // give them.
    static void AttackWith(Unit* member, GameObject* target, int32_t direct);
    // Regroup at the member nearest the staging region's centre.
    static void Regroup(AIWarParty& party);
    static void WaitAndCast(AIWarParty& party);
    // Marches the next leg of the route and goes to the state; an empty
    // route disbands the party.
    static AIMissionResult MarchLeg(AIWarParty& party, int32_t modifier, int32_t nextState);
    // The look-ahead point is the destination.
    static bool AtDestination(const AIWarParty& party);
    // Splits the sub-party off with its first state; false when that fails.
    static bool HandOff(AIWarParty& party, int32_t subState);
    // Changes into Assault (state 0, no sub-mission); the target and second
    // region become none when clearTargets is set.
    static void BecomeAssault(AIWarParty& party, bool clearTargets);
    // Detach, move to the staging region's centre, objective reached.
    static void ApproachStaging(AIWarParty& party, int32_t nextState);
    // The charge: false while the party still waits for its members or its
    // child.
    static bool Charge(AIWarParty& party, bool releaseDock);
    // Members attack what is within 32 of them; true when every live member
    // is idle afterwards (the fight is over).
    static bool FightNearby(AIWarParty& party);
    // The computer player's enemy has no living unit to fight.
    static bool EnemyHasNoUnits(const AIWarParty& party);
    // Holds the position (Ambush, HighGround); when the enemy has no units
    // left the party becomes an Assault on the nearest of its buildings.
    static void HoldPosition(AIWarParty& party, bool highGround);
    // The evading step of Diversion and Lure: members flee their attackers
    // toward the point the mission gives.
    typedef Z_Vector (*EvadePoint)(AIWarParty& party, Unit* member);
    static void EvadeAttackers(AIWarParty& party, EvadePoint point, bool lure);
    // The nearest enemy unit whose attack is aimed at the member.
    static Unit* FindAttackerOf(AIWarParty& party, Unit* member);
    // Takes the child party's members back, if there is a child.
    static void TakeChildBack(AIWarParty& party);
    static AIWarParty* GetParty(const AIWarParty& party, int32_t id);

private:
    int32_t m_Kind;
    const char* m_Name;
    int32_t m_FirstState;
    int32_t m_LastState;
};
