/*
 * Holds what the war party missions have in common: the lookup from mission number to mission
 * object, the step that drives a party, and the moves the missions are built from. Step looks for
 * engaged members, lets OnContact react, stops members that have been busy too long, runs the
 * mission's own state handler and then updates the stall counters. A mission object is used as
 * const, so a party's progress lives in the AIWarParty itself: its state number, route, child id,
 * timers and storage. Several building blocks change the state number by arithmetic or by range,
 * so the order of the state numbers matters. Most waits work by returning without a state change,
 * which makes the next step try again.
 */
#include "AI/AIMission.h"

#include <algorithm>
#include <map>

#include "AI/AI.h"
#include "AI/AIMissionKinds.h"
#include "AI/AIMissionRoutes.h"
#include "AI/AIMissionUnits.h"
#include "UnitsAndBuildings/Building.h"
#include "Game/GameClock.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/PathingGroupManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitCombat.h"
#include "UnitsAndBuildings/UnitManager.h"

namespace {

// Both limits are squared ground distances, to be compared with AIGroundDistance2 without a root:
// 1024 is a reach of 32 units, 100 a stray of 10 units.
constexpr float kFightReach2 = 1024.0f;
constexpr float kHoldStray2 = 100.0f;
// How long a lure must stay idle without a break before the holding party takes it back.
constexpr uint32_t kChildIdleMs = 10000;
// A member that has not gone idle for so long while its party waits for it
// is stopped (a move it can never finish would hold the party for ever).
constexpr uint32_t kStuckMemberMs = 120000;

// One set of counters serves the parties of all players, which is why the map keys must contain
// the player.
struct MissionCounters
{
    uint32_t m_FightOrHold[AI_MISSION_KIND_COUNT] = {};
    struct Watch
    {
        // The value -1 matches no mission kind, so a fresh watch is treated as the start of a new
        // stay.
        int32_t m_Mission = -1;
        int32_t m_State = -1;
        uint32_t m_Since = 0;
    };
    std::map<int32_t, Watch> m_Watches;  // by player * 100 + party id
    uint32_t m_LongestStall = 0;
    int32_t m_StallMission = -1, m_StallState = -1;
    // Entries outlast the watch of a party that has ended, and a later party with the same player
    // and id adds to the same entry.
    std::map<int32_t, uint32_t> m_Stalls;  // longest stall of each party key
};

MissionCounters& Counters()
{
    static MissionCounters counters;
    return counters;
}

// Player 3 with party 12 gives 312. Party ids must stay below 100, or the keys of two players
// would collide.
int32_t WatchKey(const AIWarParty& party)
{
    return party.m_Player * 100 + party.m_Id;
}

// The counters follow the party after its step: entering a fight or hold
// state counts once; a stay in any other state is measured.
void WatchParty(const AIWarParty& party, int32_t mission, int32_t state)
{
    // The mission and state arguments are the values from before the step, while the party already
    // holds the new ones.
    MissionCounters& c = Counters();
    const uint32_t now = gGameClock.GetGameTime();
    MissionCounters::Watch& w = c.m_Watches[WatchKey(party)];
    if (w.m_Mission == party.m_Mission && w.m_State == party.m_State) {
        if (!AIMission::IsFightOrHoldState(party.m_Mission, party.m_State)) {
            // The difference is unsigned, so it stays right even if the clock wraps between the
            // two readings.
            const uint32_t stall = now - w.m_Since;
            if (stall > c.m_LongestStall) {
                c.m_LongestStall = stall;
                c.m_StallMission = party.m_Mission;
                c.m_StallState = party.m_State;
            }
            uint32_t& worst = c.m_Stalls[WatchKey(party)];
            if (stall > worst)
                worst = stall;
        }
        return;
    }
    // A fight or hold state counts only when this very step led into it. A party first watched
    // while already in such a state, for example after ResetCounters, is not counted. The range
    // test protects the array index.
    if (AIMission::IsFightOrHoldState(party.m_Mission, party.m_State) &&
        !(mission == party.m_Mission && state == party.m_State) && party.m_Mission >= 0 &&
        party.m_Mission < AI_MISSION_KIND_COUNT)
        ++c.m_FightOrHold[party.m_Mission];
    w.m_Mission = party.m_Mission;
    w.m_State = party.m_State;
    w.m_Since = now;
}

// A new leg of a march is progress, also when the party stays in its march
// state: the stay is measured from there.
void NoteProgress(const AIWarParty& party, uint32_t now)
{
    // Only an existing watch is moved. A party without one gets it from WatchParty at the end of
    // the step, with the current time.
    const auto w = Counters().m_Watches.find(WatchKey(party));
    if (w != Counters().m_Watches.end())
        w->second.m_Since = now;
}

// The target searches return an untyped pointer and a flag for its real type. The cast must go to
// that real type first, so that the conversion to the GameObject base can adjust the address; a
// direct cast from void* could not.
GameObject* TargetObject(void* found, int32_t isBuilding)
{
    if (found == nullptr)
        return nullptr;
    if (isBuilding)
        return static_cast<Building*>(found);
    return static_cast<Unit*>(found);
}

}  // namespace

