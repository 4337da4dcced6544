// Unit: every mobile thing of the game (soldiers, peasants, heroes, summoned
// and ambient creatures, horses). A unit lives in a slot of the unit
// manager's pool, is given a kind (a row of the Units table) and an owner
// (player 0..9, 9 the neutral player), and carries a model, an order stack,
// health and stamina in 16.16 fixed point and the state of the code that
// acts on it.
//
// Life cycle: free slot (kind -1) -> InitFromType (in use, base order on its
// stack) -> ChangeType any number of times -> a death order on top (dead,
// the corpse stays) -> the stack runs empty -> the manager releases the
// unit in the same turn and returns the slot to its free list.
#pragma once

#include <bit>
#include <cstdint>

#include "Data/DatLoader.h"
#include "Models/TimedVector.h"
#include "UnitsAndBuildings/OrderHandler.h"
#include "UnitsAndBuildings/UnitAttachment.h"
#include "UnitsAndBuildings/UnitSteering.h"
#include "World/SightedObject.h"
#include "z_standard/Z_BitArray.h"
#include "z_standard/Z_BoundBox.h"
#include "z_standard/Z_Color.h"
#include "z_standard/Z_List.h"
#include "z_standard/Z_Matrix.h"
#include "z_standard/Z_PositionInterpolator.h"
#include "z_standard/Z_Quaternion.h"

class BattleGearItem;
struct DamagePackage;
class Building;
class Effect;
class MagicAbility;
class GameObject;
class Path;
class PathGenerator;
class PathingGroup;
class RegionMatrix;
class StaticObject;
class Terrain;
class WorldObject;
class Model;
class Z_File;

constexpr uint32_t UNIT_POOL_CAPACITY = 2000;
constexpr int32_t UNIT_KIND_COUNT = 116;
constexpr int32_t UNIT_TECHNIQUE_COUNT = 70;
constexpr int32_t UNIT_SAVE_VERSION = 104;
constexpr int32_t UNIT_NEUTRAL_OWNER = 9;

// Unit kinds with rules of their own.
enum : int32_t {
    KIND_WARHORSE = 79,
    KIND_WILD_HORSE = 81,
    KIND_HERD_HORSE = 82,
};

// An animation request of an order step: {word 0, state, variant (-1: the
// model chooses), pass during a finishing swing}.
struct AnimRequest
{
    int32_t m_Word0 = 1;
    int32_t State = 0;
    int32_t Variant = -1;
    int32_t PassDuringSwing = 0;
};

// The regions from which a unit's walk to a band spot proved too long; they
// hold while the unit stands in m_Region of the cache.
constexpr uint32_t BAD_REGION_CACHE_SIZE = 16;
struct BadRegionCache
{
    uint16_t m_Regions[BAD_REGION_CACHE_SIZE] = {};
    uint32_t m_Count = 0;
    uint32_t m_Region = 0xFFFF;
};

// The global idle and ready locks of the mission scripts: while set, the
// idle (ready) states play their first entry only.
extern int32_t gUnitIdleLock;
extern int32_t gUnitReadyLock;

// Which of a kind's two team-texture names the units load (0 the first, 1
// the second); the interface sets it with the texture detail.
extern int32_t gUnitTeamTextureSwitch;

// The base between a sighted object and a unit: the kind's Units row, whose
// sight-scale value replaces the sighted root's.
class TypedSightedObject : public SightedObject
{
public:
    float GetSightScale() override;

    const DatUnitsRow* m_pKindData = nullptr;
};

// Each unit of the pool begins a cache line (and takes a whole number of
// them), so the fields the crowd's scans read together share lines.
class alignas(64) Unit : public TypedSightedObject
{
    // The saved game's unit record reads and writes the unit's fields.
    friend class UnitRecord;

public:
    Unit();
    ~Unit() override;

    // --- Virtual operations ---------------------------------------------------
    // 1 when the order stack is empty or its current order is a death order.
    // Asked millions of times a game: defined here, and final, so that calls
    // through a unit inline it.
    int32_t IsDead() final
    {
        const Order* order = GetCurrentOrder();
        return (order == nullptr || IsDeathOrderKind(order->m_Kind) || order->m_Kind == -1) ? 1 : 0;
    }
    int32_t IsHiddenFrom(int32_t player) override;
    // The anchor position while engaged in melee or ranged combat.
    void GetPosition(Z_Vector& out) override;
    int32_t IsAlliedWith(int32_t player) override;
    // The saved-game record: version 103 (no other read), kind, owner and
    // the placement first. Load initialises the slot for the kind and owner,
    // reads the rest and puts the unit back into the world; links to other
    // objects are restored by RelinkAfterLoad once the section is read. 0 on
    // a short or invalid record. With final 0 a building or world object not
    // found (read later in a saved game) keeps its saved handle for a later
    // final pass instead of being forgotten.
    int32_t Load(Z_File& file) override;
    int32_t Save(Z_File& file) override;
    void RelinkAfterLoad(int32_t final = 1);
    // Reads one record as Load would, touching no unit: false where Load
    // would refuse it for its layout, version, kind, owner, order stack,
    // word count or attackers. The owner is given back.
    static bool SkipRecord(Z_File& file, int32_t* owner);

    // --- Life cycle -------------------------------------------------------------
    // Every field to its free-slot state.
    void Reset();
    // Initialises the slot as a unit of the kind for the owner at the
    // transform (orientation and position). With placeInWorld 0 (a saved
    // game restores the unit afterwards) the order stack, the model, the
    // grid tree and the proximity index are left alone.
    void InitFromType(int32_t kind, int32_t owner, const Z_Matrix& transform, int32_t placeInWorld);
    // Morph; a new owner below 0 keeps the owner. Nothing for a dead unit.
    void ChangeType(int32_t kind, int32_t owner);
    // Undoes every registration; the slot is free afterwards.
    void Release();

    // --- Placement and movement ----------------------------------------------------
    void SetPosition(float x, float y, float dz);
    void SetPositionOnGround(const Z_Vector& position);
    void SetPositionExact(const Z_Vector& position);
    // The model step's root motion: the local displacement turned by the
    // heading plus the world displacement; a carried rider moves along.
    void MoveBy(const Z_Vector& local, const Z_Vector& world);
    float GetHeading() const;
    // The drawing box from the position.
    void UpdateBounds();

    // --- Motion: path, steering body, goal marker, walk and run ---------------------
    // Unit creation: no path, the generator of the unit's pathing category,
    // the steering body with its parameters, no group.
    void InitMotion();
    void FreeSteering();
    // Every motion field to its free-slot state (the look-ahead, line and
    // formation flags set).
    void ResetMotion();
    // The footprint radius from the footprint half-extents.
    void UpdateFootprintRadius();
    // The horse's footprint radius while riding, else the unit's own: stop
    // distance, spot radius and avoidance radius of every move.
    float GetFootprintRadius() const { return m_pMount != nullptr ? m_pMount->m_FootprintRadius : m_FootprintRadius; }
    // The pathing category (0..3) of the horse's kind while riding, else of
    // the unit's kind.
    int32_t GetPathingCategory() const;
    // The passable-cell matrix of that category (of the horse only while
    // m_Riding is set); null without a loaded level.
    const RegionMatrix* GetPassabilityMatrix() const;
    // Frees the current path and plans a new one; after a plan the steering
    // target and the building look-ahead are refreshed.
    Path* Replan(const Z_Vector& from, const Z_Vector& to, PathGenerator* generator, int32_t skipReachCheck);
    // Pops the current node: 1 when another node follows, 0 when the path
    // is empty (or there is none).
    int32_t AdvancePathNode();
    // Frees the path, clears m_GroupArrived and removes the goal markers.
    void ClearPath();
    // Files the goal marker at (x, y, 0) under the unit's pool index.
    void SetGoalMarker(const Z_Vector& point);
    // Takes the unit's goal marker, and its horse's while riding, out of the
    // goal-marker index.
    void RemoveGoalMarkers();
    int32_t IsGoalMarkerFiled() const { return m_GoalMarker.IsInProximityIndex(); }
    // The steering body's maximum speed (0 before InitMotion).
    float GetSteerMaxSpeed() const { return m_pSteering != nullptr ? m_pSteering->GetMaxSpeed() : 0.0f; }
    // Keeps a moved position inside [0, W - 0.1] x [0, H - 0.1] and on a
    // passable cell: the nearest passable point, else the nearest free spot
    // within 500, else the position is clamped onto the map (KeepOnMap) or
    // kept (KeepOnPassableCell). The PrevPos forms work on m_PrevPos and
    // leave the line check alone.
    void KeepOnMap(Z_Vector& position);
    void KeepOnPassableCell(Z_Vector& position);
    void KeepPrevPosOnMap();
    void KeepPrevPosOnPassableCell();
    // The move step's speed limit for the mover: run or walk speed.
    void SelectMoveSpeed(Unit* mover, Order* order, GameObject* target, int32_t near, float distance);
    // Walk (28) or run (20) with hysteresis: running starts at 1.4 and ends
    // at 1.1 times the walk speed.
    void SelectMoveAnimation(Unit* mover, Order* order);
    // Slope, water and terrain-type factor of the ground ahead of the mover,
    // in [0, 10].
    float GetTerrainSpeedFactor(Unit* mover);
    // The playback rate that makes the root motion cover the steering speed
    // times the terrain factor.
    void UpdateMoveAnimationRate(Unit* mover);
    // The height of the terrain at (x, y), 0 without one: the unit's
    // motion reads it where it stands several times a turn.
    float GetGroundHeightAt(const Terrain* terrain, float x, float y) const;
    // The fallback of an animation state (-1 none).
    static int32_t GetAnimationFallback(int32_t state);
    // Health below the world's wounded percentage of the maximum.
    int32_t IsBadlyWounded() const;
    // 1 when the order below the current move needs the unit at the exact
    // goal.
    int32_t IsMoveForTask();
    // Neither the ground nor a building between the points, seen from the
    // unit's eye height; with ranged set a building containing `to` does not
    // block.
    int32_t HasClearLine(const Z_Vector& from, const Z_Vector& to, int32_t ranged);
    int32_t HasLineOfSight(const Z_Vector& point, int32_t ranged);

