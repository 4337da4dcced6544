/*
 * Runs one computer-controlled war party from gathering through launch and mission to break-up.
 * While gathering, Update uses FulfilRequests to match idle units to the requests in m_Slots, and
 * launches once they are met, enough units have come by the timeout, or idle units can fill the
 * gaps. Launch draws in more units, measures strength and asks the AI for an attack plan; later
 * updates hand control to RunMission. Start wipes the record, so it must come before SetMission,
 * AddRequest and AddMember. Membership is two-sided: the slot points to the unit, and the unit's
 * m_WarParty must hold this party's id.
 */
#include "AI/AIWarParty.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AI/AI.h"
#include "AI/AIUnitQueries.h"
#include "AI/AIWarData.h"
#include "AI/EconomyData.h"
#include "AI/EconomyManager.h"
#include "AI/EconomyQueries.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Game/GameClock.h"
#include "Game/GlobalObjects.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitHorseOrders.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "z_standard/Z_Random.h"

namespace EQ = EconomyQueries;

namespace {

// Units a party never recruits from the idle-unit list.
bool IsNeverRecruited(const Unit* u)
{
    return AI::IsExcludedKind(u->m_Kind);
}

// arrived / requested as single precision; a 0/0 ratio fails every
// threshold, x/0 passes every one.
float PartyRatio(int32_t part, int32_t whole)
{
    if (whole == 0)
        return part == 0 ? -1.0f : 1.0e30f;
    return static_cast<float>(part) / static_cast<float>(whole);
}

// The nearest living wild horse within the distance (on the ground) of the
// point.
Unit* FindWildHorseNear(const Z_Vector& point, float reach)
{
    Unit* best = nullptr;
    float bestD = 0.0f;
    uint32_t cursor = 0;
    // The cursor carries the scan position between calls, so it has to start at zero and be passed
    // on unchanged.
    for (Unit* u = UnitManager::NextUnit(&cursor); u; u = UnitManager::NextUnit(&cursor)) {
        // Owner 9 lies outside the player numbers 0 to 8 that CountHitFrom accepts, so a horse
        // that belongs to a player is not picked.
        if ((u->m_Kind != 79 && u->m_Kind != 81) || u->m_Owner != 9 || !AIUnitQueries::IsLiving(u))
            continue;
        const float d = EQ::Distance2(u->m_Position, point);
        // Both sides are squared, which saves a square root: a reach of 30 admits squared
        // distances up to 900.
        if (d > reach * reach)
            continue;
        if (best == nullptr || d < bestD) {
            best = u;
            bestD = d;
        }
    }
    return best;
}

// Looks through the whole order queue, not just the current order, so a unit that will turn to the
// target later is found as well.
bool HasQueuedOrderOn(Unit* u, int32_t kind, uint16_t handle)
{
    for (int32_t i = 0; i < u->GetOrderCount(); ++i) {
        const Order* o = u->GetOrderAt(i);
        if (o != nullptr && o->m_Kind == kind && o->GetTargetHandle() == handle)
            return true;
    }
    return false;
}

// Health is fixed point with 16 fraction bits: a stored 98304 gives 1.5.
float HealthPoints(const Unit* u)
{
    return static_cast<float>(u->m_Health) / 65536.0f;
}

// Gives -1 for a clan without a healing spell here; HealMembers then passes over that healer.
int32_t HealSpellOfClan(int32_t clan)
{
    switch (clan) {
    case 0:
        return 4;
    case 2:
        return 11;
    case 3:
        return 16;
    default:
        return -1;
    }
}

}  // namespace

AIWarParty::AIWarParty()
{
    ClearRecord();
}

AIWarParty::~AIWarParty() = default;

// --- Life cycle ---------------------------------------------------------------------------

void AIWarParty::Start(int32_t player, AI* ai, int32_t id)
{
    // Reset must run first: it scores and unlinks whatever this record held before, using the old
    // id and AI, and then wipes the fields that are set below.
    Reset();
    m_Launched = 0;
    m_Engaged = 0;
    m_Player = player;
    m_AI = ai;
    m_Id = id;
    m_Active = 1;
    // The switch is read once, at the start. While it is 0, Launch refuses unless forced, and the
    // gear methods that test it do nothing.
    m_Fighting = ai != nullptr ? ai->GetFightingSwitch() : 1;
    m_StartTime = gGameClock.GetGameTime();
    m_GatherTimeout = AI_WAR_PARTY_GATHER_TIMEOUT;
}

// Ends the party's current use in a fixed order: score, unlink, clear. The first two steps read
// the mission, the AI pointer and the id, which ClearRecord wipes.
void AIWarParty::Reset()
{
    if (m_Launched)
        RateOutcome();
    if (m_Id != -1 && m_AI != nullptr) {
        // Other active parties may still name this one as parent or child. The id can be used
        // again, so a link left behind would tie them to an unrelated party.
        for (int32_t i = 0; i < AI_WAR_PARTY_COUNT; ++i) {
            AIWarParty* other = m_AI->GetWarParty(i);
            if (other == this || !other->IsActive())
                continue;
            if (other->m_Parent == m_Id)
                other->m_Parent = -1;
            if (other->m_Child == m_Id)
                other->m_Child = -1;
        }
    }
    ClearRecord();
}

void AIWarParty::ClearRecord()
{
    // Units are released while m_Id still holds the old id. The comparison leaves alone a unit
    // that has since joined another party, whose mark must not be erased.
    for (AIWarPartySlot& s : m_Slots) {
        if (s.m_Member != nullptr && s.m_Member->IsInUse() && s.m_Member->m_WarParty == m_Id)
            s.m_Member->m_WarParty = -1;
        s.Clear();
    }
    m_AI = nullptr;
    m_Player = m_Id = -1;
    m_Mission = m_State = m_SubMission = m_SubState = -1;
    m_Target = m_Second = m_Staging = AI_WAR_PARTY_NO_REGION;
    m_Leader = nullptr;
    m_MemberCount = 0;
    m_ObjectiveReached = m_Contact = 0;
    m_ContactPoint = Z_Vector();
    std::memset(m_HitsFrom, 0, sizeof m_HitsFrom);
    m_DamageDealt = m_LaunchStrength = 0.0f;
    m_Parent = m_Child = -1;
    m_Active = m_Launched = m_Engaged = 0;
    m_StartTime = m_GatherTimeout = 0;
    m_PathingGroup = 0;
    std::memset(m_Timers, 0, sizeof m_Timers);
    m_Fighting = 0;
    for (Z_Vector& p : m_Candidates)
        p = Z_Vector();
    m_Route.clear();
    m_Scored.clear();
    m_WorkList.clear();
    m_Destination = m_LookAhead = Z_Vector();
    m_MissionValue = 0.0f;
    m_RoutePlanned = 0;
    std::memset(m_Storage, 0, sizeof m_Storage);
    m_StorageWord = 0;
    std::memset(m_MountStats, 0, sizeof m_MountStats);
}

