// WorldObject: a thing on the map that is neither a unit, a building nor a
// static map object, with a kind from the game data's Objects table: rice
// paddies (56) that grow with water, dropped rice (55) and water (50) that
// expire after 20 seconds, boulders (41, 42, 49) that roll, timed objects
// (51, 52) and forest alerts (6). The object manager owns the pool.
//
// Objects rows ("Data_Objects", ids 0..56), counting the id as column 0:
// model id (2, -1 none), preload flag (3), maximum amount (6, integer),
// lifetime in seconds (11), damage factors for damage types 1, 5, 0, 3, 2
// and 4 in that order (12..17), pile capacity (18).
#pragma once

#include <cstdint>

#include "World/GameObject.h"
#include "z_standard/Z_BoundBox.h"
#include "z_standard/Z_Color.h"
#include "z_standard/Z_Matrix.h"

class Effect;
class Model;
class VisualObject;
class Z_File;
struct DatObjectsRow;

constexpr int32_t WORLD_KIND_FOREST_ALERT = 6;
constexpr int32_t WORLD_KIND_BOULDER = 41;
constexpr int32_t WORLD_KIND_BOULDER_EDGE = 42;   // shatters when set down off the map
constexpr int32_t WORLD_KIND_BOULDER_SMALL = 49;  // half-size trail
constexpr int32_t WORLD_KIND_WATER = 50;
constexpr int32_t WORLD_KIND_TIMED_A = 51;
constexpr int32_t WORLD_KIND_TIMED_B = 52;
constexpr int32_t WORLD_KIND_RICE = 55;
constexpr int32_t WORLD_KIND_RICE_PADDY = 56;
constexpr int32_t WORLD_KIND_COUNT = 57;
constexpr uint32_t WORLD_OBJECT_VERSION = 100;
constexpr uint32_t WORLD_SYNC_WORDS = 33;

// The column of an Objects row that holds the damage factor of a damage type
// (0..5); -1 for other types.
int32_t WorldDamageFactorColumn(int32_t type);

// The drawn copy of a rolling boulder, kept by its visual object: moved
// forward every frame from the state of the last turn, never read by the
// game.
struct BoulderPrediction
{
    Z_Vector position;
    Z_Vector velocity;
    Z_Vector spinAxis;
    float spinRate = 0.0f;
    Z_Quaternion spin;
    uint32_t time = 0;  // game time of the copy
    uint32_t turn = 0;  // the boulder's last update time it was taken at
    int32_t taken = 0;
};
class WorldObject : public GameObject
{
public:
    WorldObject();
    ~WorldObject() override;

    // --- Virtual operations ---------------------------------------------------
    int32_t IsDead() override { return m_Removed; }
    int32_t IsHiddenFrom(int32_t player) override;
    int32_t Load(Z_File& file) override;
    int32_t Save(Z_File& file) override;

    // --- Lifecycle --------------------------------------------------------------
    void Init(int32_t kind, int32_t owner, const Z_Matrix& placement);
    // Stops its sound and trail, lets go of its visual object, leaves the
    // grid tree and the index. A second call releases nothing.
    void Shutdown();
    // Back to the state of a never-used slot (the handle is kept).
    void Reset();
    // The per-turn step.
    void Update(uint32_t now);

    // Orientation from the matrix, then the position with z a height above
    // the ground (SetGroundPosition).
    void SetPlacement(const Z_Matrix& placement);
    // x and y clamped into the map (a kind-42 boulder off the map shatters
    // instead), z = ground + height; bounds and filing follow.
    void SetGroundPosition(const Z_Vector& p);
    // A saved game's placement: the orientation and the position exactly as
    // given (no ground height added); bounds and filing follow.
    void RestorePlacement(const Z_Quaternion& orientation, const Z_Vector& position);

    // --- Amount -------------------------------------------------------------
    void SetAmount(int32_t v);
    void AddAmount(int32_t v);
    void SubtractAmount(int32_t v);
    int32_t GetAmount() const { return m_Amount; }
    int32_t GetMaxAmount() const;  // 16.16
    // 16.16 amount of the damage type (0..5); halve halves it first.
    void ApplyDamage(int32_t amount, int32_t type, int32_t halve);
    // Watering: water += v within the Climates row's bounds.
    void AddGrowth(int32_t v);
    void UpdateRiceModel();

    // --- Claims -------------------------------------------------------------
    void SetClaim(int32_t flag, uint16_t unit);
    int32_t IsClaimed() const { return m_Claimed; }
    int32_t GetClaimant(uint16_t* out) const;

    // --- Kind tests -----------------------------------------------------------
    int32_t IsRicePaddy() const { return m_Kind == WORLD_KIND_RICE_PADDY ? 1 : 0; }
    int32_t IsKind41Group() const;
    int32_t IsKind50() const { return m_Kind == WORLD_KIND_WATER ? 1 : 0; }
    int32_t IsKind55() const { return m_Kind == WORLD_KIND_RICE ? 1 : 0; }
    int32_t IsUnclaimedKind50() const { return IsKind50() && !m_Claimed ? 1 : 0; }
    int32_t IsUnclaimedKind55() const { return IsKind55() && !m_Claimed ? 1 : 0; }

