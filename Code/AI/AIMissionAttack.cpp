// The missions that take the fight to the enemy: Ambush, HighGround,
// Assault, AllOutAttack, Raid and Explore.
#include <algorithm>
#include <vector>

#include "AI/AI.h"
#include "AI/AIMission.h"
#include "AI/AIMissionKinds.h"
#include "AI/AIMissionRoutes.h"
#include "AI/AIMissionUnits.h"
#include "UnitsAndBuildings/Building.h"
#include "Game/GameClock.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitCombat.h"

namespace {

// How long, in game milliseconds, Watch lets an Explore party stand in state 48 before it starts
// over at 45.
constexpr uint32_t kExploreWaitMs = 5000;

// Leaves *out untouched when it returns false, so a caller has to test the result before using the
// point. The missions below answer false by waiting: they keep their state and ask again on the
// next update.
bool LeaderPosition(const AIWarParty& party, Z_Vector* out)
{
    if (party.m_Leader == nullptr)
        return false;
    *out = party.m_Leader->m_Position;
    return true;
}

}  // namespace

// --- Ambush ---------------------------------------------------------------------------------------

class AIAmbushMission : public AIMission
{
public:
    // Normal course: 29 regroup, 30 wait and cast, 31 march a leg, 32 leg finished, 33 take up
    // guard, 34 hold. States 31 and 32 alternate until the last leg is done.
    AIAmbushMission() : AIMission(AI_MISSION_AMBUSH, "Ambush", 29, 34) {}

protected:
    bool OnContact(AIWarParty& party, const Z_Vector& contact) const override
    {
        // With these bounds 29 to 31 fall back to 29, while 32 and 33 jump straight to the hold
        // state 34. A party caught at 33 therefore never gives the guard orders of TakePosition.
        return FallBackOrHold(party, contact, 29, 31, 34);
    }

    // Cases 29 and 30 do not change m_State here; moving on to the next state is left to Regroup
    // and WaitAndCast. The numbers must match the bounds given to OnContact and to the
    // constructor.
    AIMissionResult StepState(AIWarParty& party) const override
    {
        switch (party.m_State) {
        case 29:
            Regroup(party);
            break;
        case 30:
            WaitAndCast(party);
            break;
        case 31:
            return March(party);
        case 32:
            if (!AllIdle(party))
                break;
            // The leg just finished was not the last one. State 31 is set before March runs, so if
            // March has to wait (no leader, no staging region) the next update retries the march
            // instead of repeating this arrival check.
            if (!AtDestination(party)) {
                party.m_State = 31;
                return March(party);
            }
            // A negative m_SubMission means there is no sub-party to split off, and HandOff is
            // then not called at all. If the split fails the ambush is given up, but the target
            // and second region are kept for the Assault.
            if (party.m_SubMission >= 0 && !HandOff(party, AI_STATE_LURE)) {
                BecomeAssault(party, false);
                break;
            }
            party.m_State = 33;
            break;
        case 33:
            TakePosition(party);
            break;
        case 34:
            HoldPosition(party, false);
            break;
        default:
            break;
        }
        return AIMissionResult::Continue;
    }

private:
    static AIMissionResult March(AIWarParty& party)
    {
        // Every leg looks for the ambush point afresh from the leader's present position, so both
        // the destination and the target region can change between legs.
        Z_Vector from, staging;
        if (!AllIdle(party) || !LeaderPosition(party, &from) || !RegionCentre(party, party.m_Staging, &staging))
            return AIMissionResult::Continue;
        AIMissionRoutes routes(party.m_AI, party.m_Leader, party.m_Candidates);
        const Z_Vector destination = routes.FindAmbushPoint(from, staging);
        const int32_t region = RegionOf(destination);
        // A point outside every region cannot be held, because TakePosition needs a region centre.
        // The target is cleared along with the change to Assault.
        if (region == AI_WAR_PARTY_NO_REGION) {
            BecomeAssault(party, true);
            return AIMissionResult::Continue;
        }
        party.m_Target = region;
        routes.BuildHiddenPath(party.m_Route, from, destination, &party.m_Target);
        // Calling back() on an empty route would be undefined. An empty route leaves the old
        // destination in place, which does no harm because MarchLeg then disbands the party.
        if (!party.m_Route.empty())
            party.m_Destination = party.m_Route.back();
        return MarchLeg(party, 0, 32);
    }