// Turns the result of a launched party into a factor on its mission's weight, then files the
// result in the AI's history. Factors multiply over time, so repeated good results keep raising
// the weight.
void AIWarParty::RateOutcome()
{
    if (m_AI == nullptr)
        return;
    // Reaching the objective takes precedence over contact, so a party with both flags set starts
    // from 1.2.
    float rating = m_ObjectiveReached ? 1.2f : (m_Contact ? 0.8f : 1.0f);
    const float s = m_LaunchStrength;
    // The margin of damage dealt over launch strength picks the band. With strength 40 and damage
    // 70 the margin is 30, above half the strength but not above all of it, so the factor is 1.2;
    // with the objective reached the rating becomes 1.2 * 1.2 = 1.44. A margin of exactly zero
    // changes nothing.
    const float d = m_DamageDealt - s;
    if (d < -s / 2.0f)
        rating *= 0.8f;
    else if (d < 0.0f)
        rating *= 0.09f;
    else if (d > s)
        rating *= 1.3f;
    else if (d > s / 2.0f)
        rating *= 1.2f;
    else if (d > 0.0f)
        rating *= 1.1f;
    // The mission is -1 until SetMission has run, so the range check keeps it from being used as
    // an index.
    if (m_Mission >= 0 && m_Mission < AI_MISSION_COUNT)
        m_AI->m_MissionWeights[m_Mission] *= rating;
    AIWarPartyOutcome o;
    o.m_ObjectiveReached = m_ObjectiveReached;
    o.m_Contact = m_Contact;
    o.m_Point = m_ContactPoint;
    std::memcpy(o.m_HitsFrom, m_HitsFrom, sizeof o.m_HitsFrom);
    o.m_DamageDealt = m_DamageDealt;
    o.m_LaunchStrength = m_LaunchStrength;
    std::vector<AIWarPartyOutcome>& history = m_AI->GetOutcomes();
    history.push_back(o);
    // One entry is added per call, so dropping the single oldest one is enough to hold the history
    // at its limit.
    if (history.size() > AI_OUTCOME_HISTORY)
        history.erase(history.begin());
    // Comes after the push so that the choice can take this party's result into account.
    m_AI->ChooseEnemyFromHistory();
}

// Replaces the orders of the whole party at once. It also serves to refresh a party with its own
// values, as Absorb does to give newly added members an assignment.
void AIWarParty::SetMission(int32_t mission, int32_t state, int32_t subMission, int32_t subState, int32_t target,
                            int32_t second, int32_t staging)
{
    m_Mission = mission;
    m_State = state;
    m_SubMission = subMission;
    m_SubState = subState;
    m_Target = target;
    m_Second = second;
    m_Staging = staging;
    for (int32_t i = 0; i < AI_WAR_PARTY_SLOTS; ++i) {
        AIWarPartySlot& s = m_Slots[i];
        // A slot already on the new main or sub mission keeps its place; the others, including
        // those added with assignment -1, fall to the main mission.
        if (s.m_Assignment == -1 || (s.m_Assignment != mission && s.m_Assignment != subMission))
            s.m_Assignment = mission;
        // Gear switched on for the previous mission is ended here, since the new mission may not
        // call for it.
        if (Unit* u = GetLiveMember(i))
            EndGearAbility(u);
    }
}

// Records a wish for a unit; FulfilRequests later looks for one. The request takes the first slot
// with neither a unit nor an entry, and is dropped without notice if there is none.
void AIWarParty::AddRequest(int32_t entry, int32_t assignment, int32_t wantsHorse)
{
    for (AIWarPartySlot& s : m_Slots) {
        if (s.m_Member != nullptr || s.m_Entry != -1)
            continue;
        s.m_Member = nullptr;
        s.m_Used = 1;
        s.m_Entry = entry;
        s.m_Assignment = assignment;
        // Entries 50 and 89 ask for a horse whatever the caller passes; for the others the
        // argument is reduced to 0 or 1.
        s.m_WantsHorse = (entry == 50 || entry == 89) ? 1 : (wantsHorse != 0 ? 1 : 0);
        ++m_MemberCount;
        return;
    }
}

// Puts an existing unit into the first slot without a member. A unit inside a building or already
// in the party is ignored.
void AIWarParty::AddMember(Unit* unit, int32_t assignment)
{
    if (unit == nullptr || unit->m_InBuilding)
        return;
    for (const AIWarPartySlot& s : m_Slots)
        if (s.m_Member == unit)
            return;
    for (AIWarPartySlot& s : m_Slots) {
        // A slot with an open request also counts as free here. The unit takes it over, and the
        // requested entry is replaced by the plain entry of the unit's own kind.
        if (s.m_Member != nullptr)
            continue;
        s.m_Member = unit;
        s.m_Used = 1;
        s.m_Entry = EconomyData::PlainEntry(unit->m_Kind);
        s.m_Assignment = assignment;
        s.m_WantsHorse = 0;
        unit->m_WarParty = m_Id;
        ++m_MemberCount;
        return;
    }
    // With no slot left the unit is marked as belonging to no party, so it does not keep the id of
    // one that has no place for it.
    unit->m_WarParty = -1;
}

