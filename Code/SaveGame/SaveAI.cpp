// Saved-game sections of the computer players: the profile list, the
// manager's counters and each computer player's record with its economy
// planner and war parties.
#include "SaveGame/SaveFieldIO.h"
#include "SaveGame/SaveGameSections.h"
#include "SaveGame/SaveRestChecks.h"
#include "SaveGame/SaveRestSections.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "AI/AIManager.h"
#include "AI/AIWarParty.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"

namespace {

constexpr int32_t kAIVersion = SAVE_AI_VERSION;
// Limits the outcome list on reading, in the AI record and in the extension alike. The writers put
// out the list's own size, so this must not be less than the number of outcomes a computer player
// keeps.
constexpr uint32_t kOutcomesKept = 5;
// These three counts are written ahead of their arrays and must be matched exactly on reading. The
// loops run over the arrays themselves, so a change to the length of m_HitsFrom, m_Candidates or
// m_Slots has to be made here too.
constexpr uint32_t kPartyTallies = 10;
constexpr uint32_t kPartyPositions = 9;
constexpr uint32_t kPartyMembers = 32;
// The most waypoints a war party's list may hold in a file.
constexpr uint32_t kMaxPartyWaypoints = 1024;
constexpr uint32_t kMaxProfileText = 255;
constexpr uint32_t kMaxProfilePath = 1024;
// The most scored points a war party's list may hold in a file.
constexpr uint32_t kMaxScoredPoints = 4096;
// Also limits the number of groups, and the number of regions listed in one group.
constexpr uint32_t kMaxRegions = 0xFFFF;

// A unit reference of the exact record: its pool slot + 1 (0 none). The
// slot, not the handle: the loaded pool holds every unit in its saved slot,
// so a reference to a unit that has died since comes back just as it was.
uint32_t UnitSlotWord(const Unit* u)
{
    // The subtraction gives the slot because the pool's units lie in one array starting at
    // GetUnit(0). Adding 1 keeps 0 free for no unit: slot 0 is written as 1, slot 7 as 8.
    return u != nullptr ? static_cast<uint32_t>(u - UnitManager::GetUnit(0)) + 1 : 0;
}

// Does no range check of its own; PartyIn::UnitRef refuses a word that is too large before calling
// it.
Unit* UnitOfSlotWord(uint32_t word) { return word != 0 ? UnitManager::GetUnit(word - 1) : nullptr; }

// The field adapters with the unit references of the exact record.
struct PartyOut : SaveFieldsOut
{
    void UnitRef(Unit*& u) { out.U32(UnitSlotWord(u)); }
};
struct PartyIn : SaveFieldsIn
{
    void UnitRef(Unit*& u)
    {
        const uint32_t w = in.U32();
        // The word UNIT_POOL_CAPACITY itself is valid, as it names the last slot, capacity - 1.
        // After any failure the reference becomes null, so a bad word never reaches the pool.
        if (w > UNIT_POOL_CAPACITY && in.Ok())
            in.Fail("war party: bad unit reference");
        u = in.Ok() ? UnitOfSlotWord(w) : nullptr;
    }
};

// Every field of a war party that the game reads in a later step (the
// owner pointer and the scratch list excepted).
template <class IO>
void TransferParty(IO& io, AIWarParty& p)
{
    // One body serves both directions: PartyOut writes each field and PartyIn overwrites it, so
    // the order of the calls is the file layout and cannot differ between the two. The lists hold
    // pointers because an initializer list copies its elements, and reading must reach the party's
    // own fields.
    for (int32_t* v : {&p.m_Player, &p.m_Id, &p.m_Mission, &p.m_State, &p.m_SubMission, &p.m_SubState, &p.m_Target,
                       &p.m_Second, &p.m_Staging})
        io.I(*v);
    io.UnitRef(p.m_Leader);
    io.U(p.m_MemberCount);
    io.I(p.m_ObjectiveReached);
    io.I(p.m_Contact);
    io.V(p.m_ContactPoint);
    for (int32_t& v : p.m_HitsFrom)
        io.I(v);
    io.F(p.m_DamageDealt);
    io.F(p.m_LaunchStrength);
    for (int32_t* v : {&p.m_Parent, &p.m_Child, &p.m_Active, &p.m_Launched, &p.m_Engaged})
        io.I(*v);
    io.U(p.m_StartTime);
    io.U(p.m_GatherTimeout);
    io.I(p.m_PathingGroup);
    for (int32_t& v : p.m_Timers)
        io.I(v);
    io.I(p.m_Fighting);
    for (Z_Vector& v : p.m_Candidates)
        io.V(v);
    // Writing passes in the list's present size; reading gets the size from the file and makes
    // room before the loop fills the entries. The 12 is one point of three floats; the 20 below is
    // a point, a score and a value, 12 + 4 + 4.
    p.m_Route.resize(io.Count(static_cast<uint32_t>(p.m_Route.size()), kMaxPartyWaypoints, 12));
    for (Z_Vector& v : p.m_Route)
        io.V(v);
    p.m_Scored.resize(io.Count(static_cast<uint32_t>(p.m_Scored.size()), kMaxScoredPoints, 20));
    for (AIScoredPoint& s : p.m_Scored) {
        io.V(s.m_Point);
        io.F(s.m_Score);
        io.I(s.m_Value);
    }
    io.V(p.m_Destination);
    io.V(p.m_LookAhead);
    io.F(p.m_MissionValue);
    io.I(p.m_RoutePlanned);
    // All the storage floats go out here, including the one at index 6 that PartyBlock leaves out.
    for (float& v : p.m_Storage)
        io.F(v);
    io.I(p.m_StorageWord);
    for (uint32_t& v : p.m_MountStats)
        io.U(v);
    for (AIWarPartySlot& slot : p.m_Slots) {
        io.UnitRef(slot.m_Member);
        for (int32_t* v : {&slot.m_Used, &slot.m_Entry, &slot.m_Assignment, &slot.m_WantsHorse})
            io.I(*v);
    }
}

// The field order is not that of the outcomes in the AI record: there the contact and its point
// come after the two strengths, and a tally count precedes the hits. The two layouts cannot be
// read with each other's code.
template <class IO>
void TransferOutcome(IO& io, AIWarPartyOutcome& o)
{
    io.I(o.m_ObjectiveReached);
    io.I(o.m_Contact);
    io.V(o.m_Point);
    for (int32_t& v : o.m_HitsFrom)
        io.I(v);
    io.F(o.m_DamageDealt);
    io.F(o.m_LaunchStrength);
}

// The region tallies (they last from one count to the next) and the scores
// the front choice reads.
template <class IO>
void TransferRegion(IO& io, AIRegion& r)
{
    io.U(r.m_TallyStamp);
    io.U(r.m_Spare);
    for (float* v : {&r.m_EnemyStrength, &r.m_EnemyHealth, &r.m_AlliedStrength, &r.m_AlliedHealth})
        io.F(*v);
    for (AIDamageValues* d : {&r.m_EnemyAttack, &r.m_EnemyArmour, &r.m_AlliedAttack, &r.m_AlliedArmour, &r.m_EnemySpare})
        for (float& v : d->v)
            io.F(v);
    for (int32_t* v : {&r.m_AlliedHealers, &r.m_EnemyHealers, &r.m_EnemyUnits, &r.m_AlliedUnits, &r.m_EnemyBuildings,
                       &r.m_AlliedBuildings, &r.m_TallySpare[0], &r.m_TallySpare[1], &r.m_OwnValue, &r.m_CombinedScore})
        io.I(*v);
}

// The war parties of the exact record in the order home, 0..7.
AIWarParty* PartyAt(AI* ai, int32_t i) { return ai->GetWarParty(i == 0 ? AI_HOME_WAR_PARTY : i - 1); }
// Place 0 is the home party and place i is war party i - 1, so loops over the exact record need
// one step more than AI_WAR_PARTY_COUNT.
constexpr int32_t kExactParties = AI_WAR_PARTY_COUNT + 1;

// The 36 words of the record's order 12, in declaration order: the seven
// after the outcome block, the two timers and the fighting switch after the
// pathing group (not saved), the first six storage floats after the route's
// planned flag, and after the seventh (not saved) the rest with the storage
// word.
constexpr uint32_t kPartyBlockWords = 36;
// Hands out the addresses of the words instead of their values, so that WriteParty and ApplyParty
// share one order. The words are a mix of signed, unsigned and float fields, which is why the
// callers copy 4 raw bytes each and no value is converted.
void PartyBlock(AIWarParty& p, void* words[kPartyBlockWords])
{
    uint32_t n = 0;
    for (int32_t* v : {&p.m_Parent, &p.m_Child, &p.m_Active, &p.m_Launched, &p.m_Engaged})
        words[n++] = v;
    words[n++] = &p.m_StartTime;
    words[n++] = &p.m_GatherTimeout;
    for (int32_t& v : p.m_Timers)
        words[n++] = &v;
    words[n++] = &p.m_Fighting;
    for (uint32_t i = 0; i < 6; ++i)
        words[n++] = &p.m_Storage[i];
    for (uint32_t i = 7; i < AI_WAR_PARTY_STORAGE_FLOATS; ++i)
        words[n++] = &p.m_Storage[i];
    words[n++] = &p.m_StorageWord;
}
// The fixed parts come to 5 + 2 + 4 + 1 + 6 + 1 = 19, which leaves 17 floats after index 6, so the
// assertion holds for 24 storage floats. The 4 stands for the length of m_Timers and is typed by
// hand; a change to that array must be carried over here, or the block array would be filled
// wrongly.
static_assert(5 + 2 + 4 + 1 + 6 + (AI_WAR_PARTY_STORAGE_FLOATS - 7) + 1 == kPartyBlockWords);

// Unlike UnitSlotWord this keeps only living units: a null, freed or dead unit is written as -1
// and comes back as no unit.
int32_t UnitHandleWord(Unit* u)
{
    return u != nullptr && u->IsInUse() && !u->IsDead() ? static_cast<int32_t>(u->GetHandle()) : -1;
}

Unit* UnitOfHandleWord(int32_t handle)
{
    // The range test comes before the casts, since a negative or larger number would otherwise be
    // cut down to some other 16-bit handle. The index is then tested before it is used on the
    // pool.
    if (handle < 0 || handle > 0xFFFF || HandleToIndex(static_cast<uint16_t>(handle)) >= UNIT_POOL_CAPACITY)
        return nullptr;
    Unit* u = UnitManager::GetUnit(HandleToIndex(static_cast<uint16_t>(handle)));
    // The slot may hold another unit by now, so the unit found must also carry the very handle
    // that was saved.
    return u != nullptr && u->IsInUse() && u->GetHandle() == static_cast<uint16_t>(handle) ? u : nullptr;
}

void WriteParty(SaveGameWriter& out, AIWarParty* party)
{
    out.Marker();
    out.I32(kAIVersion);
    const int32_t player = party != nullptr ? party->m_Player : -1;
    out.I32(player);
    // A party that is missing or has no player ends after its id, with 0 as the id of a missing
    // one. ReadParty returns at the same point; if one side changes without the other, everything
    // after this party is read out of place.
    if (player < 0) {
        out.I32(party != nullptr ? party->m_Id : 0);
        return;
    }
    AIWarParty& p = *party;
    out.I32(p.m_Id);
    for (int32_t v : {p.m_Mission, p.m_State, p.m_SubMission, p.m_SubState, p.m_Target, p.m_Second, p.m_Staging})
        out.I32(v);
    out.I32(UnitHandleWord(p.m_Leader));
    out.I32(p.m_ObjectiveReached);
    out.I32(p.m_Contact);
    out.Vec3(p.m_ContactPoint);
    out.F32(p.m_DamageDealt);
    out.F32(p.m_LaunchStrength);
    out.U32(kPartyTallies);
    for (int32_t v : p.m_HitsFrom)
        out.I32(v);
    out.U32(kPartyPositions);
    for (const Z_Vector& v : p.m_Candidates)
        out.Vec3(v);
    // Cut to the limit ReadParty accepts, so a longer route loses its far end instead of making
    // the file unreadable. The count written is the cut one, which keeps it equal to the number of
    // points that follow.
    const uint32_t waypoints = static_cast<uint32_t>(std::min<size_t>(p.m_Route.size(), kMaxPartyWaypoints));
    out.U32(waypoints);
    for (uint32_t i = 0; i < waypoints; ++i)
        out.Vec3(p.m_Route[i]);
    out.Vec3(p.m_Destination);
    out.Vec3(p.m_LookAhead);
    out.I32(p.m_RoutePlanned);
    void* block[kPartyBlockWords];
    PartyBlock(p, block);
    for (void* w : block) {
        uint32_t v;
        std::memcpy(&v, w, 4);
        out.U32(v);
    }
    out.U32(p.m_MemberCount);
    out.U32(kPartyMembers);
    for (const AIWarPartySlot& slot : p.m_Slots) {
        out.I32(UnitHandleWord(slot.m_Member));
        for (int32_t v : {slot.m_Used, slot.m_Entry, slot.m_Assignment, slot.m_WantsHorse})
            out.I32(v);
    }
}

// Returns nothing: a failure stays in the reader, and ReadAISection asks for it once a computer
// player's parties have all been read. Values are only stored in the SavedWarParty, with no live
// party touched.
void ReadParty(SaveGameReader& in, SavedWarParty& p)
{
    in.Marker();
    in.Version({kAIVersion}, "AIWarParty load failed: bad version number");
    p.player = SaveChecks::Range(in, -1, PLAYER_COUNT - 1, "war party: bad player");
    p.id = in.I32();
    if (p.player < 0)
        return;
    // Tested only for a party that has a player, as the id of an ownerless one is not used
    // afterwards. The id is either an index below AI_WAR_PARTY_COUNT or the home party's own
    // number.
    if (in.Ok() && !((p.id >= 0 && p.id < AI_WAR_PARTY_COUNT) || p.id == AI_HOME_WAR_PARTY))
        in.Fail("war party: bad id");
    p.words[0] = SaveChecks::Range(in, -1, AI_MISSION_COUNT - 1, "war party: bad mission");
    // Words 1 to 6 are state, sub-mission, sub-state, target, second and staging, the order in
    // which ApplyParty lists its pointers.
    for (int32_t i = 1; i < 7; ++i)
        p.words[i] = in.I32();
    p.leader = SaveChecks::Handle(in, UNIT_POOL_CAPACITY, "war party: bad leader");
    AIWarPartyOutcome& o = p.outcome;
    o.m_ObjectiveReached = in.I32();
    o.m_Contact = in.I32();
    in.Vec3(o.m_Point);
    o.m_DamageDealt = in.F32();
    o.m_LaunchStrength = in.F32();
    SaveChecks::Exact(in, kPartyTallies, "war party: bad tally count");
    for (int32_t& v : o.m_HitsFrom)
        v = in.I32();
    SaveChecks::Exact(in, kPartyPositions, "war party: bad position count");
    for (Z_Vector& v : p.candidates)
        in.Vec3(v);
    p.route.resize(in.Count(kMaxPartyWaypoints, 12));
    for (Z_Vector& v : p.route)
        in.Vec3(v);
    in.Vec3(p.destination);
    in.Vec3(p.lookAhead);
    p.routePlanned = in.I32();
    for (uint32_t& v : p.block)
        v = in.U32();
    // Two numbers follow each other: how many members the party has, 0 to 32, and how many slots
    // are stored, which must be exactly 32. Every slot is in the file, used or not.
    p.memberCount = SaveChecks::Range(in, 0, static_cast<int32_t>(kPartyMembers), "war party: bad member count");
    SaveChecks::Exact(in, kPartyMembers, "war party: bad member count");
    for (SavedWarPartyMember& m : p.members) {
        m.handle = SaveChecks::Handle(in, UNIT_POOL_CAPACITY, "war party: bad member");
        m.used = in.I32();
        m.entry = in.I32();
        m.assignment = in.I32();
        m.wantsHorse = in.I32();
    }
}

void ApplyParty(AI* ai, AIWarParty* party, const SavedWarParty& s)
{
    if (party == nullptr || s.player < 0)
        return;
    // Start comes before the saved fields are put in, so that the saved values replace whatever it
    // sets in them. A party saved without a player never gets here and stays as it is.
    party->Start(s.player, ai, s.id);
    AIWarParty& p = *party;
    int32_t* words[7] = {&p.m_Mission, &p.m_State,  &p.m_SubMission, &p.m_SubState,
                         &p.m_Target,  &p.m_Second, &p.m_Staging};
    for (uint32_t i = 0; i < 7; ++i)
        *words[i] = s.words[i];
    // The leader and the members are looked up in the live unit pool, so the units must have been
    // restored before this runs. A handle that no longer matches gives null.
    p.m_Leader = UnitOfHandleWord(s.leader);
    p.m_ObjectiveReached = s.outcome.m_ObjectiveReached;
    p.m_Contact = s.outcome.m_Contact;
    p.m_ContactPoint = s.outcome.m_Point;
    std::copy(std::begin(s.outcome.m_HitsFrom), std::end(s.outcome.m_HitsFrom), p.m_HitsFrom);
    p.m_DamageDealt = s.outcome.m_DamageDealt;
    p.m_LaunchStrength = s.outcome.m_LaunchStrength;
    std::copy(std::begin(s.candidates), std::end(s.candidates), p.m_Candidates);
    p.m_Route = s.route;
    p.m_Destination = s.destination;
    p.m_LookAhead = s.lookAhead;
    p.m_RoutePlanned = s.routePlanned;
    void* block[kPartyBlockWords];
    PartyBlock(p, block);
    // PartyBlock has put the addresses of this party's fields in the order WriteParty used, so
    // word i of the file goes back to the field it came from, bit for bit.
    for (uint32_t i = 0; i < kPartyBlockWords; ++i)
        std::memcpy(block[i], &s.block[i], 4);
    p.m_MemberCount = static_cast<uint32_t>(s.memberCount);
    for (uint32_t i = 0; i < kPartyMembers; ++i) {
        AIWarPartySlot& slot = p.m_Slots[i];
        const SavedWarPartyMember& m = s.members[i];
        slot.m_Member = UnitOfHandleWord(m.handle);
        slot.m_Used = m.used;
        slot.m_Entry = m.entry;
        slot.m_Assignment = m.assignment;
        slot.m_WantsHorse = m.wantsHorse;
    }
}

}  // namespace