    // Members guard the centre of the target region, not the last route point they marched to.
    // Without such a centre the party stays in 33 and asks again each update.
    static void TakePosition(AIWarParty& party)
    {
        Z_Vector centre;
        if (!AllIdle(party) || !RegionCentre(party, party.m_Target, &centre))
            return;
        DetachFromGroups(party);
        for (int32_t s = 0; s < AI_WAR_PARTY_SLOTS; ++s)
            if (Unit* u = party.GetLiveMember(s)) {
                // The guard order carries the centre's x and y, and the leash below repeats the
                // same point with z 0. Both have to name the same place, or a member would guard
                // one spot and be tied to another.
                Order guard;
                guard.m_Kind = ORDER_GUARD;
                guard.m_Priority = 3;
                guard.SetFloat(20, centre.x);
                guard.SetFloat(24, centre.y);
                guard.SetInt(28, -1);
                guard.SetInt(32, -1);
                u->AddOrder(guard);
                u->m_LeashHandle = 0xFFFF;
                u->m_LeashClass = -1;
                u->m_LeashPosValid = 1;
                u->m_LeashPos = Z_Vector(centre.x, centre.y, 0.0f);
            }
        party.m_ObjectiveReached = 1;
        party.m_State = 34;
    }
};

// --- HighGround -----------------------------------------------------------------------------------

class AIHighGroundMission : public AIMission
{
public:
    // Runs like Ambush with its own numbers: 23 regroup, 24 wait and cast, 25 march, 26 leg
    // finished, 27 climbing, 28 hold. The extra step is the climb, which Arrive orders and state
    // 27 waits for.
    AIHighGroundMission() : AIMission(AI_MISSION_HIGH_GROUND, "HighGround", 23, 28) {}

protected:
    bool OnContact(AIWarParty& party, const Z_Vector& contact) const override
    {
        // 23 to 25 return to 23; 26 and 27 go to 28, so a party met during the climb holds where
        // it is.
        return FallBackOrHold(party, contact, 23, 25, 28);
    }

    AIMissionResult StepState(AIWarParty& party) const override
    {
        switch (party.m_State) {
        case 23:
            Regroup(party);
            break;
        case 24:
            WaitAndCast(party);
            break;
        case 25:
            return March(party);
        case 26:
            if (!AllIdle(party))
                break;
            if (!AtDestination(party)) {
                party.m_State = 25;
                return March(party);
            }
            Arrive(party);
            break;
        case 27:
            TakePosition(party);
            break;
        case 28:
            HoldPosition(party, true);
            break;
        default:
            break;
        }
        return AIMissionResult::Continue;
    }

private:
    static AIMissionResult March(AIWarParty& party)
    {
        Z_Vector from, staging;
        if (!AllIdle(party) || !LeaderPosition(party, &from) || !RegionCentre(party, party.m_Staging, &staging))
            return AIMissionResult::Continue;
        AIMissionRoutes routes(party.m_AI, party.m_Leader, party.m_Candidates);
        const Z_Vector p = routes.FindHighGroundPoint(from, staging);
        const int32_t region = RegionOf(p);
        // A point with all three coordinates zero is taken as "no high ground found". It needs its
        // own test because the origin could still lie inside a region.
        if ((p.x == 0.0f && p.y == 0.0f && p.z == 0.0f) || region == AI_WAR_PARTY_NO_REGION) {
            BecomeAssault(party, true);
            // The arguments are the fields BecomeAssault has just written, so this call must come
            // after it; the other way round the roles would be assigned for HighGround.
            party.AssignRoles(party.m_Mission, party.m_State, party.m_SubMission, party.m_SubState, party.m_Target,
                              party.m_Second, party.m_Staging);
            return AIMissionResult::Continue;
        }
        // The search result serves as destination until the path is built; then the last route
        // point replaces it, so that AtDestination compares against a point that really is on the
        // route.
        party.m_Destination = p;
        party.m_Target = region;
        routes.BuildHiddenPath(party.m_Route, from, p, &party.m_Target);
        if (!party.m_Route.empty())
            party.m_Destination = party.m_Route.back();
        return MarchLeg(party, 0, 26);
    }

