// Building: one building of the world. It lives in the building manager's
// pool of 500 records and goes through construction (state 0), completion
// (state 1) and destruction (state 2, remains until the manager releases
// it). It takes damage by type, burns, is repaired, trains and fits units
// that walk in, researches techniques, turns a batch of docked units into
// one, keeps a watchtower's garrison and a stable's horses.
//
// Hit points, build progress, tower power and every progress value are
// 16.16 fixed point (65536 = 1.0; progress values are percentages up to
// 100.0). The fire level is a float from 0 to 1.
#pragma once

#include <cstdint>

#include "UnitsAndBuildings/BuildingFootprint.h"
#include "World/SightedObject.h"
#include "z_standard/Z_BoundBox.h"
#include "z_standard/Z_Vector.h"

class Effect;
class Unit;
class Model;
class VisualBuilding;
class Z_Color;
struct DatBuildingsRow;

constexpr int32_t BUILDING_SLOT_COUNT = 16;
constexpr int32_t BUILDING_FIRE_EMITTERS = 8;
constexpr int32_t BUILDING_STABLE_SLOTS = 6;
constexpr int32_t BUILDING_KIND_COUNT = 84;
constexpr int32_t BUILDING_SAVE_VERSION = 103;
// Remains of a releasable kind go this long after destruction (game ms).
constexpr uint32_t BUILDING_RELEASE_DELAY_MS = 13000;
constexpr int32_t BUILDING_STATE_UNUSED = -1;
constexpr int32_t BUILDING_STATE_UNDER_CONSTRUCTION = 0;
constexpr int32_t BUILDING_STATE_COMPLETE = 1;
constexpr int32_t BUILDING_STATE_DESTROYED = 2;

// The construction stage (or, as 1 minus it, the damage look) of a 16.16
// fraction of the maximum: 1.0 above two thirds (0.666 as 16.16), 0.0 below
// a third (0.333), else 0.5.
inline float BuildingStageOf(int32_t ratio)
{
    if (ratio > 43647)
        return 1.0f;
    if (ratio < 21823)
        return 0.0f;
    return 0.5f;
}

// A unit inside a building (training, gear fitting) or one entry of its
// batch queue.
struct BuildingOccupant
{
    Unit* unit = nullptr;
    int32_t kind = -1;
    uint32_t handle = 0xFFFF;
    int32_t progress = 0;  // 16.16 percent
    int32_t hitPoints = 0;
    int32_t stamina = 0;
    int32_t reservation = -1;
    int32_t warParty = -1;
    uint32_t mountHandle = 0xFFFF;
    int32_t group = -1;
    int32_t group2 = -1;

    void Reset() { *this = BuildingOccupant(); }
};

// One place where a stable shows a horse.
struct BuildingStableSlot
{
    int32_t taken = 0;
    int32_t bone = 0;
    int32_t variant = 0;
    uint32_t start = 0;
    int32_t direction = 0;  // 1 appearing, -1 disappearing, 0 at rest
    uint32_t duration = 0;
    float shown = 1.0f;
};

// One point where fire shows on the building.
struct BuildingFireEmitter
{
    Z_Vector position;
    int32_t bone = -1;
    int32_t kind = 0;  // 84 small, 86 middle, 85 large fire
    float start = 0.0f;
    float full = 1.0f;
    int32_t burning = 0;
    Effect* effect = nullptr;  // its fire while it burns
};

class Building : public SightedObject
{
public:
    Building();
    ~Building() override;

    // --- Game-object operations ----------------------------------------------------------
    // True when the record is free, destroyed or unused.
    int32_t IsDead() override;
    int32_t IsHiddenFrom(int32_t player) override;
    int32_t IsAlliedWith(int32_t player) override;
    float GetSightScale() override { return 1.0f; }

    // --- Lifetime (the manager calls these) -------------------------------------------------
    // Mode 0 under construction at 10 % hit points, 1 complete at full
    // build progress, 2 destroyed; any other mode leaves the state unused.
    void Init(int32_t kind, int32_t owner, int32_t mode);
    void Release();
    void SetState(int32_t state);
    void SetOwner(int32_t player);
    void SetPosition(const Z_Vector& position);
    void SetRotation(const Z_Quaternion& rotation);
    // Turn about z by an angle in radians.
    void SetRotation(float radians);
    // Construction or repair by a builder (16.16 hit points); a computer
    // owner builds faster by its Intelligence.
    void AddConstruction(int32_t amount);
    void UpdateConstructionStage();
    // Per-turn step.
    void Update(uint32_t now);
    // Per frame, for the local player's buildings in view: the trees
    // between the camera and the building fade.
    void FadeOccludingTrees(uint32_t now);

