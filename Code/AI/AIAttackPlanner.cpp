/*
 * Decides what a computer player's war parties do next and which units they ask for. Planning
 * weighs six missions by the state of the front region and the player's traits, rolls one, may add
 * a sub-mission and then files unit requests with a free party. Replanning takes that path again
 * once the front has moved far enough, while the last stand and the fight-here marker skip the
 * roll and send parties straight into the all-out attack. A planner is made for each call, so what
 * must outlast it lives in the AI's fields. Rolls share one random stream, so the order of draws
 * is part of the behaviour.
 */
#include "AI/AIAttackPlanner.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "AI/AI.h"
#include "AI/AIPlayerProfileManager.h"
#include "AI/AIUnitQueries.h"
#include "AI/AIWarData.h"
#include "AI/AIWarParty.h"
#include "AI/EconomyData.h"
#include "AI/EconomyManager.h"
#include "AI/EconomyQueries.h"
#include "UnitsAndBuildings/BuildingData.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Game/GameClock.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "World/PathingRegionMap.h"
#include "z_standard/Z_Random.h"

namespace ED = EconomyData;
namespace EQ = EconomyQueries;

namespace {

// In milliseconds of game time: 480,000 is eight minutes between two explore missions.
constexpr uint32_t kExploreInterval = 480000;
// Parties of the last stand take 31 units each.
constexpr int32_t kLastStandPartySize = 31;

// Both ends are included, so a range with last below first is empty.
struct ClanRange
{
    int32_t first, last;
};

// The clan's range of unit-and-gear entries.
ClanRange EntryRangeOfClan(int32_t clan)
{
    switch (clan) {
    case 0:
        return {0, 33};
    case 3:
        return {35, 63};
    case 2:
        return {65, 95};
    case 5:
        return {97, 125};
    default:
        // An unlisted clan gets an empty range: RequestUnits then finds no candidate and files
        // nothing.
        return {0, -1};
    }
}

// The unit kinds the computer player may conjure for its clan.
ClanRange ConjureRangeOfClan(int32_t clan)
{
    switch (clan) {
    case 0:
        return {0, 18};
    case 3:
        return {19, 29};
    case 2:
        return {30, 43};
    case 5:
        return {44, 54};
    default:
        // Replan tests last against first before it draws a kind, so this empty range never
        // reaches the random generator.
        return {0, -1};
    }
}

float Clamp(float v, float lo, float hi)
{
    return std::min(std::max(v, lo), hi);
}

// The score is a weight relative to the other candidates in the list. An entry at zero or below is
// never picked.
struct Candidate
{
    int32_t entry;
    float score;
};

// The three best candidates (highest score first, equal scores in list
// order) and one pick per draw: the first when the draw is at most its
// score, else the second, else the third; -1 when none fits.
class BestThree
{
public:
    explicit BestThree(std::vector<Candidate> list)
    {
        std::stable_sort(list.begin(), list.end(),
                         [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
        if (list.size() > 3)
            list.resize(3);
        m_List = list;
        float sum = 0.0f;
        for (const Candidate& c : m_List)
            sum += c.score;
        // With no candidates, or none that scores, the sum becomes 1 so that Pick still draws from
        // a proper range. The draw is made either way, and Pick then answers -1.
        m_Sum = (m_List.empty() || !(sum > 0.0f)) ? 1.0f : sum;
    }

    int32_t Pick()
    {
        // Scores 6, 3 and 1 give a draw from 0 to 10: up to 6 takes the first, up to 9 the second,
        // anything above the third, so 60, 30 and 10 percent. Every call draws anew, so one entry
        // can be picked several times.
        const float o = gAIRand.NextFloat(0.0f, m_Sum);
        const float s0 = m_List.size() > 0 ? m_List[0].score : 0.0f;
        const float s1 = m_List.size() > 1 ? m_List[1].score : 0.0f;
        const float s2 = m_List.size() > 2 ? m_List[2].score : 0.0f;
        if (!m_List.empty() && o <= s0 && s0 > 0.0f)
            return m_List[0].entry;
        if (m_List.size() >= 2 && o <= s0 + s1 && s1 > 0.0f)
            return m_List[1].entry;
        // No comparison with the draw is needed here, as whatever the first two did not take falls
        // to the third.
        if (m_List.size() >= 3 && s2 > 0.0f)
            return m_List[2].entry;
        return -1;
    }

private:
    std::vector<Candidate> m_List;
    float m_Sum = 1.0f;
};


// The kind's entries with each gear of its own that a gear house the player
// owns fits, scored for the mission (the unit is made, then sent there: a
// party does not wait for a gear house to be built).
void AddGearedEntries(std::vector<Candidate>& list, const AI& ai, int32_t kind, int32_t mission, int32_t clan)
{
    // Each lookup uses the result of the one before and passes -1 along, so a gear slot without an
    // entry, gear or gear house drops out at the test below.
    for (int32_t g = 0; g < ED::UNIT_GEARS; ++g) {
        const int32_t entry = ED::GearedEntry(kind, g);
        const int32_t gear = entry != -1 ? ED::EntryGear(entry) : -1;
        const int32_t house = gear != -1 ? ED::GearBuildingFor(kind, gear) : -1;
        if (house == -1 || !ED::IsGearObtainable(kind, gear, clan) || !EQ::Owns(ai.GetPlayer(), house))
            continue;
        list.push_back({entry, ai.GetEffectiveness(entry, mission)});
    }
}

}  // namespace

// --- The computer player's war parties ----------------------------------------------------

int32_t AI::TakeFreeWarParty()
{
    // The lowest free place wins, and the party is already started when its id is returned. The
    // caller must therefore give it a mission or free it again, as LaunchAllOut does with an empty
    // one.
    for (int32_t i = 0; i < AI_WAR_PARTY_COUNT; ++i) {
        if (!m_WarParties[i].IsActive()) {
            m_WarParties[i].Start(m_PlayerSlot, this, i);
            return i;
        }
    }
    return -1;
}

float AI::GetEffectiveness(int32_t entry, int32_t mission) const
{
    return AIWarData::Effectiveness(entry, mission);
}

int32_t AI::GetGatheringPartyEntries(int32_t* entries, int32_t capacity)
{
    // The first party that is active but not launched answers for all; later gathering parties are
    // not looked at. The result is the number of entries written, never more than the capacity.
    // Zero means that party has no pending slot, -1 that no party is gathering.
    for (int32_t i = 0; i < AI_WAR_PARTY_COUNT; ++i) {
        const AIWarParty& p = m_WarParties[i];
        if (!p.IsActive() || p.IsLaunched())
            continue;
        int32_t n = 0;
        for (const AIWarPartySlot& s : p.m_Slots)
            if (s.IsPending() && n < capacity)
                entries[n++] = s.m_Entry;
        return n;
    }
    return -1;
}

void AI::PlanAttack()
{
    AIAttackPlanner(*this).PlanAttack();
}

void AI::Replan()
{
    AIAttackPlanner(*this).Replan();
}

void AI::CheckLastStand()
{
    AIAttackPlanner(*this).CheckLastStand();
}

void AI::OnLookHere(const Z_Vector& point)
{
    AIAttackPlanner(*this).OnLookHere(point);
}

void AI::OnFightHere(const Z_Vector& point)
{
    AIAttackPlanner(*this).OnFightHere(point);
}

// --- Planning -----------------------------------------------------------------------------

void AIAttackPlanner::PlanAttack()
{
    // Ends without a plan when the player has no profile, when the all-out attack is already on,
    // or when there is no front region to aim at. Otherwise it fills m_Planned, and
    // ComposeWarParty turns that into a party.
    const AIPlayerProfile* profile = AIPlayerProfileManager::GetProfile(m_AI.GetProfileIndex());
    if (profile == nullptr || m_AI.m_AllOut)
        return;
    const float h = Clamp(m_AI.GetTrait(AI_TRAIT_HARASSMENT) - 50.0f, 0.0f, 50.0f);
    const uint32_t front = m_AI.GetFrontRegion();
    const AIRegion* frontRegion = m_AI.GetRegion(front);
    if (front == AI_REGION_NONE || frontRegion == nullptr || gLevel.GetPathingCategoryGrid(0) == nullptr)
        return;
    AIPlannedMission& plan = m_AI.m_Planned;
    const bool typeThree = EQ::IsGameTypeThree() != 0;
    // The counter must reach 3 for a harassment trait of 50 or less, rising to 6 at 100. A trait
    // of 75 gives 3 + 0.06 * 25 = 4.5, cut to 4. Game type three goes all out at its first plan.
    if (m_AI.m_AttackCounter >= static_cast<uint32_t>(3.0f + 0.06f * h) || typeThree) {
        for (int32_t i = 0; i < AI_WAR_PARTY_COUNT; ++i) {
            AIWarParty* p = m_AI.GetWarParty(i);
            if (p->IsActive() && p->m_Mission == AI_MISSION_HOME_DEFENCE)
                p->Disband();
        }
        m_AI.m_AttackCounter = 0;
        // Set before ComposeWarParty, because ComputeMakeUp reads the flag to ask for the larger
        // all-out party. From then on PlanAttack returns at once and Replan no longer reacts to a
        // moving front.
        m_AI.m_AllOut = 1;
        plan.m_Mission = AI_MISSION_ASSAULT;
        plan.m_State = 0;
        plan.m_SubMission = -1;
        plan.m_SubState = -1;
        plan.m_Target = front;
        plan.m_Second = AI_REGION_NONE;
        plan.m_Staging = static_cast<int32_t>(front);
        ComposeWarParty();
        return;
    }
    const uint32_t higher = FindHigherRegion(front);
    const uint32_t cover = FindCoverRegion(front);
    const bool frontHigh = IsFrontHigh();
    const bool frontCovered = IsFrontCovered();

    // Base weights by mission number: 2 is the assault, 4 home defence, 5 the raid, 6 exploring, 1
    // high ground and 0 the ambush. The last two start at zero when no region suits them, and
    // multiplying keeps them there.
    float w2 = 0.4f, w4 = 0.1f, w5 = 0.25f, w6 = 0.05f;
    float w1 = higher != AI_REGION_NONE ? 0.2f : 0.0f;
    float w0 = cover != AI_REGION_NONE ? 0.2f : 0.0f;
    // A high front with nothing higher around it makes home defence twice as likely.
    if (frontHigh && higher == AI_REGION_NONE)
        w4 = 0.2f;
    if (frontCovered)
        w6 = 0.1f;
    if (frontRegion->m_EnemyBuildings > 0)
        w5 = 0.5f;
    // A front within 100 of the home region doubles the weight of home defence once more, so it
    // can stand at 0.4, level with the assault.
    const AIRegion* home = m_AI.GetRegion(m_AI.GetHomeRegion());
    if (home != nullptr) {
        const Z_Vector d = frontRegion->m_Centre - home->m_Centre;
        if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) < 100.0f)
            w4 *= 2.0f;
    }
    // Comes after the bonus for a covered front, so the waiting time overrules it.
    if (gGameClock.ElapsedSince(m_AI.m_LastExploreTime) < kExploreInterval)
        w6 = 0.0f;
    const float* W = m_AI.m_MissionWeights;
    w0 *= W[0];
    w1 *= W[1];
    w2 *= W[2];
    w4 *= W[4];
    w5 *= W[5];
    w6 *= W[6];
    const float A = m_AI.GetTrait(AI_TRAIT_AGGRESSIVENESS) / 100.0f;
    const float E = m_AI.GetTrait(AI_TRAIT_EXPLORATION) / 100.0f;
    const float H = m_AI.GetTrait(AI_TRAIT_HARASSMENT) / 100.0f;
    // The curves turn traits into factors. For the assault, aggressiveness 0, 50 and 100 gives
    // 0.5, 1 and 3; for home defence the same values give 3, 1 and 0.5. High ground, ambush and
    // exploring use a curve that runs 1, 2, 4, and the raid multiplies the assault's curve by such
    // a one for harassment.
    w2 *= (3.0f * A * A - 0.5f * A + 0.5f);
    w5 *= (3.0f * A * A - 0.5f * A + 0.5f) * (2.0f * H * H + H + 1.0f);
    w4 *= (3.0f * A * A - 5.5f * A + 3.0f);
    w1 *= (2.0f * A * A + A + 1.0f);
    w0 *= (2.0f * A * A + A + 1.0f);
    w6 *= (2.0f * E * E + E + 1.0f);
    // Up to three percent of noise on each weight. The list fixes which draw goes to which weight,
    // so reordering it changes the plans that follow from a given random state.
    for (float* w : {&w2, &w4, &w5, &w6, &w1, &w0})
        *w *= 1.0f + gAIRand.NextFloat(-0.03f, 0.03f);
    const float total = w0 + w1 + w6 + w5 + w4 + w2;
    const float roll = gAIRand.NextFloat(0.0f, total);