    // Runs once the last leg is finished. The sub-party is split off first, so SendAll moves only
    // the members that remain, and a failed split ends the mission before any climb is ordered.
    static void Arrive(AIWarParty& party)
    {
        if (party.m_SubMission >= 0 && !HandOff(party, AI_STATE_LURE)) {
            BecomeAssault(party, false);
            return;
        }
        Z_Vector target, staging;
        if (!RegionCentre(party, party.m_Target, &target))
            return;
        // The staging centre is only the second reference point for ClimbTerrain, so the target
        // centre can stand in for it. A missing target centre has no substitute.
        if (!RegionCentre(party, party.m_Staging, &staging))
            staging = target;
        DetachFromGroups(party);
        AIMissionRoutes routes(party.m_AI, party.m_Leader, party.m_Candidates);
        SendAll(party, routes.ClimbTerrain(target, staging), 0, 1, 1);
        party.m_State = 27;
    }

    static void TakePosition(AIWarParty& party)
    {
        if (!AllIdle(party))
            return;
        for (int32_t s = 0; s < AI_WAR_PARTY_SLOTS; ++s)
            if (Unit* u = party.GetLiveMember(s)) {
                // Ranged members end up with an empty order list; the others get an explicit idle
                // order of priority 4.
                if (AIUsesRangedWeapon(u)) {
                    u->ClearOrders();
                } else {
                    Order stand;
                    stand.m_Kind = ORDER_IDLE;
                    stand.m_Priority = 4;
                    u->AddOrder(stand);
                }
            }
        // The party's computer player is tested in the loop condition, so a party without one
        // skips the gear check but still goes on to state 28.
        for (int32_t s = 0; s < AI_WAR_PARTY_SLOTS && party.m_AI != nullptr; ++s)
            if (Unit* u = party.GetLiveMember(s))
                party.m_AI->CheckMemberGear(u);
        party.m_ObjectiveReached = 1;
        party.m_State = 28;
    }
};

// --- Assault --------------------------------------------------------------------------------------

// The staging region from the enemy unit nearest the leader; false when the
// party disbanded or must wait.
static bool PickNearestEnemyRegion(AIWarParty& party, bool* disbanded)
{
    *disbanded = false;
    // Search order: the chosen enemy's nearest unit, its nearest building, then the nearest unit
    // of any enemy, and last the nearest building of any enemy. Only when all four find nothing is
    // the party disbanded.
    Z_Vector from;
    if (!LeaderPosition(party, &from) || party.m_AI == nullptr)
        return false;
    AI* ai = party.m_AI;
    const int32_t enemy = ai->GetEnemyPlayer();
    // A negative enemy number means no enemy is chosen; both searches for that enemy are then
    // skipped and the general ones below take over.
    Unit* e = enemy >= 0 ? ai->FindNearestUnitOf(enemy, from) : nullptr;
    // The enemy has no unit left but still holds a building, so it is still
    // in the game: the party goes for that building before another player's
    // units, since the fight at the staging region takes on the enemy's own
    // targets first (staging at another player's unit while the enemy's last
    // building stood far off made the party march back and forth for ever).
    Building* b = e == nullptr && enemy >= 0 ? ai->FindNearestBuildingOf(enemy, from) : nullptr;
    if (e == nullptr && b == nullptr)
        e = ai->FindNearestEnemyUnit(from);
    if (e == nullptr) {
        // No enemy has a unit left, but an enemy that still holds a building
        // is still in the game: the party goes for the nearest building
        // (disbanding here left such a town standing for ever).
        if (b == nullptr)
            b = ai->FindNearestEnemyBuilding(from);
        if (b == nullptr) {
            // After this the record is free, so the flag tells the caller to return Disbanded at
            // once and not touch the party again.
            party.Disband();
            *disbanded = true;
            return false;
        }
        // The region is looked up from the position first. If that gives none, the region number
        // stored in the building is used, provided the computer player knows such a region.
        int32_t region = static_cast<int32_t>(AIMissionRoutes::RegionAt(b->m_Position));
        if (region == AI_WAR_PARTY_NO_REGION && party.m_AI->GetRegion(b->m_Region) != nullptr)
            region = static_cast<int32_t>(b->m_Region);
        if (region == AI_WAR_PARTY_NO_REGION)
            return false;
        party.m_Staging = region;
        return true;
    }
    const int32_t region = static_cast<int32_t>(AIMissionRoutes::RegionAt(e->m_Position));
    // False without the disbanded flag means "wait": the caller keeps its state and the search
    // runs again next update. Unlike a building, a unit has no stored region used as a fallback.
    if (region == AI_WAR_PARTY_NO_REGION)
        return false;
    party.m_Staging = region;
    return true;
}