// Drops members that died or left, recounts the rest and divides them between main and sub
// mission. Of the parameters, just the two missions are used; the unnamed ones let callers pass
// the same list as for SetMission.
void AIWarParty::AssignRoles(int32_t mission, int32_t, int32_t subMission, int32_t, int32_t, int32_t, int32_t)
{
    const int32_t ownClan = EQ::ClanOf(m_Player);
    uint32_t live = 0;
    for (AIWarPartySlot& s : m_Slots) {
        if (s.m_Member == nullptr)
            continue;
        if (!AIUnitQueries::IsLiving(s.m_Member)) {
            // A lost unit of the party's own clan leaves its entry in the slot, so the request
            // stays open. For a unit of another clan the entry is wiped and no replacement is
            // sought.
            if (s.m_Member->GetClan() != ownClan) {
                s.m_Entry = -1;
                s.m_WantsHorse = 0;
                s.m_Assignment = -1;
                s.m_Used = 0;
            }
            s.m_Member = nullptr;
            continue;
        }
        // A member that another party (or a building) took over has left.
        if (s.m_Member->m_WarParty != m_Id) {
            s.m_Member = nullptr;
            continue;
        }
        ++live;
    }
    // Until this point the count may include requests as well as units, because AddRequest and
    // AddMember both raise it.
    m_MemberCount = live;
    int32_t forSub = 0;
    if (subMission != -1) {
        const float h1 = static_cast<float>(AIWarData::HalfSize(mission));
        const float h2 = static_cast<float>(AIWarData::HalfSize(subMission));
        // The sub mission's share follows the two half sizes. With 12 live members and half sizes
        // of 10 and 5 it gets 12 * 5 / 15 = 4; a fraction is cut off, which favours the main
        // mission.
        const float n = h1 + h2 > 0.0f ? static_cast<float>(live) * h2 / (h1 + h2) : 0.0f;
        forSub = static_cast<int32_t>(n);
    }
    struct Rated
    {
        int32_t slot;
        float value;
    };
    std::vector<Rated> rated;
    for (int32_t i = 0; i < AI_WAR_PARTY_SLOTS; ++i) {
        Unit* u = m_Slots[i].m_Member;
        if (u == nullptr)
            continue;
        // Everyone starts on the main mission; the best-rated units are moved to the sub mission
        // afterwards.
        m_Slots[i].m_Assignment = mission;
        if (subMission != -1)
            rated.push_back({i, AIWarData::Effectiveness(EconomyData::PlainEntry(u->m_Kind), subMission)});
    }
    if (subMission == -1)
        return;
    // Highest first; equal values keep slot order.
    std::stable_sort(rated.begin(), rated.end(), [](const Rated& a, const Rated& b) { return a.value > b.value; });
    // The sub mission gets the units most effective at it, and the main mission keeps the
    // remainder.
    for (int32_t k = 0; k < forSub && k < static_cast<int32_t>(rated.size()); ++k)
        m_Slots[rated[k].slot].m_Assignment = subMission;
}

// --- Gathering ----------------------------------------------------------------------------

void AIWarParty::Update()
{
    if (!m_Active)
        return;
    if (m_Launched) {
        // The leader can die between updates, so it is checked before RunMission and
        // MountNearestHorse, which starts its horse search from the leader's position.
        if (m_Leader == nullptr || !AIUnitQueries::IsLiving(m_Leader))
            PickLeader();
        const uint32_t n = std::min<uint32_t>(m_MemberCount, AI_WAR_PARTY_SLOTS);
        bool anyLive = false;
        for (uint32_t i = 0; i < n && !anyLive; ++i)
            anyLive = GetLiveMember(static_cast<int32_t>(i)) != nullptr;
        if (!anyLive) {
            Reset();
            return;
        }
        RunMission();
        // RunMission may have ended the party, so both flags are tested again before members are
        // sent for a horse.
        if (m_Active && m_Launched)
            MountNearestHorse();
        return;
    }
    // A result of 1 means that the requests are met, so the party can go without waiting for the
    // timeout.
    if (FulfilRequests()) {
        Launch(0);
        return;
    }
    int32_t present = 0, presentMain = 0, presentSub = 0;
    int32_t requested = 0, requestedMain = 0, requestedSub = 0;
    for (const AIWarPartySlot& s : m_Slots) {
        // A slot that is not on the main mission is counted for the sub mission, including one
        // that has no assignment yet.
        const bool main = s.m_Assignment == m_Mission;
        if (s.m_Member != nullptr) {
            ++present;
            ++(main ? presentMain : presentSub);
        }
        if (s.m_Entry != -1) {
            ++requested;
            ++(main ? requestedMain : requestedSub);
        }
    }
    // In this game type the early ways out below are closed: a party goes when its requests are
    // met or when three timeouts have passed.
    const bool typeThree = EQ::IsGameTypeThree() != 0;
    const uint32_t elapsed = gGameClock.ElapsedSince(m_StartTime);
    if (elapsed >= m_GatherTimeout) {
        const float arrived = PartyRatio(present, requested);
        const float main = PartyRatio(presentMain, requestedMain);
        // Without a sub mission, or without requests for it, the ratio is set to 100 so that the
        // 0.7 test cannot hold the party back.
        const float sub = (m_SubMission != -1 && requestedSub != 0) ? PartyRatio(presentSub, requestedSub) : 100.0f;
        // With 12 requests, 9 arrivals give 0.75 and just pass the first test. The main mission
        // must also have 80 percent of its own units, so a good total cannot hide a weak main
        // group.
        if (arrived >= 0.75f && main >= 0.8f && sub >= 0.7f && !typeThree) {
            Launch(0);
            return;
        }
        if (requested - present > 2 || typeThree) {
            if (elapsed >= 3u * m_GatherTimeout) {
                Launch(0);
                return;
            }
            // After a full timeout the open requests give up their horses, so units that still
            // arrive need not wait for a mount before FulfilRequests can report success.
            for (AIWarPartySlot& s : m_Slots)
                if (s.IsPending())
                    s.m_WantsHorse = 0;
        } else {
            bool produced = false;
            ProduceMissingAtOnce(&produced);
            if (produced) {
                // Conjured units join with assignment -1, so roles have to be dealt out before the
                // launch.
                AssignRoles(m_Mission, m_State, m_SubMission, m_SubState, m_Target, m_Second, m_Staging);
                Launch(0);
                return;
            }
            // Units that can be neither had nor conjured, with too few idle
            // ones to recruit, would keep the party gathering for ever, and
            // no attack is planned while it is active: like a party missing
            // many, it goes with what it has after three timeouts.
            if (elapsed >= 3u * m_GatherTimeout) {
                Launch(0);
                return;
            }
        }
    }
    if (m_AI == nullptr)
        return;
    const int32_t missing = requested - present;
    const int32_t idle = static_cast<int32_t>(m_AI->GetIdleUnitCount());
    // Three idle units beyond the gap are needed. With 12 requests and 8 units present, 4 are
    // missing: 7 idle units are enough, and up to 5 of them are recruited.
    if (idle >= missing + 3 && !typeThree) {
        // Roles are worked out again once more than three units have joined; a smaller group
        // simply stays on the main mission it was added with.
        if (RecruitIdleUnits(missing + 1) > 3)
            AssignRoles(m_Mission, m_State, m_SubMission, m_SubState, m_Target, m_Second, m_Staging);
        Launch(0);
        return;
    }
    const int32_t sum = idle + present;
    // Even with many requests open, 15 units counting idle and present ones are enough to go, or
    // 17 when m_AllOut is set.
    if (sum < 15 || (m_AI->m_AllOut && sum < 17) || typeThree)
        return;
    if (RecruitIdleUnits(-1) > 3)
        AssignRoles(m_Mission, m_State, m_SubMission, m_SubState, m_Target, m_Second, m_Staging);
    Launch(0);
}