    // --- Rice paddy queries (0 for other kinds) -------------------------------
    int32_t IsReadyToHarvest() const;
    int32_t HasRice() const;
    int32_t IsThirdGrown() const;
    int32_t IsHarvestableBy(uint16_t unit) const;
    int32_t IsNearlyEmpty() const;
    int32_t IsFreePaddy() const;
    int32_t IsFreePaddyFor(uint16_t unit) const;

    // --- Boxes ----------------------------------------------------------------
    void GetBoundingBox(Z_OrientedBox& box) const;
    uint32_t GetCollisionBoxCount() const;
    void GetCollisionBox(Z_OrientedBox& out, uint32_t index) const;
    int32_t HitTest(const Z_Vector& start, const Z_Vector& end) const;
    float GetFadeFactor(uint32_t now) const;

    // --- Sound ----------------------------------------------------------------
    void PlaySound(int32_t event, float fade);
    void StopSound(float fade);
    void SetAmbientSound(int32_t event);

    // --- Boulders ---------------------------------------------------------------
    // Nothing for a boulder that may not be pushed (SetPushable 0).
    void Push(const Z_Vector& impulse);
    // Whether pushes move the boulder (on for every new object).
    void SetPushable(int32_t on) { m_Pushable = on != 0 ? 1 : 0; }
    int32_t IsPushable() const { return m_Pushable; }
    // The turn's step of a moving boulder.
    void StepPhysics(uint32_t now);
    // The drawn copy between turns: StartPrediction takes the last turn's
    // state, PredictPhysics moves the copy forward to now. Neither touches
    // the boulder.
    void StartPrediction(BoulderPrediction& copy) const;
    void PredictPhysics(uint32_t now, BoulderPrediction& copy) const;
    void Collide();
    void Explode(float speed);
    float GetHeading() const;

    // --- Forest alerts ----------------------------------------------------------
    void RaiseForestAlert(int32_t triggeringOwner, const Z_Vector& point);

    // The 33-word sync record.
    void GetSyncRecord(uint32_t out[WORLD_SYNC_WORDS]) const;

    // --- Fields ---------------------------------------------------------------
    uint32_t m_RecordVersion = WORLD_OBJECT_VERSION;
    int32_t m_Kind = -1;
    int32_t m_Removed = 1;
    int32_t m_Owner = -1;
    uint32_t m_CreatedReal = 0;
    uint32_t m_CreatedGame = 0;
    Model* m_pModel = nullptr;
    Z_Color m_Colour;
    VisualObject* m_pVisual = nullptr;
    const DatObjectsRow* m_pKindRow = nullptr;
    int32_t m_Amount = 0;  // 16.16
    int32_t m_SoundEvent = -1;
    uint32_t m_Sound = 0;
    // Previous state, for drawing between turns.
    Z_Vector m_PrevPosition;
    Z_Quaternion m_PrevOrientation;
    Z_Quaternion m_PrevSpin;
    Z_Vector m_PrevVelocity;
    // Physics (boulders).
    uint32_t m_LastPhysicsTime = 0;
    int32_t m_AtRest = 1;
    Z_Quaternion m_Spin;
    Z_Vector m_BodyVelocity;
    Z_Vector m_SpinAxis;
    float m_SpinRate = 0.0f;
    float m_Radius = 0.0f;
    int32_t m_Stuck = 0;
    Effect* m_pTrail = nullptr;
    int32_t m_InWater = 0;
    float m_BoulderWord = 0.0f;  // 50.0 for boulders
    int32_t m_Pushable = 1;      // a mission script's switch (not in the sync record)
    Z_Vector m_PredPosition;
    Z_Vector m_PredVelocity;
    Z_Vector m_PredSpinAxis;
    float m_PredSpinRate = 0.0f;
    Z_Quaternion m_PredSpin;
    uint32_t m_SplatMarks = 0;
    uint32_t m_LastUpdateTime = 0;
    // Forest alerts.
    int32_t m_AmbientEvent = -1;
    int32_t m_AlertRadius = 0;
    int32_t m_AlertSound = -1;
    int32_t m_AmbientLifeRow = -1;
    uint32_t m_AmbientInterval = 0;
    uint32_t m_LastAmbientTime = 0;
    uint32_t m_LastAlertTime = 0;
    int32_t m_Alerted = 0;
    int32_t m_AlertCountdown = 0;
    // Claims.
    int32_t m_Claimed = 0;
    uint16_t m_Claimant = NO_HANDLE;
    // Rice paddies.
    int32_t m_Water = 0;
    int32_t m_GrowthAccumulator = 0;
    uint32_t m_LastGrowthTime = 0;
    int32_t m_LastWhole = 0;   // setting 1: the whole units of the step before
    int32_t m_HalfStep = 0;    // setting 1: whether this step is the adding one
    int32_t m_InView = 0;
    int32_t m_InGrid = 0;

private:
    void ComputeHalfExtents();
    void Refile();
    void GrowRice(uint32_t now);
    void ForestAlertStep(uint32_t now);
    void CollideBoulders(const Z_Vector& centre, const Z_Vector& v);
    void CollideStatics(const Z_Vector& centre, const Z_Vector& v, float speed);
    // After hitting something solid: bounce or shatter.
    void AfterSolidHit(float speed, int32_t otherStands);
    void KillTrail();
};
