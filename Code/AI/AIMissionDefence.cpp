// The missions that guard the home and support attacking parties:
// HomeDefence with its Patrol, the home war party, and the sub-missions
// Diversion, Lure, FrontalStrike and Flank.
#include <algorithm>
#include <vector>

#include "AI/AI.h"
#include "AI/AIMission.h"
#include "AI/AIMissionKinds.h"
#include "AI/AIMissionRoutes.h"
#include "AI/AIMissionUnits.h"
#include "UnitsAndBuildings/Building.h"
#include "Game/GameClock.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitCombat.h"
#include "World/Level.h"
#include "World/StaticObject.h"
#include "World/StaticObjectManager.h"
#include "World/Terrain.h"

namespace {

// Squared ground distance, so a unit may stand up to 10 units from its post or marker before it is
// sent back.
constexpr float kPostStray2 = 100.0f;
// Span on the game clock between the first flight of a diversion and the moment it counts as
// engaged.
constexpr uint32_t kDiversionShowMs = 10000;
// Squared as well: a lure member whose new spot lies within 5 units stays where it is.
constexpr float kLureStay2 = 25.0f;

// The target regions of the owner's active, launched parties 0..7 (other
// than the one given).
std::vector<int32_t> LaunchedPartyRegions(const AIWarParty& party, const AIWarParty* except)
{
    // The result can hold the same region twice and copies m_Target as it is, even when no region
    // has been chosen yet. With a null exception the given party's own target is listed too, if
    // that party is active and launched.
    std::vector<int32_t> regions;
    AI* ai = party.m_AI;
    for (int32_t id = 0; ai != nullptr && id < AI_WAR_PARTY_COUNT; ++id) {
        const AIWarParty* other = ai->GetWarParty(id);
        if (other != nullptr && other != except && other->IsActive() && other->IsLaunched())
            regions.push_back(other->m_Target);
    }
    return regions;
}

Z_Vector PositionOf(const GameObject* object)
{
    return object->m_Position;
}

// The first live unit of the computer player's war-ready list.
Unit* FirstWarReady(AI* ai)
{
    // List order decides, so the same unit is returned until it dies or the list changes.
    if (ai == nullptr)
        return nullptr;
    for (Unit* u : ai->GetWarReadyUnits())
        if (u != nullptr && !u->IsDead())
            return u;
    return nullptr;
}

}  // namespace

// The guard target of a home-guarding party (its second region is the home
// region): the defence post of the region of the building to guard, the
// region's centre, or the home region's centre.
static bool ChooseHomeGuardPoint(AIWarParty& party, const AIWarParty* except, Z_Vector* point)
{
    // Besides the point, this sets m_Target, which the hold states later use to find the post
    // again. A false result leaves both the point and m_Target as they were, so callers must not
    // use the point then.
    AI* ai = party.m_AI;
    if (ai == nullptr)
        return false;
    const AIRegion* home = ai->GetRegion(ai->GetHomeRegion());
    if (home == nullptr)
        return false;
    // A negative staging region means none is set; the home centre then stands in as the reference
    // for both searches below.
    const AIRegion* staging = party.m_Staging >= 0 ? ai->GetRegion(static_cast<uint32_t>(party.m_Staging)) : nullptr;
    const Z_Vector stagingCentre = staging != nullptr ? staging->m_Centre : home->m_Centre;
    AIMissionRoutes routes(ai, party.m_Leader, party.m_Candidates);
    Building* b = routes.FindGuardTarget(stagingCentre, LaunchedPartyRegions(party, except));
    if (b == nullptr) {
        // Nothing to guard: the home region itself.
        party.m_Target = static_cast<int32_t>(ai->GetHomeRegion());
        *point = home->m_Centre;
        return true;
    }
    // The building may stand on ground that belongs to no region; the home region is then guarded
    // instead, so m_Target receives a usable region.
    uint32_t region = AIMissionRoutes::RegionAt(b->m_Position);
    if (region == AI_ROUTE_NO_REGION)
        region = ai->GetHomeRegion();
    if (static_cast<int32_t>(region) != party.m_Target)
        party.m_Target = static_cast<int32_t>(region);
    const AIRegion* target = ai->GetRegion(region);
    // A defence post in the region wins over the bare region centre, and the home centre is the
    // last resort when the region cannot be fetched.
    if (Building* post = routes.FindDefencePost(region, stagingCentre))
        *point = PositionOf(post);
    else
        *point = target != nullptr ? target->m_Centre : home->m_Centre;
    return true;
}

// --- HomeDefence ----------------------------------------------------------------------------------

class AIHomeDefenceMission : public AIMission
{
public:
    // The party regroups and waits in 35 and 36, picks its target and marches in 37, and travels
    // in 38. It then holds at a defence post in 39 if its second region is home, or at a map
    // marker in 40 if it is not.
    AIHomeDefenceMission() : AIMission(AI_MISSION_HOME_DEFENCE, "HomeDefence", 35, 40) {}