// --- The mission table --------------------------------------------------------------------------

const AIMission* AIMission::Get(int32_t mission)
{
    // Numbers outside the table, such as -1 for no mission, give null, so a caller with an
    // unchecked number must test the result.
    switch (mission) {
    case AI_MISSION_AMBUSH:
        return &AIMissionAmbush();
    case AI_MISSION_HIGH_GROUND:
        return &AIMissionHighGround();
    case AI_MISSION_ASSAULT:
        return &AIMissionAssault();
    case AI_MISSION_ALL_OUT_ATTACK:
        return &AIMissionAllOutAttack();
    case AI_MISSION_HOME_DEFENCE:
        return &AIMissionHomeDefence();
    case AI_MISSION_RAID:
        return &AIMissionRaid();
    case AI_MISSION_EXPLORE:
        return &AIMissionExplore();
    case AI_MISSION_DIVERSION:
        return &AIMissionDiversion();
    case AI_MISSION_LURE:
        return &AIMissionLure();
    case AI_MISSION_FRONTAL_STRIKE:
        return &AIMissionFrontalStrike();
    case AI_MISSION_FLANK:
        return &AIMissionFlank();
    case AI_MISSION_PATROL:
        return &AIMissionPatrol();
    default:
        return nullptr;
    }
}

// The result of Get is used without a test, so every number below AI_MISSION_KIND_COUNT needs its
// case there. The first mission that has the state wins, and -1 means that none has it.
int32_t AIMission::MissionOfState(int32_t state)
{
    for (int32_t m = 0; m < AI_MISSION_KIND_COUNT; ++m)
        if (Get(m)->HasState(state))
            return m;
    return -1;
}

// In these states a party may stay as long as it likes: WatchParty measures no stall and
// StopStuckMembers leaves the members' orders alone. A new state that waits for the enemy must be
// listed here, or its busy members are stopped after two minutes.
bool AIMission::IsFightOrHoldState(int32_t mission, int32_t state)
{
    switch (mission) {
    case AI_MISSION_AMBUSH:
        return state == 34;
    case AI_MISSION_HIGH_GROUND:
        return state == 28;
    case AI_MISSION_ASSAULT:
        return state == 5;
    case AI_MISSION_ALL_OUT_ATTACK:
        return state == 53;
    case AI_MISSION_HOME_DEFENCE:
        return state == 39 || state == 40;
    case AI_MISSION_RAID:
        return state == 11;
    case AI_MISSION_EXPLORE:
        return state == 49;
    case AI_MISSION_DIVERSION:
        return state == 17;
    case AI_MISSION_LURE:
        return state == 20;
    case AI_MISSION_FRONTAL_STRIKE:
        return state == 22;
    case AI_MISSION_FLANK:
        return state == 14;
    case AI_MISSION_PATROL:
        return state == 43 || state == 44;
    default:
        return false;
    }
}

uint32_t AIMission::GetFightOrHoldCount(int32_t mission)
{
    return mission >= 0 && mission < AI_MISSION_KIND_COUNT ? Counters().m_FightOrHold[mission] : 0;
}

uint32_t AIMission::GetLongestStall()
{
    return Counters().m_LongestStall;
}

int32_t AIMission::GetLongestStallState(int32_t* mission)
{
    *mission = Counters().m_StallMission;
    return Counters().m_StallState;
}

// Counts party keys whose worst stall was longer than the limit, including parties that have since
// ended; a stall of exactly the limit does not count.
uint32_t AIMission::CountStalledParties(uint32_t limitMs)
{
    uint32_t n = 0;
    for (const auto& entry : Counters().m_Stalls)
        if (entry.second > limitMs)
            ++n;
    return n;
}