// Cycles through 0 regroup, 1 wait and cast, 2 plan, 3 march leg by leg, 4 charge, 5 fight, and
// back to 0 with no staging region, so that the next enemy is picked there. The cycle ends in a
// disband when PickNearestEnemyRegion finds no enemy or no route can be built.
class AIAssaultMission : public AIMission
{
public:
    AIAssaultMission() : AIMission(AI_MISSION_ASSAULT, "Assault", 0, 5) {}

protected:
    bool OnContact(AIWarParty& party, const Z_Vector& contact) const override
    {
        // 0 to 2 go back to 0, while 3 and 4 go directly to the fight in 5, skipping the hand-off
        // and the charge.
        return FallBackOrHold(party, contact, 0, 2, 5);
    }

    AIMissionResult StepState(AIWarParty& party) const override
    {
        switch (party.m_State) {
        case 0:
            // A staging region that was already given is kept; the search runs only when there is
            // none.
            if (party.m_Staging == AI_WAR_PARTY_NO_REGION) {
                bool disbanded = false;
                if (!PickNearestEnemyRegion(party, &disbanded))
                    return disbanded ? AIMissionResult::Disbanded : AIMissionResult::Continue;
            }
            Regroup(party);
            break;
        case 1:
            WaitAndCast(party);
            break;
        case 2: {
            Z_Vector from, staging;
            if (!AllIdle(party))
                break;
            // The whole route is planned once and then walked. The flag guards against planning it
            // again and is cleared in state 3 at the destination.
            if (!party.m_RoutePlanned) {
                if (!LeaderPosition(party, &from) || !RegionCentre(party, party.m_Staging, &staging))
                    break;
                AIMissionRoutes routes(party.m_AI, party.m_Leader, party.m_Candidates);
                routes.BuildAssaultRoute(party.m_Route, from, staging, &party.m_Target);
                if (party.m_Route.empty()) {
                    party.Disband();
                    return AIMissionResult::Disbanded;
                }
                party.m_Destination = party.m_Route.back();
                party.m_RoutePlanned = 1;
            }
            return MarchLeg(party, 0, 3);
        }
        case 3:
            if (!AllIdle(party))
                break;
            if (!AtDestination(party)) {
                // The party stays in state 3 for all later legs. Passed points have to go before
                // the next leg is chosen, since the route is not rebuilt here as it is in Ambush.
                party.DropPassedRoutePoints();
                return MarchLeg(party, 0, 3);
            }
            party.m_RoutePlanned = 0;
            if (party.m_SubMission >= 0) {
                // Whatever sub-mission was asked for, an Assault splits off a Flank: a party that
                // arrives with Diversion here still hands off state 12.
                party.m_SubMission = AI_MISSION_FLANK;
                if (!HandOff(party, AI_STATE_FLANK)) {
                    // The party starts again at state 0 without a sub-mission but with the same
                    // staging region. The break matters, as the line after this block would
                    // otherwise overwrite state 0 with 4.
                    party.SetMission(AI_MISSION_ASSAULT, AI_STATE_ASSAULT, -1, -1, party.m_Target, party.m_Second,
                                     party.m_Staging);
                    break;
                }
            }
            party.m_State = 4;
            break;
        case 4:
            if (Charge(party, true))
                party.m_State = 5;
            break;
        case 5:
            if (FightNearby(party)) {
                TakeChildBack(party);
                party.m_Engaged = 0;
                // Clearing the staging region is what makes state 0 search again; if it were kept,
                // the party would regroup for the region it has just fought over.
                party.m_Staging = AI_WAR_PARTY_NO_REGION;
                party.m_State = 0;
            }
            break;
        default:
            break;
        }
        return AIMissionResult::Continue;
    }
};

// --- AllOutAttack ---------------------------------------------------------------------------------