    // --- Steering -----------------------------------------------------------------------
    // One turn of steering of the mover toward the current node (or the
    // formation point), with avoidance; turns the unit toward its velocity.
    void Steer(Unit* mover);
    void UpdateSteerTarget();
    void CheckLine(int32_t forced);
    void CheckObstacles();
    void AvoidBuildings();
    void DetourAroundBuilding(Building* building);
    int32_t IsCornerBlocked(const Z_Vector& node);
    int32_t IsOnDetourNode() const;
    void AfterPathChange();

    // --- Per-turn steps -------------------------------------------------------------
    void UpdateModel(uint32_t now);
    void AdvanceModel(uint32_t now);
    void Update(uint32_t now);
    int32_t IsHeld();

    // --- Orders -----------------------------------------------------------------------
    int32_t AddOrder(const Order& order);
    int32_t QueueOrder(const Order& order);
    int32_t PushOrder(const Order& order, int32_t suppress);
    void FinishOrder();
    void ClearOrders();
    void DeferOrder(const Order& order);
    // A command for a unit that walks in a pathing group waits in the
    // unit's pending slot (a later command replaces it) until the group
    // starts its members' commands together, before the units' step of the
    // next game turn; a unit that left its group starts it in its own step.
    // Nothing for a unit in no group.
    void SetPendingOrder(const Order& order);
    // Gives the pending command as the command would have been given at
    // once (kept back while a melee begins); nothing without one.
    void StartPendingOrder();
    void DropPendingOrder();
    int32_t HasPendingOrder() const { return m_HasPendingOrder; }
    const Order& GetPendingOrder() const { return m_PendingOrder; }
    // Gives a stored command: a move or an attack through its issue
    // operation (dropped when its target is gone), any other by AddOrder.
    void GiveStoredOrder(const Order& order);
    // Ends the unit's simulation: its order stack is killed.
    void Kill();
    int32_t GetOrderCount() const { return m_Orders.GetSize(); }
    int32_t GetFreeOrderSlots() const { return m_Orders.GetMaxSize() - m_Orders.GetSize(); }
    // The current order; null when the stack holds none.
    const Order* GetCurrentOrder() const
    {
        const OrderNode* n = m_Orders.GetCurrent();
        return n != nullptr ? &n->order : nullptr;
    }
    Order* GetCurrentOrder()
    {
        OrderNode* n = m_Orders.GetCurrent();
        return n != nullptr ? &n->order : nullptr;
    }
    const Order* GetOrderBelow() const;
    const Order* GetOrderAt(int32_t index) const;
    Order* GetOrderAt(int32_t index);
    int32_t HasOrder(int32_t kind) const { return FindOrder(kind, 1) >= 0 ? 1 : 0; }
    int32_t FindOrder(int32_t kind, int32_t fromTop) const;
    int32_t IsDoingOrder(int32_t kind) const;
    int32_t IsBusy();
    int32_t IsCurrentOrderBlocking();
    void ResetCurrentPriority();
    void EndEngagement();
    void ClearLeash();
    int32_t GetCurrentOrderKind() const
    {
        const Order* o = GetCurrentOrder();
        return o != nullptr ? o->m_Kind : -1;
    }

    // --- Links -------------------------------------------------------------------------
    void DropPath();
    void ReleaseBuildingSlot();
    void ReleaseTargetBuilding();
    void DetachFromWorldObject();
    // 1 when the unit holds (or now reserves) the free slot of the building
    // nearest it; 0 when the building has none free.
    int32_t ReserveBuildingSlot(Building* building);
    void AttachToWorldObject(WorldObject* object);
    // The target building exists, has this unit as its trainee and a unit
    // kind to produce.
    int32_t IsTrainingAtTarget();
    // The horse marker nearest the unit whose value is 0, 1 or the value;
    // null when none.
    StaticObject* FindMarkerState0() const;
    StaticObject* FindMarkerState1() const;
    StaticObject* FindMarkerOfValue(int32_t value) const;
    void SetHorseClan(int32_t clan) { m_HorseClan = clan; }
    int32_t GetHorseClan() const { return m_HorseClan; }
    int32_t HasStable() const { return m_StableHandle != 0xFFFF ? 1 : 0; }
    // Horses: the Clans row of the harness they wear; others their own.
    const DatClansRow* GetHorseClanData() const;
    int32_t PairWith(Unit* other);
    int32_t AcceptPair(int32_t accept, Unit* unit);
    void Unpair();
    int32_t IsPaired() const { return m_PairedBy != nullptr ? 1 : 0; }
    int32_t IsPairedWith(const Unit* unit) const { return m_PairedWith == unit ? 1 : 0; }
    void SetAvoidBuildings(int32_t flag) { m_AvoidBuildings = flag; }
    // Off: the unit neither blocks other units (steering, free spots) nor
    // steers around them; on at init.
    void SetCollision(int32_t on) { m_Collision = on != 0 ? 1 : 0; }
    int32_t HasCollision() const { return m_Collision; }
    void EndMelee();
    void EndRanged();

    // --- Loads -------------------------------------------------------------------------
    uint32_t GetRiceCapacity() const;
    uint32_t GetWaterCapacity() const;
    void SetRice(uint32_t amount);
    void SetWater(uint32_t amount);
    void AddRice(uint32_t amount);
    void AddWater(uint32_t amount);
    void TakeRice(uint32_t amount);
    void TakeWater(uint32_t amount);
    uint32_t GetRice() const { return m_Rice; }
    uint32_t GetWater() const { return m_Water; }
    // A world object of kind 55 (rice) or 50 (water) on the ground holding
    // the amount (thousandths); null when none could be made.
    WorldObject* DropRicePile(uint32_t amount);
    WorldObject* DropWaterPile(uint32_t amount);
    WorldObject* DropRicePileAt(uint32_t amount, float x, float y);
    WorldObject* DropWaterPileAt(uint32_t amount, float x, float y);
    // A peasant drops what it carries, then the load of the horse it leads
    // in piles of at most the pile kind's capacity.
    void DropAllWater();
    void DropAllRice();
    // What a peasant's loads become when an order of the kind begins.
    void OnOrderChangeLoads(const Order* order);