    // The threat hook: a home-guarding party answers a moved front near home
    // and disbands when the threat is too far away.
    AIMissionResult OnFrontMoved(AIWarParty& party) const override
    {
        AI* ai = party.m_AI;
        // Parties that guard a marker elsewhere ignore the moved front here and keep their staging
        // region.
        if (ai == nullptr || party.m_Second != static_cast<int32_t>(ai->GetHomeRegion()))
            return AIMissionResult::Continue;
        const AIRegion* home = ai->GetRegion(ai->GetHomeRegion());
        Unit* e = home != nullptr ? ai->FindNearestEnemyUnit(home->m_Centre) : nullptr;
        if (e == nullptr) {
            party.Disband();
            return AIMissionResult::Disbanded;
        }
        const Terrain* terrain = gLevel.GetTerrain();
        const float side = terrain != nullptr
                               ? static_cast<float>(std::min(terrain->GetWorldWidth(), terrain->GetWorldHeight()))
                               : 0.0f;
        // The radius shrinks as aggressiveness grows: 0 gives 0.75 of the shorter map side, 50
        // gives 0.5 and 100 gives 0.25. On a map 200 wide and 300 high with aggressiveness 50, r
        // is 100, so the party disbands when the nearest enemy is more than 100 units from the
        // home centre.
        const float r = side * (0.75f - 0.5f * ai->GetAggressiveness() / 100.0f);
        if (r * r < AIGroundDistance2(e->m_Position, home->m_Centre)) {
            party.Disband();
            return AIMissionResult::Disbanded;
        }
        const int32_t front = static_cast<int32_t>(ai->GetFrontRegion());
        if (party.m_Staging == front)
            return AIMissionResult::Continue;
        // The new front is stored even if members are still busy. They keep their present orders
        // in that case, and a later call with the same front returns above without moving them.
        party.m_Staging = front;
        Z_Vector point;
        // The idle test must come first, because ChooseHomeGuardPoint changes m_Target; a party
        // still on the march would otherwise lose the region it is heading for. The mission state
        // stays the same, only the destination changes.
        if (AllIdle(party) && ChooseHomeGuardPoint(party, &party, &point))
            SendAll(party, point, 0, 1, 1);
        return AIMissionResult::Continue;
    }

protected:
    bool OnContact(AIWarParty& party, const Z_Vector& contact) const override
    {
        // A party that already holds does not record further contacts, so the first one stays in
        // place.
        if (party.m_State == 39 || party.m_State == 40)
            return false;
        SetContact(party, contact);
        // Contact cuts short regrouping, waiting and marching: the party goes straight to the hold
        // state that fits its second region, even if it has not reached the target.
        if (party.m_State >= 35 && party.m_State <= 38)
            party.m_State = GuardsHome(party) ? 39 : 40;
        return false;
    }

    AIMissionResult StepState(AIWarParty& party) const override
    {
        switch (party.m_State) {
        case 35:
            Regroup(party);
            break;
        case 36:
            WaitAndCast(party);
            break;
        case 37:
            MarchToGuardTarget(party);
            break;
        case 38:
            // Arrival is judged by idleness alone: once no member has anything left to do, the
            // march counts as finished.
            if (!AllIdle(party))
                break;
            // A party with a sub-mission slot in use turns it into a patrol on arrival. If the
            // handoff fails the whole party is dissolved; if it succeeds, this party still goes on
            // to hold its position.
            if (party.m_SubMission >= 0) {
                party.m_SubMission = AI_MISSION_PATROL;
                if (!HandOff(party, AI_STATE_PATROL)) {
                    party.Disband();
                    return AIMissionResult::Disbanded;
                }
            }
            party.m_ObjectiveReached = 1;
            party.m_State = GuardsHome(party) ? 39 : 40;
            break;
        case 39:
            HoldAtDefencePost(party);
            break;
        case 40:
            HoldAtMarker(party);
            break;
        default:
            break;
        }
        return AIMissionResult::Continue;
    }

private:
    static bool GuardsHome(const AIWarParty& party)
    {
        // The second region doubles as the mode switch between guarding home and guarding a
        // marker, so writing the home region into m_Second changes which branch the later states
        // take.
        return party.m_AI != nullptr && party.m_Second == static_cast<int32_t>(party.m_AI->GetHomeRegion());
    }

    static void MarchToGuardTarget(AIWarParty& party)
    {
        if (!AllIdle(party) || party.m_AI == nullptr)
            return;
        AI* ai = party.m_AI;
        Z_Vector point;
        // The two modes differ only in how the point and m_Target are found; the group start, the
        // march and the change to state 38 are shared. A return before that point leaves the party
        // to try again on a later step.
        if (GuardsHome(party)) {
            if (!ChooseHomeGuardPoint(party, &party, &point))
                return;
        } else {
            Z_Vector home, staging;
            if (!RegionCentre(party, static_cast<int32_t>(ai->GetHomeRegion()), &home))
                return;
            // Without a usable staging region the marker is searched with home as both reference
            // points.
            if (!RegionCentre(party, party.m_Staging, &staging))
                staging = home;
            AIMissionRoutes routes(ai, party.m_Leader, party.m_Candidates);
            // The null exception means this party's own target is among the regions passed on once
            // it is launched, unlike in the home branch, where the party leaves itself out.
            StaticObject* marker = routes.FindBestMarker(home, staging, LaunchedPartyRegions(party, nullptr));
            // With no marker available the party becomes a home guard. The state remains 37, so
            // the next step runs this method again and takes the home branch.
            if (marker == nullptr) {
                party.m_Second = static_cast<int32_t>(ai->GetHomeRegion());
                return;
            }
            const int32_t region = RegionOf(marker->m_Position);
            // A marker outside the regions cannot be stored as a target. The party also turns into
            // a home guard here, but goes back to state 35 and regroups before it marches.
            if (region == AI_WAR_PARTY_NO_REGION) {
                party.m_Second = static_cast<int32_t>(ai->GetHomeRegion());
                party.m_State = 35;
                return;
            }
            // HoldAtMarker finds its marker again from this region's centre, so the target has to
            // be set before the march begins.
            party.m_Target = region;
            point = marker->m_Position;
        }
        StartGroup(party);
        SendAll(party, point, 0, 0, 1);
        party.m_State = 38;
    }