void AIMission::ResetCounters()
{
    // Running parties lose their watches too and get new ones at their next step, so their stays
    // are measured afresh.
    Counters() = MissionCounters();
}

// --- The step -----------------------------------------------------------------------------------

AIMissionResult AIMission::Step(AIWarParty& party) const
{
    // Copied before anything runs, because OnContact and StepState may change both; WatchParty
    // needs the old values to recognise an entry.
    const int32_t mission = party.m_Mission, state = party.m_State;
    const AIWarParty* watched = &party;
    AIMissionResult result = AIMissionResult::Continue;

    // With several engaged members, the position of the one in the highest slot is the contact
    // point.
    Z_Vector contact;
    bool engaged = false;
    for (int32_t s = 0; s < AI_WAR_PARTY_SLOTS; ++s)
        if (Unit* u = party.GetLiveMember(s))
            if (u->IsEngaged()) {
                contact = u->m_Position;
                engaged = true;
            }
    // OnContact runs only when a member is engaged, and true from it ends the step. On false the
    // state is read again, so a state it has just set is already handled in this step.
    const bool ended = engaged && OnContact(party, contact);
    if (!ended && HasState(party.m_State)) {
        StopStuckMembers(party);
        result = StepState(party);
    }
    // A party that ended loses its watch, so that the next one with the same key does not inherit
    // its start time. The party is still read here, so disbanding must leave the object itself in
    // place.
    if (result == AIMissionResult::Continue && party.m_Active)
        WatchParty(*watched, mission, state);
    else
        Counters().m_Watches.erase(WatchKey(party));
    return result;
}

// Gives up on orders that keep a waiting party from becoming idle. The timer restarts whenever the
// mission or state changes, and MarchLeg restarts it for each new leg.
void AIMission::StopStuckMembers(AIWarParty& party)
{
    // The mission storage keeps the state being watched and since when.
    const float code = static_cast<float>(party.m_Mission * 64 + party.m_State);
    // Mission 2 in state 5 gives 2 * 64 + 5 = 133. The code is unique while state numbers stay
    // below 64, and such small whole numbers are exact in a float.
    const uint32_t now = gGameClock.GetGameTime();
    if (party.m_Storage[0] != code || party.m_StorageWord == 0) {
        party.m_Storage[0] = code;
        // Zero means that no time has been stored, so a game time of 0 is stored as 1.
        party.m_StorageWord = static_cast<int32_t>(now != 0 ? now : 1);
        return;
    }
    if (IsFightOrHoldState(party.m_Mission, party.m_State) ||
        gGameClock.ElapsedSince(static_cast<uint32_t>(party.m_StorageWord)) <= kStuckMemberMs)
        return;
    for (int32_t s = 0; s < AI_WAR_PARTY_SLOTS; ++s)
        if (Unit* u = party.GetLiveMember(s))
            if (!AIIsIdle(u) && !u->IsEngaged())
                u->ClearOrders();
    // The timer starts again after a sweep, so members get another full two minutes before their
    // orders are cleared once more.
    party.m_StorageWord = static_cast<int32_t>(now != 0 ? now : 1);
}

// The default for missions that do not care about a moved front: the party simply carries on.
AIMissionResult AIMission::OnFrontMoved(AIWarParty&) const
{
    return AIMissionResult::Continue;
}

// --- Building blocks ----------------------------------------------------------------------------

void AIMission::SetContact(AIWarParty& party, const Z_Vector& contact)
{
    party.m_Contact = 1;
    party.m_ContactPoint = contact;
}

// Reacts to contact by state range. With first 10, gatherLast 12 and hold 15, state 11 falls back
// to 10 and state 13 jumps to 15. In the hold state itself it answers false and keeps the old
// contact point. Other states stay as they are but still answer true, so the ranges rely on
// consecutive state numbers.
bool AIMission::FallBackOrHold(AIWarParty& party, const Z_Vector& contact, int32_t first, int32_t gatherLast,
                               int32_t hold)
{
    party.m_Engaged = 1;
    if (party.m_State == hold)
        return false;
    SetContact(party, contact);
    if (party.m_State >= first && party.m_State <= gatherLast)
        party.m_State = first;
    else if (party.m_State > gatherLast && party.m_State < hold)
        party.m_State = hold;
    return true;
}

