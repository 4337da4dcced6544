// A computer player's economy planner. Once per computer-player step it
// decides what the player builds, trains, fits with battle gear and
// researches, keeps the clan's base buildings in place and sets the
// peasants to work. Other parts of the computer player ask it for units of a
// kind and gear; it works out the chain that produces them (the training
// building, its prerequisites, the less advanced unit that enters it) and
// where the money comes from.
//
// The decisions of one step go through three short request queues
// (buildings, trainings, battle gear) sharing a pool of 20 nodes; each queue
// is kept in falling rank from front to back and served from the back, so
// the lowest rank and, among equal ranks, the oldest request come first.
// Every queue is emptied at the end of the step.
//
// Runs inside the game turn, main thread only; its only random draws are
// those of building placement (gAIRand).
#pragma once

#include <cstdint>
#include <vector>

#include "z_standard/Z_Vector.h"

class Building;
class EconomyOwner;
class Unit;
class WorldObject;
class GameObject;

constexpr uint32_t ECONOMY_SNAPSHOT_SIZE = 116;
constexpr int32_t ECONOMY_REQUEST_NODES = 20;
constexpr int32_t ECONOMY_UNIT_KINDS = 116;
constexpr int32_t ECONOMY_BUILDING_KINDS = 84;

// Rice, water and points needed to obtain something.
struct EconomyCost
{
    int32_t rice = 0;
    int32_t water = 0;
    int32_t points = 0;

    int32_t Total() const { return rice + water + points; }
    EconomyCost& operator+=(const EconomyCost& o)
    {
        rice += o.rice;
        water += o.water;
        points += o.points;
        return *this;
    }
    bool operator==(const EconomyCost& o) const = default;
};

enum EconomyQueueKind : int32_t {
    ECONOMY_QUEUE_BUILD = 0,
    ECONOMY_QUEUE_TRAINING = 1,
    ECONOMY_QUEUE_GEAR = 2,
};

// One queued request. Building: kind. Training: kind is the input unit
// kind, building where it is trained. Gear: kind is the unit kind, building
// where the gear is fitted, gear the battle gear.
struct EconomyRequest
{
    EconomyRequest* next = nullptr;  // towards the back
    EconomyRequest* prev = nullptr;  // towards the front
    int32_t queue = -1;
    uint32_t rank = 0;
    int32_t kind = -1;
    int32_t building = -1;
    int32_t gear = -1;
};

// Peasant tasks the planner reads (the unit manager's per-task lists).
enum EconomyPeasantTask : int32_t {
    PEASANT_TASK_IDLE = 0,
    PEASANT_TASK_TRAINING = 2,
    PEASANT_TASK_HORSE = 3,
    PEASANT_TASK_WATER = 4,
    PEASANT_TASK_RICE = 5,
    PEASANT_TASK_WATERING = 6,
    PEASANT_TASK_REPAIR = 7,
    PEASANT_TASK_FIRE = 9,
};

// FindPeasant types.
enum EconomyPeasantSource : int32_t {
    PEASANT_FROM_ANY_GATHERER = 0,
    PEASANT_FROM_RICE = 1,
    PEASANT_FROM_WATER = 2,
    PEASANT_ONLY_IDLE = 3,
};

// A saved game's copy of the planner: 21 words in the order A1..A6, C1, C2,
// C4, B1..B6, C3, D, E0..E3 (see EconomyManagerSave.cpp) and three positions.
struct EconomySavedRecord
{
    int32_t words[21] = {};
    Z_Vector base, second;
    // Not part of the record: the nearest enemy start.
    Z_Vector third;
};

// What a planner carries from one step to the next besides its record: the
// requests made after its step (war parties, the garrison) waiting in the
// queues for the next one, and the unit kinds planned since. Node links are
// indices into the node pool (-1 none).
struct EconomyCarriedState
{
    struct Node
    {
        int32_t queue = -1;
        uint32_t rank = 0;
        int32_t kind = -1;
        int32_t building = -1;
        int32_t gear = -1;
        int32_t next = -1;
        int32_t prev = -1;
    };
    Node nodes[ECONOMY_REQUEST_NODES];
    int32_t front[3] = {-1, -1, -1};
    int32_t back[3] = {-1, -1, -1};
    int32_t nodesUsed = 0;
    uint8_t plannedUnitKinds[ECONOMY_UNIT_KINDS] = {};