    // Wipes the previous plan, so no sub-mission or target of it survives in a field that the
    // chosen branch leaves alone.
    plan.Clear();
    plan.m_Second = AI_REGION_NONE;
    plan.m_Staging = static_cast<int32_t>(front);
    // The weights lie end to end and the roll falls into one of them, so each mission's chance is
    // its weight divided by the total.
    if (roll < w2) {
        plan.m_Mission = AI_MISSION_ASSAULT;
        plan.m_State = 0;
        plan.m_Target = front;
    } else if (roll < w2 + w4) {
        plan.m_Mission = AI_MISSION_HOME_DEFENCE;
        plan.m_State = 35;
        plan.m_Target = m_AI.GetHomeRegion();
        // Counts the active parties whose second region is home. Fewer may hold it the more
        // aggressive the player is: at 50 the limit is 5 - 0.5 / 0.2 = 2.5, cut to 2, and at 0 it
        // is 5. Once the limit is reached the party gets no second region.
        uint32_t holding = 0;
        for (int32_t i = 0; i < AI_WAR_PARTY_COUNT; ++i) {
            const AIWarParty* p = m_AI.GetWarParty(i);
            if (p->IsActive() && static_cast<uint32_t>(p->m_Second) == m_AI.GetHomeRegion())
                ++holding;
        }
        const uint32_t limit = static_cast<uint32_t>(static_cast<int32_t>(5.0f - A / 0.2f));
        plan.m_Second = holding < limit ? m_AI.GetHomeRegion() : AI_REGION_NONE;
    } else if (roll < w2 + w4 + w5) {
        plan.m_Mission = AI_MISSION_RAID;
        plan.m_State = 6;
        plan.m_Target = front;
    } else if (roll < w2 + w4 + w5 + w6) {
        plan.m_Mission = AI_MISSION_EXPLORE;
        plan.m_State = 45;
        plan.m_Target = front;
        // The waiting time runs from the moment the mission is chosen, not from the party's
        // launch.
        m_AI.m_LastExploreTime = gGameClock.GetGameTime();
    } else if (roll < w2 + w4 + w5 + w6 + w1) {
        plan.m_Mission = AI_MISSION_HIGH_GROUND;
        plan.m_State = 23;
        plan.m_Target = higher;
    } else {
        plan.m_Mission = AI_MISSION_AMBUSH;
        plan.m_State = 29;
        plan.m_Target = cover;
    }
    ChooseSubMission();
    ComposeWarParty();
}