// The contact point is stored only on entry to the fight state, so later contacts do not shift it.
// The answer is always false; passed on by OnContact, it lets the fight state run in the same
// step.
bool AIMission::EngageAt(AIWarParty& party, const Z_Vector& contact, int32_t fight)
{
    party.m_Engaged = 1;
    if (party.m_State != fight) {
        SetContact(party, contact);
        party.m_State = fight;
    }
    return false;
}

// Dead or empty slots are skipped, so a party without living members counts as idle and no wait
// can hang on it.
bool AIMission::AllIdle(const AIWarParty& party)
{
    for (int32_t s = 0; s < AI_WAR_PARTY_SLOTS; ++s)
        if (Unit* u = party.GetLiveMember(s))
            if (!AIIsIdle(u))
                return false;
    return true;
}

// A looser test than AllIdle, for waits in which a member on guard must not hold up the party.
bool AIMission::AllIdleOrGuarding(const AIWarParty& party)
{
    for (int32_t s = 0; s < AI_WAR_PARTY_SLOTS; ++s)
        if (Unit* u = party.GetLiveMember(s))
            if (!AIIsIdle(u) && !AIIsGuarding(u))
                return false;
    return true;
}

// A negative region means none and is rejected before the cast, which would turn it into a huge
// index. On false the output is left untouched.
bool AIMission::RegionCentre(const AIWarParty& party, int32_t region, Z_Vector* out)
{
    const AIRegion* r =
        party.m_AI != nullptr && region >= 0 ? party.m_AI->GetRegion(static_cast<uint32_t>(region)) : nullptr;
    if (r == nullptr)
        return false;
    *out = r->m_Centre;
    return true;
}

int32_t AIMission::RegionOf(const Z_Vector& point)
{
    return static_cast<int32_t>(AIMissionRoutes::RegionAt(point));
}

// The party returned may have ended already, so callers must test IsActive before relying on it.
AIWarParty* AIMission::GetParty(const AIWarParty& party, int32_t id)
{
    return party.m_AI != nullptr && id >= 0 ? party.m_AI->GetWarParty(id) : nullptr;
}

// Without a free group the party marches on with group number 0. The offsets are computed only
// after the last member has been added.
void AIMission::StartGroup(AIWarParty& party)
{
    PathingGroup* group = PathingGroupManager::Allocate();
    if (group == nullptr) {
        party.m_PathingGroup = 0;
        return;
    }
    for (int32_t s = 0; s < AI_WAR_PARTY_SLOTS; ++s)
        if (Unit* u = party.GetLiveMember(s))
            group->AddUnit(u);
    group->ComputeOffsets();
    party.m_PathingGroup = static_cast<int32_t>(group->m_Id);
}

void AIMission::DetachFromGroups(AIWarParty& party)
{
    for (int32_t s = 0; s < AI_WAR_PARTY_SLOTS; ++s)
        if (Unit* u = party.GetLiveMember(s))
            u->m_pPathingGroup = nullptr;
}

void AIMission::SendAll(AIWarParty& party, const Z_Vector& point, int32_t direct, int32_t modifier, int32_t priority)
{
    for (int32_t s = 0; s < AI_WAR_PARTY_SLOTS; ++s)
        if (Unit* u = party.GetLiveMember(s))
            u->IssueMove(point, direct, modifier, priority, AIMemberSize(u), nullptr, 0);
}

// The attack is issued before the move is pushed, so that the member first walks to the target and
// has the attack waiting beneath. FindAttackerOf looks for this same pair.
void AIMission::AttackWith(Unit* member, GameObject* target, int32_t direct)
{
    member->IssueAttack(target, direct, 1, 1, 0);
    member->PushMoveToObject(target, 0, 1, 1, AIMemberSize(member), nullptr, 0);
}

// The party gathers on the member nearest to the staging centre, not on the centre itself. Without
// a staging region the state stays and the next step tries again.
void AIMission::Regroup(AIWarParty& party)
{
    Z_Vector centre;
    if (!RegionCentre(party, party.m_Staging, &centre))
        return;
    Unit* nearest = nullptr;
    float best = 0.0f;
    for (int32_t s = 0; s < AI_WAR_PARTY_SLOTS; ++s)
        if (Unit* u = party.GetLiveMember(s)) {
            const float d = AIGroundDistance2(u->m_Position, centre);
            if (nearest == nullptr || d < best) {
                nearest = u;
                best = d;
            }
        }
    if (nearest != nullptr) {
        // Copied first, so that all members get the same point whatever the orders do to the unit.
        const Z_Vector at = nearest->m_Position;
        SendAll(party, at, 0, 1, 1);
    }
    ++party.m_State;
}