    // --- State and kind -------------------------------------------------------------------
    int32_t GetKind() const { return m_Kind; }
    int32_t GetOwner() const { return m_Owner; }
    int32_t GetState() const { return m_State; }
    const DatBuildingsRow* GetRow() const { return m_pRow; }
    int32_t IsDestroyed() const { return m_State == BUILDING_STATE_DESTROYED ? 1 : 0; }
    int32_t IsUnderConstruction() const { return m_State == BUILDING_STATE_UNDER_CONSTRUCTION ? 1 : 0; }
    int32_t IsComplete() const { return m_State == BUILDING_STATE_COMPLETE ? 1 : 0; }
    // Complete with hit points below the maximum.
    int32_t IsDamaged() const;
    int32_t IsReadyForRelease() const;
    float GetRemainsFade() const;
    // The drawn model's tint for the weather's humidity: 1 - 0.0065 h grey.
    void GetRainTint(Z_Color& out) const;
    // Marks the visual as seen (or not) by the local player.
    void SetRevealed(int32_t flag);
    // Completes a building at once (starting towns, level objects).
    void CompleteConstruction();

    // Kind roles; with completeOnly set the building must also be complete.
    int32_t IsPeasantHut(int32_t completeOnly = 0) const;
    int32_t IsKeep(int32_t completeOnly = 0) const;
    int32_t IsStable(int32_t completeOnly = 0) const;
    int32_t IsExtraHousing(int32_t completeOnly = 0) const;
    int32_t IsWatchtower(int32_t completeOnly) const;
    int32_t IsWell(int32_t completeOnly = 0) const;
    int32_t IsCryp(int32_t completeOnly = 0) const;
    int32_t IsClanBuilding3(int32_t completeOnly = 0) const;
    static int32_t IsPeasantHutKind(int32_t kind);
    static int32_t IsKeepKind(int32_t kind);
    static int32_t IsStableKind(int32_t kind);
    static int32_t IsExtraHousingKind(int32_t kind);
    static int32_t IsWatchtowerKind(int32_t kind);
    static int32_t IsWellKind(int32_t kind);
    static int32_t IsClan0Kind(int32_t kind) { return kind >= 0 && kind <= 26 ? 1 : 0; }
    static int32_t IsClan3Kind(int32_t kind) { return kind >= 27 && kind <= 40 ? 1 : 0; }
    static int32_t IsClan2Kind(int32_t kind) { return kind >= 41 && kind <= 54 ? 1 : 0; }
    static int32_t IsClan5Kind(int32_t kind) { return kind >= 55 && kind <= 68 ? 1 : 0; }
    // The kind's one-per-player value is set.
    static int32_t IsUniqueKind(int32_t kind);
    int32_t GetClan() const;
    int32_t GetMaxHitPoints() const;  // whole points

    // The row's range; half of it for a complete watchtower whose garrison
    // is not on duty.
    int32_t GetRange() const;
    Building* GetNextOfKind() const { return m_pNextOfKind; }

    // --- Hit points, damage and fire -----------------------------------------------------
    int32_t GetHitPoints() const { return m_HitPoints; }
    int32_t GetBuildProgress() const { return m_BuildProgress; }
    // Whole hit points (what older callers call strength).
    int32_t GetStrength() const { return m_HitPoints >> 16; }
    // Loses whole hit points (older callers); 0 hit points destroys.
    void TakeDamage(int32_t amount);
    void Damage(int32_t attackerPlayer, GameObject* attacker, int32_t amount, float fire, int32_t damageType,
                const Z_Vector& hitPosition, const Z_Vector& hitDirection, int32_t overTime);
    void ChangeHitPoints(int32_t amount);
    void UpdateDamageState(int32_t withEffects);
    void SetHealthPct(int32_t percent);
    void Destroy();
    void SetInvincible(int32_t on) { m_Invincible = on; }
    float GetFire() const { return m_FireLevel; }
    float GetFireLevel() const { return m_FireLevel; }
    void ChangeFireLevel(float amount, int32_t attackerPlayer);
    void ReduceFireLevel(float amount) { ChangeFireLevel(-amount, -1); }
    void ReduceFire(float amount) { ReduceFireLevel(amount); }
    void SetFireLevel(float level);
    void UpdateFire(uint32_t now);
    void EmitSparks(int32_t now, int32_t count);
    void SetUpFireEmitters();
    void KillFireEffects();
    void UpdateFireEmitters();
    int32_t GetLastAttacker() const { return m_LastAttacker; }
    // The fire's sound: a running sound of the same event is kept, another
    // one fades out as the new one starts at the building.
    void PlayFireSound(int32_t event, float fade);
    void StopFireSound(float fade);
    int32_t GetFireSoundEvent() const { return m_FireSoundEvent; }
    float GetDamageLevel() const { return m_DamageLevel; }
    float GetConstructionStage() const { return m_DamageLevel; }