void AIAttackPlanner::ChooseSubMission()
{
    AIPlannedMission& plan = m_AI.m_Planned;
    plan.m_SubMission = -1;
    plan.m_SubState = -1;
    const float* W = m_AI.m_MissionWeights;
    auto set = [&](int32_t mission, int32_t state) {
        plan.m_SubMission = mission;
        plan.m_SubState = state;
    };
    // Ambush and high ground take the lure without a draw, and an explore mission gets no
    // sub-mission. The other three missions make one draw each.
    const float cleverness = m_AI.GetTrait(AI_TRAIT_CLEVERNESS) / 100.0f;
    // The chances are fractions (a trait share times a mission weight near
    // 1), so each roll is drawn on the same scale, 0 to 1: one draw of the
    // stream, as ever.
    switch (plan.m_Mission) {
    case AI_MISSION_AMBUSH:
    case AI_MISSION_HIGH_GROUND:
        set(AI_MISSION_LURE, 18);
        break;
    case AI_MISSION_ASSAULT:
        // A cleverness of 50 with a mission weight of 1 flanks in 80 percent of assaults; from 70
        // upwards it is certain.
        if (gAIRand.NextFloat(0.0f, 1.0f) < (cleverness + 0.3f) * W[AI_MISSION_FLANK])
            set(AI_MISSION_FLANK, 12);
        break;
    case AI_MISSION_HOME_DEFENCE: {
        const float roll = gAIRand.NextFloat(0.0f, 1.0f);
        const float aggressiveness = m_AI.GetTrait(AI_TRAIT_AGGRESSIVENESS) / 100.0f;
        // The less aggressive player patrols more often: 45 percent below an aggressiveness of 40,
        // otherwise 30, each times the patrol weight.
        const float limit = W[AI_MISSION_PATROL] * (aggressiveness >= 0.4f ? 0.3f : 0.45f);
        if (roll < limit)
            set(AI_MISSION_PATROL, 41);
        break;
    }
    case AI_MISSION_RAID: {
        const bool clever = cleverness > 0.5f;
        // With all weights at 1, a clever player splits the roll into 0.21 flank, 0.21 diversion
        // and 0.42 frontal strike, which leaves 16 percent of raids plain. Otherwise it is 0.15,
        // 0.15 and 0.3, and 40 percent stay plain.
        const float k = clever ? 0.21f : 0.15f, j = clever ? 0.42f : 0.3f;
        const float a = k * W[AI_MISSION_FLANK], b = k * W[AI_MISSION_DIVERSION], c = j * W[AI_MISSION_FRONTAL_STRIKE];
        const float roll = gAIRand.NextFloat(0.0f, 1.0f);
        if (roll < a)
            set(AI_MISSION_FLANK, 12);
        else if (roll < a + b)
            set(AI_MISSION_DIVERSION, 15);
        else if (roll < a + b + c)
            set(AI_MISSION_FRONTAL_STRIKE, 21);
        break;
    }
    default:
        break;
    }
}