// Asks the AI to create a unit for each open request, from the last slot down to slot 1. The
// second pass tries again where a request is still open. The flag is only ever set to true here,
// so the caller must clear it first.
void AIWarParty::ProduceMissingAtOnce(bool* produced)
{
    for (int32_t pass = 0; pass < 2; ++pass) {
        for (int32_t i = AI_WAR_PARTY_SLOTS - 1; i >= 1; --i) {
            const AIWarPartySlot& s = m_Slots[i];
            if (!s.IsPending())
                continue;
            Unit* u = m_AI != nullptr
                          ? m_AI->ConjureUnit(EconomyData::EntryKind(s.m_Entry), EconomyData::EntryGear(s.m_Entry), 0)
                          : nullptr;
            if (u == nullptr)
                continue;
            // AddMember picks the first slot without a member, which need not be slot i.
            AddMember(u, -1);
            *produced = true;
        }
    }
}

// Adds idle units to the main mission and returns how many it took. A negative limit means no
// limit. The units stay on the AI's idle list, which Launch clears afterwards.
int32_t AIWarParty::RecruitIdleUnits(int32_t limit)
{
    const std::vector<Unit*> idle = m_AI->GetIdleUnits();
    int32_t taken = 0;
    for (Unit* u : idle) {
        int32_t present = 0;
        for (const AIWarPartySlot& s : m_Slots)
            present += s.m_Member != nullptr ? 1 : 0;
        // Occupied slots are counted afresh for each unit, and recruiting stops while one slot is
        // still free.
        if (present >= AI_WAR_PARTY_SLOTS - 1 || (limit >= 0 && taken >= limit))
            break;
        if (u == nullptr || IsNeverRecruited(u))
            continue;
        AddMember(u, m_Mission);
        ++taken;
    }
    return taken;
}

// Tries to fill the open requests and checks the members already present. The result is 1 only if
// there are requests and nothing is missing: no open request, no lost member, no unmet wish for a
// horse. It may be called on each update, since whatever fails is tried again next time.
int32_t AIWarParty::FulfilRequests()
{
    if (!m_Active || m_Launched || m_AI == nullptr)
        return 0;
    bool anyRequest = false;
    for (const AIWarPartySlot& s : m_Slots)
        anyRequest = anyRequest || s.m_Entry != -1;
    if (!anyRequest)
        return 0;
    int32_t answer = 1;
    const int32_t ownClan = EQ::ClanOf(m_Player);
    for (AIWarPartySlot& s : m_Slots) {
        if (s.IsPending()) {
            Unit* found = m_AI->FindIdleUnitForEntry(s.m_Entry);
            const int32_t kind = EconomyData::EntryKind(s.m_Entry);
            // A request without particular gear is also met by a unit of the same kind that
            // carries some, tried in gear order.
            if (found == nullptr && EconomyData::EntryGear(s.m_Entry) == -1) {
                for (int32_t g = 0; g < EconomyData::UNIT_GEARS && found == nullptr; ++g) {
                    const int32_t geared = EconomyData::GearedEntry(kind, g);
                    if (geared != -1)
                        found = m_AI->FindIdleUnitForEntry(geared);
                }
            }
            if (found != nullptr && AIUnitQueries::IsLiving(found)) {
                found->m_WarParty = m_Id;
                s.m_Member = found;
                // The unit leaves the idle list at once, so a later slot in this loop cannot be
                // given the same one.
                m_AI->RemoveIdleUnit(found);
            } else {
                answer = 0;
                int32_t askKind = kind, askGear = EconomyData::EntryGear(s.m_Entry);
                const AIRegion* home = m_AI->GetRegion(m_AI->GetHomeRegion());
                const Z_Vector at = home != nullptr ? home->m_Centre : Z_Vector();
                m_AI->GetEconomy()->RequestUnits(&askKind, &askGear, 1, at);
                // The economy may answer by changing the kind or gear it was asked for. The slot
                // then takes the matching entry, so that the next search looks for what is really
                // coming; if no entry matches, it becomes -1 and the request lapses.
                if (askKind != kind || askGear != EconomyData::EntryGear(s.m_Entry)) {
                    int32_t entry = -1;
                    if (askGear == -1) {
                        entry = EconomyData::PlainEntry(askKind);
                    } else {
                        for (int32_t g = 0; g < EconomyData::UNIT_GEARS && entry == -1; ++g) {
                            const int32_t geared = EconomyData::GearedEntry(askKind, g);
                            if (geared != -1 && EconomyData::EntryGear(geared) == askGear)
                                entry = geared;
                        }
                    }
                    s.m_Entry = entry;
                }
                if (s.IsPending() && s.m_WantsHorse)
                    FulfilHorseWish(s, false);
                continue;
            }
        }
        Unit* m = s.m_Member;
        if (m == nullptr)
            continue;
        // A unit found just above passes through these checks in the same call, so its horse is
        // arranged without waiting for another update.
        if (!AIUnitQueries::IsLiving(m)) {
            answer = 0;
            if (m->GetClan() != ownClan) {
                s.m_Entry = -1;
                s.m_Assignment = -1;
                s.m_WantsHorse = 0;
                s.m_Used = 0;
            }
            s.m_Member = nullptr;
            continue;
        }
        // Only the slot's pointer is cleared: the unit now answers to someone else, while the
        // entry stays and can be filled again.
        if (m->m_WarParty != m_Id) {
            answer = 0;
            s.m_Member = nullptr;
            continue;
        }
        // The wish counts as met by a mount, by riding or by herd followers; otherwise the party
        // is held back until it is met or dropped.
        if (s.m_WantsHorse && m->GetMount() == nullptr && !m->m_Riding && CountHerdFollowers(m) == 0) {
            answer = 0;
            // A clan-5 unit takes creatures from its stable, when its kind
            // may lead any.
            if (m->GetClan() == 5 && UnitKindData::GetHerdSize(m->m_pKindData) <= 0)
                s.m_WantsHorse = 0;
            else
                FulfilHorseWish(s, true);
        }
    }
    return answer;
}