    static void HoldAtDefencePost(AIWarParty& party)
    {
        // Healing comes before the idle test, so members are healed on every step of the hold,
        // even while some of them are moving or fighting.
        party.HealMembers();
        Z_Vector point, staging;
        if (!AllIdle(party) || !RegionCentre(party, party.m_Target, &point))
            return;
        if (!RegionCentre(party, party.m_Staging, &staging))
            staging = point;
        // The post is looked up anew on each idle step rather than remembered, so the party shifts
        // when the search gives a different building and falls back to the region centre when it
        // gives none.
        AIMissionRoutes routes(party.m_AI, party.m_Leader, party.m_Candidates);
        if (Building* post = routes.FindDefencePost(static_cast<uint32_t>(party.m_Target), staging))
            point = post->m_Position;
        // Only members beyond the stray distance get a move order. Without this test those already
        // in place would be ordered about again on every idle step.
        for (int32_t s = 0; s < AI_WAR_PARTY_SLOTS; ++s)
            if (Unit* u = party.GetLiveMember(s))
                if (AIGroundDistance2(u->m_Position, point) > kPostStray2)
                    u->IssueMove(point, 0, 1, 2, AIMemberSize(u), nullptr, 0);
    }

    static void HoldAtMarker(AIWarParty& party)
    {
        party.HealMembers();
        Z_Vector centre;
        if (!AllIdle(party) || !RegionCentre(party, party.m_Target, &centre))
            return;
        // The search covers the markers of the whole map and takes the one closest to the target
        // region's centre, which need not lie inside that region. On equal distance the first one
        // met is kept.
        StaticObject* marker = nullptr;
        float best = 0.0f;
        Z_List<StaticObject*>::Node* node = nullptr;
        for (StaticObject* o = StaticObjectManager::GetFirst(&node); o != nullptr;
             o = StaticObjectManager::GetNext(&node)) {
            if (o->GetKind() != STATIC_KIND_AI_MARKER)
                continue;
            const float d = AIGroundDistance2(o->m_Position, centre);
            if (marker == nullptr || d < best) {
                marker = o;
                best = d;
            }
        }
        // Without a marker nobody is given an order, and the party waits where it stands.
        if (marker == nullptr)
            return;
        for (int32_t s = 0; s < AI_WAR_PARTY_SLOTS; ++s)
            if (Unit* u = party.GetLiveMember(s))
                if (AIGroundDistance2(u->m_Position, marker->m_Position) > kPostStray2)
                    u->IssueMove(marker->m_Position, 0, 1, 2, AIMemberSize(u), nullptr, 0);
    }
};

// --- Shared by Diversion and Flank: the ring route -------------------------------------------------

// Plans the ring route when it is not planned and marches its next leg at
// once.
static AIMissionResult MarchRing(AIWarParty& party, int32_t nextState,
                                 AIMissionResult (*march)(AIWarParty&, int32_t, int32_t))
{
    // The route is planned once and kept until the mission clears m_RoutePlanned at the end of the
    // ring. The march step comes in as a pointer; Diversion and Flank both pass MarchLeg along
    // with their own next state.
    if (!party.m_RoutePlanned) {
        const AIRegion* staging = party.m_AI != nullptr && party.m_Staging >= 0
                                      ? party.m_AI->GetRegion(static_cast<uint32_t>(party.m_Staging))
                                      : nullptr;
        // A missing leader or staging region leaves the state alone, so planning is tried again on
        // the next step; an empty route, in contrast, ends the party.
        if (party.m_Leader == nullptr || staging == nullptr)
            return AIMissionResult::Continue;
        AIMissionRoutes routes(party.m_AI, party.m_Leader, party.m_Candidates);
        routes.BuildRingRoute(party.m_Leader->m_Position, staging->m_Centre, party.m_Route);
        if (party.m_Route.empty()) {
            party.Disband();
            return AIMissionResult::Disbanded;
        }
        // The flag and the destination are set only for a route that has points, as back() on an
        // empty one would be undefined.
        party.m_RoutePlanned = 1;
        party.m_Destination = party.m_Route.back();
    }
    return march(party, 1, nextState);
}

// --- Diversion ------------------------------------------------------------------------------------