void AIAttackPlanner::ComposeWarParty()
{
    if (AIPlayerProfileManager::GetProfile(m_AI.GetProfileIndex()) == nullptr)
        return;
    // When all eight parties are active the plan is dropped here, before any unit is requested.
    const int32_t id = m_AI.TakeFreeWarParty();
    if (id < 0)
        return;
    AIWarParty& party = *m_AI.GetWarParty(id);
    const AIPlannedMission plan = m_AI.m_Planned;
    // Both make-ups are drawn before the first request. Changing the order of these calls or of
    // the requests below shifts the random stream and with it the units chosen.
    const AIMakeUp main = ComputeMakeUp(plan.m_Mission);
    const AIMakeUp sub = ComputeMakeUp(plan.m_SubMission);
    const int32_t clan = EQ::ClanOf(m_AI.GetPlayer());
    const int32_t m = plan.m_Mission, s = plan.m_SubMission;
    RequestUnits(party, m, clan, 0, main.m_Mounted);
    RequestUnits(party, m, clan, 2, main.m_Class2);
    RequestUnits(party, m, clan, 3, main.m_Class3);
    RequestUnits(party, m, clan, 5, main.m_Class5);
    RequestUnits(party, m, clan, 7, main.m_Class7);
    RequestUnits(party, m, clan, 1, main.m_Healers);
    RequestUnits(party, s, clan, 2, sub.m_Class2);
    RequestUnits(party, s, clan, 3, sub.m_Class3);
    RequestUnits(party, s, clan, 0, sub.m_Mounted);
    RequestUnits(party, s, clan, 5, sub.m_Class5);
    RequestUnits(party, s, clan, 7, sub.m_Class7);
    RequestUnits(party, s, clan, 1, sub.m_Healers);
    // Heroes and special units are considered from the third launch on. The test asks for the
    // keep's prerequisites, not for the keep, so a request can be filed before the keep stands.
    if (m_AI.GetLaunchCount() > 2 && HasKeepPrerequisites()) {
        const float heroUsage = m_AI.GetTrait(AI_TRAIT_HERO_USAGE);
        if (gAIRand.NextFloat(0.0f, 100.0f) < heroUsage)
            RequestHero(party, m, clan);
        const bool typeThree = EQ::IsGameTypeThree() != 0;
        // The draw stands to the left of the type test, so it is made in every game type and the
        // stream stays in step. Game type three gets four special units whatever the draw says.
        if (gAIRand.NextFloat(0.0f, 100.0f) < heroUsage || typeThree)
            for (int32_t i = 0; i < (typeThree ? 4 : 1); ++i)
                RequestSpecialUnit(party, m, clan);
    }
    // The mission is set last, when the requests for both the main and the sub-mission are in the
    // party.
    party.SetMission(plan.m_Mission, plan.m_State, plan.m_SubMission, plan.m_SubState,
                     static_cast<int32_t>(plan.m_Target), static_cast<int32_t>(plan.m_Second), plan.m_Staging);
}

AIMakeUp AIAttackPlanner::ComputeMakeUp(int32_t mission)
{
    AIMakeUp out;
    if (mission == -1)
        return out;
    const AIWarData::MakeUp row = AIWarData::MakeUpOf(mission);
    int32_t minimum = row.m_Minimum, maximum = row.m_Maximum;
    // The all-out attack replaces the mission's own size limits but keeps its class shares.
    if (m_AI.m_AllOut) {
        minimum = gAIRand.NextRange(12, 15);
        maximum = gAIRand.NextRange(16, 18);
    }
    // Early parties stay near the minimum. With limits 12 and 18 and two launches so far, the span
    // is 6 * 0.5 = 3, so up to 3 units are added to 12; from four launches on the whole span is
    // open.
    const float e = Clamp(static_cast<float>(m_AI.GetLaunchCount()) / 4.0f, 0.1f, 1.0f);
    const int32_t size =
        minimum + static_cast<int32_t>(gAIRand.NextFloat(0.0f, static_cast<float>(maximum - minimum) * e));
    const float s2 = row.m_Share2, s3 = row.m_Share3, s7 = row.m_Share7, s5 = row.m_Share5;
    // Mounted units have no share of their own: theirs is the class 5 share, raised by the horse
    // trait. A trait of 50 makes it 1.25 times as large, and a mission without class 5 gets no
    // mounted units either.
    const float s0 = s5 * (1.0f + m_AI.GetTrait(AI_TRAIT_HORSE_USAGE) / 200.0f);
    const float s1 = row.m_Share1 * (1.0f + m_AI.GetTrait(AI_TRAIT_HEALER_USAGE) / 200.0f);
    const float all = s2 + (s1 + s7 + s5 + s0 + s3);
    // Scales the shares so that they sum to 1. A row with no shares gives 0 instead of a division
    // by zero.
    const float u = all > 0.0f ? 1.0f / all : 0.0f;
    const float fsize = static_cast<float>(size);
    auto count = [&](float share) { return static_cast<int32_t>(fsize * share * u + 0.5f); };
    out.m_Class2 = count(s2);
    out.m_Class3 = count(s3);
    out.m_Mounted = count(s0);
    out.m_Class5 = count(s5);
    out.m_Class7 = count(s7);
    out.m_Healers = count(s1);
    const int32_t sum = out.m_Class2 + out.m_Class3 + out.m_Mounted + out.m_Class5 + out.m_Class7 + out.m_Healers;
    // Rounding each class on its own can miss the size. Ten units over three equal shares give 3 +
    // 3 + 3 = 9, so one is added: to the first class that has a share but came out empty,
    // otherwise to the healers.
    if (sum < size) {
        if (out.m_Class2 == 0 && s2 != 0.0f)
            ++out.m_Class2;
        else if (out.m_Class3 == 0 && s3 != 0.0f)
            ++out.m_Class3;
        else if (out.m_Mounted == 0 && s0 != 0.0f)
            ++out.m_Mounted;
        else if (out.m_Class5 == 0 && s5 != 0.0f)
            ++out.m_Class5;
        else if (out.m_Class7 == 0 && s7 != 0.0f)
            ++out.m_Class7;
        else
            ++out.m_Healers;
    }
    // Counted again from the classes, because rounding can also overshoot: five units over two
    // equal shares become 3 + 3 = 6.
    out.m_Size = out.m_Class2 + out.m_Class3 + out.m_Mounted + out.m_Class5 + out.m_Class7 + out.m_Healers;
    return out;
}

