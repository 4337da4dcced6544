// One computer player: its picture of the map (one record per region of the
// level's region map), the lists of its free units, its enemy, its timers and
// its reactions to what happens to its units between its own steps. It owns
// the player's economy planner and war parties and is stepped by AIManager
// every 2,000 ms of game time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIWarParty.h"
#include "AI/EconomyOwner.h"
#include "z_standard/Z_List.h"
#include "z_standard/Z_Vector.h"

class Building;
class GameObject;
class EconomyManager;
class Unit;

constexpr uint32_t AI_REGION_NONE = 0xFFFF;
constexpr int32_t AI_WAR_PARTY_COUNT = 8;
constexpr int32_t AI_HOME_WAR_PARTY = 27;
constexpr int32_t AI_MISSION_COUNT = 12;
constexpr int32_t AI_STATISTICS_COUNT = 20;
constexpr uint32_t AI_REGION_GROUP_SIZE = 25;
// Words of one computer player's record in the AI snapshot.
constexpr uint32_t AI_STATE_WORDS = 70;

// The six values of one side's attack or armour, by damage type.
struct AIDamageValues
{
    float v[6] = {0, 0, 0, 0, 0, 0};
};

// What the computer player knows of one region of the map.
struct AIRegion
{
    uint32_t m_Id = AI_REGION_NONE;
    uint32_t m_TallyStamp = 0;  // game turn of the last building tally
    uint32_t m_Spare = 0;
    // The tally block: cleared every 2,000 ms and by the first building
    // tally of a game turn.
    float m_EnemyStrength = 0, m_EnemyHealth = 0;
    float m_AlliedStrength = 0, m_AlliedHealth = 0;
    AIDamageValues m_EnemyAttack, m_EnemyArmour, m_AlliedAttack, m_AlliedArmour, m_EnemySpare;
    int32_t m_AlliedHealers = 0, m_EnemyHealers = 0;
    int32_t m_EnemyUnits = 0, m_AlliedUnits = 0;
    int32_t m_EnemyBuildings = 0, m_AlliedBuildings = 0;
    int32_t m_TallySpare[2] = {0, 0};
    // Sampled values.
    int32_t m_OwnValue = 0;
    int32_t m_CombinedScore = 0;  // own value plus half of each neighbour's
    // Copied from the level's region.
    uint32_t m_Word11 = 0;
    Z_Vector m_Centre;
    int32_t m_Cells[4] = {0, 0, 0, 0};  // x0, y0, x1, y1
    std::vector<uint32_t> m_Neighbours;

    void ClearTallies();
};

// The arguments of the next war-party mission.
struct AIPlannedMission
{
    int32_t m_Mission = -1;
    int32_t m_State = 0;
    int32_t m_SubMission = -1;
    int32_t m_SubState = -1;
    uint32_t m_Target = AI_REGION_NONE;
    uint32_t m_Second = AI_REGION_NONE;
    int32_t m_Staging = static_cast<int32_t>(AI_REGION_NONE);

    void Clear() { *this = AIPlannedMission(); }
};

// How one war party ended: whether it reached its objective or met
// resistance and where, the hits it took from each player, the damage it
// dealt and its strength when it set out.
struct AIWarPartyOutcome
{
    int32_t m_ObjectiveReached = 0;
    int32_t m_Contact = 0;
    Z_Vector m_Point;
    int32_t m_HitsFrom[10] = {};
    float m_DamageDealt = 0.0f;
    float m_LaunchStrength = 0.0f;
};
// Outcomes a computer player remembers.
constexpr size_t AI_OUTCOME_HISTORY = 5;

class AI : public EconomyOwner
{
public:
    AI();
    ~AI() override;
    AI(const AI&) = delete;
    AI& operator=(const AI&) = delete;

    // Takes the slot, builds the region table from the level's region map of
    // pathing category 0, starts the timers and the home war party.
    void Init(int32_t slot);
    // One step (every 2,000 ms of game time).
    void Update(uint32_t now);