// Waits until all members are idle and UseSummonedAbilities answers non-zero, then moves to the
// next state number and lets each member try its gear once.
void AIMission::WaitAndCast(AIWarParty& party)
{
    if (!AllIdle(party))
        return;
    if (party.UseSummonedAbilities() == 0)
        return;
    ++party.m_State;
    for (int32_t s = 0; s < AI_WAR_PARTY_SLOTS && party.m_AI != nullptr; ++s)
        if (Unit* u = party.GetLiveMember(s))
            party.m_AI->TryMemberGear(u);
}

// Starts the next leg of the route: advance the route point, form a new group, then queue the
// waypoints for each member. An empty route ends the party, and the caller must pass that result
// on.
AIMissionResult AIMission::MarchLeg(AIWarParty& party, int32_t modifier, int32_t nextState)
{
    if (party.m_Route.empty()) {
        party.Disband();
        return AIMissionResult::Disbanded;
    }
    party.AdvanceRoutePoint();
    // A new leg is progress, also when the party stays in its march state.
    const uint32_t now = gGameClock.GetGameTime();
    // When nextState equals the current state, StopStuckMembers sees no change, so its timer has
    // to be restarted here by hand.
    party.m_StorageWord = static_cast<int32_t>(now != 0 ? now : 1);
    NoteProgress(party, now);
    StartGroup(party);
    // The waypoints after the first, up to and including the look-ahead.
    size_t last = 0;
    // With the route A, B, C, D and look-ahead C, last becomes 2 and the members are sent to B and
    // then C. The first match counts. If the look-ahead is not found after the first point, last
    // stays 0 and no move is queued.
    for (size_t i = 1; i < party.m_Route.size(); ++i)
        if (party.m_Route[i] == party.m_LookAhead) {
            last = i;
            break;
        }
    for (int32_t s = 0; s < AI_WAR_PARTY_SLOTS; ++s)
        if (Unit* u = party.GetLiveMember(s)) {
            // The moves below are queued behind existing orders, so old ones must go first or the
            // member would finish them before marching.
            u->ClearOrders();
            const float size = AIMemberSize(u);
            for (size_t i = 1; i <= last; ++i)
                u->QueueMove(party.m_Route[i].x, party.m_Route[i].y, 0, modifier, 1, size, nullptr, 0);
        }
    party.m_State = nextState;
    return AIMissionResult::Continue;
}

// An exact comparison without tolerance: the look-ahead must be the destination point itself, not
// merely close to it.
bool AIMission::AtDestination(const AIWarParty& party)
{
    return party.m_LookAhead == party.m_Destination;
}

// The sub-state must be set before the split, which is given no arguments of its own. If the split
// fails, the sub-state stays changed but the child id does not.
bool AIMission::HandOff(AIWarParty& party, int32_t subState)
{
    party.m_SubState = subState;
    const int32_t child = party.SplitSubMission();
    if (child < 0)
        return false;
    party.m_Child = child;
    return true;
}

// Keeps the staging region in either case; clearTargets only decides whether the two targets
// survive the change of mission.
void AIMission::BecomeAssault(AIWarParty& party, bool clearTargets)
{
    const int32_t target = clearTargets ? AI_WAR_PARTY_NO_REGION : party.m_Target;
    const int32_t second = clearTargets ? AI_WAR_PARTY_NO_REGION : party.m_Second;
    party.SetMission(AI_MISSION_ASSAULT, AI_STATE_ASSAULT, -1, -1, target, second, party.m_Staging);
}

// Without a staging centre nothing changes and the same state runs again. Members leave the march
// group before they get the new move.
void AIMission::ApproachStaging(AIWarParty& party, int32_t nextState)
{
    Z_Vector centre;
    if (!RegionCentre(party, party.m_Staging, &centre))
        return;
    DetachFromGroups(party);
    SendAll(party, centre, 0, 1, 1);
    party.m_ObjectiveReached = 1;
    party.m_State = nextState;
}