    // --- Animation ------------------------------------------------------------------------
    void SetAnimation(const AnimRequest& request);
    // The state the unit really plays for a requested one (-1: none).
    int32_t ChooseAnimation(int32_t state);
    // The same, with the wounded test asked at most once across the calls
    // that share *wounded (-1 before it is known, then 0 or 1).
    int32_t ChooseAnimation(int32_t state, int32_t* wounded);
    void PlaceOnGround();
    // The height the unit's situation asks for at (x, y).
    float GroundHeight(float x, float y, float offset) const;
    // Inside a building that shows its occupant: the tower top's height
    // (hard point 8 of a watchtower, else 0) plus the model's ground offset.
    float InBuildingHeight() const;
    void SetPlaybackFactor(float factor);
    void ApplyPlaybackRate();
    int32_t GetAnimation() const;
    int32_t GetAnimationEntry() const;
    int32_t GetAnimationStateCount() const;
    int32_t IsAnimationDone() const;
    // The playback passed the end of the current animation in the last model
    // step: a repeating animation that has just wrapped round (never set
    // for one that plays once, which IsAnimationDone tells).
    int32_t IsAnimationEnded() const;
    float GetAnimationPosition() const;
    float GetGroundOffset() const;
    // The height of the offset of the model's first attached child (0
    // without one).
    float GetDrawGroundOffset() const;
    // Length in ms of the current state's entry, the playback position set
    // to a fraction (clamped to 0..1), and the root motion of the current
    // animation: whole, per second of a state's entry and at a fraction.
    float GetAnimationDuration() const;
    // The model's transition switch (a horse's is off while a rider mounts
    // it); 0 without a model.
    void SetModelFlag(int32_t value);
    int32_t GetModelFlag() const;
    void SetAnimationPosition(float fraction);
    void GetRootDisplacement(Z_Vector& out) const;
    void GetRootVelocity(int32_t state, int32_t entry, Z_Vector& out) const;
    void GetRootPositionAt(float fraction, Z_Vector& out) const;
    float GetPlaybackRate() const;
    // --- Model look-ups ---------------------------------------------------------
    // 1 and the event's position (0..1) when the current animation has that
    // event, else 0; the event's time into the animation in ms (0 without it).
    int32_t GetAnimationEventTime(int32_t event, float* out) const;
    float GetAnimationEventMs(int32_t event) const;
    // The world position of the first model bone whose flag word has the bit
    // (0..31); 0 and a zero vector when none has it.
    int32_t GetBonePosition(uint32_t bit, Z_Vector& out) const;
    int32_t GetBonePosition2D(uint32_t bit, float* x, float* y) const;
    // The drawing position moved as MoveBy moves the position, with the
    // orientation of the previous turn as heading; then put on the ground.
    void MoveDrawPosition(const Z_Vector& local, const Z_Vector& world);
    void PlaceDrawPositionOnGround();
    // The mission scripts' mount: the unit sits on the horse at once.
    void MountAtOnce(uint16_t horseHandle);
    // Slides: the first (slide) and second (nudge) interpolators, of the
    // horse while riding.
    void StartSlide(const Z_Vector& offset, uint32_t clock, uint32_t duration, uint32_t delay);
    void StopSlide();
    uint32_t GetSlideTimeLeft() const;
    void GetSlideStep(Z_Vector& out, uint32_t clock);
    // The second interpolator; refused (0) for a unit that cannot be
    // ordered, and without effect (1) for one an ability pins.
    int32_t StartNudge(const Z_Vector& offset, uint32_t clock, uint32_t duration, uint32_t delay);
    uint32_t GetNudgeTimeLeft() const;
    // This frame's displacement of the slide and of the nudge.
    void GetSlideFrameStep(Z_Vector& out, uint32_t clock);
    void GetNudgeFrameStep(Z_Vector& out, uint32_t clock);
    void StopNudge();
    void GetNudgeStep(Z_Vector& out, uint32_t clock);
    // Keeps the model's base texture (not for horses) and loads the owner's
    // team-colour copy of the kind's team texture, then gives the model's
    // material both.
    void LoadTeamTextures();
    // Whether the unit is drawn in its owner's colour: every unit a player
    // (not the neutral one) owns but the horses (whose coat is their look),
    // and the kinds of the clans whoever owns them (clan 4's only for its
    // kinds 66 and 68).
    bool WearsTeamColour() const;
    // The model instance; null for a kind without a model.
    Model* GetModel() const { return m_pModel; }

    // --- Small operations -----------------------------------------------------------------
    void LearnTechniques(int32_t player);
    void GetThrow(int32_t* flag, Z_Vector* direction, float* strength) const;
    float GetMarkerFade() const;
    // 1 and the building's top (hardpoint 8) when it is a watchtower.
    int32_t GetTowerTopPosition(Building* building, Z_Vector& out) const;
    int32_t IsKind19() const { return m_Kind == 19 ? 1 : 0; }
    int32_t IsLedByPeasant() const;

    // --- Simple orders ----------------------------------------------------------------
    // The unit takes its rest stance (and its horse its own) and stops.
    void TakeRestStance();
    // While the unit plays its ranged attack (state 2) and is alive: fills
    // the follow-up with a finishing swing at the current order's priority,
    // ends the ranged engagement and answers 1; else 0.
    int32_t MakeFinishSwing(Order* followUp);
    // The current order's priority (0 without orders).
    int32_t GetOrderPriority() const;
    // How two units rank for target choice: by the target rank of their
    // kinds, and by health where the ranks are equal (the healthier first).
    // 1 when a ranks above b, -1 below, 0 when they rank the same.
    static int32_t ComparePriority(const Unit* a, const Unit* b);
    static int32_t ComparePriorityReverse(const Unit* a, const Unit* b) { return -ComparePriority(a, b); }
    // The stance to return to, from the current animation, whether the unit
    // rides, can fight in melee and is in its owner's selection.
    int32_t GetIdleAnimation();
    // The kind fights in melee (its ranged weapon otherwise).
    int32_t CanMelee() const;

    // --- Move order --------------------------------------------------------------------
    // Gives a move to the point (nothing while docked): a re-issue within
    // 0.25 of the current running move's goal changes nothing, a click within
    // 1.5 of a placement being walked to only marks that placement direct;
    // otherwise combat, the target building and the pairing are released and
    // the move replaces the queue. 1 when the unit has the move.
    int32_t IssueMove(float x, float y, int32_t direct, int32_t modifier, int32_t priority, float stopDistance,
                      OrderCallback done, int32_t argument);
    int32_t IssueMove(const Z_Vector& point, int32_t direct, int32_t modifier, int32_t priority, float stopDistance,
                      OrderCallback done, int32_t argument);
    // A move toward an object whose goal follows the object.
    int32_t IssueMoveToObject(GameObject* target, int32_t direct, int32_t modifier, int32_t priority,
                              float stopDistance, OrderCallback done, int32_t argument);
    // Kept as the pending order of a unit in a pathing group.
    void SetPendingMove(float x, float y, int32_t direct, int32_t modifier, int32_t priority, float stopDistance,
                        OrderCallback done, int32_t argument);
    // Kept as the deferred order while the first swings of a melee run.
    void DeferMove(float x, float y, int32_t direct, int32_t modifier, int32_t priority, float stopDistance,
                   OrderCallback done, int32_t argument);
    // Pushed over the current order: with the start callback run (and no
    // dead check or path clearing), quietly, or toward an object.
    int32_t PushMoveToPoint(float x, float y, int32_t direct, int32_t modifier, int32_t priority, float stopDistance,
                            OrderCallback done, int32_t argument);
    int32_t PushMoveToPointQuiet(float x, float y, int32_t direct, int32_t modifier, int32_t priority,
                                 float stopDistance, OrderCallback done, int32_t argument);
    int32_t PushMoveToObject(GameObject* target, int32_t direct, int32_t modifier, int32_t priority, float stopDistance,
                             OrderCallback done, int32_t argument);
    // Runs after the queued orders.
    int32_t QueueMove(float x, float y, int32_t direct, int32_t modifier, int32_t priority, float stopDistance,
                      OrderCallback done, int32_t argument);
    // An enemy unit or building inside the box of half-size 0.7 x sight range.
    int32_t IsEnemyNear();
    // A guard's walk whose target lies beyond reach of its leash anchor.
    int32_t IsTargetOutsideLeash(GameObject* target);
    // The planning of the move step toward a point and toward an object; 0
    // when the step stops for this turn (the order may have finished).
    int32_t PlanToPoint(Unit* mover, const Z_Vector& goal);
    int32_t PlanToObject(Unit* mover, GameObject* target, int32_t* near);
    // A new stopping spot next to the object and a path to it; 0 when none.
    int32_t RetargetNearObject(Order* order, Unit* mover, GameObject* target);
    // A melee fighter: fights in melee and has not switched to its ranged
    // weapon.
    int32_t IsMeleeFighter() const { return (CanMelee() && !m_UseRanged) ? 1 : 0; }