class AIDiversionMission : public AIMission
{
public:
    // State 15 plans the ring and starts the first leg, 16 marches leg by leg and then approaches
    // the staging region, and 17 runs from attackers until everyone stands idle.
    AIDiversionMission() : AIMission(AI_MISSION_DIVERSION, "Diversion", 15, 17) {}

    // The first third player in the game that is neither allied with the
    // enemy nor the enemy, else the map corner opposite the reference.
    static Z_Vector GetDiversionPoint(const AIWarParty& party, const Z_Vector& reference)
    {
        // Without an enemy this is -1, which matches no player number, and the alliance test below
        // is skipped.
        const int32_t enemy = party.m_AI != nullptr ? party.m_AI->GetEnemyPlayer() : -1;
        // The lowest player number that passes the tests wins, so the choice stays the same as
        // long as players and alliances do.
        for (int32_t p = 0; p <= 8; ++p) {
            if (p == party.m_Player || p == enemy || !PlayerManager::IsPlayerInGame(p))
                continue;
            if (enemy >= 0 && PlayerManager::AreAllies(p, enemy))
                continue;
            if (const Player* player = PlayerManager::GetPlayer(p))
                return player->m_StartPosition;
        }
        const Terrain* terrain = gLevel.GetTerrain();
        const float w = terrain != nullptr ? static_cast<float>(terrain->GetWorldWidth()) : 0.0f;
        const float h = terrain != nullptr ? static_cast<float>(terrain->GetWorldHeight()) : 0.0f;
        // Each axis flips on its own and stays a little inside the edge. On a 200 by 200 map a
        // reference at (40, 150) gives x = 197, because 40 is in the lower half, and y = 2,
        // because 150 is in the upper half.
        return Z_Vector(reference.x <= w * 0.5f ? w - 3.0f : 2.0f, reference.y <= h * 0.5f ? h - 3.0f : 2.0f, 0.0f);
    }

protected:
    bool OnContact(AIWarParty& party, const Z_Vector& contact) const override
    {
        // The first contact moves the party to state 17 from any other state; later contacts do
        // not overwrite the stored position.
        if (party.m_State != 17) {
            SetContact(party, contact);
            party.m_State = 17;
        }
        return false;
    }

    AIMissionResult StepState(AIWarParty& party) const override
    {
        // A reference, so clearing it below clears the party's own timer. Zero means the timer is
        // not running; m_Timers[1] holds the span to wait.
        int32_t& stamp = party.m_Timers[0];
        // This runs before the state switch and therefore in every state. Once the span has
        // passed, the party counts as engaged, and that flag also keeps this test from firing
        // again.
        if (!party.m_Engaged && stamp != 0 &&
            gGameClock.ElapsedSince(static_cast<uint32_t>(stamp)) > static_cast<uint32_t>(party.m_Timers[1])) {
            party.m_Engaged = 1;
            stamp = 0;
        }
        switch (party.m_State) {
        case 15:
            return MarchRing(party, 16, MarchLeg);
        case 16:
            if (!AllIdle(party))
                break;
            // Being idle short of the destination means only one leg is done: the points already
            // passed are dropped and the next leg starts, with state 16 kept.
            if (!AtDestination(party)) {
                party.DropPassedRoutePoints();
                return MarchLeg(party, 1, 16);
            }
            // The ring is finished, so the flag is cleared and a later pass through state 15 would
            // plan a new route.
            party.m_RoutePlanned = 0;
            ApproachStaging(party, 17);
            break;
        case 17:
            // Flee supplies the place to run to. The idle test follows the evasion, so the party
            // ends only when nobody is left with an order after it.
            EvadeAttackers(party, Flee, false);
            if (AllIdle(party)) {
                party.Disband();
                return AIMissionResult::Disbanded;
            }
            break;
        default:
            break;
        }
        return AIMissionResult::Continue;
    }

private:
    static Z_Vector Flee(AIWarParty& party, Unit*)
    {
        // The point to run away from is the parent party's leader, so the diversion draws
        // opponents away from the main force. Failing that it is the staging centre, then the
        // party's own leader, and a default vector if there is no leader either.
        Z_Vector reference;
        AIWarParty* parent = GetParty(party, party.m_Parent);
        if (parent != nullptr && parent->IsActive() && parent->m_Leader != nullptr)
            reference = parent->m_Leader->m_Position;
        else if (!RegionCentre(party, party.m_Staging, &reference))
            reference = party.m_Leader != nullptr ? party.m_Leader->m_Position : Z_Vector();
        // Flee can be called many times during one flight, so only a stopped timer is started;
        // restarting it on each call would keep pushing the end back. A game time of 0 is stored
        // as 1 because 0 marks a stopped timer.
        if (party.m_Timers[0] == 0) {
            const uint32_t now = gGameClock.GetGameTime();
            party.m_Timers[0] = static_cast<int32_t>(now != 0 ? now : 1);
            party.m_Timers[1] = static_cast<int32_t>(kDiversionShowMs);
        }
        return GetDiversionPoint(party, reference);
    }
};

// --- Lure -----------------------------------------------------------------------------------------