void AIAttackPlanner::RequestUnits(AIWarParty& party, int32_t mission, int32_t clan, int32_t unitClass, int32_t count)
{
    if (count <= 0)
        return;
    const ClanRange range = EntryRangeOfClan(clan);
    // Added to entries with battle gear: -10 at a trait of 0, nothing at 50, +10 at 100. It is cut
    // to a whole number, so a trait of 52 still adds nothing.
    const float gearBonus =
        static_cast<float>(static_cast<int32_t>(m_AI.GetTrait(AI_TRAIT_BATTLE_GEAR_USAGE) / 100.0f * 20.0f - 10.0f));
    std::vector<Candidate> list;
    auto collect = [&](int32_t wanted) {
        for (int32_t entry = range.first; entry <= range.last; ++entry) {
            const int32_t kind = ED::EntryKind(entry);
            if (kind < 0)
                continue;
            bool takes = false;
            // Class 0 stands for mounted units. For clan 5 a field of the unit's data decides, for
            // the other clans whether the kind has a mounted form.
            if (wanted == 0)
                takes = clan == 5 ? ED::Unit(kind) != nullptr && ED::Unit(kind)->c91 != 0
                                  : AIWarData::HasMountedForm(kind) != 0;
            else if (wanted == 7)
                takes = AIWarData::EntryFlags(entry) != 0;
            else
                takes = AIWarData::UnitClass(kind) == wanted;
            if (!takes)
                continue;
            float score = m_AI.GetEffectiveness(entry, mission);
            if (ED::EntryGear(entry) != -1)
                score += gearBonus;
            list.push_back({entry, score});
        }
    };
    collect(unitClass);
    // A clan without units of the wanted class falls back to class 5, or to class 2 when class 5
    // itself was wanted. Should that be empty too, nothing is requested.
    if (list.empty())
        collect(unitClass == 5 ? 2 : 5);
    const Player* player = PlayerManager::GetPlayer(m_AI.GetPlayer());
    const float rice = Clamp(player ? static_cast<float>(player->GetRice()) / 1000.0f : 0.0f, 0.0f, 1000.0f);
    const float water = Clamp(player ? static_cast<float>(player->GetWater()) / 500.0f : 0.0f, 0.0f, 500.0f);
    for (Candidate& c : list) {
        // 2,000 rice and 1,000 water count as 2 each, which gives (2 + 2) / 2 * 45 + 5 = 95. Every
        // entry gets the same factor, so the ratios that decide the picks come from effectiveness
        // and cost.
        c.score *= (water + rice) / 2.0f * 45.0f + 5.0f;
        const EconomyCost cost = m_AI.GetEconomy()->ComputeEntryCost(c.entry);
        const float total = static_cast<float>(cost.rice + cost.water + cost.points);
        // Dear entries lose by their price: of two equally effective ones, the one at double the
        // cost is half as likely. An entry that costs nothing keeps its score undivided.
        if (total != 0.0f)
            c.score /= total;
        const int32_t kind = ED::EntryKind(c.entry);
        // Gear that only another clan's building fits never comes: a party
        // that waited for it would wait in vain.
        if (!CanObtainKind(kind) || AI::IsExcludedKind(kind) ||
            !ED::IsGearObtainable(kind, ED::EntryGear(c.entry), EQ::ClanOf(m_AI.GetPlayer())))
            c.score = 0.0f;
    }
    // The best three are settled once and then drawn from for each unit, so a request for many
    // units holds at most three different entries.
    BestThree best(list);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t entry = best.Pick();
        if (entry != -1)
            party.AddRequest(entry, mission, unitClass == 0 ? 1 : 0);
    }
}

void AIAttackPlanner::RequestHero(AIWarParty& party, int32_t mission, int32_t clan)
{
    // A clan without a keep row skips the loop. The list then stays empty, Pick answers -1 and no
    // hero is requested.
    const DatBuildingsRow* keep = BuildingData::FindRow(ED::ClanKeep(clan));
    std::vector<Candidate> list;
    // Each hero the keep calls, plain and with each gear of its own that a
    // gear house the player owns fits (the hero is called, then sent there):
    // a party does not wait for a gear house to be built. The keep's own
    // unit comes as the clan's special unit instead.
    for (int32_t pair = 0; keep != nullptr && pair < 6; ++pair) {
        const int32_t kind = BuildingData::TrainingOutput(keep, pair);
        if (!ED::IsHeroKind(kind))
            continue;
        const int32_t plain = ED::PlainEntry(kind);
        if (plain != -1)
            list.push_back({plain, m_AI.GetEffectiveness(plain, mission)});
        AddGearedEntries(list, m_AI, kind, mission, clan);
    }
    BestThree best(list);
    const int32_t entry = best.Pick();
    if (entry != -1)
        party.AddRequest(entry, mission, 0);
}

void AIAttackPlanner::RequestSpecialUnit(AIWarParty& party, int32_t mission, int32_t clan)
{
    // Clans that pay their heroes in Yang call the first special unit.
    const int32_t plain = ED::ClanPaysHeroesInYang(clan) ? 182 : 186;
    // Drawn before the entry is checked, so the random stream moves on by one even when the method
    // then leaves without a request.
    const int32_t horse = gAIRand.NextRange(0, 1);
    // An entry that names no unit kind could never be filled: the party would
    // wait for it until its long timeout, or for good when it is one of at
    // most two missing units.
    if (ED::EntryKind(plain) < 0)
        return;
    std::vector<Candidate> list{{plain, m_AI.GetEffectiveness(plain, mission)}};
    // The keep unit with each gear of its own, and the crypt's units of the
    // clan that raises the crypt with each of theirs, where a gear house the
    // player owns fits it (the unit is made or summoned, then sent there).
    auto addGeared = [&](int32_t kind) { AddGearedEntries(list, m_AI, kind, mission, clan); };
    addGeared(ED::EntryKind(plain));
    // The crypt's kinds join only for its own clan and only while the building is within the
    // player's reach. They start at 31, and the loop ends at the first kind that is no longer one
    // of them.
    if (ED::BuildingClan(ED::CRYP_BUILDING) == clan && IsBuildingAvailable(ED::CRYP_BUILDING, 0))
        for (int32_t kind = 31; ED::IsCrypSummonKind(kind); ++kind)
            addGeared(kind);
    // Only a choice draws: without a gear house the plain keep unit comes as
    // it always did.
    const int32_t entry = list.size() > 1 ? BestThree(list).Pick() : plain;
    if (entry != -1)
        party.AddRequest(entry, mission, horse);
}

// --- Regions ------------------------------------------------------------------------------

uint32_t AIAttackPlanner::FindHigherRegion(uint32_t region)
{
    return FindRegionAround(region, true);
}

uint32_t AIAttackPlanner::FindCoverRegion(uint32_t region)
{
    return FindRegionAround(region, false);
}