// Takes the next step towards a horse for this slot and returns true if the player has the stable.
// With riderPresent false there is no unit to send yet, so only the supply is prepared. Where no
// horse can be expected the wish is dropped, so that it does not hold up the launch.
bool AIWarParty::FulfilHorseWish(AIWarPartySlot& slot, bool riderPresent)
{
    Unit* m = riderPresent ? slot.m_Member : nullptr;
    const int32_t clan = m != nullptr ? m->GetClan() : EQ::ClanOf(m_Player);
    // Clans without a stable of their own look for the first clan's.
    const int32_t stableKind = EconomyData::ClanStable(clan) >= 0 ? EconomyData::ClanStable(clan) : 10;
    const AIRegion* home = m_AI->GetRegion(m_AI->GetHomeRegion());
    const Z_Vector homeCentre = home != nullptr ? home->m_Centre : Z_Vector();
    EconomyManager* economy = m_AI->GetEconomy();
    if (Building* stable = BuildingManager::GetFirstOfKind(m_Player, stableKind)) {
        // A creature stable counts creatures, not horse slots.
        if (stable->IsStableEmpty()) {
            const int32_t current = m != nullptr ? EQ::CurrentOrderKind(m) : ORDER_NONE;
            // A peasant is sent only if the player has nobody counted under job 3, so repeated
            // calls do not send one after another.
            if (current != ORDER_MOUNT && current != ORDER_FETCH_HORSE && UnitManager::GetJobCount(m_Player, 3) == 0) {
                Unit* peasant = economy->FindPeasant(PEASANT_FROM_ANY_GATHERER, 1);
                if (peasant != nullptr && !economy->SendToCatchHorse(peasant))
                    slot.m_WantsHorse = 0;
            }
        } else if (m != nullptr) {
            const Order* below = m->GetOrderBelow();
            // The fetch order may be current or lie just below the current one. Both places are
            // checked, or each update would send the unit off again.
            if (EQ::CurrentOrderKind(m) != ORDER_FETCH_HORSE &&
                (below == nullptr || below->m_Kind != ORDER_FETCH_HORSE)) {
                m->IssueMove(homeCentre, 1, 1, 1, m->GetFootprintRadius(), nullptr, 0);
                // The stable order reads its mode from the word after the
                // stable's handle: 32 walks to the door and takes a horse.
                Order fetch = EQ::TargetOrder(ORDER_FETCH_HORSE, stable, 0);
                fetch.SetInt(24, 32);
                m->PushOrder(fetch, 0);
            }
        }
        return true;
    }
    // A stable is worth building only with a wild horse near home. The wish stays open while the
    // stable is awaited, and ends if there is no horse within 150.
    if (FindWildHorseNear(homeCentre, 100.0f) != nullptr || FindWildHorseNear(homeCentre, 150.0f) != nullptr) {
        if (economy->CanBuild(stableKind))
            economy->RequestBuilding(stableKind);
    } else {
        slot.m_WantsHorse = 0;
    }
    return false;
}

// --- Launch, disband, split ---------------------------------------------------------------

void AIWarParty::Launch(int32_t force)
{
    if (m_AI == nullptr)
        return;
    // The forced front region is cleared even if the launch is refused on the next line.
    m_AI->SetForcedFrontRegion(AI_REGION_NONE);
    // A party that may not fight stays in the gathering state unless the caller forces it.
    if (!m_Fighting && !force)
        return;
    m_Launched = 1;
    ++m_AI->m_LaunchCount;
    const std::vector<Unit*> idle = m_AI->GetIdleUnits();
    // Up to three quarters of the idle units come along, rounded down: of 10 idle units, 7 join.
    // Kinds that are not recruited do not use up this share.
    const int32_t n = static_cast<int32_t>(static_cast<float>(idle.size()) * 0.75f);
    int32_t joined = 0;
    for (Unit* u : idle) {
        if (joined >= n)
            break;
        if (u == nullptr || IsNeverRecruited(u))
            continue;
        AddMember(u, m_Mission);
        ++joined;
    }
    uint32_t cursor = 0;
    for (Unit* u = UnitManager::FirstPlayerUnit(m_Player, &cursor); u;
         u = UnitManager::NextPlayerUnit(m_Player, &cursor)) {
        // Summoned units are looked up among all of the player's units, and join only if no party
        // has claimed them.
        if (AI::IsSummonedKind(u->m_Kind) && AIUnitQueries::IsLiving(u) && u->m_WarParty == -1) {
            AddMember(u, m_Mission);
            ++joined;
        }
    }
    if (joined > 3)
        AssignRoles(m_Mission, m_State, m_SubMission, m_SubState, m_Target, m_Second, m_Staging);
    // The list is cleared as a whole, so units that were not taken leave it too.
    m_AI->ClearIdleUnits();
    PickLeader();
    m_ObjectiveReached = m_Contact = 0;
    m_ContactPoint = Z_Vector();
    std::memset(m_HitsFrom, 0, sizeof m_HitsFrom);
    m_DamageDealt = 0.0f;
    float strength = 0.0f;
    // Strength is summed after the last units have joined, because RateOutcome later compares the
    // damage dealt with this figure.
    for (int32_t i = 0; i < AI_WAR_PARTY_SLOTS; ++i)
        if (Unit* u = GetLiveMember(i))
            strength += HealthPoints(u);
    m_LaunchStrength = strength;
    ++m_AI->m_AttackCounter;
    m_AI->m_AllOut = 0;
    // Planning comes last, when the members, the leader and the cleared counters are in place.
    m_AI->PlanAttack();
}

