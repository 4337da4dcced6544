// A computer player's war party: up to 32 of its units that gather, set out
// together and carry out one mission. The party keeps the record its
// missions read and write (public below), fills its member slots from the
// computer player's idle units, its economy planner or at once, decides
// when to launch, rates how the mission went, and offers its missions the
// member services (leader, route points, healing, horses, battle gear).
// The steps of the missions themselves live in AIWarPartyMissions.
#pragma once

#include <cstdint>
#include <vector>

#include "z_standard/Z_Vector.h"

class AI;
class Unit;

// Bytes of one war party's record in the AI snapshot.
constexpr uint32_t AI_WAR_PARTY_SNAPSHOT_BYTES = 180;
constexpr int32_t AI_WAR_PARTY_SLOTS = 32;
constexpr uint32_t AI_WAR_PARTY_GATHER_TIMEOUT = 150000;
// "No region" in a party's three region fields.
constexpr int32_t AI_WAR_PARTY_NO_REGION = 0xFFFF;
constexpr int32_t AI_WAR_PARTY_MOUNT_STATISTICS = 16;
constexpr int32_t AI_WAR_PARTY_CANDIDATE_POINTS = 9;
constexpr int32_t AI_WAR_PARTY_STORAGE_FLOATS = 24;

// The twelve missions (their state codes belong to the missions).
enum AIWarPartyMission : int32_t {
    AI_MISSION_NONE = -1,
    AI_MISSION_AMBUSH = 0,
    AI_MISSION_HIGH_GROUND = 1,
    AI_MISSION_ASSAULT = 2,
    AI_MISSION_ALL_OUT_ATTACK = 3,
    AI_MISSION_HOME_DEFENCE = 4,
    AI_MISSION_RAID = 5,
    AI_MISSION_EXPLORE = 6,
    AI_MISSION_DIVERSION = 7,
    AI_MISSION_LURE = 8,
    AI_MISSION_FRONTAL_STRIKE = 9,
    AI_MISSION_FLANK = 10,
    AI_MISSION_PATROL = 11,
};

// One member slot. A slot is pending while it holds a requested entry but
// no member.
struct AIWarPartySlot
{
    Unit* m_Member = nullptr;
    int32_t m_Used = 0;
    // Row of Data_UnitAndBattleGear asked for (-1 none).
    int32_t m_Entry = -1;
    // The mission or sub-mission the member serves (-1 not yet assigned).
    int32_t m_Assignment = -1;
    int32_t m_WantsHorse = 0;

    bool IsPending() const { return m_Member == nullptr && m_Entry != -1; }
    void Clear() { *this = AIWarPartySlot(); }
};

// An entry of a mission's scored list.
struct AIScoredPoint
{
    Z_Vector m_Point;
    float m_Score = 0.0f;
    int32_t m_Value = 0;
};

class AIWarParty
{
public:
    AIWarParty();
    ~AIWarParty();
    AIWarParty(const AIWarParty&) = delete;
    AIWarParty& operator=(const AIWarParty&) = delete;

    // --- Life cycle ------------------------------------------------------------------------
    // Takes the party for the player's computer player under the id (0..7,
    // or 27 for the home party): active, gathering, timeout 150 s from now.
    void Start(int32_t player, AI* ai, int32_t id);
    // Rates the outcome of a launched party, then frees the party.
    void Reset();
    // The arguments of the party's mission; members without a fitting
    // assignment serve the mission.
    void SetMission(int32_t mission, int32_t state, int32_t subMission, int32_t subState, int32_t target,
                    int32_t second, int32_t staging);
    // Asks for a unit of the entry (Data_UnitAndBattleGear row).
    void AddRequest(int32_t entry, int32_t assignment, int32_t wantsHorse);
    // Takes the unit into the first free slot (a unit inside a building is
    // refused; a unit already here stays where it is).
    void AddMember(Unit* unit, int32_t assignment);
    // Drops dead members and splits the live ones between the mission and
    // the sub-mission (only those two of the seven arguments are read).
    void AssignRoles(int32_t mission, int32_t state, int32_t subMission, int32_t subState, int32_t target,
                     int32_t second, int32_t staging);
    // One step of a party 0..7 (gathering or launched).
    void Update();
    // 1 when every requested slot holds a live member that needs nothing
    // more; asks for what is missing.
    int32_t FulfilRequests();
    // Sets out (a party whose fighting is off sets out only when forced).
    void Launch(int32_t force);
    // Releases every member (and the child party), then Reset.
    void Disband();
    // The members serving the sub-mission leave for a new party, which sets
    // out at once; the new party's id, or -1.
    int32_t SplitSubMission();
    // Takes over the live members of the owner's party with the id.
    void Absorb(int32_t otherId);
    // The first live member becomes the leader (none: the leader stays).
    Unit* PickLeader();
    uint32_t CountLiveMembers() const;