class AILureMission : public AIMission
{
public:
    // State 18 sends the party to a point on the path to the staging region, 19 waits for arrival
    // and then walks on to the staging centre, and 20 falls back before attackers.
    AILureMission() : AIMission(AI_MISSION_LURE, "Lure", 18, 20) {}

protected:
    bool OnContact(AIWarParty& party, const Z_Vector& contact) const override
    {
        if (party.m_State != 20) {
            SetContact(party, contact);
            party.m_State = 20;
        }
        return false;
    }

    AIMissionResult StepState(AIWarParty& party) const override
    {
        switch (party.m_State) {
        case 18:
            return GoToSightEdge(party);
        case 19: {
            Z_Vector staging;
            // The party first has to finish the walk from state 18. If the staging region has no
            // centre it stays in 19 and tries again.
            if (!AllIdle(party) || !RegionCentre(party, party.m_Staging, &staging))
                break;
            DetachFromGroups(party);
            SendAll(party, staging, 0, 1, 1);
            party.m_ObjectiveReached = 1;
            party.m_State = 20;
            break;
        }
        case 20:
            // There is no exit from this state here: the lure keeps evading until something
            // outside this step ends the party or changes its state.
            EvadeAttackers(party, RetreatPoint, true);
            break;
        default:
            break;
        }
        return AIMissionResult::Continue;
    }

private:
    static AIMissionResult GoToSightEdge(AIWarParty& party)
    {
        Z_Vector staging;
        if (party.m_Leader == nullptr || !RegionCentre(party, party.m_Staging, &staging))
            return AIMissionResult::Continue;
        AIMissionRoutes routes(party.m_AI, party.m_Leader, party.m_Candidates);
        const Z_Vector leader = party.m_Leader->m_Position;
        // Unreachable ground ends the party, while a path that could not be planned just below
        // only leaves state 18 in force for another try.
        if (!routes.IsReachable(staging, leader)) {
            party.Disband();
            return AIMissionResult::Disbanded;
        }
        std::vector<Z_Vector> path;
        // The path runs from the staging region towards the leader, not the other way round, and
        // FindHiddenRunOnPath receives its points in that order.
        if (!routes.PlanPath(staging, leader, path))
            return AIMissionResult::Continue;
        const Z_Vector lure = routes.FindHiddenRunOnPath(path);
        // If the chosen point lies in no region, the home region is recorded as the target; the
        // march still goes to the point itself.
        const int32_t region = RegionOf(lure);
        party.m_Target = region != AI_WAR_PARTY_NO_REGION
                             ? region
                             : static_cast<int32_t>(party.m_AI != nullptr ? party.m_AI->GetHomeRegion() : 0xFFFF);
        StartGroup(party);
        SendAll(party, lure, 0, 0, 1);
        party.m_State = 19;
        return AIMissionResult::Continue;
    }

    static Z_Vector RetreatPoint(AIWarParty& party, Unit* member)
    {
        // The party falls back on the parent's leader, so pursuers are drawn towards the main
        // force. Without such a leader the staging centre serves, and finally the member's own
        // position, which amounts to staying put.
        Z_Vector reference;
        AIWarParty* parent = GetParty(party, party.m_Parent);
        const bool hasParent = parent != nullptr && parent->IsActive();
        if (hasParent && parent->m_Leader != nullptr)
            reference = parent->m_Leader->m_Position;
        else if (!RegionCentre(party, party.m_Staging, &reference))
            reference = member->m_Position;
        // With no active parent there is no fighter to take a weapon range from, so the reference
        // is returned unchanged.
        if (!hasParent)
            return reference;
        // The first live member of the parent without a ranged weapon is preferred, and its range
        // sets how far from the reference the lure stops. If there is none, the last occupied slot
        // is used.
        Unit* fighter = nullptr;
        Unit* fallback = nullptr;
        for (int32_t s = 0; s < AI_WAR_PARTY_SLOTS; ++s) {
            Unit* u = parent->m_Slots[s].m_Member;
            if (u == nullptr)
                continue;
            if (!u->IsDead() && !AIUsesRangedWeapon(u)) {
                fighter = u;
                break;
            }
            fallback = u;
        }
        if (fighter == nullptr)
            fighter = fallback;
        if (fighter == nullptr)
            return reference;
        float minimum = 0.0f, maximum = 0.0f;
        fighter->GetWeaponRange(&minimum, &maximum);
        // The vector points from the reference to the member and is cut to the middle of the
        // weapon range. With range 2 to 10, reference (100, 100) and member at (130, 140), the
        // offset (30, 40) shrinks from length 50 to 6, giving (3.6, 4.8) and the point (103.6,
        // 104.8).
        Z_Vector v(member->m_Position.x - reference.x, member->m_Position.y - reference.y, 0.0f);
        // A member standing exactly on the reference has no direction to scale; the offset stays
        // zero and the reference itself is the centre of the search.
        if (v.x * v.x + v.y * v.y > 0.0f)
            v.SetLength((minimum + maximum) * 0.5f);
        const Z_Vector around(reference.x + v.x, reference.y + v.y, 0.0f);
        AIMissionRoutes routes(party.m_AI, party.m_Leader, party.m_Candidates);
        const Z_Vector spot = routes.FreeSpotNear(around);
        // Returning the present position for a near spot keeps the member from shuffling about
        // over a few units.
        if (AIGroundDistance2(spot, member->m_Position) <= kLureStay2)
            return member->m_Position;
        return spot;
    }
};