    // --- Tower power ------------------------------------------------------------------------
    int32_t GetTowerPower() const { return m_TowerPower; }
    void AddTowerPower(int32_t amount);
    void SetTowerPower(int32_t value);
    // Tower power covers the clan's special cost.
    int32_t CanAffordSpecial() const;
    // Sends the special (lockstep 30) or the special at a point (31) when
    // the building stands and can afford it.
    void RequestSpecial();
    void RequestSpecialAt(float x, float y);
    // The clan-2 tower's lightning strike on the densest enemy group in its
    // square; it comes down 200 ms later (ResolveStrike, every turn).
    void LightningStrike();
    void ResolveStrike(uint32_t gameTime);
    // The other clans' tower ability.
    void UseTowerAbility();
    int32_t HasEnemyInRange();
    // The living enemy unit whose square of the strike radius holds the most
    // living enemies (ties: the one nearer the tower, then the first found).
    Unit* FindStrikeTarget();
    // Its defenders turn on the attacker.
    void AlertDefenders(GameObject* attacker);
    // The kind row's material (0..3) for projectile hits.
    int32_t GetMaterial() const;

    int32_t m_StrikePending = 0;
    uint32_t m_StrikeTime = 0;
    Z_Vector m_StrikePoint;
    Effect* m_pStrikeEffect = nullptr;

    // --- Gather point ---------------------------------------------------------------------
    void SetRallyPoint(float x, float y, int32_t flagsA, int32_t flagsB);
    int32_t HasRallyPoint() const { return m_RallySet; }
    void GetRallyPoint(float* x, float* y) const
    {
        *x = m_RallyX;
        *y = m_RallyY;
    }
    Building* GetRallyBuilding() const;

    // --- Geometry ---------------------------------------------------------------------------
    // The collision box (point 6) placed at the building; 0 for other points.
    int32_t GetAttachmentTransform(int32_t point, int32_t index, Z_OrientedBox& out) const;
    int32_t GetCollisionBoxCount() const;
    int32_t GetCollisionBox(int32_t index, Z_OrientedBox& out) const;
    // The point of the footprint nearest to the position.
    void GetNearestPoint(const Z_Vector& from, Z_Vector& out) const;
    float DistanceToSurface(const Z_Vector& point, Z_Vector* nearest) const;
    // A model point by its flag bit (2 well draw point, 7 tower entrance
    // foot, 8 tower top, 15 door); 0 when there is none.
    int32_t GetHardpointXY(int32_t bit, float* x, float* y) const;
    int32_t GetHardpointPosition(uint32_t bit, Z_Vector& out) const;
    // Work slots (the melee slots around the building).
    int32_t GetWorkSlotCount() const;
    int32_t IsWorkSlotTaken(int32_t slot) const;
    int32_t FindNearestFreeSlot(const Z_Vector& point, int32_t* slot, float* distance) const;
    int32_t GetSlotPosition(int32_t slot, Z_Vector& out) const;
    void SetSlotOccupant(int32_t slot, Unit* unit);
    void ReleaseSlotsOf(const Unit* unit);
    int32_t CountUsedSlots() const;
    int32_t AreWorkSlotsFull() const;