// --- Profiles ------------------------------------------------------------------------------

void WriteAIProfilesSection(SaveGameWriter& out)
{
    out.Marker();
    out.I32(kAIVersion);
    const uint32_t n = AIPlayerProfileManager::GetCount();
    // The flag follows from the count: no profiles gives 0, and ApplyAIProfilesSection then leaves
    // the current profiles alone.
    out.I32(n > 0 ? 1 : 0);
    out.U32(n);
    for (uint32_t i = 0; i < n; ++i) {
        const AIPlayerProfile* p = AIPlayerProfileManager::GetProfile(i);
        out.String(p->Name);
        out.String(p->FileName);
        for (float t : p->traits)
            out.F32(t);
    }
}

bool ReadAIProfilesSection(SaveGameReader& in, AIProfilesSection& out)
{
    in.Marker();
    in.Version({kAIVersion}, "AIPlayerProfileManager load failed: bad version number");
    out.loaded = SaveChecks::Range(in, 0, 1, "profiles: bad flag");
    const uint32_t n = in.Count(AIPlayerProfileManager::MAX_PROFILES, 10 + 4 * AIPlayerProfile::TRAIT_COUNT);
    // The memory the profiles will take is charged before the resize, so a refused charge ends the
    // read before the list grows.
    if (!in.Charge(static_cast<uint64_t>(n) * sizeof(AIPlayerProfile)))
        return false;
    out.profiles.resize(n);
    for (AIPlayerProfile& p : out.profiles) {
        SaveChecks::Text(in, p.Name, kMaxProfileText);
        SaveChecks::Text(in, p.FileName, kMaxProfilePath);
        // Both ends of the range are allowed: 0 and 100 pass, 100.5 fails the load.
        for (float& t : p.traits)
            if ((t = in.F32()) < 0.0f || t > 100.0f)
                return in.Fail("profiles: bad trait");
    }
    return in.Ok();
}