// Breaks the party up on purpose: the members lose their orders and are set free, and a child
// party is disbanded with it. The closing Reset still scores the party if it had been launched.
void AIWarParty::Disband()
{
    for (AIWarPartySlot& s : m_Slots) {
        if (Unit* u = s.m_Member) {
            if (AIUnitQueries::IsLiving(u) && u->m_WarParty == m_Id) {
                u->ClearOrders();
                u->m_WarParty = -1;
                EndGearAbility(u);
            }
        }
        s.Clear();
    }
    if (m_Child != -1 && m_AI != nullptr) {
        AIWarParty* child = m_AI->GetWarParty(m_Child);
        // The link is cut before the child is disbanded, so the chain of calls cannot come back
        // through it.
        m_Child = -1;
        if (child != nullptr && child != this && child->IsActive())
            child->Disband();
    }
    Reset();
}

// Moves the live members on the sub mission into a party of their own and returns its id, or -1 if
// nothing was split off.
int32_t AIWarParty::SplitSubMission()
{
    if (m_SubMission == -1 || m_AI == nullptr)
        return -1;
    bool anyOnSub = false;
    for (int32_t i = 0; i < AI_WAR_PARTY_SLOTS && !anyOnSub; ++i)
        anyOnSub = GetLiveMember(i) != nullptr && m_Slots[i].m_Assignment == m_SubMission;
    // This is settled before a free party is taken, so that none is claimed for an empty group.
    if (!anyOnSub)
        return -1;
    const int32_t id = m_AI->TakeFreeWarParty();
    AIWarParty* child = id >= 0 ? m_AI->GetWarParty(id) : nullptr;
    if (child == nullptr)
        return -1;
    for (int32_t i = 0; i < AI_WAR_PARTY_SLOTS; ++i) {
        Unit* u = GetLiveMember(i);
        if (u == nullptr || m_Slots[i].m_Assignment != m_SubMission)
            continue;
        // The slot is emptied completely, entry included, so the departed unit does not look like
        // an open request.
        m_Slots[i].m_Member = nullptr;
        m_Slots[i].m_WantsHorse = 0;
        m_Slots[i].m_Entry = -1;
        child->AddMember(u, -1);
    }
    // The sub mission becomes the child's main mission, and this party's second region becomes its
    // target. SetMission also replaces the -1 assignments given just above.
    child->SetMission(m_SubMission, m_SubState, -1, -1, m_Second, AI_WAR_PARTY_NO_REGION, m_Staging);
    child->PickLeader();
    child->m_Engaged = 0;
    // The flag is set directly instead of through Launch, so the child takes no idle units and no
    // new attack is planned.
    child->m_Launched = 1;
    child->m_Parent = m_Id;
    m_Child = id;
    return id;
}

// Takes over the live members of another party and then resets it. The moved units already carry
// this party's id by then, so the reset does not release them.
void AIWarParty::Absorb(int32_t otherId)
{
    AIWarParty* other = m_AI != nullptr ? m_AI->GetWarParty(otherId) : nullptr;
    if (other == nullptr || other == this)
        return;
    for (int32_t i = 0; i < AI_WAR_PARTY_SLOTS; ++i) {
        Unit* u = other->GetLiveMember(i);
        if (u == nullptr)
            continue;
        other->m_Slots[i].m_Member = nullptr;
        other->m_Slots[i].m_Entry = -1;
        AddMember(u, -1);
    }
    other->Reset();
    // Called with unchanged values to turn the newcomers' -1 assignments into the main mission.
    SetMission(m_Mission, m_State, m_SubMission, m_SubState, m_Target, m_Second, m_Staging);
}

// Picks the first live member in slot order. If there is none it returns null and leaves m_Leader
// as it was.
Unit* AIWarParty::PickLeader()
{
    for (int32_t i = 0; i < AI_WAR_PARTY_SLOTS; ++i) {
        if (Unit* u = GetLiveMember(i)) {
            m_Leader = u;
            return u;
        }
    }
    return nullptr;
}

uint32_t AIWarParty::CountLiveMembers() const
{
    uint32_t n = 0;
    for (int32_t i = 0; i < AI_WAR_PARTY_SLOTS; ++i)
        n += GetLiveMember(i) != nullptr ? 1 : 0;
    return n;
}

Unit* AIWarParty::GetLiveMember(int32_t slot) const
{
    if (slot < 0 || slot >= AI_WAR_PARTY_SLOTS)
        return nullptr;
    // A unit is a member while it lives and still names this party: a unit
    // taken over by another party or a building has left.
    Unit* u = m_Slots[slot].m_Member;
    return AIUnitQueries::IsLiving(u) && u->m_WarParty == m_Id ? u : nullptr;
}

bool AIWarParty::IsHomeParty() const
{
    return m_Id == AI_HOME_WAR_PARTY;
}

// --- Routes -------------------------------------------------------------------------------

void AIWarParty::AdvanceRoutePoint()
{
    // An empty route would leave previous null at the end of the loop, where it is read.
    if (m_Route.empty())
        return;
    float sum = 0.0f;
    const Z_Vector* previous = nullptr;
    uint32_t passed = 0;
    bool stopped = false;
    for (const Z_Vector& p : m_Route) {
        if (previous != nullptr)
            sum += std::sqrt(EQ::Distance2(*previous, p));
        previous = &p;
        ++passed;
        if (p.x == m_Destination.x && p.y == m_Destination.y && p.z == m_Destination.z) {
            stopped = true;
            break;
        }
        // The look-ahead point is at least the second one, and lies where the path first exceeds
        // 100 or at the eighth point. With points 40 apart the sums are 40, 80 and 120, so the
        // walk stops at the fourth.
        if (passed > 1 && (sum > 100.0f || passed > 7)) {
            stopped = true;
            break;
        }
    }
    m_LookAhead = *previous;
    // The loop ran off the end of the route, so its last point becomes the destination as well.
    if (!stopped)
        m_Destination = *previous;
}

// Removes the points before the look-ahead point, which itself stays as the new first one. Exact
// comparison works because AdvanceRoutePoint copies that point from the route. If it is not in the
// route, the whole route is erased.
void AIWarParty::DropPassedRoutePoints()
{
    auto it = m_Route.begin();
    while (it != m_Route.end() && (it->x != m_LookAhead.x || it->y != m_LookAhead.y || it->z != m_LookAhead.z))
        ++it;
    m_Route.erase(m_Route.begin(), it);
}

// --- Member services ----------------------------------------------------------------------