    // --- Attack order and engagement ----------------------------------------------------
    // The attack's entry points. The four integers are the direct flag, the
    // modifier, the priority (0 becomes 1) and the automatic flag. Issue
    // replaces the queue, Push runs over the current order (which resumes
    // afterwards), Queue runs after the queued orders and Defer keeps the
    // command until the first swings of a melee are over. Nothing for a dead
    // unit or a warhorse that carries a rider; Issue refuses an allied unit
    // or building. 1 when the order was given.
    int32_t IssueAttack(GameObject* target, int32_t direct, int32_t modifier, int32_t priority, int32_t automatic);
    int32_t IssueAttackGround(float x, float y, int32_t direct, int32_t modifier, int32_t priority, int32_t automatic);
    int32_t PushAttack(GameObject* target, int32_t direct, int32_t modifier, int32_t priority, int32_t automatic);
    int32_t QueueAttack(GameObject* target, int32_t direct, int32_t modifier, int32_t priority, int32_t automatic);
    int32_t QueueAttackGround(float x, float y, int32_t direct, int32_t modifier, int32_t priority, int32_t automatic);
    int32_t DeferAttack(GameObject* target, int32_t direct, int32_t modifier, int32_t priority, int32_t automatic);
    int32_t DeferAttackGround(float x, float y, int32_t direct, int32_t modifier, int32_t priority, int32_t automatic);
    // The pending forms of a unit in a pathing group (SetPendingOrder).
    int32_t SetPendingAttack(GameObject* target, int32_t direct, int32_t modifier, int32_t priority,
                             int32_t automatic);
    int32_t SetPendingAttackGround(float x, float y, int32_t direct, int32_t modifier, int32_t priority,
                                   int32_t automatic);
    // The steps of the attack order (kind 3) and of the finishing swing (26).
    void StepAttack(uint32_t now);
    void StepFinishSwing(uint32_t now);
    // A command given in combat: m_OrderFlag keeps the unit from turning on
    // its attackers for 3000 ms (800 ms when badly wounded).
    void SetOrderFlag(uint32_t now);
    void ClearOrderFlag();
    // The pre-steps of every turn: the order flag's expiry, then the re-issue
    // of a command deferred during the first 1600 ms of a melee.
    void UpdateOrderFlag(uint32_t now);
    void ReissueDeferredOrder(uint32_t now);
    // A guard (priority 3) stays within its leash of the guarded unit,
    // building or point; every other priority passes.
    int32_t IsWithinLeash();
    // The approach of the attack step by target class.
    void ApproachUnit(Unit* target);
    void ApproachBuilding(Building* target);
    void ApproachObject(GameObject* target);
    void ApproachPoint(float x, float y);

    // --- Target acquisition and calls for help ------------------------------------------
    // The per-turn scan (forced 0, every sixth turn) and the scan after a kill
    // (forced 1).
    void AcquireTarget(int32_t forced);
    // Scores the enemy units in range and attacks the best (ChooseTarget).
    void ScanForTargets();
    void ChooseTarget();
    // The nearest attackable enemy building in range.
    void AcquireBuildingTarget();
    // Support units: the most wounded ally in range gets the unit's spell.
    void AcquireAbilityTarget();
    // Finishes a current automatic attack (not direct), or a move pushed over
    // one, and ends both engagements; nothing while engaged.
    void DropAutomaticAttack();
    // A hit from the attacker: strike back and call for help.
    void OnAttacked(Unit* attacker);
    // The units around this one (and around each of them) attack the
    // attacker.
    void CallForHelp(Unit* attacker);
    // An attack on a building: the units of the building's side in the square
    // of the half size around it that may answer attack the attacker.
    static void AnswerBuildingAttack(GameObject* building, int32_t owner, Unit* attacker, float halfSize);

    // --- Melee and ranged engagement ----------------------------------------------------
    // Starts a melee on the object: the unit stands at its anchor and a unit
    // target counts it among its attackers and answers with a melee of its
    // own. Nothing when either is dead, the unit is inside a building or is a
    // horse, or the target's attackers are full.
    void BeginMelee(GameObject* target);
    // Starts shooting at the object (or the point) from the unit's anchor.
    void BeginRanged(GameObject* target);
    void BeginRangedAtPoint(float x, float y);
    // The engaged branches of the attack step.
    void StepMelee(GameObject* target);
    void StepRanged(GameObject* target);
    void StepRangedAtPoint();
    // The living attacker with the lowest health (the first found on a tie);
    // null when none.
    Unit* GetWeakestAttacker();
    // The current order answers a melee: kind 0, 3, 29, 31, 40, 43 or 44.
    int32_t IsFightingBack() const;
    // The unit is using an ability that makes its user no target (its
    // current order is the use-ability order of such an ability).
    int32_t IsUntargetableNow() const;
    // A one-on-one melee between two units on foot.
    int32_t IsInDuel();
    // The defender arranges its attackers on a ring of its maximum number of
    // slots around itself.
    void ArrangeAttackers();
    void SeparateFromNeighbour();
    void SlideTowardBuildingSlot();
    // 0 the melee animation, 2 the ranged one (each the gear's own when it
    // names one); requested only when it differs from the current one.
    void SetCombatAnimation(int32_t which);
    // The units fighting this one in melee: added once each, released or
    // dead ones purged, counted; the most this unit's kind (its horse's while
    // riding) lets fight it at once (at most 16).
    void AddAttacker(Unit* unit);
    void RemoveAttacker(const Unit* unit);
    void PurgeAttackers();
    int32_t GetAttackerCount() const { return static_cast<int32_t>(m_Attackers.GetCount()); }
    int32_t GetMaxAttackers() const;
    // The margin added to reach distances for a target, by its class: a
    // unit's footprint radius; a building's larger footprint half-extent
    // x 1.4142135 x 2; a world object's larger bounding-box half-extent in x
    // and y x 4; 2 for a static object of the blocking kind (70), else 0.
    static float GetTargetRadius(const GameObject* target);

    // --- Facing -------------------------------------------------------------------------
    // The orientation applied to (0, 1, 0), made horizontal: asked by every
    // walking unit's steps each turn, the cached vector while the orientation
    // stays, else worked out anew.
    void GetForward(Z_Vector& out) const
    {
        if (m_ForwardCache.key.Changed(m_Orientation))
            ComputeForward();
        out = m_ForwardCache.forward;
    }
    // Turns toward the horizontal direction: at most the kind's turn per call
    // with the limit set, exactly without it. A rider turns its mount.
    void TurnToward(const Z_Vector& direction, int32_t limit);
    void FacePoint(float x, float y, int32_t limit);
    // The largest turn of one TurnToward call with the limit (radians).
    float GetMaxTurn() const;
    // The direction of a flight: away from the threat point; while moving,
    // toward the move's goal turned by the angle between the two, capped at
    // one degree; without a threat a gUnitRand direction.
    void GetFleeDirection(const Z_Vector* threat, Z_Vector& out);