// --- FrontalStrike --------------------------------------------------------------------------------

class AIFrontalStrikeMission : public AIMission
{
public:
    // State 21 waits until the party is idle and then approaches the staging region; 22 is the
    // fight, which contact can also start directly.
    AIFrontalStrikeMission() : AIMission(AI_MISSION_FRONTAL_STRIKE, "FrontalStrike", 21, 22) {}

protected:
    bool OnContact(AIWarParty& party, const Z_Vector& contact) const override { return EngageAt(party, contact, 22); }

    AIMissionResult StepState(AIWarParty& party) const override
    {
        if (party.m_State == 21) {
            if (AllIdle(party))
                ApproachStaging(party, 22);
        } else if (party.m_State == 22) {
            if (FightNearby(party)) {
                // Without a parent nobody can take the party back, so it dissolves as soon as the
                // fight is over.
                if (GetParty(party, party.m_Parent) == nullptr) {
                    party.Disband();
                    return AIMissionResult::Disbanded;
                }
                // Its fight is over, or it found none where it struck: it
                // stands in place, which the parent's charge waits for (the
                // parent would otherwise wait for contact that never comes,
                // and the strike for the parent to take it back).
                party.m_Engaged = 1;
            }
        }
        return AIMissionResult::Continue;
    }
};

// --- Flank ----------------------------------------------------------------------------------------

class AIFlankMission : public AIMission
{
public:
    // State 12 plans and starts the ring march, 13 finishes it and waits for the parent, and 14
    // fights. The route handling is the same as in Diversion.
    AIFlankMission() : AIMission(AI_MISSION_FLANK, "Flank", 12, 14) {}

protected:
    bool OnContact(AIWarParty& party, const Z_Vector& contact) const override { return EngageAt(party, contact, 14); }

    AIMissionResult StepState(AIWarParty& party) const override
    {
        switch (party.m_State) {
        case 12:
            return MarchRing(party, 13, MarchLeg);
        case 13: {
            if (!AllIdle(party))
                break;
            if (!AtDestination(party)) {
                party.DropPassedRoutePoints();
                return MarchLeg(party, 1, 13);
            }
            party.m_RoutePlanned = 0;
            // Set on arrival to tell the parent that the flank is in position. The two wait on
            // each other through this flag: the flank then stays in state 13 until the parent's
            // own m_Engaged is set. If the parent is gone or inactive, it goes ahead at once.
            party.m_Engaged = 1;
            AIWarParty* parent = GetParty(party, party.m_Parent);
            if (parent != nullptr && parent->IsActive() && !parent->m_Engaged)
                break;
            ApproachStaging(party, 14);
            break;
        }
        case 14:
            // While the parent exists the party remains in state 14 after its fight; it disbands
            // only when there is no parent left to return to.
            if (FightNearby(party) && GetParty(party, party.m_Parent) == nullptr) {
                party.Disband();
                return AIMissionResult::Disbanded;
            }
            break;
        default:
            break;
        }
        return AIMissionResult::Continue;
    }
};

// --- Patrol ---------------------------------------------------------------------------------------

class AIPatrolMission : public AIMission
{
public:
    // State 41 casts the ring of candidate points around home, 42 makes a route of five of them,
    // 43 walks it point by point, and 44 fights. Both the end of the route and the end of a fight
    // lead back to 42.
    AIPatrolMission() : AIMission(AI_MISSION_PATROL, "Patrol", 41, 44) {}

    AIMissionResult OnFrontMoved(AIWarParty& party) const override
    {
        // Nobody is redirected at once; the new staging region takes effect when Plan next picks
        // the candidate closest to it.
        if (party.m_AI != nullptr)
            party.m_Staging = static_cast<int32_t>(party.m_AI->GetFrontRegion());
        return AIMissionResult::Continue;
    }

protected:
    bool OnContact(AIWarParty& party, const Z_Vector& contact) const override
    {
        // The flag is set in every state, but the switch to 44 leaves out 41. A fight ends in
        // state 42, which reads the candidate points, so the ring has to be cast first.
        party.m_Engaged = 1;
        if (party.m_State != 41 && party.m_State != 44) {
            SetContact(party, contact);
            party.m_State = 44;
        }
        return false;
    }