    // --- Accessors -----------------------------------------------------------------------
    int32_t GetPlayerSlot() const { return m_PlayerSlot; }
    int32_t GetPlayer() const { return m_PlayerSlot; }
    EconomyManager* GetEconomy() const { return m_Economy.get(); }
    uint32_t GetRegionCount() const { return static_cast<uint32_t>(m_Regions.size()); }
    // The region record, or null for AI_REGION_NONE or an id without one.
    AIRegion* GetRegion(uint32_t id);
    uint32_t GetRegionGroupCount() const { return m_GroupCount; }
    // War party 0..7, or 27 for the home party; null for any other id.
    AIWarParty* GetWarParty(int32_t id);
    // Takes the profile index only when it is below the profile count;
    // answers the count.
    uint32_t SetProfile(uint32_t index);
    uint32_t GetProfileIndex() const { return m_ProfileIndex; }
    // A trait of the player's profile (number 1..11), 50 when it has none.
    float GetTrait(uint32_t trait) const;
    int32_t GetEnemyPlayer() const { return m_EnemyPlayer; }
    void SetEnemyPlayer(int32_t player) { m_EnemyPlayer = player; }
    uint32_t GetHomeRegion() const { return m_HomeRegion; }
    uint32_t GetFrontRegion() const { return m_FrontRegion; }
    uint32_t GetForcedFrontRegion() const { return m_ForcedFrontRegion; }
    void SetForcedFrontRegion(uint32_t region) { m_ForcedFrontRegion = region; }
    const std::vector<Unit*>& GetIdleUnits() const { return m_IdleUnits; }
    const std::vector<Unit*>& GetWarReadyUnits() const { return m_WarReadyUnits; }
    std::vector<Unit*>& GetWarReadyUnits() { return m_WarReadyUnits; }
    float GetMissionWeight(int32_t mission) const;
    int32_t GetStatistic(int32_t i) const { return i >= 0 && i < AI_STATISTICS_COUNT ? m_Statistics[i] : 0; }
    int32_t GetOrderNotices() const { return m_OrderNotices; }
    int32_t GetTargetChanges() const { return m_TargetChanges; }
    int32_t GetFightingSwitch() const { return m_Fighting; }
    void SetFightingSwitch(int32_t on) { m_Fighting = on; }
    int32_t GetPeasantFightingSwitch() const { return m_PeasantFighting; }
    void SetPeasantFightingSwitch(int32_t on) { m_PeasantFighting = on; }

    // --- The map ---------------------------------------------------------------------------
    void ClearRegionTallies();
    // After AIManager::ComputeUnitValues for the unit.
    void TallyUnit(Unit* unit);
    void TallyBuilding(Building* building);
    void SampleRegionGroup();
    void ChooseFrontRegion();

    // --- Enemies ---------------------------------------------------------------------------
    void ChooseNearestEnemy();
    void CheckEnemy();
    void ChooseEnemyFromHistory();

    // --- Units -----------------------------------------------------------------------------
    void RebuildUnitLists() override;
    void AddIdleUnit(Unit* unit);
    void RemoveIdleUnit(Unit* unit) override;
    void ClearIdleUnits() { m_IdleUnits.clear(); }
    uint32_t GetIdleUnitCount() const override;
    Unit* GetIdleUnit(uint32_t index) const override;
    void CatchWildHorses();
    void RefillPeasantStamina();
    Unit* ConjureUnit(int32_t kind, int32_t battleGear, int32_t force);
    void ReleaseFromFullDock(const Z_Vector& point);