    // --- Presentation (frame, drawing, effects, loop sounds) -----------------------------
    // The frame step of a unit in view at the drawing time: opacity, the
    // model brought to the time, the drawing orientation between turns.
    void UpdateFrame(uint32_t frameTime);
    void AdvanceModelFrame(uint32_t frameTime);
    // Draws the unit (nothing at alpha 0); first as a silhouette in its
    // owner's colour through a building that hides it, when see-behind is on.
    void Draw(uint32_t frameTime);
    // The unit drawing's see-behind switch (on at program start).
    static void SetSeeBehind(int32_t on);
    static int32_t IsSeeBehindOn();
    // The building the unit's silhouette is drawn through: the first that
    // hides the middle of its drawing box from the camera's eye; null when
    // none does, see-behind is off, or the unit is camouflaged and not
    // allied with the local player.
    Building* GetSilhouetteOccluder() const;
    // For a unit of the local player: every static object in view that
    // leaves remains (trees) and stands between the camera's eye and the
    // unit's sight position (lowered by the ground offset) fades while it
    // hides the unit.
    void FadeHidingObjects(uint32_t frameTime);
    // The opacity from the fog, the corpse, dock and spawn fades, camouflage
    // and a horse's timed fade, into m_Alpha.
    void ComputeAlpha(uint32_t drawTime);
    float GetDockFade(uint32_t drawTime) const;
    // 1 without a spawn fade; a start in the future is cleared.
    float GetSpawnFade(uint32_t drawTime);
    int32_t IsFading(uint32_t drawTime) const;
    int32_t IsTranslucent() const;
    // Grey level of a dead body darkening after its death animation, 1
    // otherwise; alpha m_Alpha.
    Z_Color GetCorpseColour(uint32_t drawTime);
    // Timed fades of horses, mounted kinds and ambient creatures only.
    void StartFadeIn(uint32_t duration, uint32_t now);
    void StartFadeOut(uint32_t duration, uint32_t now);
    // The per-turn effect step: wake, harness, dust, damage over time, else
    // the attached effect released (and the withering loss applied).
    void EffectStep(uint32_t now);
    void SetAttachedEffect(int32_t effect, const Z_Vector& point, int32_t attach);
    // Where a led horse's harness shows: its model's "Bone Head" bone at the
    // unit's transform, or the position when the model has no such bone.
    Z_Vector GetHarnessPoint() const;
    void ReleaseAttachedEffect();
    // The per-turn loop-sound step: gallop, walk and water sounds.
    void LoopSoundStep();
    // Both steps, in that order, reading the water under the unit once.
    void PresentationSteps(uint32_t now);
    void PlayLoopSound(int32_t sound, float fade);
    void StopLoopSound(float fade);
    // A horse's lean on the ground under the position: the orientation is
    // rebuilt and the height set to the ground plus the ground offset.
    void AlignToSlope(Z_Vector& position, Z_Quaternion& orientation) const;
    // Seats the rider on the carrier: at the drawing transform with draw
    // set, else at the simulated one.
    static void AttachRider(Unit* carrier, Unit* rider, int32_t draw);
    // The velocity and speed of the animation chosen.
    void UpdateAnimSpeed();
    int32_t HasSpecialCoat() const { return m_TextureSet == 10 ? 1 : 0; }
    // The coat (texture set) applied to the model; the base and team
    // textures taken again.
    void SetTextureSet(int32_t set);
    // The drawing forward vector's angle in the ground plane (shadows).
    float GetDrawHeading() const;
    // Pick tests against the model's hit boxes (a box whose top lies below
    // the ground under its centre is skipped); a model without hit boxes is
    // tested by its drawing box. distance: along the ray, in multiples of
    // direction.
    int32_t HitByRay(const Z_Vector& start, const Z_Vector& direction, float* distance) const;
    int32_t InScreenRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const;
    // Hit box `part` of the model placed on its bone, in world space at the
    // drawing transform and lowered by the ground offset; 0 when none.
    int32_t GetPartBox(uint32_t part, Z_OrientedBox& out) const;
    uint32_t GetPartCount() const;

    // --- Statistics (from the kind's row) --------------------------------------------
    int32_t GetMaxHealth() const;
    float GetStartHealthFraction() const;
    int32_t GetMaxStamina() const;
    int32_t GetStartStamina() const;
    int32_t GetSightRange() const;
    int32_t GetClan() const;
    float GetShadowRadius() const;
    float GetTechniqueModifier(int32_t key, int32_t multiply) const;
    // Any technique bit is set (the technique look-ups have nothing to do
    // otherwise).
    int32_t HasLearnedAnyTechnique() const;
    int32_t HasTechniqueFor(int32_t key) const;
    // Caches the six reciprocals 1 / damage factor of the kind's row (0 for
    // a factor of 0), which the computer players read by damage type.
    void ComputeRates();
    float GetInverseDamageFactor(int32_t type) const;
    float GetStaminaRegen() const;
    float GetRegenCap() const;
    float GetHealthRegen() const;
    // Damage type 0..5 (others 1.0), with the kind's technique modifiers.
    float GetDamageFactor(int32_t type) const;
    int32_t GetCommand(int32_t slot) const;
    int32_t HasCommand(int32_t id) const;
    int32_t GetSpecialCommand() const;
    int32_t CanLeadHorses() const;
    int32_t CanBeConsumed() const;
    int32_t CanConsume() const;
    int32_t GetBuildingEntryFlag() const;
    int32_t GetInnateAbility() const;
    int32_t GetDefaultBattleGear() const;
    // The attack animations the ability of the battle gear in use names:
    // melee 0 when none (and for a unit not of kind 91 in melee with
    // something other than a unit), ranged 2 when none.
    int32_t GetGearMeleeAnimation() const;
    int32_t GetGearRangedAnimation() const;
    float GetUphillFactor() const;
    float GetDownhillFactor() const;
    float GetTerrainTypeFactor(int32_t terrainType) const;
    float GetWaterFactor() const;
    float GetAbilityBonus() const;
    // Weapons: selector 0 primary, 1 secondary; a missing weapon gives the
    // getter's default. A target height of null means none.
    int32_t GetPrimaryWeapon() const;
    int32_t GetSecondaryWeapon() const;
    int32_t GetWeaponId(int32_t selector) const;
    int32_t HasWeapon(int32_t selector) const;
    float GetWeaponDamage(int32_t selector, const float* targetHeight) const;
    float GetWeaponStaminaDamage(int32_t selector, const float* targetHeight) const;
    float GetWeaponRate(int32_t selector) const;
    int32_t GetWeaponDamageType(int32_t selector) const;
    void GetWeaponRange(float* minimum, float* maximum) const;
    void GetWeaponRange2(float* minimum, float* maximum) const;
    float GetWeaponMaxRange() const;
    float GetWeaponMinRange2() const;
    float GetWeaponMaxRange2() const;
    float GetWeaponRiderFraction(int32_t selector) const;
    int32_t HasWeaponProjectile(int32_t selector) const;
    int32_t GetWeaponProjectile(int32_t selector) const;
    int32_t GetWeaponFlag(int32_t selector) const;
    int32_t GetWeaponHeightMode(int32_t selector) const;
    float GetWeaponSplash(int32_t selector) const;
    int32_t GetWeaponYinRate(int32_t selector) const;
    int32_t GetWeaponYangRate(int32_t selector) const;
    int32_t IsUnarmed() const;
    // The combat-stats record of the weapon (selector 0 primary, 1
    // secondary) as a damage package for a target at that height: health
    // and stamina damage, weapon, damage type, splash radius, words 20, 21
    // and 25 (hits allies, full strength, over time), words 3 and 5 (the
    // drains; -1.0 without a weapon), the over-time duration (word 26 in
    // 16.16) and the rate word, which doubles as the fire a hit adds.
    void ComputeDamagePackage(DamagePackage& out, int32_t selector, float targetHeight) const;

    // --- Queries -----------------------------------------------------------------------
    int32_t GetKindId() const { return m_Kind; }
    int32_t GetOwner() const { return m_Owner; }
    int32_t IsMountedType() const;
    int32_t GetMountKind() const;
    int32_t IsHorseKind() const;
    Unit* GetMount() const { return m_pMount; }
    // The horse this unit has claimed (set while it rides it, too).
    Unit* GetReservedHorse() const { return m_pClaimedHorse; }
    Unit* GetRider() const { return m_pClaimingRider; }
    Unit* GetCarried() const { return m_pRider; }
    int32_t IsRunning() const;
    int32_t IsAvailable();
    int32_t IsInUse() const { return m_Kind >= 0 ? 1 : 0; }
    int32_t IsEngaged() const { return (m_MeleeEngaged || m_RangedEngaged) ? 1 : 0; }
    // The unit takes orders from its owner: not while docked, nor while the
    // ability of its battle gear in use forbids orders or plays the
    // animation that locks it.
    int32_t CanBeOrdered();
    // An ability pins the unit's ground (it then blocks even its owner's
    // buildings).
    int32_t HasPinningAbility();
    // The kind sees over sight-blocking ground.
    int32_t IgnoresSightObstacles() const;