void ApplyAIProfilesSection(const AIProfilesSection& in)
{
    if (in.loaded)
        AIPlayerProfileManager::RestoreProfiles(in.profiles);
}

// --- Computer players ----------------------------------------------------------------------

void WriteAISection(SaveGameWriter& out)
{
    out.Marker();
    out.I32(kAIVersion);
    // The reader takes this as the number of records to come, while the loop below writes one for
    // each slot that has a computer player; the two must agree. Slot numbers are not saved, so the
    // records are told apart by their order alone.
    out.U32(AIManager::GetAICount());
    out.U32(AIManager::GetRotationIndex());
    out.U32(AIManager::GetLastStepTime());
    out.U32(AIManager::GetStartTime());
    for (int32_t slot = 0; slot < AI_SLOT_COUNT; ++slot) {
        AI* ai = AIManager::GetAI(slot);
        if (ai == nullptr)
            continue;
        out.Marker();
        out.I32(kAIVersion);
        const std::vector<AIWarPartyOutcome>& outcomes = ai->GetOutcomes();
        out.U32(static_cast<uint32_t>(outcomes.size()));
        for (const AIWarPartyOutcome& o : outcomes) {
            out.I32(o.m_ObjectiveReached);
            out.F32(o.m_DamageDealt);
            out.F32(o.m_LaunchStrength);
            out.I32(o.m_Contact);
            out.Vec3(o.m_Point);
            out.U32(kPartyTallies);
            for (int32_t v : o.m_HitsFrom)
                out.I32(v);
        }
        out.U32(AI_MISSION_COUNT);
        for (float w : ai->m_MissionWeights)
            out.F32(w);
        // The reader keeps these sixteen words in timers[], and later code picks them by position:
        // 0 is the group cursor, 1 to 3 the front regions, 12 the home region, 13 and 14 the bits
        // of two floats, and 15 the region count. A word put in between shifts all of those.
        for (uint32_t v : {ai->m_GroupCursor, ai->m_PreviousFrontRegion, ai->m_FrontRegion, ai->m_ForcedFrontRegion,
                           ai->m_LastStandStamp, ai->m_LastStandPeriod, ai->m_ReviewStamp, ai->m_ReviewPeriod,
                           ai->m_TowerStamp, ai->m_TowerPeriod, ai->m_ConjureStamp, ai->m_ConjurePeriod,
                           ai->m_HomeRegion, std::bit_cast<uint32_t>(ai->m_Reserved[0]),
                           std::bit_cast<uint32_t>(ai->m_Reserved[1]), ai->GetRegionCount()})
            out.U32(v);
        // These six become planning[0] to planning[5], and the seven of the planned mission below
        // become planned[0] to planned[6].
        for (int32_t v :
             {static_cast<int32_t>(ai->m_ProfileIndex), ai->m_EnemyPlayer, static_cast<int32_t>(ai->m_LaunchCount),
              static_cast<int32_t>(ai->m_LastExploreTime), ai->m_Fighting, ai->m_PeasantFighting})
            out.I32(v);
        const AIPlannedMission& m = ai->m_Planned;
        for (int32_t v : {m.m_Mission, m.m_State, m.m_SubMission, m.m_SubState, static_cast<int32_t>(m.m_Target),
                          static_cast<int32_t>(m.m_Second), m.m_Staging})
            out.I32(v);
        // Without an economy planner the record goes out as it was constructed, so the layout
        // stays the same and the reader needs no flag.
        EconomySavedRecord e;
        if (ai->GetEconomy() != nullptr)
            ai->GetEconomy()->CaptureSavedRecord(e);
        out.Marker();
        out.I32(kAIVersion);
        for (int32_t v : e.words)
            out.I32(v);
        out.Vec3(e.base);
        out.Vec3(e.second);
        WriteParty(out, ai->GetWarParty(AI_HOME_WAR_PARTY));
        out.U32(AI_WAR_PARTY_COUNT);
        for (int32_t i = 0; i < AI_WAR_PARTY_COUNT; ++i)
            WriteParty(out, ai->GetWarParty(i));
    }
}