    // --- Units inside ---------------------------------------------------------------------
    int32_t HasOccupant() const { return m_Occupant.kind != -1 ? 1 : 0; }
    int32_t HasOccupantPointer() const { return m_Occupant.unit != nullptr ? 1 : 0; }
    int32_t HasUpgrade() const { return m_UpgradeId != -1 ? 1 : 0; }
    int32_t IsFittingGear() const { return HasOccupant() && HasUpgrade() ? 1 : 0; }
    int32_t IsQueueRunning() const { return m_QueueRunning; }
    int32_t GetOccupantKind() const { return m_Occupant.kind; }
    uint32_t GetOccupantHandle() const { return m_Occupant.handle; }
    int32_t GetUpgradeId() const { return m_UpgradeId; }
    const BuildingOccupant& GetOccupant() const { return m_Occupant; }
    // A unit is inside (older callers: a unit kind to produce is set).
    int32_t HasTrainingOutput() const { return HasOccupant(); }
    int32_t IsTraining() const { return HasOccupant(); }
    int32_t IsResearching() const { return !HasOccupant() && HasUpgrade() ? 1 : 0; }
    int32_t IsBusy() const { return m_QueueRunning; }
    uint32_t GetQueueCount() const { return m_QueueCount; }
    int32_t GetTrainingResult(int32_t kind) const;
    int32_t CanProduce(int32_t kind) const;
    int32_t GetTrainingTime(int32_t inputKind) const;
    static int32_t GetTechniqueTime(int32_t id);
    static int32_t GetBattleGearTime(int32_t id);
    int32_t GetTrainingProgress() const;
    int32_t GetFittingProgress() const;
    int32_t GetResearchProgress() const;

    int32_t SetTrainee(Unit* unit, int32_t value);
    int32_t IsTrainee(const Unit* unit) const { return (unit != nullptr && m_Occupant.unit == unit) ? 1 : 0; }
    // 1 when the building has no visitor or the unit is it.
    int32_t AcceptsVisitor(const Unit* unit) const;
    void ClearTrainee();
    void ClearWorker() { ClearTrainee(); }
    int32_t AcceptTrainee(Unit* unit);
    int32_t AcceptGearUnit(Unit* unit);
    void EjectOccupant();
    int32_t StartResearch(int32_t technique);
    int32_t StartTechnique(int32_t technique) { return StartResearch(technique); }
    void ClearResearch();
    void ResetTechnique() { ClearResearch(); }
    void CancelResearch();
    // Turns the units docked here (given in dock order) into the batch.
    int32_t StartQueue(uint32_t now);
    void FlushQueue();
    void SetOccupantWarParty(int32_t warParty);
    Unit* SpawnUnit(int32_t kind, int32_t player);
    // What a unit coming out of (or sent onto) the building does next.
    int32_t ChooseUnitAction(Unit* unit);
    // The owner's herd creatures waiting inside join the unit that leaves,
    // up to its kind's herd size.
    void AttachCreatures(Unit* unit);

    // --- Garrison (watchtowers) --------------------------------------------------------------
    void SetGarrison(Unit* unit) { m_pGarrison = unit; }
    Unit* GetGarrison() const { return m_pGarrison; }
    // The garrison attacks, casts, stays in the building or is engaged at
    // range.
    int32_t HasArcherGarrison() const;
    int32_t IsGarrisonOnDuty() const { return HasArcherGarrison(); }
    void EjectGarrison();

    // --- Stables --------------------------------------------------------------------------
    int32_t IsStableFull() const;
    int32_t IsStableEmpty() const;
    int32_t GetStableHorseCount() const;
    int32_t GetStableCreatureCount() const;
    uint32_t GetStabledCount() const;
    int32_t AddHorse(Unit* horse);
    int32_t AcceptHorse(Unit* horse) { return AddHorse(horse); }
    Unit* TakeHorse();
    Unit* ReleaseStableHorse() { return TakeHorse(); }
    const BuildingStableSlot& GetStableSlot(int32_t i) const { return m_StableSlots[i]; }

    // --- Sync record ----------------------------------------------------------------------
    // The 196-byte record of the buildings' sync log.
    void FillSyncRecord(uint8_t out[196]) const;