    // The links make three well-formed queues (every node reached once from
    // its queue's front, back and prev agreeing), the used count is the
    // number of nodes in them and every request names kinds the queues'
    // servers can index by; a state that fails would corrupt the planner.
    bool IsConsistent() const;
};

class EconomyManager
{
public:
    EconomyManager();
    ~EconomyManager();
    EconomyManager(const EconomyManager&) = delete;
    EconomyManager& operator=(const EconomyManager&) = delete;

    // --- Life cycle ------------------------------------------------------------
    void Init(int32_t player, EconomyOwner* owner);
    // One planner step (the computer player's step, before its war parties).
    void Update();
    // Empties the three queues.
    void ClearQueues();
    // Forgets which unit kinds failed to plan this step.
    void ClearPlannedUnitKinds();

    // --- Requests --------------------------------------------------------------
    // Asks for count units of the kind with the battle gear (-1 none); kind
    // and gear may be substituted. 1 when the training of an input unit at
    // hand was requested, else 0.
    int32_t RequestUnits(int32_t* kind, int32_t* gear, int32_t count, const Z_Vector& position);
    void RequestBuilding(int32_t kind);
    void RequestTraining(int32_t input, int32_t building, uint32_t rank);
    void RequestGear(int32_t unitKind, int32_t gear, int32_t building, uint32_t rank);
    // 1 when the kind can be placed now; otherwise requests the prerequisites
    // that can and answers 0.
    int32_t CanBuild(int32_t kind);
    // Below the player's limit of the kind and every prerequisite owned.
    int32_t IsBuildableNow(int32_t kind);
    // Where the gear is acquired: *needed 1 and *buildingKind the building
    // when one is needed (-1 both when not). 1 when no building is needed or
    // the player owns it; else 0, requesting the building when request is set.
    int32_t GetGearBuilding(int32_t gear, int32_t* needed, int32_t* buildingKind, int32_t request);
    // A training or fitting the player could not pay adds its price.
    void AddDemand(int32_t rice, int32_t water);

    // --- Costs (memoised within one planner step) -------------------------------
    // What one unit of a unit-and-gear entry costs to obtain, with the
    // buildings and input units its cheapest training route still needs.
    EconomyCost ComputeEntryCost(int32_t entry);
    // The building's price plus its missing prerequisites'; 0 when owned.
    EconomyCost ComputeBuildingCost(int32_t kind);
    // What acquiring the gear for a unit of the kind costs.
    EconomyCost ComputeGearCost(int32_t kind, int32_t gear);
    // Drops the remembered costs (the player's buildings or idle units
    // changed within a step).
    void ForgetCosts();
    // Remembering costs within a step is on by default; off, every query
    // recomputes the whole route tree (a reference for tests).
    void SetCostMemo(int32_t on) { m_CostMemo = on ? 1 : 0; }

    // --- Peasant work ------------------------------------------------------------
    // A peasant that can be taken from its work (EconomyPeasantSource); any
    // takes it even while it is busy. Null when none.
    Unit* FindPeasant(int32_t type, int32_t any);
    int32_t SendToCatchHorse(Unit* peasant);
    int32_t SendToRice(Unit* peasant);
    int32_t SendToWater(Unit* peasant);
    int32_t SendToWaterRice(Unit* peasant, WorldObject* paddy);
    int32_t SendToRepair(Unit* peasant, Building* building);
    int32_t SendToBuild(Unit* peasant, Building* building);
    int32_t SendToExtinguish(Unit* peasant, Building* building);
    void AssignPeasants();
    void FightFires();

    // --- Building placement -----------------------------------------------------
    // 1 when the placing order went out or the building is not needed.
    int32_t PlaceBuilding(int32_t kind);
    Z_Vector FindRiceCentre() const;
    Z_Vector FindNearestEnemyStart() const;
    Z_Vector FindFrontPaddy() const;