bool ReadAISection(SaveGameReader& in, AISection& out)
{
    in.Marker();
    in.Version({kAIVersion}, "AIManager load failed: bad version number");
    const uint32_t count = in.Count(AI_SLOT_COUNT, 0);
    out.rotation = in.U32();
    out.lastStepTime = in.U32();
    out.startTime = in.U32();
    if (!in.Charge(static_cast<uint64_t>(count) * sizeof(SavedAI)))
        return false;
    out.ais.resize(count);
    for (SavedAI& a : out.ais) {
        in.Marker();
        in.Version({kAIVersion}, "AI load failed: bad version number");
        // One outcome takes 72 bytes: objective, two strengths and contact 16, the point 12, the
        // tally count 4 and ten tallies 40.
        a.outcomes.resize(in.Count(kOutcomesKept, 72));
        for (AIWarPartyOutcome& o : a.outcomes) {
            o.m_ObjectiveReached = in.I32();
            o.m_DamageDealt = in.F32();
            o.m_LaunchStrength = in.F32();
            o.m_Contact = in.I32();
            in.Vec3(o.m_Point);
            SaveChecks::Exact(in, kPartyTallies, "AI: bad tally count");
            for (int32_t& v : o.m_HitsFrom)
                v = in.I32();
        }
        SaveChecks::Exact(in, AI_MISSION_COUNT, "AI: bad mission weight count");
        for (float& w : a.weights)
            w = in.F32();
        for (uint32_t& v : a.timers)
            v = in.U32();
        // Region words name a region of the level's table, or none.
        const uint32_t regions = a.timers[15];
        // The previous, current and forced front region and the home region. With 40 regions in
        // the file 39 passes and 40 fails. This compares the file with itself; ApplyAISection
        // compares its region count with that of the live level.
        for (int32_t i : {1, 2, 3, 12})
            if (in.Ok() && a.timers[i] != AI_REGION_NONE && a.timers[i] >= regions)
                return in.Fail("AI: bad region");
        a.planning[0] = SaveChecks::Range(in, 0, AIPlayerProfileManager::MAX_PROFILES - 1, "AI: bad profile index");
        a.planning[1] = SaveChecks::Range(in, -1, PLAYER_COUNT - 1, "AI: bad enemy player");
        for (int32_t i = 2; i < 6; ++i)
            a.planning[i] = in.I32();
        a.planned[0] = SaveChecks::Range(in, -1, AI_MISSION_COUNT - 1, "AI: bad mission");
        for (int32_t i = 1; i < 7; ++i)
            a.planned[i] = in.I32();
        in.Marker();
        in.Version({kAIVersion}, "EconomyManager load failed: bad version number");
        for (int32_t& v : a.economy.words)
            v = in.I32();
        in.Vec3(a.economy.base);
        in.Vec3(a.economy.second);
        ReadParty(in, a.home);
        SaveChecks::Exact(in, AI_WAR_PARTY_COUNT, "AI: bad war party count");
        for (SavedWarParty& p : a.parties)
            ReadParty(in, p);
        // Ends the loop at the first computer player that failed, since what follows it could not
        // be read in place.
        if (!in.Ok())
            return false;
    }
    return in.Ok();
}