// Answers false, with no orders given, until all members are idle, an active child party has met
// the enemy and the staging region exists. A missing or ended child does not hold up the charge.
bool AIMission::Charge(AIWarParty& party, bool releaseDock)
{
    if (!AllIdle(party))
        return false;
    if (AIWarParty* child = GetParty(party, party.m_Child))
        if (child->IsActive() && !child->m_Engaged)
            return false;
    Z_Vector centre;
    if (!RegionCentre(party, party.m_Staging, &centre))
        return false;
    DetachFromGroups(party);
    Unit* leader = party.m_Leader;
    for (int32_t s = 0; s < AI_WAR_PARTY_SLOTS; ++s) {
        Unit* u = party.GetLiveMember(s);
        if (u == nullptr)
            continue;
        // Healers guard the leader instead of charging. A healer who is the leader cannot guard
        // itself and goes with the others.
        if (AIIsHealer(u) && leader != nullptr && leader != u) {
            Order guard;
            guard.m_Kind = ORDER_GUARD;
            guard.m_Priority = 3;
            guard.SetFloat(20, leader->m_Position.x);
            guard.SetFloat(24, leader->m_Position.y);
            guard.SetInt(28, OBJECT_CLASS_UNIT);
            guard.SetInt(32, leader->GetHandle());
            u->AddOrder(guard);
            // The leash names the leader by handle and class. The position flag is cleared, so the
            // leash is not tied to a fixed point.
            u->m_LeashHandle = leader->GetHandle();
            u->m_LeashClass = OBJECT_CLASS_UNIT;
            u->m_LeashPosValid = 0;
            continue;
        }
        u->IssueMove(centre, 0, AIUsesRangedWeapon(u) ? 1 : 0, 1, AIMemberSize(u), nullptr, 0);
    }
    if (releaseDock && party.m_AI != nullptr) {
        Z_Vector front;
        Z_Vector release = centre;
        // The front region's centre is used only when less than 30 units from the staging centre:
        // at 25 units, 625 is below 900 and the front is chosen; at 40 units, 1600 is not and the
        // staging centre stays.
        if (RegionCentre(party, static_cast<int32_t>(party.m_AI->GetFrontRegion()), &front) &&
            AIGroundDistance2(front, centre) < 30.0f * 30.0f)
            release = front;
        party.m_AI->ReleaseFromFullDock(release);
    }
    party.m_ObjectiveReached = 1;
    return true;
}

// Gives each member without an attack the nearer of two targets within 32 units. The idle test
// comes after the new orders, so true means that nobody is busy and nobody found a new fight.
bool AIMission::FightNearby(AIWarParty& party)
{
    AI* ai = party.m_AI;
    const int32_t enemy = ai != nullptr ? ai->GetEnemyPlayer() : -1;
    for (int32_t s = 0; s < AI_WAR_PARTY_SLOTS && ai != nullptr; ++s) {
        Unit* u = party.GetLiveMember(s);
        if (u == nullptr || AIIsHealer(u) || AIHasAttackQueued(u))
            continue;
        int32_t unitIsBuilding = 0, buildingIsBuilding = 0;
        void* unitFirst = enemy >= 0 ? ai->FindNearestTargetOf(enemy, u->m_Position, 0, &unitIsBuilding) : nullptr;
        void* buildingFirst =
            enemy >= 0 ? ai->FindNearestTargetOf(enemy, u->m_Position, 1, &buildingIsBuilding) : nullptr;
        // If either search for the chosen enemy fails, both results are replaced by searches over
        // all enemies, flags included. A member for whom one is still missing gets no order, as
        // both are read below.
        if (unitFirst == nullptr || buildingFirst == nullptr) {
            unitFirst = ai->FindNearestEnemyTarget(u->m_Position, 0, &unitIsBuilding);
            buildingFirst = ai->FindNearestEnemyTarget(u->m_Position, 1, &buildingIsBuilding);
            if (unitFirst == nullptr || buildingFirst == nullptr)
                continue;
        }
        GameObject* a = TargetObject(unitFirst, unitIsBuilding);
        GameObject* b = TargetObject(buildingFirst, buildingIsBuilding);
        const float da = AIGroundDistance2(a->m_Position, u->m_Position);
        const float db = AIGroundDistance2(b->m_Position, u->m_Position);
        GameObject* target = da < db ? a : b;
        if ((da < db ? da : db) > kFightReach2)
            continue;
        AttackWith(u, target, 0);
    }
    party.HealMembers();
    return AllIdle(party);
}