class AIAllOutAttackMission : public AIMission
{
public:
    // The short form of an Assault: 50 regroup, 51 wait and cast, 52 send everyone, 53 approach
    // and fight. It plans no route and splits off no sub-party.
    AIAllOutAttackMission() : AIMission(AI_MISSION_ALL_OUT_ATTACK, "AllOutAttack", 50, 53) {}

protected:
    bool OnContact(AIWarParty& party, const Z_Vector& contact) const override
    {
        // The range between gathering and hold is empty here (53 to 52), so contact in 50 to 52
        // leads back to 50 and 53 is the fight itself.
        return FallBackOrHold(party, contact, 50, 52, 53);
    }

    AIMissionResult StepState(AIWarParty& party) const override
    {
        switch (party.m_State) {
        case 50:
            if (party.m_Staging == AI_WAR_PARTY_NO_REGION) {
                bool disbanded = false;
                if (!PickNearestEnemyRegion(party, &disbanded))
                    return disbanded ? AIMissionResult::Disbanded : AIMissionResult::Continue;
            }
            Regroup(party);
            break;
        case 51:
            WaitAndCast(party);
            break;
        case 52: {
            Z_Vector staging;
            if (!AllIdle(party) || !RegionCentre(party, party.m_Staging, &staging))
                break;
            StartGroup(party);
            SendAll(party, staging, 0, 0, 1);
            party.m_State = 53;
            break;
        }
        case 53:
            // State 53 covers two phases, told apart by m_Engaged. While it is 0 the members are
            // still on their way, and all of them standing idle counts as arrival. Contact sets
            // the flag as well and so ends the approach early. The fight step then follows in the
            // same update.
            if (!party.m_Engaged) {
                if (!AllIdle(party))
                    break;
                party.m_Engaged = 1;
                party.m_ObjectiveReached = 1;
            }
            if (FightNearby(party)) {
                TakeChildBack(party);
                party.m_Engaged = 0;
                party.m_Staging = AI_WAR_PARTY_NO_REGION;
                party.m_State = 50;
            }
            break;
        default:
            break;
        }
        return AIMissionResult::Continue;
    }
};

// --- Raid -----------------------------------------------------------------------------------------

class AIRaidMission : public AIMission
{
public:
    // Course: 6 pick a target and regroup, 7 wait and cast, 8 march, 9 leg finished and hand-off,
    // 10 charge, 11 raid. It does not loop; once nothing is left to do in 11 the party becomes an
    // Assault.
    AIRaidMission() : AIMission(AI_MISSION_RAID, "Raid", 6, 11) {}

protected:
    bool OnContact(AIWarParty& party, const Z_Vector& contact) const override
    {
        return FallBackOrHold(party, contact, 6, 8, 11);
    }

    AIMissionResult StepState(AIWarParty& party) const override
    {
        switch (party.m_State) {
        case 6:
            // Makes March choose a new approach point. A fallback to 6 after contact passes here
            // too, so the old point is not reused.
            party.m_RoutePlanned = 0;
            if (party.m_Staging == AI_WAR_PARTY_NO_REGION) {
                bool disbanded = false;
                if (!PickTarget(party, &disbanded))
                    return disbanded ? AIMissionResult::Disbanded : AIMissionResult::Continue;
            }
            Regroup(party);
            break;
        case 7:
            WaitAndCast(party);
            break;
        case 8:
            return March(party);
        case 9: {
            if (!AllIdle(party))
                break;
            if (!AtDestination(party)) {
                party.m_State = 8;
                return March(party);
            }
            if (party.m_SubMission >= 0) {
                // The three known sub-missions start at their own first state, for example Flank
                // at 12; any other kind starts at the m_SubState stored in the record.
                int32_t first = party.m_SubState;
                if (party.m_SubMission == AI_MISSION_DIVERSION)
                    first = AI_STATE_DIVERSION;
                else if (party.m_SubMission == AI_MISSION_FRONTAL_STRIKE)
                    first = AI_STATE_FRONTAL_STRIKE;
                else if (party.m_SubMission == AI_MISSION_FLANK)
                    first = AI_STATE_FLANK;
                if (!HandOff(party, first)) {
                    BecomeAssault(party, false);
                    break;
                }
            }
            party.m_State = 10;
            break;
        }
        case 10:
            if (Charge(party, false))
                party.m_State = 11;
            break;
        case 11:
            RaidTargets(party);
            break;
        default:
            break;
        }
        return AIMissionResult::Continue;
    }

private:
    // Searches buildings before units, the reverse of PickNearestEnemyRegion: the chosen enemy's
    // building, any enemy's building, the chosen enemy's unit, any enemy's unit. The results mean
    // the same: false with the flag set is a disband, false without it is a wait.
    static bool PickTarget(AIWarParty& party, bool* disbanded)
    {
        *disbanded = false;
        Z_Vector from;
        AI* ai = party.m_AI;
        if (!LeaderPosition(party, &from) || ai == nullptr)
            return false;
        const int32_t enemy = ai->GetEnemyPlayer();
        Z_Vector at;
        bool found = false;
        if (Building* b = enemy >= 0 ? ai->FindNearestBuildingOf(enemy, from) : nullptr) {
            at = b->m_Position;
            found = true;
        } else if (Building* b2 = ai->FindNearestEnemyBuilding(from)) {
            at = b2->m_Position;
            found = true;
        } else if (Unit* u = enemy >= 0 ? ai->FindNearestUnitOf(enemy, from) : nullptr) {
            at = u->m_Position;
            found = true;
        } else if (Unit* u2 = ai->FindNearestEnemyUnit(from)) {
            at = u2->m_Position;
            found = true;
        }
        if (!found) {
            party.Disband();
            *disbanded = true;
            return false;
        }
        const int32_t region = RegionOf(at);
        if (region == AI_WAR_PARTY_NO_REGION)
            return false;
        party.m_Staging = region;
        return true;
    }