namespace {

// The economy planner's requests waiting for its next step and the unit
// kinds it planned since its last.
void WriteCarried(SaveGameWriter& out, const EconomyCarriedState& c)
{
    // All request nodes are written, waiting or not, because next, prev, front and back refer to
    // nodes by number and only make sense with every node in its own place.
    out.U32(ECONOMY_REQUEST_NODES);
    for (const EconomyCarriedState::Node& n : c.nodes)
        for (int32_t v : {n.queue, static_cast<int32_t>(n.rank), n.kind, n.building, n.gear, n.next, n.prev})
            out.I32(v);
    for (int32_t q = 0; q < 3; ++q) {
        out.I32(c.front[q]);
        out.I32(c.back[q]);
    }
    out.I32(c.nodesUsed);
    out.U32(ECONOMY_UNIT_KINDS);
    for (uint8_t k : c.plannedUnitKinds)
        out.U8(k);
}

bool ReadCarried(SaveGameReader& in, EconomyCarriedState& c)
{
    SaveChecks::Exact(in, ECONOMY_REQUEST_NODES, "AI: bad request count");
    for (EconomyCarriedState::Node& n : c.nodes) {
        n.queue = in.I32();
        n.rank = in.U32();
        n.kind = in.I32();
        n.building = in.I32();
        n.gear = in.I32();
        n.next = in.I32();
        n.prev = in.I32();
    }
    for (int32_t q = 0; q < 3; ++q) {
        c.front[q] = in.I32();
        c.back[q] = in.I32();
    }
    c.nodesUsed = in.I32();
    SaveChecks::Exact(in, ECONOMY_UNIT_KINDS, "AI: bad unit kind count");
    for (uint8_t& k : c.plannedUnitKinds)
        k = in.U8();
    // The links are checked together once everything has been read, as a single node cannot show
    // whether its queue holds together. RestoreCarriedState therefore only gets a state that
    // passed this test.
    if (in.Ok() && !c.IsConsistent())
        return in.Fail("AI: the economy's request queues are not consistent");
    return in.Ok();
}

}  // namespace