// Unknown cases, such as no enemy chosen or no leader to search from, answer false, so the party
// goes on holding.
bool AIMission::EnemyHasNoUnits(const AIWarParty& party)
{
    const AI* ai = party.m_AI;
    if (ai == nullptr || ai->GetEnemyPlayer() < 0 || party.m_Leader == nullptr)
        return false;
    return ai->FindNearestUnitOf(ai->GetEnemyPlayer(), party.m_Leader->m_Position) == nullptr;
}

// While the enemy has units, each step sends strayed members back, then waits for an active lure
// or, once everyone stands ready, splits off a new one. An absorbed lure is replaced by a later
// step, so the cycle repeats.
void AIMission::HoldPosition(AIWarParty& party, bool highGround)
{
    // A party waits in its position for the enemy's units to come; once the
    // enemy has none left, none will ever come, and the party takes back its
    // lure and goes for what the enemy still holds.
    if (EnemyHasNoUnits(party)) {
        // The lure returns before the loop, so that its members also lose their old orders and
        // leashes.
        TakeChildBack(party);
        for (int32_t s = 0; s < AI_WAR_PARTY_SLOTS; ++s)
            if (Unit* u = party.GetLiveMember(s)) {
                u->ClearOrders();
                u->ClearLeash();
            }
        party.SetMission(AI_MISSION_ASSAULT, AI_STATE_ASSAULT, -1, -1, AI_WAR_PARTY_NO_REGION, AI_WAR_PARTY_NO_REGION,
                         AI_WAR_PARTY_NO_REGION);
        return;
    }
    party.HealMembers();
    bool ready = AllIdleOrGuarding(party);
    Z_Vector targetCentre, stagingCentre;
    const bool haveTarget = RegionCentre(party, party.m_Target, &targetCentre);
    if (ready && haveTarget) {
        AIMissionRoutes routes(party.m_AI, party.m_Leader, party.m_Candidates);
        Z_Vector spot = targetCentre, sendTo = targetCentre;
        if (highGround) {
            if (!RegionCentre(party, party.m_Staging, &stagingCentre))
                stagingCentre = targetCentre;
            spot = sendTo = routes.ClimbTerrain(targetCentre, stagingCentre);
        } else {
            spot = routes.FreeSpotNear(targetCentre);
        }
        // A member 12 units off has 144 against the limit of 100 and is sent back, which also puts
        // off a new lure. Members are checked only while the whole party is idle or guarding, so a
        // running move is not issued again.
        for (int32_t s = 0; s < AI_WAR_PARTY_SLOTS; ++s)
            if (Unit* u = party.GetLiveMember(s))
                if (AIGroundDistance2(u->m_Position, spot) > kHoldStray2) {
                    u->IssueMove(sendTo, 1, 1, 1, AIMemberSize(u), nullptr, 0);
                    ready = false;
                }
    }
    AIWarParty* child = GetParty(party, party.m_Child);
    if (child != nullptr && child->IsActive()) {
        bool childIdle = true;
        for (int32_t s = 0; s < AI_WAR_PARTY_SLOTS; ++s)
            if (Unit* u = child->GetLiveMember(s))
                if (!(AIIsIdle(u) || (highGround && AIIsGuarding(u))))
                    childIdle = false;
        // This timer holds the time since when the lure has been idle, with 0 for not idle. One
        // busy member resets it, so only an unbroken rest of more than ten seconds brings the lure
        // back.
        int32_t& stamp = party.m_Timers[2];
        if (!childIdle) {
            stamp = 0;
        } else if (stamp == 0) {
            const uint32_t now = gGameClock.GetGameTime();
            stamp = static_cast<int32_t>(now != 0 ? now : 1);
            party.m_Timers[3] = static_cast<int32_t>(kChildIdleMs);
        } else if (gGameClock.ElapsedSince(static_cast<uint32_t>(stamp)) > kChildIdleMs) {
            party.Absorb(child->m_Id);
            party.m_Child = -1;
            if (highGround)
                stamp = 0;
        }
        return;
    }
    if (!ready)
        return;
    party.AssignRoles(party.m_Mission, party.m_State, party.m_SubMission, party.m_SubState, party.m_Target,
                      party.m_Second, party.m_Staging);
    // If no lure can be split off, nothing would draw the enemy here, so the party attacks instead
    // and keeps its targets.
    if (!HandOff(party, AI_STATE_LURE)) {
        BecomeAssault(party, false);
        return;
    }
    if (highGround) {
        AIMissionRoutes routes(party.m_AI, party.m_Leader, party.m_Candidates);
        if (!RegionCentre(party, party.m_Staging, &stagingCentre))
            stagingCentre = targetCentre;
        SendAll(party, routes.ClimbTerrain(targetCentre, stagingCentre), 0, 1, 1);
    }
}