uint32_t AIAttackPlanner::FindRegionAround(uint32_t start, bool higher)
{
    const AIRegion* origin = m_AI.GetRegion(start);
    if (origin == nullptr)
        return AI_REGION_NONE;
    // One search serves both questions. Higher ground must beat the start region by 0.4 and may
    // lie three steps away; cover needs ten more marks within two steps. From a start value of
    // 1.0, only 1.4 or more counts as higher.
    auto value = [&](uint32_t r) { return higher ? gLevel.GetRegionValue(r) : gLevel.CountRegionMarks(r); };
    const float needed = value(start) + (higher ? 0.4f : 10.0f);
    const int32_t depth = higher ? 3 : 2;
    uint32_t best = AI_REGION_NONE;
    float bestValue = 0.0f;
    // Depth first in neighbour-list order; an unreachable region is skipped
    // with everything searched through it.
    auto visit = [&](auto&& self, uint32_t r, int32_t level) -> void {
        const AIRegion* record = m_AI.GetRegion(r);
        if (record == nullptr || !IsReachableFromHome(r))
            return;
        if (r != start) {
            const float v = value(r);
            // The strict comparison keeps the region found first when two are equal, so the order
            // of the neighbour lists decides ties.
            if (v >= needed && v > 0.0f && (best == AI_REGION_NONE || v > bestValue)) {
                best = r;
                bestValue = v;
            }
        }
        // The level limit is what ends the recursion. Visited regions are not remembered, so one
        // can be looked at along several ways; that costs time but cannot change the result.
        if (level < depth)
            for (uint32_t n : record->m_Neighbours)
                self(self, n, level + 1);
    };
    for (uint32_t n : origin->m_Neighbours)
        visit(visit, n, 1);
    return best;
}

bool AIAttackPlanner::IsFrontHigh()
{
    return gLevel.GetRegionValue(m_AI.GetFrontRegion()) >= 1.0f;
}

bool AIAttackPlanner::IsFrontCovered()
{
    return gLevel.CountRegionMarks(m_AI.GetFrontRegion()) >= 10.0f;
}

bool AIAttackPlanner::IsReachableFromHome(uint32_t region)
{
    const PathingRegionMap* ground = gLevel.GetPathingCategoryGrid(0);
    const PathingRegionMap* walkers = gLevel.GetPathingCategoryGrid(3);
    const AIRegion* r = m_AI.GetRegion(region);
    const AIRegion* home = m_AI.GetRegion(m_AI.GetHomeRegion());
    if (ground == nullptr || walkers == nullptr || r == nullptr || home == nullptr)
        return false;
    // Two region maps are compared: category 0 defines the AI's regions, category 3 tells where
    // walkers can go. A region is reachable when at least one of its cells has the same category 3
    // id as the home region's centre.
    const uint32_t homeWalkers = walkers->GetRegionAt(home->m_Centre.x, home->m_Centre.y);
    const uint32_t homeId = walkers->GetRegionId(homeWalkers);
    if (homeId == REGION_NONE)
        return false;
    for (int32_t y = r->m_Cells[1]; y < r->m_Cells[3]; ++y) {
        for (int32_t x = r->m_Cells[0]; x < r->m_Cells[2]; ++x) {
            // Negative cells are left out before the cast, which would turn them into huge
            // unsigned coordinates.
            if (x < 0 || y < 0)
                continue;
            const uint32_t cx = static_cast<uint32_t>(x), cy = static_cast<uint32_t>(y);
            // The box around a region can also contain cells of its neighbours, and those must not
            // vouch for it.
            if (ground->GetRegionOfCell(cx, cy) != region)
                continue;
            const uint32_t w = walkers->GetRegionOfCell(cx, cy);
            if (w != REGION_NONE && walkers->GetRegionId(w) == homeId)
                return true;
        }
    }
    return false;
}

bool AIAttackPlanner::CanObtainKind(int32_t kind)
{
    if (ED::IsPeasantKind(kind))
        return true;
    // The crypt summons its three kinds for the clan that builds it.
    if (ED::IsCrypSummonKind(kind) && ED::BuildingClan(ED::CRYP_BUILDING) == EQ::ClanOf(m_AI.GetPlayer()))
        return IsBuildingAvailable(ED::CRYP_BUILDING, 0);
    // One available producer is enough. Available means that the tech level and prerequisites
    // allow the building, not that the player owns it.
    for (int32_t i = 0; i < ED::UNIT_PRODUCERS; ++i) {
        const int32_t building = ED::Producer(kind, i, EQ::ClanOf(m_AI.GetPlayer()));
        if (building >= 0 && IsBuildingAvailable(building, 0))
            return true;
    }
    return false;
}

// Prerequisites that lead back to a building already on the way count as
// unavailable, so looping game data ends.
bool AIAttackPlanner::IsBuildingAvailable(int32_t kind, uint32_t depth)
{
    const Player* player = PlayerManager::GetPlayer(m_AI.GetPlayer());
    // The depth limit is what stops a loop in the tech tree. It lets a chain of 17 buildings
    // through, depth 0 to 16; a longer one counts as unavailable even without a loop.
    if (player == nullptr || depth > 16 || ED::BuildingLevel(kind) > player->GetTechLevel())
        return false;
    for (int32_t i = 0; i < ED::TECH_TREE_PREREQUISITES; ++i) {
        const int32_t needed = ED::Prerequisite(kind, i);
        // A building listed as its own prerequisite is passed over, otherwise it would run into
        // the depth limit and never be available.
        if (needed >= 0 && needed != kind && !IsBuildingAvailable(needed, depth + 1))
            return false;
    }
    return true;
}

bool AIAttackPlanner::HasKeepPrerequisites()
{
    const int32_t keep = ED::ClanKeep(EQ::ClanOf(m_AI.GetPlayer()));
    if (keep < 0)
        return false;
    for (int32_t i = 0; i < ED::TECH_TREE_PREREQUISITES; ++i) {
        const int32_t needed = ED::Prerequisite(keep, i);
        // Stricter than IsBuildingAvailable: each prerequisite must be owned now.
        if (needed >= 0 && !EQ::Owns(m_AI.GetPlayer(), needed))
            return false;
    }
    return true;
}

// --- Reactions ----------------------------------------------------------------------------