void AIWarParty::HealMembers()
{
    m_WorkList.clear();
    for (int32_t i = 0; i < AI_WAR_PARTY_SLOTS; ++i)
        if (Unit* u = GetLiveMember(i))
            m_WorkList.push_back(u);
    if (m_WorkList.empty())
        return;
    // The weakest come first, so the scan for patients can stop at the first one with 0.75 or
    // more.
    std::stable_sort(m_WorkList.begin(), m_WorkList.end(),
                     [](const Unit* a, const Unit* b) { return a->m_Health < b->m_Health; });
    size_t next = 0;
    if (HealthPoints(m_WorkList[next]) >= 0.75f)
        return;
    for (int32_t i = 0; i < AI_WAR_PARTY_SLOTS; ++i) {
        Unit* healer = GetLiveMember(i);
        if (healer == nullptr || !AIWarData::IsHealerKind(healer->m_Kind) || healer->IsEngaged() ||
            healer->HasOrder(ORDER_CAST_SPELL))
            continue;
        const int32_t clan = healer->GetClan();
        // One free healer of clan 5 ends the pass for the whole party, not just for itself.
        if (clan == 5)
            return;
        const int32_t spell = HealSpellOfClan(clan);
        if (spell < 0)
            continue;
        if (static_cast<float>(healer->m_Stamina) / 65536.0f < static_cast<float>(AIWarData::SpellStaminaCost(spell)))
            continue;
        const Order* current = healer->GetCurrentOrder();
        Order cast;
        cast.m_Kind = ORDER_CAST_SPELL;
        // The cast takes the priority of the healer's current order, or 0 if there is none.
        cast.m_Priority = current != nullptr ? current->m_Priority : 0;
        cast.m_bDirect = 1;
        cast.m_Modifier = 1;
        cast.SetInt(20, m_WorkList[next]->GetHandle());
        cast.SetInt(24, spell);
        cast.SetInt(28, 1);
        healer->PushOrder(cast, 0);
        // Moving on after each cast gives every healer a different patient.
        ++next;
        if (next >= m_WorkList.size() || HealthPoints(m_WorkList[next]) >= 0.75f)
            return;
    }
}

// Has each ready summoned member use its ability on the first other member that has no gear and is
// not summoned. Returns 0 if at least one ability was used, otherwise 1, also when the party is
// not active or launched.
int32_t AIWarParty::UseSummonedAbilities()
{
    if (!m_Active || !m_Launched)
        return 1;
    bool used = false;
    for (int32_t i = 0; i < AI_WAR_PARTY_SLOTS; ++i) {
        Unit* summoned = GetLiveMember(i);
        if (summoned == nullptr || !AI::IsSummonedKind(summoned->m_Kind) || !summoned->IsAbilityReady())
            continue;
        for (int32_t j = 0; j < AI_WAR_PARTY_SLOTS; ++j) {
            Unit* target = GetLiveMember(j);
            if (target == nullptr || target == summoned || EQ::GearOf(target) != -1 ||
                AI::IsSummonedKind(target->m_Kind))
                continue;
            summoned->UseAbilityOn(target);
            used = true;
            break;
        }
    }
    return used ? 0 : 1;
}

// Sends at most one unit per call to mount the wild horse nearest the leader. The m_MountStats
// counters record which way out each call took.
void AIWarParty::MountNearestHorse()
{
    if (m_AI == nullptr || (!m_Launched && !IsHomeParty()))
        return;
    Unit* leader = AIUnitQueries::IsLiving(m_Leader) ? m_Leader : nullptr;
    if (leader == nullptr)
        return;
    Unit* horse = FindWildHorseNear(leader->m_Position, 30.0f);
    if (horse == nullptr || horse->GetOrderCount() != 1) {
        ++m_MountStats[1];
        return;
    }
    ++m_MountStats[0];
    ++m_MountStats[3];
    const uint16_t handle = horse->GetHandle();
    uint32_t cursor = 0;
    // All of the player's units are checked, not just members, so that two units do not set out
    // for the same horse.
    for (Unit* u = UnitManager::FirstPlayerUnit(m_Player, &cursor); u;
         u = UnitManager::NextPlayerUnit(m_Player, &cursor)) {
        if (HasQueuedOrderOn(u, ORDER_MOUNT, handle)) {
            ++m_MountStats[4];
            return;
        }
        if (HasQueuedOrderOn(u, ORDER_CATCH_HORSE, handle)) {
            ++m_MountStats[6];
            return;
        }
    }
    ++m_MountStats[5];
    ++m_MountStats[7];
    std::vector<Unit*> candidates;
    // The home party draws on the AI's war-ready units instead of its slots.
    if (IsHomeParty()) {
        candidates = m_AI->GetWarReadyUnits();
    } else {
        for (int32_t i = 0; i < AI_WAR_PARTY_SLOTS; ++i)
            if (Unit* u = GetLiveMember(i))
                candidates.push_back(u);
    }
    Unit* best = nullptr;
    float bestD = 0.0f;
    for (Unit* u : candidates) {
        if (!AIUnitQueries::IsLiving(u) || !u->CanMount(horse) || IsPeasantKind(u->m_Kind) ||
            u->GetMount() != nullptr || u->m_Riding || u->IsEngaged())
            continue;
        const float d = EQ::Distance2(u->m_Position, horse->m_Position);
        if (best == nullptr || d < bestD) {
            best = u;
            bestD = d;
        }
    }
    if (best == nullptr) {
        ++m_MountStats[9];
        return;
    }
    ++m_MountStats[8];
    ++m_MountStats[11];
    // A unit in a pathing group is left alone. The next best candidate is not tried in this call;
    // a later one starts the search afresh.
    if (best->m_pPathingGroup != nullptr) {
        ++m_MountStats[12];
        return;
    }
    ++m_MountStats[13];
    if (best->HasOrder(ORDER_MOUNT)) {
        ++m_MountStats[14];
        return;
    }
    ++m_MountStats[15];
    best->PushOrder(EQ::TargetOrder(ORDER_MOUNT, horse, 0), 0);
}