    static AIMissionResult March(AIWarParty& party)
    {
        Z_Vector from, staging;
        if (!AllIdle(party) || !LeaderPosition(party, &from))
            return AIMissionResult::Continue;
        AIMissionRoutes routes(party.m_AI, party.m_Leader, party.m_Candidates);
        // The approach point is chosen once per raid and kept in m_Destination, while the hidden
        // path to it is rebuilt for every leg from where the leader stands now.
        if (!party.m_RoutePlanned) {
            if (!RegionCentre(party, party.m_Staging, &staging))
                return AIMissionResult::Continue;
            const Z_Vector p = routes.FindRaidApproachPoint(from, staging, party.m_Route);
            // The zero point means no approach was found. Here the party disbands, whereas
            // HighGround changes into an Assault in the same case.
            if (p.x == 0.0f && p.y == 0.0f && p.z == 0.0f) {
                party.Disband();
                return AIMissionResult::Disbanded;
            }
            party.m_Destination = p;
            party.m_RoutePlanned = 1;
        }
        routes.BuildHiddenPath(party.m_Route, from, party.m_Destination, &party.m_Target);
        return MarchLeg(party, 0, 9);
    }

    static void RaidTargets(AIWarParty& party)
    {
        AI* ai = party.m_AI;
        const int32_t enemy = ai != nullptr ? ai->GetEnemyPlayer() : -1;
        // With no chosen enemy the loop does not run at all, so no new attacks are given and the
        // party turns into an Assault as soon as its members are idle.
        for (int32_t s = 0; s < AI_WAR_PARTY_SLOTS && enemy >= 0; ++s) {
            Unit* u = party.GetLiveMember(s);
            if (u == nullptr || AIIsHealer(u) || AIHasAttackQueued(u))
                continue;
            const Z_Vector& at = u->m_Position;
            std::vector<AIRouteScore> scored;
            std::vector<GameObject*> objects;
            // An object's score is its bonus minus its distance value: a hut at 10000 scores 14400
            // - 10000 = 4400, a unit at 100 scores 400 - 100 = 300. Negative scores still count,
            // so distance alone excludes nothing. One object may be entered under two kinds, each
            // with its own bonus.
            auto add = [&](GameObject* o, float value) {
                if (o == nullptr)
                    return;
                scored.push_back({o->m_Position, value - AIGroundDistance2(o->m_Position, at),
                                  static_cast<int32_t>(objects.size())});
                objects.push_back(o);
            };
            add(AIFindNearestCompleteHut(enemy, at), 14400.0f);
            add(ai->FindNearestPeasantOf(enemy, at), 10000.0f);
            add(ai->FindNearestProducerOf(enemy, at), 6400.0f);
            add(ai->FindNearestWatchtowerOf(enemy, at), 3600.0f);
            add(ai->FindNearestBuildingOf(enemy, at), 1600.0f);
            add(ai->FindNearestUnitOf(enemy, at), 400.0f);
            if (scored.empty())
                continue;
            AIMissionRoutes::SortScored(scored);
            // Sorting reorders only the scores, so the object has to be found through the index
            // stored with its score and not by its place in the list.
            AttackWith(u, objects[static_cast<size_t>(scored.front().m_Index)], 0);
        }
        party.HealMembers();
        // Tested after the attacks were handed out, so it holds only when nobody found a target.
        // The child's members are taken back before the mission changes, and the empty staging
        // region lets the Assault pick its own.
        if (AllIdle(party)) {
            TakeChildBack(party);
            party.SetMission(AI_MISSION_ASSAULT, AI_STATE_ASSAULT, -1, -1, party.m_Target, party.m_Second,
                             AI_WAR_PARTY_NO_REGION);
        }
    }
};