void AIAttackPlanner::Replan()
{
    // Must come first, since the count of defenders further down relies on a fresh war-ready list.
    m_AI.RebuildUnitLists();
    const uint32_t front = m_AI.GetFrontRegion();
    // The first front the player ever gets: there is nothing to measure a move against, so it
    // plans at once.
    if (m_AI.m_PreviousFrontRegion == AI_REGION_NONE) {
        for (int32_t i = 0; i < AI_WAR_PARTY_COUNT; ++i) {
            AIWarParty* p = m_AI.GetWarParty(i);
            if (p->IsActive() && !p->IsLaunched())
                p->Disband();
        }
        m_AI.m_PreviousFrontRegion = front;
        PlanAttack();
    } else {
        const AIRegion* previous = m_AI.GetRegion(m_AI.m_PreviousFrontRegion);
        const AIRegion* now = m_AI.GetRegion(front);
        float dx = 0.0f, dy = 0.0f;
        if (previous != nullptr && now != nullptr) {
            dx = previous->m_Centre.x - now->m_Centre.x;
            dy = previous->m_Centre.y - now->m_Centre.y;
        }
        // The distance is measured from the front of the last plan, which is updated only when a
        // new plan is made. Two moves of 20 in the same direction therefore add up to 40 and
        // trigger it. If either region has no record the distance stays 0 and the plan stands.
        if (std::sqrt(dx * dx + dy * dy) > 32.0f && !m_AI.m_AllOut) {
            for (int32_t i = 0; i < AI_WAR_PARTY_COUNT; ++i) {
                AIWarParty* p = m_AI.GetWarParty(i);
                if (p->IsActive() && !p->IsLaunched())
                    p->Disband();
            }
            // Emptied before PlanAttack, so that nothing the new plan brings about is thrown away
            // with the old entries.
            m_AI.GetEconomy()->ClearQueues();
            m_AI.m_PreviousFrontRegion = front;
            PlanAttack();
            const AIRegion* home = m_AI.GetRegion(m_AI.GetHomeRegion());
            if (home != nullptr && now != nullptr && EQ::Distance2(home->m_Centre, now->m_Centre) < 2500.0f) {
                int32_t idleLaunched = 0;
                for (int32_t i = 0; i < AI_WAR_PARTY_COUNT; ++i) {
                    const AIWarParty* p = m_AI.GetWarParty(i);
                    if (p->IsActive() && p->IsLaunched() && p->m_Mission == -1)
                        idleLaunched += static_cast<int32_t>(p->CountLiveMembers());
                }
                // Enemies at the front minus the units at hand, which are the war-ready ones and
                // the members of launched parties without a mission. Ten enemies against 4 ready
                // and 2 in such parties leave 4, more than 3, so help is conjured.
                const int32_t n =
                    now->m_EnemyUnits - static_cast<int32_t>(m_AI.GetWarReadyUnits().size()) - idleLaunched;
                if (n > 3) {
                    const ClanRange kinds = ConjureRangeOfClan(EQ::ClanOf(m_AI.GetPlayer()));
                    const int32_t k = gAIRand.NextRange(1, 3);
                    for (int32_t j = 0; j < k && kinds.last >= kinds.first; ++j) {
                        // Not every kind in the range has to yield a unit, so up to ten random
                        // kinds are tried for each one wanted.
                        for (int32_t attempt = 0; attempt < 10; ++attempt) {
                            const int32_t kind = gAIRand.NextRange(kinds.first, kinds.last);
                            if (Unit* u = m_AI.ConjureUnit(kind, -1, 1)) {
                                // The war-ready list was rebuilt at the top of this method, so the
                                // new unit has to be entered by hand.
                                m_AI.GetWarReadyUnits().push_back(u);
                                break;
                            }
                        }
                    }
                }
            }
        }
    }
    // Every party is told, whether or not a new plan was made, including one composed just above.
    for (int32_t i = 0; i < AI_WAR_PARTY_COUNT; ++i)
        m_AI.GetWarParty(i)->OnTargetChanged();
    m_AI.GetWarParty(AI_HOME_WAR_PARTY)->OnTargetChanged();
}

// A party that received no living unit is freed again instead: launched
// empty it would rate an outcome it never had, and left gathering without a
// mission it would hold its place for good.
void AIAttackPlanner::LaunchAllOut(AIWarParty& party, uint32_t staging, int32_t force)
{
    if (party.CountLiveMembers() == 0) {
        party.Reset();
        return;
    }
    // The all-out attack has no sub-mission and no target region; the staging region is the only
    // place it is given. The mission has to be set before the launch.
    party.SetMission(AI_MISSION_ALL_OUT_ATTACK, 50, -1, -1, AI_WAR_PARTY_NO_REGION, AI_WAR_PARTY_NO_REGION,
                     static_cast<int32_t>(staging));
    party.Launch(force);
}