    // --- Switches of the mission scripts -------------------------------------
    void SetHarvesting(int32_t on) { m_HarvestingEnabled = on ? 1 : 0; }
    void SetBuilding(int32_t on) { m_BuildingEnabled = on ? 1 : 0; }
    void SetTraining(int32_t on) { m_TrainingEnabled = on ? 1 : 0; }
    int32_t IsHarvestingEnabled() const { return m_HarvestingEnabled; }
    int32_t IsBuildingEnabled() const { return m_BuildingEnabled; }
    int32_t IsTrainingEnabled() const { return m_TrainingEnabled; }

    // --- State ----------------------------------------------------------------------
    // The planner's block of the computer players' snapshot record
    // (ECONOMY_SNAPSHOT_SIZE bytes, little-endian).
    void WriteSnapshot(uint8_t* out) const;
    int32_t GetPlayer() const { return m_Player; }
    int32_t GetRiceDemand() const { return m_RiceDemand; }
    int32_t GetWaterDemand() const { return m_WaterDemand; }
    int32_t GetRequestedCount() const { return m_RequestedCount; }
    int32_t GetBuildingsPlacedThisStep() const { return m_BuildingsPlaced; }
    int32_t IsBaseComplete() const { return m_BaseComplete; }
    const Z_Vector& GetRiceCentre() const { return m_RiceCentre; }
    const Z_Vector& GetFrontPaddy() const { return m_FrontPaddy; }
    const Z_Vector& GetNearestEnemyStart() const { return m_NearestEnemyStart; }
    // The queue's requests from back (served first) to front.
    std::vector<EconomyRequest> GetQueue(int32_t queue) const;
    int32_t GetRequestNodesUsed() const { return m_NodesUsed; }
    int32_t IsUnitKindPlanned(int32_t kind) const;

    // --- Saved games (EconomyManagerSave.cpp) ---------------------------------------
    void CaptureSavedRecord(EconomySavedRecord& out) const;
    void RestoreSavedRecord(const EconomySavedRecord& in);
    void CaptureCarriedState(EconomyCarriedState& out) const;
    // False (nothing changed) for a state that is not consistent.
    bool RestoreCarriedState(const EconomyCarriedState& in);

private:
    // Planning stages.
    void EstimateSpending();
    void PlanBaseBuildings();
    void PlanTechniques();
    void AddQueuedBuildingCost();
    void ProcessTrainingQueue();
    void ProcessGearQueue();
    void ProcessBuildQueue();
    void GarrisonTowers();
    void FitIdleUnitsWithOwnGear();
    void FitIdleUnit(Unit* unit);
    bool IsKindAwaited(int32_t kind);
    void RankGarrisonUnits();
    int32_t HasAllBaseBuildings() const;
    int32_t PlanUnit(int32_t kind, int32_t depth);
    int32_t PlanProduction(int32_t kind, int32_t building, int32_t depth);
    int32_t PlanSpecialEntry(int32_t entry);
    void SubstituteRequest(int32_t* kind, int32_t* gear);
    bool IsOwnGearFittedByClan(int32_t kind, int32_t gear) const;
    bool IsUnitToBeFitted(int32_t kind, int32_t gear) const;
    bool IsIdleUnitToBeFitted(int32_t kind, int32_t gear) const;
    int32_t FindTrainingInput(int32_t output, int32_t building, int32_t previousInput) const;
    int32_t ChooseCrypKind();
    Building* FindIdleBuilding(int32_t kind) const;
    Building* FindNearlyDoneBuilding(int32_t kind) const;
    int32_t TrainAtBuilding(Unit* unit, Building* building, uint32_t rank);
    int32_t FitGearAtBuilding(Unit* unit, Building* building);
    int32_t CanAffordBuilding(int32_t kind) const;
    int32_t CanAffordUnit(int32_t kind) const;
    void RequestCheapestGiftUnit(const Z_Vector& position);
    void ServeDockingBuilding(int32_t buildingKind, int32_t idleEntry, int32_t requestKind, int32_t checkQueue);

    // Queues.
    // Training and gear requests: matched on kind, building and gear.
    void QueueUnitRequest(int32_t queue, int32_t kind, int32_t building, int32_t gear, uint32_t rank);
    EconomyRequest* TakeNode();
    void ReleaseNode(EconomyRequest* node);
    void Insert(int32_t queue, EconomyRequest* node);
    void Unlink(EconomyRequest* node);
    EconomyRequest*& Front(int32_t queue);
    EconomyRequest*& Back(int32_t queue);