// Finds the nearest living unit of the chosen enemy player that is aiming at the member. Attackers
// of other players are not seen, and null also stands for no enemy chosen.
Unit* AIMission::FindAttackerOf(AIWarParty& party, Unit* member)
{
    const int32_t enemy = party.m_AI != nullptr ? party.m_AI->GetEnemyPlayer() : -1;
    if (enemy < 0)
        return nullptr;
    Unit* best = nullptr;
    float bestD = 0.0f;
    const int32_t handle = member->GetHandle();
    uint32_t cursor = 0;
    for (Unit* e = UnitManager::FirstPlayerUnit(enemy, &cursor); e != nullptr;
         e = UnitManager::NextPlayerUnit(enemy, &cursor)) {
        if (e->IsDead())
            continue;
        const Order* o = e->GetCurrentOrder();
        bool aims = o != nullptr && o->m_Kind == ORDER_ATTACK && IsAttackOn(o, OBJECT_CLASS_UNIT, handle);
        // An attacker still walking up has the move on top and its attack beneath, so the second
        // order is checked too, but only when there is one.
        if (!aims && e->GetOrderCount() >= 2) {
            const Order* below = e->GetOrderBelow();
            aims = below != nullptr && below->m_Kind == ORDER_ATTACK && IsAttackOn(below, OBJECT_CLASS_UNIT, handle);
        }
        if (!aims)
            continue;
        const float d = AIGroundDistance2(e->m_Position, member->m_Position);
        if (best == nullptr || d < bestD) {
            best = e;
            bestD = d;
        }
    }
    return best;
}

// Sorts each member by its attacker. With a distant one it drops its orders, with a near one it
// moves to the point from the callback, and with none it attacks the nearest idle enemy unit.
void AIMission::EvadeAttackers(AIWarParty& party, EvadePoint point, bool lure)
{
    AI* ai = party.m_AI;
    const int32_t enemy = ai != nullptr ? ai->GetEnemyPlayer() : -1;
    for (int32_t s = 0; s < AI_WAR_PARTY_SLOTS; ++s) {
        Unit* u = party.GetLiveMember(s);
        if (u == nullptr)
            continue;
        if (Unit* attacker = FindAttackerOf(party, u)) {
            const float sight = static_cast<float>(attacker->GetSightRange());
            // The limit is the sight range times the root of two: with a sight of 10, the squared
            // distance must exceed 200, or about 14 units.
            if (AIGroundDistance2(attacker->m_Position, u->m_Position) > 2.0f * sight * sight) {
                u->ClearOrders();
                continue;
            }
            // A member already on the move keeps its course; otherwise each step would pick a new
            // point and start the move over.
            if (u->GetCurrentOrderKind() == ORDER_MOVE)
                continue;
            const Z_Vector to = point(party, u);
            if (lure) {
                // A lure within 5 units of its point stays where it is, which spares it tiny
                // moves.
                if (AIGroundDistance2(to, u->m_Position) > 25.0f)
                    u->IssueMove(to, 1, 1, 2, 0.0f, nullptr, 0);
            } else {
                u->IssueMove(to, 1, 1, 2, AIMemberSize(u), nullptr, 0);
            }
            continue;
        }
        if (AIHasAttackQueued(u) || ai == nullptr || enemy < 0)
            continue;
        if (Unit* t = ai->FindNearestIdleUnitOf(enemy, u->m_Position))
            AttackWith(u, t, 0);
    }
}

// The child id is cleared even when the child has already ended, so that it cannot later point to
// another party that uses the same id.
void AIMission::TakeChildBack(AIWarParty& party)
{
    if (AIWarParty* child = GetParty(party, party.m_Child))
        if (child->IsActive())
            party.Absorb(child->m_Id);
    party.m_Child = -1;
}

// Members that already have an attack queued keep their target; all the others, healers included,
// turn on the attacker.
void AIMission::CounterAttack(AIWarParty& party, Unit* attacker)
{
    if (attacker == nullptr || attacker->IsDead())
        return;
    for (int32_t s = 0; s < AI_WAR_PARTY_SLOTS; ++s)
        if (Unit* u = party.GetLiveMember(s))
            if (!AIHasAttackQueued(u))
                AttackWith(u, attacker, 0);
}