    // --- Services for the missions ---------------------------------------------------------
    // The look-ahead point: the destination or an earlier route point.
    void AdvanceRoutePoint();
    // Removes the route points before the look-ahead point.
    void DropPassedRoutePoints();
    // Healers among the members heal the weakest members.
    void HealMembers();
    // Summoned members use their abilities on members; 1 when none was used.
    int32_t UseSummonedAbilities();
    // A member (or, for the home party, a war-ready unit) mounts a wild
    // horse near the leader.
    void MountNearestHorse();
    void UseGearAbilities();
    void OnMemberGearReady(Unit* member);
    void TryMemberGear(Unit* member);
    void EndGearAbility(Unit* member);

    // --- Hooks -----------------------------------------------------------------------------
    // The owner's front region moved.
    void OnTargetChanged();
    // A unit or building of the owner was attacked by the unit.
    void OnOwnerAttacked(Unit* attacker);
    // The home party's step (the computer player calls it every step).
    void UpdateHomeGuard();
    // A member was hit by a unit of the player (never counted for player 9),
    // and a member dealt damage (health points); both only while launched.
    void CountHitFrom(int32_t attackingPlayer);
    void AddDamageDealt(float amount);
    // The record of the party in the AI snapshot.
    void WriteSnapshot(uint8_t* bytes) const;

    // --- Queries ---------------------------------------------------------------------------
    bool IsActive() const { return m_Active != 0; }
    bool IsLaunched() const { return m_Launched != 0; }
    bool IsHomeParty() const;
    AI* GetAI() const { return m_AI; }
    // Slots counted as taken.
    uint32_t GetMemberCount() const { return m_MemberCount; }
    // The slot's member when it is a living unit, else none.
    Unit* GetLiveMember(int32_t slot) const;

    // --- The record (missions read and write it) -------------------------------------------
    AI* m_AI = nullptr;
    int32_t m_Player = -1;
    int32_t m_Id = -1;
    int32_t m_Mission = -1;
    int32_t m_State = -1;
    int32_t m_SubMission = -1;
    int32_t m_SubState = -1;
    int32_t m_Target = AI_WAR_PARTY_NO_REGION;
    int32_t m_Second = AI_WAR_PARTY_NO_REGION;
    int32_t m_Staging = AI_WAR_PARTY_NO_REGION;
    Unit* m_Leader = nullptr;
    uint32_t m_MemberCount = 0;
    int32_t m_ObjectiveReached = 0;
    int32_t m_Contact = 0;
    Z_Vector m_ContactPoint;
    int32_t m_HitsFrom[10] = {};
    float m_DamageDealt = 0.0f;
    float m_LaunchStrength = 0.0f;
    int32_t m_Parent = -1;
    int32_t m_Child = -1;
    int32_t m_Active = 0;
    int32_t m_Launched = 0;
    int32_t m_Engaged = 0;
    uint32_t m_StartTime = 0;
    uint32_t m_GatherTimeout = 0;
    int32_t m_PathingGroup = 0;
    // Two mission timers: stamp, length (ms), stamp, length; stamp 0 means
    // not running.
    int32_t m_Timers[4] = {};
    // The owner's fighting switch as the party copied it at Start.
    int32_t m_Fighting = 0;
    Z_Vector m_Candidates[AI_WAR_PARTY_CANDIDATE_POINTS];
    // Waypoints of the current route, head first.
    std::vector<Z_Vector> m_Route;
    std::vector<AIScoredPoint> m_Scored;
    // Scratch list for sorting members.
    std::vector<Unit*> m_WorkList;
    Z_Vector m_Destination;
    Z_Vector m_LookAhead;
    float m_MissionValue = 0.0f;
    int32_t m_RoutePlanned = 0;
    float m_Storage[AI_WAR_PARTY_STORAGE_FLOATS] = {};
    int32_t m_StorageWord = 0;
    // How often MountNearestHorse reached each of its decision points.
    uint32_t m_MountStats[AI_WAR_PARTY_MOUNT_STATISTICS] = {};
    AIWarPartySlot m_Slots[AI_WAR_PARTY_SLOTS];

private:
    void ClearRecord();
    void RateOutcome();
    // Walks the idle-unit list taking units (skipping horses and the
    // excluded kinds) while fewer than 31 members are present and, when
    // limit >= 0, no more than limit were taken; the number taken.
    int32_t RecruitIdleUnits(int32_t limit);
    void ProduceMissingAtOnce(bool* produced);
    bool FulfilHorseWish(AIWarPartySlot& slot, bool riderPresent);
    // The mission's step (only while fighting is on), and the mission's
    // answers to a moved front and to an attack on the owner.
    void RunMission();
    void NotifyFrontMoved();
    void NotifyOwnerAttacked(Unit* attacker);
};