// --- Explore --------------------------------------------------------------------------------------

class AIExploreMission : public AIMission
{
public:
    AIExploreMission() : AIMission(AI_MISSION_EXPLORE, "Explore", 45, 49) {}

    // The staging region follows the front only when the new front is a neighbour of it. A march
    // or watch (47, 48) is restarted, since its route led to the old region. States 45 and 46 need
    // no restart because the route is planned later, and a fight in 49 is left alone.
    AIMissionResult OnFrontMoved(AIWarParty& party) const override
    {
        if (party.m_Staging == AI_WAR_PARTY_NO_REGION || party.m_AI == nullptr)
            return AIMissionResult::Continue;
        const AIRegion* staging = party.m_AI->GetRegion(static_cast<uint32_t>(party.m_Staging));
        const uint32_t front = party.m_AI->GetFrontRegion();
        if (staging == nullptr ||
            std::find(staging->m_Neighbours.begin(), staging->m_Neighbours.end(), front) == staging->m_Neighbours.end())
            return AIMissionResult::Continue;
        party.m_Staging = static_cast<int32_t>(front);
        if (party.m_State == 47 || party.m_State == 48)
            party.m_State = 45;
        return AIMissionResult::Continue;
    }

protected:
    bool OnContact(AIWarParty& party, const Z_Vector& contact) const override
    {
        // Returning false lets the fight step run in this update. In the other states contact ends
        // the step, so the state chosen below is first carried out on the next update.
        if (party.m_State == 49)
            return false;
        SetContact(party, contact);
        if (party.m_State >= 45 && party.m_State <= 47)
            party.m_State = 45;
        else if (party.m_State == 48)
            party.m_State = 49;
        return true;
    }