    // Peasant work helpers.
    void TrainPeasants(int32_t* waterSpares, int32_t* riceSpares);
    void RepairWorstBuilding(int32_t* waterSpares, int32_t* riceSpares);
    void HelpConstruction(int32_t* waterSpares, int32_t* riceSpares);
    Unit* TakeSparePeasant(int32_t* waterSpares, int32_t* riceSpares, int32_t waterFirst);

    // Placement helpers.
    void ComputeBasePoints();
    void ResetPlacement(const Z_Vector& reference);
    int32_t TrySpotsAround(const Z_Vector& centre, float w, float h, float e, float f);
    int32_t FindSpotNearBuildings(int32_t kind, float s);
    int32_t FindSpotInCluster(float s);
    int32_t FindSpotNearHuts(float s);
    int32_t FindHutSpot(float w, float h);
    int32_t FindTowerSpot(float w, float h);
    int32_t FindFreeSpotNear(const Z_Vector& point, float w, float h);
    int32_t IsFootprintFree(const Z_Vector& spot, float w, float h) const;
    Z_Vector ShorePoint(const Z_Vector& water) const;
    int32_t OrderPlaceBuilding(Unit* peasant, int32_t kind, const Z_Vector& spot, const Z_Vector& direction, float w,
                               float h);
    int32_t RegionAt(const Z_Vector& point) const;
    int32_t ClanOfPlayer() const;

    // Costs.
    EconomyCost EntryCostUncached(int32_t entry);
    EconomyCost BuildingCostUncached(int32_t kind);
    // What the remembered costs depend on: the idle units and the player's
    // buildings; a change forgets them.
    uint64_t CostFingerprint() const;
    void BeginCostQuery();

    int32_t m_Player = -1;
    EconomyOwner* m_pOwner = nullptr;
    int32_t m_FiveWords[5] = {-1, -1, -1, -1, -1};
    int32_t m_BuildingsPlaced = 0;
    float m_TwoFloats[2] = {0.0f, 0.0f};
    float m_RiceRate = 0.0f, m_WaterRate = 0.0f;
    float m_RiceRateCopy = 0.0f, m_WaterRateCopy = 0.0f;
    int32_t m_RiceDemand = 0, m_WaterDemand = 0;
    int32_t m_NoWaterIncome = 0;
    int32_t m_RequestedCount = 0;
    Z_Vector m_RiceCentre;
    Z_Vector m_FrontPaddy;
    Z_Vector m_NearestEnemyStart;
    int32_t m_BaseComplete = 0;
    std::vector<uint8_t> m_PlannedUnitKinds;
    std::vector<uint8_t> m_PlacedBuildingKinds;
    // Kinds whose CanBuild or PlanUnit is running further up the recursion.
    std::vector<uint8_t> m_CanBuildVisiting;
    std::vector<uint8_t> m_PlanVisiting;
    struct GarrisonCandidate
    {
        int32_t entry;
        float score;
    };
    std::vector<GarrisonCandidate> m_GarrisonCandidates;
    struct TechniqueCandidate
    {
        int32_t technique;
        float score;
    };
    std::vector<TechniqueCandidate> m_TechniqueCandidates;
    EconomyRequest m_Nodes[ECONOMY_REQUEST_NODES];
    EconomyRequest* m_Front[3] = {nullptr, nullptr, nullptr};
    EconomyRequest* m_Back[3] = {nullptr, nullptr, nullptr};
    int32_t m_NodesUsed = 0;
    int32_t m_HarvestingEnabled = 1;
    int32_t m_BuildingEnabled = 1;
    int32_t m_TrainingEnabled = 1;

    // Placement result of the current search.
    Z_Vector m_Spot;
    Z_Vector m_Direction;
    Z_Vector m_Reference;
    float m_BestScore = 1.0f;

    // Remembered costs of this step (-1 stamp: not computed).
    std::vector<EconomyCost> m_EntryCosts;
    std::vector<uint8_t> m_EntryCostKnown;
    std::vector<EconomyCost> m_BuildingCosts;
    std::vector<uint8_t> m_BuildingCostKnown;
    int32_t m_CostMemo = 1;
    int32_t m_RequestDepth = 0;
    int32_t m_CostDepth = 0;
    uint64_t m_CostFingerprint = 0;
};