// The words the AI record does not carry.
void WriteAIExtension(SaveGameWriter& out)
{
    // Walks the slots just as WriteAISection does and writes neither a count nor a slot number.
    // ReadAIExtension relies on that: it goes through the records the AI section has already
    // filled, so that section must be read first.
    for (int32_t slot = 0; slot < AI_SLOT_COUNT; ++slot) {
        AI* ai = AIManager::GetAI(slot);
        if (ai == nullptr)
            continue;
        out.U32(ai->m_AttackCounter);
        out.I32(ai->m_AllOut);
        for (int32_t v : ai->m_Statistics)
            out.I32(v);
        for (int32_t v : {ai->m_TargetChanges, ai->m_LookHereCount, ai->m_AlliedUnitsTallied, ai->m_EnemyUnitsTallied,
                          ai->m_AlliedBuildingsTallied, ai->m_EnemyBuildingsTallied, ai->m_OrderNotices})
            out.I32(v);
        // Captured a second time for its third vector only; the words and the other two vectors
        // are already in the AI section.
        EconomySavedRecord e;
        if (ai->GetEconomy() != nullptr)
            ai->GetEconomy()->CaptureSavedRecord(e);
        out.Vec3(e.third);
        PartyOut io{{out}};
        const uint32_t regions = ai->GetRegionCount();
        out.U32(regions);
        for (uint32_t r = 0; r < regions; ++r)
            TransferRegion(io, *ai->GetRegion(r));
        const std::vector<std::vector<uint32_t>> groups = ai->GetGroupOrder();
        out.U32(static_cast<uint32_t>(groups.size()));
        for (const std::vector<uint32_t>& g : groups) {
            out.U32(static_cast<uint32_t>(g.size()));
            for (uint32_t id : g)
                out.U32(id);
        }
        // The idle units come first, then the war-ready ones. ApplyExactAI fills the lists in this
        // order, and nothing in the file says which is which.
        for (std::vector<Unit*>* list : {&ai->GetIdleUnits(), &ai->GetWarReadyUnits()}) {
            out.U32(static_cast<uint32_t>(list->size()));
            for (Unit*& u : *list)
                io.UnitRef(u);
        }
        out.U32(static_cast<uint32_t>(ai->GetOutcomes().size()));
        for (AIWarPartyOutcome& o : ai->GetOutcomes())
            TransferOutcome(io, o);
        for (int32_t i = 0; i < kExactParties; ++i) {
            AIWarParty* party = PartyAt(ai, i);
            // TransferParty leaves out the owner pointer, so whether the party had one is kept as
            // a flag in front of it.
            out.I32(party->GetAI() != nullptr ? 1 : 0);
            TransferParty(io, *party);
        }
        EconomyCarriedState carried;
        if (ai->GetEconomy() != nullptr)
            ai->GetEconomy()->CaptureCarriedState(carried);
        WriteCarried(out, carried);
    }
}