    AIMissionResult StepState(AIWarParty& party) const override
    {
        switch (party.m_State) {
        case 41: {
            Z_Vector home;
            if (party.m_AI == nullptr || !RegionCentre(party, static_cast<int32_t>(party.m_AI->GetHomeRegion()), &home))
                break;
            AIMissionRoutes routes(party.m_AI, party.m_Leader, party.m_Candidates);
            // The ring is cast around home through the party's candidate array, which Plan reads
            // in the next state, so it has to happen before 42.
            routes.CastRing(home, Z_Vector(0.0f, 1.0f, 0.0f), party.m_Player);
            party.m_State = 42;
            break;
        }
        case 42:
            return Plan(party);
        case 43:
            NextPoint(party);
            break;
        case 44:
            Engage(party);
            break;
        default:
            break;
        }
        return AIMissionResult::Continue;
    }

private:
    static AIMissionResult Plan(AIWarParty& party)
    {
        Z_Vector staging;
        if (party.m_Leader == nullptr || !RegionCentre(party, party.m_Staging, &staging))
            return AIMissionResult::Continue;
        AIMissionRoutes routes(party.m_AI, party.m_Leader, party.m_Candidates);
        // The middle of the patrol is the passable candidate closest to the staging region, so the
        // route faces the front. The flags are kept because both walks around the ring below need
        // them.
        bool passable[8];
        int32_t best = -1;
        float bestD = 0.0f;
        for (int32_t i = 0; i < 8; ++i) {
            passable[i] = routes.IsPassable(party.m_Candidates[i]) != 0;
            if (!passable[i])
                continue;
            const float d = AIGroundDistance2(party.m_Candidates[i], staging);
            if (best < 0 || d < bestD) {
                best = i;
                bestD = d;
            }
        }
        if (best < 0) {
            party.Disband();
            return AIMissionResult::Disbanded;
        }
        // Two passable neighbours are collected on each side; adding 7 modulo 8 steps back by one
        // without going negative. If best is 6 and all points are passable, after is 7, 0 and
        // before is 5, 4, so the patrol runs 4, 5, 6, 7, 0.
        std::vector<Z_Vector> before, after;
        // Both loops end because the best point is itself passable and is met again after a full
        // turn. Points can therefore repeat: with only 2 and 6 passable and best 6, the patrol is
        // 6, 2, 6, 2, 6.
        for (int32_t i = (best + 1) % 8; static_cast<int32_t>(after.size()) < 2; i = (i + 1) % 8)
            if (passable[i])
                after.push_back(party.m_Candidates[i]);
        for (int32_t i = (best + 7) % 8; static_cast<int32_t>(before.size()) < 2; i = (i + 7) % 8)
            if (passable[i])
                before.push_back(party.m_Candidates[i]);
        std::vector<Z_Vector> patrol = {before[1], before[0], party.m_Candidates[best], after[0], after[1]};
        const Z_Vector leader = party.m_Leader->m_Position;
        // The route starts at the end nearer to the leader, which spares a walk across the whole
        // route first. After a finished patrol this makes the party go back the way it came if the
        // ring points are the same.
        if (AIGroundDistance2(patrol.back(), leader) < AIGroundDistance2(patrol.front(), leader))
            std::reverse(patrol.begin(), patrol.end());
        party.m_Route = patrol;
        StartGroup(party);
        SendAll(party, party.m_Route.front(), 0, 0, 1);
        party.m_ObjectiveReached = 1;
        party.m_State = 43;
        return AIMissionResult::Continue;
    }

    static void NextPoint(AIWarParty& party)
    {
        if (!AllIdle(party) || party.m_Leader == nullptr || party.m_Route.empty())
            return;
        // Progress is not stored but worked out from where the leader stands: the nearest route
        // point counts as reached and the one after it is next. Leader nearest to index 1 means a
        // march to index 2.
        size_t nearest = 0;
        float best = 0.0f;
        for (size_t i = 0; i < party.m_Route.size(); ++i) {
            const float d = AIGroundDistance2(party.m_Route[i], party.m_Leader->m_Position);
            if (i == 0 || d < best) {
                nearest = i;
                best = d;
            }
        }
        // At the last point the party plans again instead of turning round here, which also takes
        // in a front that has moved in the meantime.
        if (nearest + 1 == party.m_Route.size()) {
            party.m_State = 42;
            return;
        }
        StartGroup(party);
        SendAll(party, party.m_Route[nearest + 1], 0, 0, 1);
    }

    static void Engage(AIWarParty& party)
    {
        // If several members are fighting, the opponent of the last such slot is taken as the
        // common one. A target that can no longer be found leaves the earlier choice in place.
        GameObject* opponent = nullptr;
        for (int32_t s = 0; s < AI_WAR_PARTY_SLOTS; ++s)
            if (Unit* u = party.GetLiveMember(s))
                if (u->IsEngaged())
                    if (GameObject* o = GetObjectByClass(u->m_EngageTargetClass, u->m_EngageTargetHandle))
                        opponent = o;
        // Members that already have an attack queued keep it, so repeated steps do not pile up
        // orders; the others join in against the common opponent.
        if (opponent != nullptr)
            for (int32_t s = 0; s < AI_WAR_PARTY_SLOTS; ++s)
                if (Unit* u = party.GetLiveMember(s))
                    if (!AIHasAttackQueued(u)) {
                        u->PushAttack(opponent, 0, 1, 1, 0);
                        u->PushMoveToObject(opponent, 0, 1, 1, AIMemberSize(u), nullptr, 0);
                    }
        // The fight counts as over when everyone is idle, and a fresh route is planned from
        // wherever the leader then stands.
        if (AllIdle(party))
            party.m_State = 42;
    }
};

// --- The home war party ---------------------------------------------------------------------------