    // --- Queries (economy planner, war parties, missions) ---------------------------------
    Unit* FindNearestUnitOf(int32_t player, const Z_Vector& point) const;
    Unit* FindNearestEnemyUnit(const Z_Vector& point) const;
    Unit* FindNearestIdleUnitOf(int32_t player, const Z_Vector& point) const;
    Building* FindNearestBuildingOf(int32_t player, const Z_Vector& point) const;
    Building* FindNearestEnemyBuilding(const Z_Vector& point) const;
    // A building or a unit, whichever the flag looks for first.
    void* FindNearestTargetOf(int32_t player, const Z_Vector& point, int32_t buildingsFirst, int32_t* isBuilding) const;
    void* FindNearestEnemyTarget(const Z_Vector& point, int32_t buildingsFirst, int32_t* isBuilding) const;
    Unit* FindNearestPeasantOf(int32_t player, const Z_Vector& point) const;
    Building* FindNearestProducerOf(int32_t player, const Z_Vector& point) const;
    Building* FindNearestWatchtowerOf(int32_t player, const Z_Vector& point) const;
    // The nearest unit of the idle-unit list of that kind within 10,000.
    Unit* FindNearestIdleUnitOfKind(int32_t kind, const Z_Vector& point) override;
    // The first unit of the idle-unit list with the kind and battle gear of a
    // unit-and-battle-gear entry.
    Unit* FindIdleUnitForEntry(int32_t entry) override;
    // The region or one of its neighbours holds enemy units.
    int32_t IsEnemyNear(int32_t region) override;
    // Units in launched war parties plus the war-ready list number more than
    // 14.
    int32_t HasLargeArmy() override;
    // A straight walk in cells between the two points crosses a region whose
    // combined score exceeds the threshold or which holds enemy buildings.
    int32_t IsPathDangerous(const Z_Vector& from, const Z_Vector& to, int32_t category, float threshold) override;
    uint32_t GetLaunchCount() const override { return m_LaunchCount; }
    float GetAggressiveness() const override;
    float GetBattleGearUsage() const override;
    void CountStatistic(int32_t counter) override;
    int32_t GetGatheringPartyEntries(int32_t* entries, int32_t capacity) override;
    static bool IsSummonedKind(int32_t kind) { return kind >= 31 && kind <= 33; }
    static bool IsExcludedKind(int32_t kind) { return kind == 36 || kind == 79 || kind == 81 || kind == 82; }

    // --- Notices ---------------------------------------------------------------------------
    // One of the player's units or buildings was damaged by the attacker.
    void OnAttacked(Unit* attacker);
    // The battle-gear reactions of the player's unit: attacked, attacking
    // (a unit or a building), taking a target on its own (the searcher's
    // owner hears of it), just fitted with gear.
    void OnUnitAttacked(Unit* unit, Unit* attacker);
    void OnUnitAttacking(Unit* unit, Unit* targetUnit, Building* targetBuilding);
    void OnUnitAutoTarget(Unit* unit, Unit* searcher, Unit* target);
    void OnGearFitted(Unit* unit);
    // The player's unit began an engagement, or one of its own units answered
    // a call for help: busy fighting, it leaves the idle-unit list at once, so
    // that nothing between two steps (the economy planner runs before the
    // lists are rebuilt) sends it off mid-fight. An engagement's end changes
    // nothing: the next step's rebuild decides whether the unit is idle.
    void OnUnitEngaged(Unit* unit, GameObject* target);
    void OnUnitDisengaged(Unit* unit);
    void OnHelpGiven(Unit* responder, Unit* victim, Unit* attacker);
    // The unit gate, then the unit's war party's gear hooks (missions call
    // these).
    void OnUnitLeavesControl(Unit* unit);
    void CheckMemberGear(Unit* unit);
    void TryMemberGear(Unit* unit);
    // An allied human player's look-here and fight-here markers.
    void OnLookHere(const Z_Vector& point);
    void OnFightHere(const Z_Vector& point);
    // One more notice from a peasant's horse fetch (a horse came out of a
    // stable for it).
    void CountOrderNotice() { ++m_OrderNotices; }