void AIWarParty::UseGearAbilities()
{
    if (!m_Fighting)
        return;
    for (int32_t i = 0; i < AI_WAR_PARTY_SLOTS; ++i) {
        Unit* u = GetLiveMember(i);
        // Members whose gear is already active, or who have such an order waiting, are skipped, so
        // repeated calls do not order the same thing twice.
        if (u == nullptr || !u->IsAbilityReady() || u->m_BattleGearActive || u->HasOrder(ORDER_USE_ABILITY))
            continue;
        const int32_t gear = EQ::GearOf(u);
        if (m_Mission == AI_MISSION_HIGH_GROUND) {
            if (gear == 8 || gear == 61)
                u->ActivateBattleGear(0);
        } else if (m_Mission == AI_MISSION_EXPLORE) {
            if (gear == 1 || gear == 56 || gear == 82) {
                // The ability is aimed at the centre of the staging region; without an AI or a
                // valid region nothing happens.
                if (const AIRegion* r = m_AI != nullptr ? m_AI->GetRegion(static_cast<uint32_t>(m_Staging)) : nullptr)
                    u->UseAbilityAt(r->m_Centre.x, r->m_Centre.y);
            } else if (gear == 26) {
                u->ActivateBattleGear(0);
            }
        }
    }
}

void AIWarParty::OnMemberGearReady(Unit* member)
{
    if (!AIUnitQueries::IsLiving(member) || !m_Active || !m_Launched || EQ::GearOf(member) == -1 ||
        !member->IsAbilityReady())
        return;
    const int32_t gear = EQ::GearOf(member);
    if (m_Mission == AI_MISSION_DIVERSION) {
        if (gear != 63 || member->HasOrder(ORDER_USE_ABILITY))
            return;
        // The state changes as soon as suitable gear is ready, even if the member is not on a
        // direct move and its gear stays off for now.
        m_State = 17;
        const Order* current = member->GetCurrentOrder();
        if (current != nullptr && current->m_Kind == ORDER_MOVE && current->m_bDirect != 0)
            member->ActivateBattleGear(0);
    } else if (m_Mission == AI_MISSION_PATROL) {
        if ((gear != 54 && gear != 63) || member->HasOrder(ORDER_USE_ABILITY) || m_State != 43)
            return;
        // The draw runs from 0 to 100, so about one call in five activates the gear.
        if (gAIRand.NextFloat(0.0f, 100.0f) < 20.0f)
            member->ActivateBattleGear(0);
    }
}

void AIWarParty::TryMemberGear(Unit* member)
{
    if (!m_Fighting || !AIUnitQueries::IsLiving(member) || !member->IsAbilityReady())
        return;
    const int32_t gear = EQ::GearOf(member);
    if (gear == 70 || gear == 86)
        member->ActivateBattleGear(0);
}

// Counterpart to the high-ground case in UseGearAbilities: the same two gear numbers appear in
// both, so a change to one list belongs in the other.
void AIWarParty::EndGearAbility(Unit* member)
{
    if (!AIUnitQueries::IsLiving(member) || !member->IsAbilityReady())
        return;
    const int32_t gear = EQ::GearOf(member);
    if (gear == 8 || gear == 61)
        member->DeactivateBattleGear(0);
}

// --- Hooks --------------------------------------------------------------------------------

void AIWarParty::OnTargetChanged()
{
    if (IsHomeParty()) {
        NotifyFrontMoved();
        return;
    }
    if (!m_Active)
        return;
    if (m_Launched) {
        NotifyFrontMoved();
        return;
    }
    // A party still gathering simply moves its staging point to the new front and keeps the rest
    // of its mission.
    if (m_AI != nullptr)
        SetMission(m_Mission, m_State, m_SubMission, m_SubState, m_Target, m_Second,
                   static_cast<int32_t>(m_AI->GetFrontRegion()));
}

void AIWarParty::OnOwnerAttacked(Unit* attacker)
{
    if (!m_Fighting)
        return;
    if (IsHomeParty() || (m_Active && m_Mission == AI_MISSION_HOME_DEFENCE))
        NotifyOwnerAttacked(attacker);
}

// Hits count only after launch, since Launch clears the table. The range check keeps the index
// between 0 and 8.
void AIWarParty::CountHitFrom(int32_t attackingPlayer)
{
    if (m_Launched && attackingPlayer >= 0 && attackingPlayer < 9)
        ++m_HitsFrom[attackingPlayer];
}

void AIWarParty::AddDamageDealt(float amount)
{
    if (m_Launched)
        m_DamageDealt += amount;
}

namespace {

// Copies exactly four bytes, so each field passed in must be that size; memcpy puts no alignment
// demand on the buffer.
void PutWord(uint8_t* bytes, uint32_t offset, const void* value)
{
    std::memcpy(bytes + offset, value, 4);
}

void PutPoint(uint8_t* bytes, uint32_t offset, const Z_Vector& p)
{
    PutWord(bytes, offset, &p.x);
    PutWord(bytes, offset + 4, &p.y);
    PutWord(bytes, offset + 8, &p.z);
}

}  // namespace

// Writes the main fields at fixed byte offsets into a buffer that must hold
// AI_WAR_PARTY_SNAPSHOT_BYTES. Clearing it first gives bytes that no field covers a fixed value.
void AIWarParty::WriteSnapshot(uint8_t* bytes) const
{
    std::memset(bytes, 0, AI_WAR_PARTY_SNAPSHOT_BYTES);
    PutWord(bytes, 0, &m_Player);
    PutWord(bytes, 4, &m_Id);
    // Seven words from offset 8 end at 8 + 28 = 36, where the member count follows. A field added
    // here would shift into it.
    const int32_t mission[7] = {m_Mission, m_State, m_SubMission, m_SubState, m_Target, m_Second, m_Staging};
    std::memcpy(bytes + 8, mission, sizeof mission);
    PutWord(bytes, 36, &m_MemberCount);
    PutWord(bytes, 40, &m_Parent);
    PutWord(bytes, 44, &m_Child);
    PutWord(bytes, 48, &m_Active);
    PutWord(bytes, 52, &m_Launched);
    PutWord(bytes, 56, &m_Engaged);
    PutWord(bytes, 60, &m_StartTime);
    PutWord(bytes, 64, &m_GatherTimeout);
    std::memcpy(bytes + 68, m_Timers, sizeof m_Timers);
    PutWord(bytes, 84, &m_Fighting);
    // A point takes 12 bytes, so the two fill 88 to 111 and the next word starts at 112.
    PutPoint(bytes, 88, m_Destination);
    PutPoint(bytes, 100, m_LookAhead);
    PutWord(bytes, 112, &m_RoutePlanned);
    std::memcpy(bytes + 116, m_MountStats, sizeof m_MountStats);
}