    // --- Battle gear and abilities -------------------------------------------------
    // The gear slot: of the mount reached through m_pMount while riding,
    // else the unit's own; none without gear.
    BattleGearItem* GetBattleGear() const;
    // The gear's ability while the gear is in use; none otherwise.
    MagicAbility* GetGearAbilityInUse() const;
    // Drops any gear, then takes a record for the gear id (off).
    void EquipBattleGear(int32_t gearId);
    // Returns the gear record to its pool.
    void DropBattleGear();
    // The gear switch, kept equal on the unit, its carried rider and its
    // mounts.
    void SetBattleGearActive(int32_t value);
    // Switches gear that is on off at once (a unit carrying a rider passes
    // this to the rider): a running ability order finishes and the unit takes
    // its rest stance. Nothing for a dead unit or without gear.
    void DeactivateBattleGear(int32_t fromCommand);
    // The gear is in use, its ability stays on after use, is not always on
    // and has no projectile in flight.
    int32_t IsGearSustained() const;
    // A sustained gear is switched off (a running ability order finishes and
    // the unit, unless a horse, takes its rest stance).
    void PutAwayBattleGear();
    // Switches off the gear (when its ability holds the unit and runs) and
    // every own active ability that holds the unit in place.
    void ReleaseHoldingAbilities();
    // The unit carries gear 14 and it is in use (no instant death, no hit).
    int32_t IsUsingGear14() const;
    // --- Building orders ---------------------------------------------------------------
    // A unit inside a building whose stack lost every building order gets
    // ORDER_STAY_IN_BUILDING back (its ranged engagement ends).
    void KeepBuildingOrder();
    // A clan-2 tower's garrison moves to the complete watchtower whose door
    // lies at the tower's gather point (or that tower's garrison is sent
    // out when it has one).
    void TryTowerTeleport(Building* tower);
    // The mission scripts' garrison: the unit stands on the tower's top at
    // once.
    void PutInTowerAtOnce(Building* tower);

    // A new own ability of the id for the owner, switched on (nothing when
    // dead or when the pool is exhausted).
    void AddAbility(int32_t abilityId);
    // The gear's ability can be used now: the gear in use is aimed and
    // sustained; gear that is off can come on (always-on gear always can).
    int32_t IsAbilityReady() const;
    // The gear button: switches gear that is on off at once (or, for gear
    // that is on and not sustained, from a command, only arms the
    // targeting); gear that is off gets ORDER_USE_ABILITY, whose step
    // switches it on. A unit carrying a rider passes it to the rider.
    void ToggleBattleGear(int32_t fromCommand);
    // Switches the gear on unless the switch is already on.
    void ActivateBattleGear(int32_t fromCommand);
    // The interface waits for a target of the gear (kept equal on rider and
    // horse).
    void SetGearAwaitingTarget(int32_t value);
    // Using the gear's ability on a unit, a world object, a building (the
    // last two aim at its position) or at a point: the ability is aimed and
    // switched on, and a unit out of its range walks into it.
    void UseAbilityOn(Unit* target);
    void UseAbilityOnObject(WorldObject* target);
    void UseAbilityOnBuilding(Building* target);
    void UseAbilityAt(float x, float y);
    // Gear at buildings: the gear the building kind offers the unit (a
    // refill of its own gear while charges are missing), the gear of a type
    // among the three its kind may take, and taking it.
    const DatBattleGearRow* GetGearOfferedBy(int32_t buildingKind) const;
    const DatBattleGearRow* FindAbilityOfType(int32_t gearType) const;
    int32_t CanAcquireGearAt(int32_t buildingKind) const;
    int32_t GetGearIdOfferedBy(int32_t buildingKind) const;
    int32_t AcquireGearAt(int32_t buildingKind);
    // The computer player's gear: dropped, then the gear id (-1 none), off.
    void SetBattleGear(int32_t gearId);
    // The interface's questions about the gear.
    int32_t GearTakesTarget() const;
    int16_t GetGearCursor() const;
    int32_t IsGearProjectileInFlight() const;
    int32_t GetGearCharges() const;
    // Active abilities of the id on the unit (acting on it, or its own; the
    // larger count).
    int32_t CountGearOfKind(int32_t abilityId) const;
    // An ability forbids attacking (never while the unit uses its ability).
    int32_t HasAttackBlockingAbility();
    int32_t IsAttackAnimation() const;
    int32_t IsWalking() const;
    // The hooks through which strikes, tool scripts and projectiles fire
    // abilities.
    void FireStrikeAbilities(Unit* target);
    void FireScriptedAbility(int32_t abilityId);
    void FireScriptedAbilityAt(int32_t abilityId, const Z_Vector& point, const Z_Matrix& transform);
    void OnProjectileLaunched();
    void OnProjectileHit(Unit* hit, const Z_Vector& point);
    // The stamina a scripted shot of Units row 0 costs when its gear is off
    // and its stamina full.
    void PayShotStamina();
    // Animation-speed factors [1] (abilities) and [2] (techniques), applied.
    void UpdateSpeedFactors();
    // Unlinks an own ability (the ability itself stays).
    void RemoveAbility(MagicAbility* ability);
    // Removes and frees the own abilities that are no longer active.
    void DropInactiveAbilities();
    // Release and kind change: the gear and own abilities are freed, and the
    // abilities of others acting on the unit let it go.
    void FreeGearAndAbilities();
    // The active abilities acting on the unit combined for a modifier
    // (UnitAbilityData::Modifier): product of the multiplying ones, a
    // replacing one sets the running value; start is the value without them.
    float ApplyAbilityModifiers(int32_t modifier, float start, int32_t mayReplace) const;
    // Product of the damage multipliers of the abilities acting on the unit.
    float GetAbilityDamageMultiplier() const;
    // Kinds 68 and 19 wearing gear whose ability camouflages.
    int32_t IsCamouflaged() const;
    // Death: the gear's and the own active abilities of the death type fire.
    void FireDeathAbilities();
    // The abilities that answer a hit take the attacker (when a unit) as
    // their target and fire; react lets those of the reacting type answer.
    void ReactToHit(Unit* attacker, int32_t react);
    // The unit that takes three quarters of this unit's hits through its
    // gear's shared-damage ability; none otherwise. A dead partner ends the
    // ability.
    Unit* GetDamagePartner();

    // --- Health, damage and death (16.16; 65536 is one point) ---------------
    int32_t GetHealth() const { return m_Health; }
    int32_t GetStamina() const { return m_Stamina; }
    // Health += delta, capped at the maximum; nothing for a loss while
    // invulnerable; a loss makes horses, mounted kinds and ambient creatures
    // flee; at or below 0 the unit dies.
    void AddHealth(int32_t delta);
    // Health := value (capped), ignoring invulnerability; at or below 0 dies.
    void SetHealth(int32_t value);
    // Stamina changes, clamped to 0..maximum.
    void AddStamina(int32_t delta);
    void SetStamina(int32_t value);
    void UseStamina(int32_t amount);
    int32_t IsStaminaFull() const;
    // One hit: attackerPlayer -1 for none, attacker the attacking object (a
    // unit only counts as one) or null, 16.16 health and stamina amounts,
    // damage type 0..5, the hit point and direction, an over-time hit of
    // overTimeSeconds (16.16; 0: 3 s), react: let abilities answer. Returns
    // the damage that took effect (16.16).
    int32_t ApplyDamage(int32_t attackerPlayer, GameObject* attacker, int32_t health, int32_t stamina, int32_t type,
                        const Z_Vector& hitPos, const Z_Vector& hitDir, int32_t overTime, int32_t overTimeSeconds,
                        int32_t react);
    // What the unit hears of its projectiles: one was fired, one came down at
    // the point (struck: the unit it struck, or null).
    void OnProjectileFired();
    void OnProjectileImpact(const Z_Vector& point, Unit* struck);
    // A hit that takes all health at once (type 2, no attacker).
    void KillByDamage();
    // The bonus hits of the attacker's learned techniques (key 16).
    void ApplyTechniqueHits(Unit* attacker);
    // A heavy blow: the hit (16.16) of the type on a living unit.
    int32_t IsHeavyBlow(int32_t health, int32_t type) const;
    void SetThrow(const Z_Vector& direction, int32_t damage);
    // Puts the death order on the cleared stack and runs the death's
    // consequences; nothing for a unit already dead.
    void Die();
    // Dies when alive; then the body is stamped 10 s (fadeNow 1) or 11.5 s
    // (0) into the past, so that it fades (or vanishes) at once.
    void SetDeathTime(int32_t fadeNow);
    // 1.0 .. 0.0 between 10 and 11.5 s after the death animation ended
    // (drawing time in ms).
    float GetCorpseFade(uint32_t drawTime) const;
    // The darkening of a corpse: 1.0 down to 0.25 over 3 s.
    float GetCorpseBrightness(uint32_t drawTime) const;
    int32_t IsDying() const;
    // Runs from the threat point (null: a random direction).
    void Flee(const Z_Vector* threat);
    // A ridden warhorse's reaction to a startling hit.
    void HorseReact(int32_t force, int32_t keep, int32_t throwRider);
    // Per turn: damage over time, regeneration with the running cost, and the
    // withering loss of the effect step.
    void ApplyDamageOverTime();
    void Regenerate();
    void PayRunningCost();
    void ApplyWithering();
    // Death orders: the death animation a dying unit plays (3 backwards, 4
    // thrown, 5 forwards; -1 inside a building, where the body falls
    // instead), the fall of a body inside a building (1 while it slides),
    // and the body's turn onto the ground at the end point (one more full
    // turn when the end point lies more than 2.25 below).
    int32_t ChooseDeathState() const;
    int32_t FallToGround(uint32_t now);
    void StartBodyTurn(const Z_Vector& endPoint, uint32_t now, uint32_t duration);
    void StepBodyTurn(uint32_t now);
    // A herd horse (kind 82) leaves its leader: no longer led, the neutral
    // player's again, and its follower order goes back to wandering.
    void ReleaseFromLeader();