void AIAttackPlanner::CheckLastStand()
{
    // The stamp is renewed by every check that gets past this line, so the conditions are looked
    // at once per period even while all is well.
    if (!m_AI.GetFightingSwitch() || gGameClock.ElapsedSince(m_AI.m_LastStandStamp) <= m_AI.m_LastStandPeriod)
        return;
    m_AI.m_LastStandStamp = gGameClock.GetGameTime();
    const int32_t player = m_AI.GetPlayer();
    const int32_t clan = EQ::ClanOf(player);
    const int32_t peasantKind = ED::ClanPeasant(clan), hutKind = ED::ClanHut(clan);
    int32_t peasants = 0;
    uint32_t cursor = 0;
    for (Unit* u = UnitManager::FirstPlayerUnit(player, &cursor); u; u = UnitManager::NextPlayerUnit(player, &cursor))
        peasants += (u->m_Kind == peasantKind && AIUnitQueries::IsLiving(u)) ? 1 : 0;
    const uint32_t huts = EQ::OwnedCount(player, hutKind) + static_cast<uint32_t>(EQ::Constructing(player, hutKind));
    // A hut that stands or is under construction rules out this reason for a last stand. Without
    // one, it comes when no peasant lives or no hut can be built.
    bool lastStand = huts == 0 && (peasants == 0 || !m_AI.GetEconomy()->CanBuild(hutKind));
    if (EQ::IsGameTypeThree()) {
        const Player* p = PlayerManager::GetPlayer(player);
        // Game type three gives up sooner: rice below 50 or fewer than three peasants is enough,
        // even with huts standing.
        lastStand = lastStand || (p != nullptr && p->GetRice() < 50) || peasants < 3;
    }
    if (!lastStand)
        return;
    for (int32_t i = 0; i < AI_WAR_PARTY_COUNT; ++i) {
        AIWarParty* p = m_AI.GetWarParty(i);
        // Parties already on the all-out attack are left to fight on.
        if (p->IsActive() && p->m_Mission != AI_MISSION_ALL_OUT_ATTACK)
            p->Disband();
    }
    cursor = 0;
    // Orders are cleared before the lists are rebuilt, because the rebuild decides which units are
    // idle and the parties below are filled from the idle list.
    for (Unit* u = UnitManager::FirstPlayerUnit(player, &cursor); u; u = UnitManager::NextPlayerUnit(player, &cursor))
        if (AIUnitQueries::IsLiving(u) && !u->m_InBuilding && u->m_WarParty == -1)
            u->ClearOrders();
    m_AI.RebuildUnitLists();
    const uint32_t front = m_AI.GetFrontRegion();
    int32_t id = m_AI.TakeFreeWarParty();
    if (id < 0)
        return;
    // The list as it stands now: each launch below empties the owner's list.
    const std::vector<Unit*> idle = m_AI.GetIdleUnits();
    int32_t added = 0;
    for (Unit* u : idle) {
        if (id < 0)
            break;
        if (!AIUnitQueries::IsLiving(u) || AI::IsExcludedKind(u->m_Kind))
            continue;
        u->ClearOrders();
        m_AI.GetWarParty(id)->AddMember(u, AI_MISSION_ALL_OUT_ATTACK);
        // Seventy fitting units make parties of 31, 31 and 8. With exactly 62, a third party is
        // started and stays empty, and the call after the loop frees it again. When no party is
        // free, the loop stops and the remaining units stay behind.
        if (++added == kLastStandPartySize) {
            LaunchAllOut(*m_AI.GetWarParty(id), front, 0);
            id = m_AI.TakeFreeWarParty();
            added = 0;
        }
    }
    if (id >= 0)
        LaunchAllOut(*m_AI.GetWarParty(id), front, 0);
    id = m_AI.TakeFreeWarParty();
    if (id < 0)
        return;
    AIWarParty& peasantParty = *m_AI.GetWarParty(id);
    cursor = 0;
    // Peasants of any kind form a party of their own. The test for no war party keeps out those
    // that came in through the idle list above.
    for (Unit* u = UnitManager::FirstPlayerUnit(player, &cursor); u; u = UnitManager::NextPlayerUnit(player, &cursor))
        if (AIUnitQueries::IsLiving(u) && ED::IsPeasantKind(u->m_Kind) && u->m_WarParty == -1)
            peasantParty.AddMember(u, AI_MISSION_ALL_OUT_ATTACK);
    LaunchAllOut(peasantParty, front, 0);
}

namespace {

// The free spot near a marker and its region; false when there is none or
// it lies in no region.
bool MarkerRegion(const Z_Vector& point, uint32_t* region)
{
    const PathingRegionMap* map = gLevel.GetPathingCategoryGrid(0);
    if (map == nullptr)
        return false;
    // Twice the longer side of the region grid: a grid of 128 by 96 gives a reach of 256.
    const float reach = std::max(static_cast<float>(map->GetWidth()), static_cast<float>(map->GetHeight())) * 2.0f;
    Z_Vector spot;
    if (!UnitManager::FindFreeSpot(point, reach, 35, &spot))
        return false;
    *region = map->GetRegionAt(spot.x, spot.y);
    // The region can have been overwritten even when the answer is false, so callers use it only
    // after true.
    return *region != REGION_NONE;
}

}  // namespace

void AIAttackPlanner::OnLookHere(const Z_Vector& point)
{
    uint32_t region = AI_REGION_NONE;
    // A marker that leads to no region changes nothing: neither the count nor the forced front is
    // touched.
    if (!MarkerRegion(point, &region))
        return;
    ++m_AI.m_LookHereCount;
    m_AI.SetForcedFrontRegion(region);
    Replan();
}

void AIAttackPlanner::OnFightHere(const Z_Vector& point)
{
    uint32_t region = AI_REGION_NONE;
    if (!MarkerRegion(point, &region))
        return;
    // Launched parties are rebuilt one by one as all-out parties, so units that fought together
    // stay together. If no party is free after a disband, the whole reaction ends there.
    for (int32_t i = 0; i < AI_WAR_PARTY_COUNT; ++i) {
        AIWarParty* p = m_AI.GetWarParty(i);
        if (!p->IsActive() || !p->IsLaunched())
            continue;
        std::vector<Unit*> regroup;
        // The living members are copied out first, because the new party is filled from this copy
        // after the old one has been disbanded.
        for (int32_t s = 0; s < AI_WAR_PARTY_SLOTS; ++s)
            if (Unit* u = p->GetLiveMember(s))
                regroup.push_back(u);
        p->Disband();
        const int32_t id = m_AI.TakeFreeWarParty();
        if (id < 0)
            return;
        AIWarParty& fresh = *m_AI.GetWarParty(id);
        for (Unit* u : regroup)
            fresh.AddMember(u, AI_MISSION_ALL_OUT_ATTACK);
        LaunchAllOut(fresh, region, 1);
    }
    // Gathering parties are dissolved only after the launched ones have been sent off, and before
    // the loose units are collected.
    for (int32_t i = 0; i < AI_WAR_PARTY_COUNT; ++i) {
        AIWarParty* p = m_AI.GetWarParty(i);
        if (p->IsActive() && !p->IsLaunched())
            p->Disband();
    }
    const int32_t id = m_AI.TakeFreeWarParty();
    if (id < 0)
        return;
    AIWarParty& rest = *m_AI.GetWarParty(id);
    const int32_t player = m_AI.GetPlayer();
    uint32_t cursor = 0;
    // Collects every fighting unit that belongs to no party. Peasants, units inside buildings and
    // excluded kinds stay out, and if nobody is left LaunchAllOut frees the party.
    for (Unit* u = UnitManager::FirstPlayerUnit(player, &cursor); u; u = UnitManager::NextPlayerUnit(player, &cursor))
        if (AIUnitQueries::IsLiving(u) && !u->m_InBuilding && u->m_WarParty == -1 && !ED::IsPeasantKind(u->m_Kind) &&
            !AI::IsExcludedKind(u->m_Kind))
            rest.AddMember(u, AI_MISSION_ALL_OUT_ATTACK);
    LaunchAllOut(rest, region, 1);
}