void AIMission::UpdateHomeGuard(AIWarParty& party)
{
    // This party is run from the computer player's war-ready list instead of from member slots,
    // and it uses its own short cycle of states 35, 37, 38 and 39. With no live unit in the list
    // nothing happens and the state is kept.
    AI* ai = party.m_AI;
    Unit* leader = FirstWarReady(ai);
    if (leader == nullptr)
        return;
    // The leader is chosen again on every update, so the party does not hold on to one that has
    // died or left the list.
    party.m_Leader = leader;
    const std::vector<Unit*>& list = ai->GetWarReadyUnits();
    bool engaged = false;
    for (Unit* u : list)
        if (u != nullptr && !u->IsDead() && u->IsEngaged())
            engaged = true;
    // A fight anywhere in the list ends the approach at once and puts the party in the hold state,
    // where no move orders are given while the fight lasts.
    if (engaged && (party.m_State == 35 || party.m_State == 37 || party.m_State == 38))
        party.m_State = 39;
    switch (party.m_State) {
    case 35:
        party.m_State = 37;
        break;
    case 37: {
        Z_Vector point;
        party.m_Second = static_cast<int32_t>(ai->GetHomeRegion());
        if (!ChooseHomeGuardPoint(party, nullptr, &point))
            break;
        for (Unit* u : list)
            if (u != nullptr && !u->IsDead())
                u->IssueMove(point, 0, 0, 1, AIMemberSize(u), nullptr, 0);
        party.m_State = 38;
        break;
    }
    case 38:
        // This does not wait for arrival: the next update goes straight to the hold state, which
        // sends only available units, so those not available keep their orders.
        party.m_State = party.m_Target == AI_WAR_PARTY_NO_REGION ? 35 : 39;
        break;
    case 39: {
        if (party.m_Target == AI_WAR_PARTY_NO_REGION) {
            party.m_State = 35;
            break;
        }
        // While any unit is fighting, the attack counter is held at zero and nobody is called back
        // to the post.
        if (engaged) {
            ai->m_AttackCounter = 0;
            break;
        }
        Z_Vector point, staging;
        if (!RegionCentre(party, party.m_Target, &point))
            break;
        if (!RegionCentre(party, party.m_Staging, &staging))
            staging = point;
        AIMissionRoutes routes(ai, leader, party.m_Candidates);
        if (Building* post = routes.FindDefencePost(static_cast<uint32_t>(party.m_Target), staging))
            point = post->m_Position;
        // Only live, available units that have strayed more than 10 units are sent back, so units
        // that are busy or already in place are left alone.
        for (Unit* u : list)
            if (u != nullptr && !u->IsDead() && u->IsAvailable() &&
                AIGroundDistance2(u->m_Position, point) > kPostStray2)
                u->IssueMove(point, 0, 1, 2, AIMemberSize(u), nullptr, 0);
        break;
    }
    default:
        break;
    }
    party.MountNearestHorse();
}

void AIMission::HomeFrontMoved(AIWarParty& party)
{
    AI* ai = party.m_AI;
    if (ai == nullptr || !ai->GetFightingSwitch())
        return;
    const int32_t front = static_cast<int32_t>(ai->GetFrontRegion());
    if (party.m_Staging == front)
        return;
    // The front is stored before the units are checked, so a change that arrives while one of them
    // is busy is not answered by a later call with the same front.
    party.m_Staging = front;
    const std::vector<Unit*>& list = ai->GetWarReadyUnits();
    // A single busy unit is enough to leave the whole group where it is; the move below is given
    // to all or to none.
    for (Unit* u : list)
        if (u != nullptr && !u->IsDead() && !AIIsIdle(u))
            return;
    party.m_Leader = FirstWarReady(ai);
    party.m_Second = static_cast<int32_t>(ai->GetHomeRegion());
    Z_Vector point;
    if (!ChooseHomeGuardPoint(party, nullptr, &point))
        return;
    for (Unit* u : list)
        if (u != nullptr && !u->IsDead())
            u->IssueMove(point, 0, 1, 1, AIMemberSize(u), nullptr, 0);
}

void AIMission::HomeCounterAttack(AIWarParty& party, Unit* attacker)
{
    AI* ai = party.m_AI;
    if (ai == nullptr || !ai->GetFightingSwitch() || attacker == nullptr || attacker->IsDead())
        return;
    // Units with an attack already queued stay on their own target, so repeated calls do not stack
    // orders or pull them off a fight.
    for (Unit* u : ai->GetWarReadyUnits())
        if (u != nullptr && !u->IsDead() && !AIHasAttackQueued(u))
            AttackWith(u, attacker, 0);
}

const AIMission& AIMissionHomeDefence()
{
    // Built on the first call and shared from then on. The mission classes here have no data
    // members and const methods, and whatever changes is kept in the AIWarParty, so one instance
    // can serve many parties at the same time. The functions below work alike.
    static const AIHomeDefenceMission mission;
    return mission;
}
const AIMission& AIMissionDiversion()
{
    static const AIDiversionMission mission;
    return mission;
}
const AIMission& AIMissionLure()
{
    static const AILureMission mission;
    return mission;
}
const AIMission& AIMissionFrontalStrike()
{
    static const AIFrontalStrikeMission mission;
    return mission;
}
const AIMission& AIMissionFlank()
{
    static const AIFlankMission mission;
    return mission;
}
const AIMission& AIMissionPatrol()
{
    static const AIPatrolMission mission;
    return mission;
}