    // --- Horses and riding ------------------------------------------------------------
    // Horses 79 and 81: every link to the rider and the claiming unit is
    // cleared (a coat-10 horse whose clan-2 rider died or is dying on it
    // loses half its health) and the base order goes back to wandering (81,
    // coat 10) or to its release (other 79s).
    void ReleaseHorse();
    // Kind 79: the harness part of the model (group 1 for coat 10, else 5).
    void ShowHarness(int32_t visible);
    // The herd horses led by this unit become bound to its owner for 60 s
    // (the bind starts at `time`); ClearFollowersOrders clears the orders of
    // the living ones.
    void ReleaseFollowers(uint32_t time);
    void ClearFollowersOrders();
    // Brings a unit that rides, or that has claimed a horse, near the goal
    // on foot: 1 when it gave the unit something to do (a walk or a
    // dismount), else 0 (the caller goes on).
    int32_t GetOffHorseNear(const Z_Vector& goal, int32_t direct, int32_t modifier);
    // The wild animals' reactions (every 2000 ms, from the horse spawner).
    void ReactToThreat();
    void ReactAsWildHorse();
    void ReactAsAmbient();
    // The claim of a horse: the horse becomes this unit's warhorse following
    // it (its base order ORDER_HORSE in mode 20).
    void ClaimHorse(Unit* horse);
    // Neither is dead, this unit holds no other horse and the horse is free
    // or claimed by it; mount: the kind rides that horse kind (or a peasant
    // and kind 79); lead: a peasant (or a horse handler) and kind 79 or 81
    // not paired with another unit.
    int32_t CanMount(const Unit* horse) const;
    int32_t CanLead(const Unit* horse) const;
    // The horse-catching order's search: a wild horse (with
    // m_TargetIsWildHorse) or a free warhorse within 30 of the unit.
    Unit* FindHorse() const;
    // An interrupted gathering, catching or watering order lets go of a
    // horse it was walking to or taming.
    void ReleaseLedHorse();

    // --- Fields -----------------------------------------------------------------------
    Model* m_pModel = nullptr;
    int32_t m_Kind = -1;
    int32_t m_Owner = -1;
    // What the crowd's scans read of each unit they meet besides its place,
    // kind, owner and orders (its pathing group, its body and whether it
    // stands, fights, waits or sits in a building), kept beside the kind and
    // owner: a scan then reads few of a unit's cache lines. Steering's
    // avoidance asks every unit it meets for its group first.
    PathingGroup* m_pPathingGroup = nullptr;
    Unit* m_pMount = nullptr;
    float m_FootprintRadius = 0.0f;
    int32_t m_Collision = 1;
    int32_t m_MeleeEngaged = 0, m_RangedEngaged = 0;
    int32_t m_InBuilding = 0;
    int32_t m_WatchAfterMove = 0;
    // Its orders next: the scans ask each unit for its current one.
    OrderHandler m_Orders;
    PositionInterpolator m_Interp[2];
    const DatClansRow* m_pClanData = nullptr;
    Order m_DeferredOrder;
    int32_t m_HasDeferredOrder = 0;
    Order m_PendingOrder;
    int32_t m_HasPendingOrder = 0;
    int32_t m_TextureSet = 0;
    uint32_t m_BaseTexture = 0, m_TeamTexture = 0;
    int32_t m_GroupLabel = -1, m_GroupLabel2 = -1;
    int32_t m_LoopSoundId = -1;
    uint32_t m_SpeechSound = 0;
    int32_t m_Selected = 0, m_InOwnerSelection = 0, m_Highlighted = 0;
    // The local player was told that this unit's owner could not pay for its
    // training (told once per unit until it pays). Only the message reads it.
    int32_t m_ShortageReported = 0;
    // Watchtowers: standing on the top, climbing (up or down), a teleport
    // under way and its visible phase, when the teleport's phase began, and
    // the height at which the unit stands in the tower.
    int32_t m_TowerOnTop = 0, m_TowerClimbing = 0;
    int32_t m_TeleportUnderWay = 0, m_Teleporting = 0;
    uint32_t m_TeleportStarted = 0;
    float m_TowerHeight = 0.0f;
    Z_Vector m_DeathImpulse;
    int32_t m_Thrown = 0;
    float m_ThrowStrength = 0.0f;
    float m_Alpha = 1.0f;
    uint32_t m_SpawnFadeStart = 0;
    int32_t m_DrawMarkerInBuilding = 0;
    float m_MarkerAngle = 0.0f;
    uint32_t m_FadeStart = 0;
    int32_t m_FadeDir = 0;
    uint32_t m_FadeTime = 0;
    float m_FadeLevel = 1.0f;
    int32_t m_IsAmbient = 0;
    int32_t m_Health = 0, m_Stamina = 0;
    int32_t m_AnimSpeedDirty = 0;
    Z_Vector m_PrevPos;
    Z_Quaternion m_PrevOrient, m_DrawOrient;
    int32_t m_Riding = 0;
    int32_t m_Led = 0;
    int32_t m_TargetIsWildHorse = 1;
    int32_t m_SilentDeath = 0;
    uint32_t m_FleeStart = 0, m_FleeTime = 0;
    int32_t m_HorseClan = 4;
    Unit* m_pRider = nullptr;
    Unit* m_pClaimingRider = nullptr;
    Unit* m_pClaimedHorse = nullptr;
    Unit* m_pPartner = nullptr;
    int32_t m_FadeHold = 0;
    int32_t m_Withering = 0;
    uint32_t m_DeathTime = 0;
    int32_t m_DeathStarted = 0;
    int32_t m_BuildingSlot = -1;
    Building* m_pSlotBuilding = nullptr;
    uint16_t m_SlotBuildingHandle = 0xFFFF;
    Building* m_pBuilding = nullptr;
    uint16_t m_TargetBuilding = 0xFFFF;
    uint16_t m_StableHandle = 0xFFFF;
    void* m_pWorldObject = nullptr;
    Z_BitArray m_Techniques;
    int32_t m_DockFadeActive = 0, m_DockFadeOut = 0;
    uint32_t m_DockFadeStart = 0;
    int32_t m_Invulnerable = 0;
    Unit* m_PairedWith = nullptr;
    Unit* m_PairedBy = nullptr;
    float m_SpeedFactors[3] = {1.0f, 1.0f, 1.0f};
    // Combat state read by the order interface and the sync image.
    int32_t m_OrderFlag = 0;
    uint32_t m_OrderFlagTime = 0;
    int32_t m_EngageStarted = 0;
    Z_Vector m_AnchorPos;
    uint16_t m_EngageTargetHandle = 0xFFFF;
    int32_t m_EngageTargetClass = -1;
    int32_t m_LeashHandle = 0xFFFF, m_LeashClass = -1, m_LeashPosValid = 0;
    Z_Vector m_LeashPos;
    // The units in melee with this one, in the order they engaged.
    Z_List<Unit*> m_Attackers;
    // Combat: when the current melee began, the target's position then, a
    // new target sought when the current one dies, the turns until the next
    // unforced scan, and what a scan writes on each candidate.
    uint32_t m_EngageTime = 0;
    Z_Vector m_EngageTargetPos;
    int32_t m_ReacquireOnKill = 0;
    int32_t m_AcquireCountdown = 0;
    float m_TargetScore = 0.0f;
    int32_t m_TargetByRanged = 0;
    int32_t m_CheckCounter = 0;
    int32_t m_Avoiding = 0;
    int32_t m_AvoidBuildings = 1;
    int32_t m_ReservedByCaster = 0;
    int32_t m_DotActive = 0, m_DotDamage = 0, m_DotTime = 0;
    uint32_t m_Water = 0, m_Rice = 0;
    // The game time of the last harvest tick of a peasant cutting rice.
    uint32_t m_HarvestTime = 0;
    Unit* m_pNextOfKind = nullptr;
    Unit* m_pPrevOfKind = nullptr;
    int32_t m_JobCategory = 0;
    int32_t m_WarParty = -1;
    uint32_t m_Region = 0xFFFF;
    BadRegionCache m_BadRegions;
    int32_t m_IdleVariantCounter = 0;
    float m_RideHeight = 0.0f;
    // The goal of the straight move of the motion code (valid while a move
    // order runs).
    Z_Vector m_MoveGoal;
    // The attack order's choices that a move reads: switched to the ranged
    // weapon, and sent out of combat by a command.
    int32_t m_UseRanged = 0;
    int32_t m_CommandedOutOfCombat = 0;
    // A herd horse's leader (the unit that took it out of a stable).
    Unit* m_pHerdLeader = nullptr;
    // Riding: the rider's hold on its horse. Catching: the horse of the last
    // failed taming attempt and where the last wild horse was taken.
    UnitAttachment m_Attachment;
    uint16_t m_TamingHorse = 0xFFFF;
    Z_Vector m_HorseSearchPos;
    // Presentation: the drawing tilt (axis and angle in degrees over time),
    // the attached effect and the looping sound's voice.
    TimedVector m_Tilt;
    Effect* m_pAttachedEffect = nullptr;
    uint32_t m_LoopSound = 0;