bool ReadAIExtension(SaveGameReader& in, AISection& out)
{
    for (SavedAI& a : out.ais) {
        a.attackCounter = in.U32();
        a.allOut = in.I32();
        for (int32_t& v : a.statistics)
            v = in.I32();
        for (int32_t& v : a.tallies)
            v = in.I32();
        in.Vec3(a.economy.third);
        // The rest is checked now and kept as bytes: the apply reads them
        // again straight into the live computer player.
        const uint32_t start = in.Position();
        PartyIn io{{in}};
        // One scratch region takes every saved region in turn, since only the reading and its
        // checks count here.
        AIRegion region;
        // A region is 46 words: two stamps, four floats and ten integers make 16, and the five
        // damage arrays the other 30. A field added to TransferRegion has to be counted here as
        // well.
        const uint32_t regions = in.Count(kMaxRegions, 4 * 46);
        for (uint32_t r = 0; r < regions && in.Ok(); ++r)
            TransferRegion(io, region);
        const uint32_t groups = in.Count(kMaxRegions, 4);
        // Each id must name one of the regions counted above. The id is read before Ok() is asked,
        // so a read that ran out of data is not reported as a bad region.
        for (uint32_t g = 0; g < groups && in.Ok(); ++g)
            for (uint32_t n = in.Count(kMaxRegions, 4), k = 0; k < n && in.Ok(); ++k)
                if (in.U32() >= regions && in.Ok())
                    return in.Fail("AI: bad region in a group");
        for (int32_t list = 0; list < 2 && in.Ok(); ++list)
            for (uint32_t n = in.Count(UNIT_POOL_CAPACITY, 4), k = 0; k < n && in.Ok(); ++k) {
                Unit* u = nullptr;
                io.UnitRef(u);
            }
        AIWarPartyOutcome outcome;
        for (uint32_t n = in.Count(kOutcomesKept, 64), k = 0; k < n && in.Ok(); ++k)
            TransferOutcome(io, outcome);
        for (int32_t i = 0; i < kExactParties && in.Ok(); ++i) {
            SaveChecks::Range(in, 0, 1, "war party: bad owner flag");
            AIWarParty scratch;
            TransferParty(io, scratch);
            // A party must carry the id of its place or -1: place 0 the home party's number, place
            // 3 the id 2.
            if (in.Ok() && scratch.m_Id != -1 && scratch.m_Id != (i == 0 ? AI_HOME_WAR_PARTY : i - 1))
                return in.Fail("war party: bad id");
        }
        // Keeps the bytes from the region count up to the last party. The carried economy state is
        // read after this, so it is not among them and is stored as fields of its own.
        if (!in.CopySince(start, a.exactBytes))
            return false;
        a.exact = 1;
        // Extensions before version 2 end here for each computer player; hasCarried is then not
        // set, and the planner's queues are left alone on loading. The writer always puts the
        // carried state out.
        if (SaveExtensionVersionRead() >= 2) {
            if (!ReadCarried(in, a.carried))
                return false;
            a.hasCarried = 1;
        }
    }
    return in.Ok();
}

namespace {

// The exact part of a computer player's extension entry, checked when the
// file was read.
void ApplyExactAI(AI* ai, const std::vector<uint8_t>& bytes)
{
    // Reads the kept bytes once more without looking at Ok(), because ReadAIExtension has been
    // through the same bytes. Its order of reads and this one must stay the same.
    SaveGameReader in(bytes.data(), static_cast<uint32_t>(bytes.size()));
    PartyIn io{{in}};
    const uint32_t regions = in.U32();
    // If the level has another number of regions, the saved ones no longer fit. They are still
    // read, into the scratch region, because the reader has to move past them to reach the unit
    // lists; the group order is likewise read and then dropped.
    const bool sameRegions = regions == ai->GetRegionCount();
    AIRegion scratch;
    for (uint32_t r = 0; r < regions; ++r)
        TransferRegion(io, sameRegions ? *ai->GetRegion(r) : scratch);
    std::vector<std::vector<uint32_t>> groups(in.U32());
    for (std::vector<uint32_t>& g : groups) {
        g.resize(in.U32());
        for (uint32_t& id : g)
            id = in.U32();
    }
    if (sameRegions)
        ai->SetGroupOrder(groups);
    for (std::vector<Unit*>* list : {&ai->GetIdleUnits(), &ai->GetWarReadyUnits()}) {
        list->resize(in.U32());
        for (Unit*& u : *list)
            io.UnitRef(u);
    }
    ai->GetOutcomes().resize(in.U32());
    for (AIWarPartyOutcome& o : ai->GetOutcomes())
        TransferOutcome(io, o);
    for (int32_t i = 0; i < kExactParties; ++i) {
        AIWarParty* party = PartyAt(ai, i);
        const int32_t owned = in.I32();
        // Overwrites what ApplyParty put in, now with units found by slot, so a reference to a
        // dead unit comes back too. This holds for a party without a player as well, which
        // ApplyParty skips.
        TransferParty(io, *party);
        party->m_AI = owned ? ai : nullptr;
    }
}

}  // namespace