    // --- Planning hooks (attack planning and battle-gear tactics) -----------------------
    // Starts the first of war parties 0..7 that is not active and answers
    // its id; -1 when all are active.
    int32_t TakeFreeWarParty();
    // The unit-and-gear entry's effectiveness for the mission (10 for the
    // all-out attack).
    float GetEffectiveness(int32_t entry, int32_t mission) const;
    void PlanAttack();
    void Replan();
    void ReviewUnitAbilities();
    void UseTowerAbilities();
    void CheckLastStand();

    // The 70 words of the AI state record of the snapshot.
    void WriteSnapshot(uint32_t* words) const;
    // The economy planner's part of the snapshot (116 bytes).
    void WriteEconomySnapshot(uint8_t* bytes) const;


private:
    void BuildRegionTable();
    void UpdateTimers(uint32_t now);
    void IssueAttackOn(Unit* unit, Unit* attacker);
    bool IsInGameEnemy(int32_t player) const;

    int32_t m_PlayerSlot = -1;
    std::unique_ptr<EconomyManager> m_Economy;
    std::vector<AIRegion> m_Regions;
    std::unique_ptr<AIWarParty[]> m_WarParties;
    AIWarParty m_HomeParty;
    std::vector<Unit*> m_IdleUnits;
    std::vector<Unit*> m_WarReadyUnits;
    // One list per group of 25 consecutive regions, sorted by combined score
    // (the list's own sort: its tie order decides the front region).
    std::unique_ptr<Z_List<AIRegion*>[]> m_Groups;
    uint32_t m_GroupCount = 0;
    std::vector<AIWarPartyOutcome> m_Outcomes;  // at most 5

public:
    // Fields of the snapshot, in its order.
    float m_MissionWeights[AI_MISSION_COUNT];
    uint32_t m_GroupCursor = 0;
    uint32_t m_PreviousFrontRegion = AI_REGION_NONE;
    uint32_t m_FrontRegion = AI_REGION_NONE;
    uint32_t m_ForcedFrontRegion = AI_REGION_NONE;
    uint32_t m_LastStandStamp = 0, m_LastStandPeriod = 10000;
    uint32_t m_ReviewStamp = 0, m_ReviewPeriod = 5000;
    uint32_t m_TowerStamp = 0, m_TowerPeriod = 5000;
    uint32_t m_ConjureStamp = 0, m_ConjurePeriod = 30000;
    uint32_t m_HomeRegion = AI_REGION_NONE;
    float m_Reserved[2] = {0, 0};
    uint32_t m_ProfileIndex = 0;
    AIPlannedMission m_Planned;
    int32_t m_EnemyPlayer = -1;
    uint32_t m_LaunchCount = 0;
    uint32_t m_LastExploreTime = 0;
    uint32_t m_AttackCounter = 0;
    int32_t m_AllOut = 0;
    int32_t m_Fighting = 1;
    int32_t m_PeasantFighting = 0;
    int32_t m_Statistics[AI_STATISTICS_COUNT] = {};
    int32_t m_TargetChanges = 0;
    int32_t m_LookHereCount = 0;
    int32_t m_AlliedUnitsTallied = 0, m_EnemyUnitsTallied = 0;
    int32_t m_AlliedBuildingsTallied = 0, m_EnemyBuildingsTallied = 0;
    int32_t m_OrderNotices = 0;

    // Outcomes of ended war parties, oldest first (appended by the war
    // parties).
    std::vector<AIWarPartyOutcome>& GetOutcomes() { return m_Outcomes; }

    // --- Saved games (AISave.cpp) ----------------------------------------------------------
    std::vector<Unit*>& GetIdleUnits() { return m_IdleUnits; }
    // The region ids of every region group, in list order (the groups'
    // order carries the sorts of earlier steps).
    std::vector<std::vector<uint32_t>> GetGroupOrder() const;
    // Puts every group in the order given; false (nothing changed) unless
    // each group names exactly the regions it holds now.
    bool SetGroupOrder(const std::vector<std::vector<uint32_t>>& order);
};