    // Motion state.
    Path* m_pPath = nullptr;
    PathGenerator* m_pPathGenerator = nullptr;
    UnitSteering* m_pSteering = nullptr;  // &m_SteeringBody once initialised
    float m_AnimSpeed = 0.0f;
    int32_t m_SaveVersion = UNIT_SAVE_VERSION;
    Z_Vector m_FormationOffset;
    Z_Vector m_GroupPos;
    Z_Vector m_SteerTarget;
    Z_Vector m_LineCheckPos;
    Z_Vector m_ObstacleCheckPos;
    float m_GroupHeading = 0.0f;
    int32_t m_GroupArrived = 0;
    // Death: a body falling from a tower lands first (fall flag); the body's
    // turn onto the ground (axis, angle in radians, from the orientation at
    // the start, over a time of the game clock).
    float m_InverseDamageFactors[6] = {};
    int32_t m_FallPending = 0;
    Z_Vector m_BodyTurnAxis;
    float m_BodyTurnAngle = 0.0f;
    Z_Quaternion m_BodyTurnFrom;
    uint32_t m_BodyTurnStart = 0, m_BodyTurnTime = 0;
    int32_t m_LineClear = 1;
    int32_t m_FollowSteer = 1;
    GameObject m_GoalMarker;
    Z_Vector m_StepStartPos, m_StepSteerPos, m_StepEndPos;
    UnitSteering m_SteeringBody;
    // The special animation state (36 or 38) that every animation request
    // plays while it is set; 0 for none.
    int32_t m_SpecialAnimState = 0;
    // Battle gear and abilities: the gear slot (the switch m_BattleGearActive
    // is the unit's intent, the slot's in-use flag whether the ability
    // runs), the interface waiting for a target, the unit's own abilities,
    // the abilities of any unit acting on it, and the guard against
    // reactions answering reactions.
    BattleGearItem* m_pBattleGear = nullptr;
    int32_t m_BattleGearActive = 0;
    int32_t m_GearAwaitingTarget = 0;
    Z_List<MagicAbility*> m_Abilities;
    Z_List<MagicAbility*> m_AffectingAbilities;
    int32_t m_Reacting = 0;

private:
    // The effect and loop-sound steps with the water depth under the unit.
    void EffectStepAt(uint32_t now, float depth);
    void LoopSoundStepAt(float depth);
    // Writes (saving) or reads the fixed words of the saved record.
    void TransferRecord(void* words, int32_t saving);
    int32_t HasValidMotion();
    int32_t SaveAttackers(Z_File& file);
    void FileInWorld();
    void UnfileFromWorld();
    void LoadModel();
    void FreeModel();
    void ClampOnMap(Z_Vector& position) const;
    // The orientation, bit for bit, a cached value was last worked out from.
    struct OrientationKey
    {
        uint32_t bits[4] = {};
        bool valid = false;
        // False when q is the orientation kept; else keeps q and gives true
        // (the cached value is to be worked out again).
        bool Changed(const Z_Quaternion& q)
        {
            const uint32_t now[4] = {std::bit_cast<uint32_t>(q.w), std::bit_cast<uint32_t>(q.x),
                                     std::bit_cast<uint32_t>(q.y), std::bit_cast<uint32_t>(q.z)};
            if (valid && now[0] == bits[0] && now[1] == bits[1] && now[2] == bits[2] && now[3] == bits[3])
                return false;
            for (uint32_t i = 0; i < 4; ++i)
                bits[i] = now[i];
            valid = true;
            return true;
        }
    };
    // The heading of the orientation with its sine and cosine: the model
    // step moves a unit every turn and its orientation changes far less
    // often.
    struct HeadingCache
    {
        OrientationKey key;
        float heading = 0.0f, sine = 0.0f, cosine = 1.0f;
    };
    const HeadingCache& GetHeadingCache() const;
    mutable HeadingCache m_HeadingCache;
    // The forward vector of the orientation: asked for several times a turn
    // by the steps of a moving unit.
    struct ForwardCache
    {
        OrientationKey key;
        Z_Vector forward;
    };
    mutable ForwardCache m_ForwardCache;
    // Works the forward vector of the orientation out into m_ForwardCache.
    void ComputeForward() const;
    // The yaw that faces a horizontal direction, by the direction's bits: a
    // unit walking a straight leg faces the same way turn after turn.
    struct FacingCache
    {
        uint32_t x = 0, y = 0;
        bool valid = false;
        Z_Quaternion yaw;
    };
    FacingCache m_FacingCache;
    // The terrain's height at the point, by the point's bits, last read.
    struct GroundCache
    {
        const Terrain* terrain = nullptr;
        uint32_t x = 0, y = 0;
        float height = 0.0f;
    };
    mutable GroundCache m_GroundCache;

public:
    // A box of the map in which an index of few objects (the world objects',
    // the buildings') surely answers nothing, as it stood at its change
    // count: steering asks each turn about boxes near the last.
    struct ClearBox
    {
        float x0 = 0.0f, y0 = 0.0f, x1 = -1.0f, y1 = -1.0f;
        uint32_t changes = 0;
    };
    ClearBox m_ClearOfWorldObjects;
    ClearBox m_ClearOfBuildings;
    // The same for the static objects' index, as it stood at its build count.
    ClearBox m_ClearOfStaticObjects;

private:
    // The model drawn in the owner's colour where something nearer covers it.
    void DrawSilhouette(const Z_Matrix& transform, uint32_t frameTime);
    // The pick test of a model without hit boxes: the drawing box.
    int32_t HitDrawingBoxByRay(const Z_Vector& start, const Z_Vector& direction, float* distance) const;
    int32_t m_InWorld = 0;
};

// Unit kinds by rule.
int32_t IsPeasantKind(int32_t kind);
int32_t IsMountedKind(int32_t kind);
int32_t IsHorseKind(int32_t kind);
// The mount index (horse-marker type 12..29) of a mounted kind; -1 for others.
int32_t MountIndexOfKind(int32_t kind);

// --- Look-ups by handle and unit predicates ------------------------------------

// The unit of the handle's pool index, or null: past the pool, a unit without
// a current state, or (relaxed 0) a unit whose own handle differs (the slot
// was reused). The lockstep executors pass relaxed 0.
Unit* GetObjectByHandle(uint16_t handle, int32_t relaxed);
// 1 when the unit's order stack is empty or its current order is of a dead
// or dying kind (10, 32, 39, 47, -1).
int32_t IsObjectDead(const Unit* unit);
// 1 when the order stack is empty or the current order's kind is -1.
int32_t HasNoCurrentState(const Unit* unit);
// 1 for the peasant kinds (5, 24, 36, 40, 51).
int32_t IsPeasantType(const Unit* unit);