    // --- Record -----------------------------------------------------------------------------
    int32_t m_Kind = -1;
    int32_t m_State = BUILDING_STATE_UNUSED;
    uint32_t m_StateTime = 0;
    int32_t m_Owner = -1;
    int32_t m_BuildProgress = 0;
    int32_t m_HitPoints = 0;
    int32_t m_TowerPower = 65536;
    float m_FireLevel = 0.0f;
    int32_t m_Burning = 0;
    float m_DamageLevel = 0.0f;  // the look: construction stage or damage level
    int32_t m_Animation = -1;
    uint32_t m_AnimationTime = 0;
    Model* m_pModel = nullptr;
    VisualBuilding* m_pVisual = nullptr;  // the drawn side; null without one
    int32_t m_CreatureCount = 0;
    const DatBuildingsRow* m_pRow = nullptr;
    int32_t m_Group = -1;
    int32_t m_Group2 = -1;
    Unit* m_SlotOccupant[BUILDING_SLOT_COUNT] = {};
    BuildingFireEmitter m_FireEmitters[BUILDING_FIRE_EMITTERS];
    uint32_t m_FireEmitterCount = 0;
    uint32_t m_LastSparkTime = 0;
    uint32_t m_SparkInterval = 0;
    int32_t m_WorkEffects = 0;
    int32_t m_DockEffects = 0;
    uint32_t m_LightningTime = 0;
    uint32_t m_LightningInterval = 0;
    BuildingOccupant m_Occupant;
    int32_t m_UpgradeId = -1;
    int32_t m_UpgradeProgress = 0;
    // The batch queue: a fixed array (batches are small).
    static constexpr uint32_t kQueueCapacity = 16;
    BuildingOccupant m_Queue[kQueueCapacity];
    uint32_t m_QueueCount = 0;
    int32_t m_QueueRunning = 0;
    int32_t m_Highlighted = 0;
    int32_t m_Selected = 0;
    int32_t m_RallySet = 0;
    float m_RallyX = 0.0f, m_RallyY = 0.0f;
    int32_t m_RallyFlagsA = 0, m_RallyFlagsB = 0;
    Building* m_pNextOfKind = nullptr;
    Building* m_pPrevOfKind = nullptr;
    int32_t m_InKindList = 0;
    uint32_t m_Region = 0;
    BuildingFootprint m_Footprint;  // the ground rectangle after rotation
    float m_Rotation = 0.0f;        // about z, radians
    BuildingStableSlot m_StableSlots[BUILDING_STABLE_SLOTS];
    Unit* m_pGarrison = nullptr;
    // A clan-2 tower chosen as the destination of a garrison's teleport.
    int32_t m_TeleportReserved = 0;
    int32_t m_ProducesPeasants = 1;
    int32_t m_HutFlag = 1;
    int32_t m_TowerAttack[9] = {};
    int32_t m_Invincible = 0;
    int32_t m_LastAttacker = -1;
    // The sound event the fire plays (-1 none) and its voice (0 none).
    int32_t m_FireSoundEvent = -1;
    uint32_t m_FireSoundVoice = 0;
    int32_t m_SaveVersion = BUILDING_SAVE_VERSION;
    int32_t m_Placed = 0;  // set once it stands on the map

    // A building of the local player that a command selected or targeted
    // blinks for a moment (drawing only).
    void NotifyOrderTarget();
    // For the local player's building: the minimap flashes at it and, with
    // an entry (-1: none), the entry of the text table (GameFeedback's
    // MessageTable) joins the message list.
    void TellLocalOwner(int32_t table, int32_t entry) const;

private:
    void ResetFields();
    void ReleaseVisual();
    void FileInWorld();
    void UnfileFromWorld();
    void RefreshExtents();
    void RefreshFootprint();
    void TrainOccupant(uint32_t now);
    void ReportShortage(Unit* unit, int32_t rice, int32_t water, bool riceShort, bool waterShort) const;
    void FitOccupantGear(uint32_t now);
    void UpdateResearch(uint32_t now);
    void UpdateQueue(uint32_t now);
    void UpdateStableFades(uint32_t now);
    void ReturnOccupant(const BuildingOccupant& record);
    void FillOccupant(BuildingOccupant& record, Unit* unit) const;
    void Deselect();
    int32_t IsComputerOwned() const;
    int32_t ComputerFactor() const;  // 16.16, 1 + Intelligence / 100 (1.0 for others)
    void ExitPoint(Z_Vector& out) const;
    void LocalToWorld(float lx, float ly, float* x, float* y) const;
    int32_t InKindRange(int32_t completeOnly, int32_t a, int32_t b, int32_t c, int32_t d) const;
};

// The building of a handle; null when its index is 500 or more, when its
// record may be reused (released, or destroyed more than 13 s ago) or
// (unless stale handles are allowed) when the handle's generation is not the
// building's.
Building* GetBuildingFromHandle(uint16_t handle, int32_t allowStale);