void ApplyAISection(const AISection& in)
{
    AIManager::RestoreCounters(in.rotation, in.lastStepTime, in.startTime);
    size_t next = 0;
    // Pairs the saved records with the live computer players in slot order, skipping empty slots
    // without using up a record. The loop ends when either side runs out; a computer player with
    // no record left keeps its state.
    for (int32_t slot = 0; slot < AI_SLOT_COUNT && next < in.ais.size(); ++slot) {
        AI* ai = AIManager::GetAI(slot);
        if (ai == nullptr)
            continue;
        const SavedAI& a = in.ais[next++];
        ai->GetOutcomes() = a.outcomes;
        for (int32_t i = 0; i < AI_MISSION_COUNT; ++i)
            ai->m_MissionWeights[i] = a.weights[i];
        // Region numbers only mean something in a level with as many regions as the saved one.
        // With 40 saved and 38 live, the front and home regions become none and the group cursor
        // starts again at 0.
        const bool sameRegions = a.timers[15] == ai->GetRegionCount();
        auto region = [&](uint32_t v) { return sameRegions ? v : AI_REGION_NONE; };
        ai->m_GroupCursor = sameRegions ? a.timers[0] : 0;
        ai->m_PreviousFrontRegion = region(a.timers[1]);
        ai->m_FrontRegion = region(a.timers[2]);
        ai->m_ForcedFrontRegion = region(a.timers[3]);
        ai->m_LastStandStamp = a.timers[4];
        ai->m_LastStandPeriod = a.timers[5];
        ai->m_ReviewStamp = a.timers[6];
        ai->m_ReviewPeriod = a.timers[7];
        ai->m_TowerStamp = a.timers[8];
        ai->m_TowerPeriod = a.timers[9];
        ai->m_ConjureStamp = a.timers[10];
        ai->m_ConjurePeriod = a.timers[11];
        ai->m_HomeRegion = region(a.timers[12]);
        ai->m_Reserved[0] = std::bit_cast<float>(a.timers[13]);
        ai->m_Reserved[1] = std::bit_cast<float>(a.timers[14]);
        ai->m_ProfileIndex = static_cast<uint32_t>(a.planning[0]);
        ai->m_EnemyPlayer = a.planning[1];
        ai->m_LaunchCount = static_cast<uint32_t>(a.planning[2]);
        ai->m_LastExploreTime = static_cast<uint32_t>(a.planning[3]);
        ai->m_Fighting = a.planning[4];
        ai->m_PeasantFighting = a.planning[5];
        AIPlannedMission& m = ai->m_Planned;
        m.m_Mission = a.planned[0];
        m.m_State = a.planned[1];
        m.m_SubMission = a.planned[2];
        m.m_SubState = a.planned[3];
        m.m_Target = static_cast<uint32_t>(a.planned[4]);
        m.m_Second = static_cast<uint32_t>(a.planned[5]);
        m.m_Staging = a.planned[6];
        if (EconomyManager* e = ai->GetEconomy()) {
            // Without the extension the nearest enemy start stays as the
            // level start found it.
            EconomySavedRecord record = a.economy;
            if (!a.exact) {
                EconomySavedRecord now;
                e->CaptureSavedRecord(now);
                record.third = now.third;
            }
            e->RestoreSavedRecord(record);
        }
        ApplyParty(ai, ai->GetWarParty(AI_HOME_WAR_PARTY), a.home);
        for (int32_t i = 0; i < AI_WAR_PARTY_COUNT; ++i)
            ApplyParty(ai, ai->GetWarParty(i), a.parties[i]);
        // Must follow ApplyParty and the outcomes set above, since it replaces both with the
        // fuller state. Run the other way round, the handle lookups would turn the references to
        // dead units into null again.
        if (a.exact) {
            ApplyExactAI(ai, a.exactBytes);
            ai->m_AttackCounter = a.attackCounter;
            ai->m_AllOut = a.allOut;
            for (int32_t i = 0; i < AI_STATISTICS_COUNT; ++i)
                ai->m_Statistics[i] = a.statistics[i];
            // The positions follow the order in which WriteAIExtension lists these seven counters.
            ai->m_TargetChanges = a.tallies[0];
            ai->m_LookHereCount = a.tallies[1];
            ai->m_AlliedUnitsTallied = a.tallies[2];
            ai->m_EnemyUnitsTallied = a.tallies[3];
            ai->m_AlliedBuildingsTallied = a.tallies[4];
            ai->m_EnemyBuildingsTallied = a.tallies[5];
            ai->m_OrderNotices = a.tallies[6];
        }
        // Comes after RestoreSavedRecord, so that the waiting requests are put into a planner
        // whose saved words are already in place.
        if (a.hasCarried && ai->GetEconomy() != nullptr)
            ai->GetEconomy()->RestoreCarriedState(a.carried);
    }
}