    AIMissionResult StepState(AIWarParty& party) const override
    {
        switch (party.m_State) {
        case 45:
            // Watch empties the staging region when a member reaches it, so coming back to 45
            // afterwards is how an exploring party turns into an Assault.
            if (party.m_Staging == AI_WAR_PARTY_NO_REGION) {
                party.SetMission(AI_MISSION_ASSAULT, AI_STATE_ASSAULT, party.m_SubMission, party.m_SubState,
                                 party.m_Target, party.m_Second, party.m_Staging);
                break;
            }
            Regroup(party);
            break;
        case 46:
            WaitAndCast(party);
            break;
        case 47: {
            Z_Vector from, staging;
            if (!LeaderPosition(party, &from) || !RegionCentre(party, party.m_Staging, &staging))
                break;
            AIMissionRoutes routes(party.m_AI, party.m_Leader, party.m_Candidates);
            int32_t nearTarget = 0;
            routes.BuildExploreRoute(from, staging, party.m_Route, &nearTarget);
            if (nearTarget)
                party.UseGearAbilities();
            if (party.m_Route.empty()) {
                party.Disband();
                return AIMissionResult::Disbanded;
            }
            party.m_Destination = party.m_Route.back();
            // Remembers the region the party set out from; Watch uses it to tell how far a member
            // may go.
            party.m_Second = RegionOf(from);
            return MarchLeg(party, 0, 48);
        }
        case 48:
            Watch(party);
            break;
        case 49:
            Fight(party);
            break;
        default:
            break;
        }
        return AIMissionResult::Continue;
    }

private:
    // One moving member decides each update: the first in slot order that is not idle and stands
    // in a known region. The timer at the end is reached only when there is no such member.
    static void Watch(AIWarParty& party)
    {
        for (int32_t s = 0; s < AI_WAR_PARTY_SLOTS; ++s) {
            Unit* u = party.GetLiveMember(s);
            if (u == nullptr || AIIsIdle(u))
                continue;
            const int32_t region = RegionOf(u->m_Position);
            if (region == AI_WAR_PARTY_NO_REGION)
                continue;
            // The goal is reached. This must be tested before the distance rule below, which could
            // otherwise stop the member in the staging region without recording the arrival.
            if (region == party.m_Staging) {
                party.m_Engaged = 1;
                party.m_Staging = AI_WAR_PARTY_NO_REGION;
                u->ClearOrders();
                return;
            }
            const AIRegion* second = party.m_AI != nullptr && party.m_Second >= 0
                                         ? party.m_AI->GetRegion(static_cast<uint32_t>(party.m_Second))
                                         : nullptr;
            // A member may be in the starting region or one directly next to it; anywhere further
            // on its orders are cleared and it stops.
            const bool near =
                region == party.m_Second ||
                (second != nullptr && std::find(second->m_Neighbours.begin(), second->m_Neighbours.end(),
                                                static_cast<uint32_t>(region)) != second->m_Neighbours.end());
            if (!near)
                u->ClearOrders();
            return;
        }
        // This is a reference, so writing to it changes the party's record. Zero means the timer
        // is not running, which is why a game time of 0 is stored as 1. Started at 12000, the wait
        // still holds at 17000 and ends at 17001.
        int32_t& stamp = party.m_Timers[2];
        if (stamp == 0) {
            const uint32_t now = gGameClock.GetGameTime();
            stamp = static_cast<int32_t>(now != 0 ? now : 1);
            party.m_Timers[3] = static_cast<int32_t>(kExploreWaitMs);
        } else if (gGameClock.ElapsedSince(static_cast<uint32_t>(stamp)) > kExploreWaitMs) {
            stamp = 0;
            party.m_State = 45;
        }
    }

    // Gathers the party on one target: the unit attacked by the last member in slot order whose
    // attack order still leads to an existing unit. Attacks on buildings are not followed. Without
    // a target no new attacks are given, but healing and the idle check still run.
    static void Fight(AIWarParty& party)
    {
        party.m_ObjectiveReached = 1;
        Unit* target = nullptr;
        for (int32_t s = 0; s < AI_WAR_PARTY_SLOTS; ++s)
            if (Unit* u = party.GetLiveMember(s)) {
                const int32_t i = u->FindOrder(ORDER_ATTACK, 1);
                const Order* o = i >= 0 ? u->GetOrderAt(i) : nullptr;
                if (o != nullptr && o->GetInt(ATTACK_CLASS) == OBJECT_CLASS_UNIT)
                    if (Unit* t = static_cast<Unit*>(GetObjectByClass(OBJECT_CLASS_UNIT, o->GetInt(ATTACK_HANDLE))))
                        target = t;
            }
        if (target != nullptr)
            for (int32_t s = 0; s < AI_WAR_PARTY_SLOTS; ++s)
                if (Unit* u = party.GetLiveMember(s))
                    if (!AIIsHealer(u) && !AIHasAttackQueued(u))
                        AttackWith(u, target, 1);
        party.HealMembers();
        if (AllIdle(party))
            party.m_State = 45;
    }
};

// This and the five functions below each build their object on the first call and hand out the
// same one afterwards. Sharing it among parties works because the missions add no fields of their
// own; anything that must last between updates belongs in the party's record.
const AIMission& AIMissionAmbush()
{
    static const AIAmbushMission mission;
    return mission;
}
const AIMission& AIMissionHighGround()
{
    static const AIHighGroundMission mission;
    return mission;
}
const AIMission& AIMissionAssault()
{
    static const AIAssaultMission mission;
    return mission;
}
const AIMission& AIMissionAllOutAttack()
{
    static const AIAllOutAttackMission mission;
    return mission;
}
const AIMission& AIMissionRaid()
{
    static const AIRaidMission mission;
    return mission;
}
const AIMission& AIMissionExplore()
{
    static const AIExploreMission mission;
    return mission;
}
