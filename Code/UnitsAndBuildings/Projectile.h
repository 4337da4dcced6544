// Projectile: one record of the projectile pool (arrows, thrown weapons,
// bolts, embers, rocks and the fragments some of them scatter). The
// projectile manager creates it (Init); its launcher aims it (SetTarget,
// SetTargetPoint) and launches it; each game turn it flies, strikes units,
// buildings and the world's objects, comes down on the ground or in water,
// and sticks, bounces, rolls, lies, bursts or ends by the actions of its
// Projectiles row.
//
// States: 0 finished (the manager releases it), 1 created, 2 flying (also
// while bouncing and at rest), 3 stuck, 4 lying.
#pragma once

#include <cstdint>
#include <vector>

#include "UnitsAndBuildings/DamagePackage.h"
#include "Data/DatRows.h"
#include "World/GameObject.h"
#include "Z_Rasterizer/Z_Quad.h"
#include "models/UVAnimation.h"
#include "z_standard/Z_Quaternion.h"
#include "z_standard/Z_Vector.h"

class Effect;
class Model;
class Unit;
class Z_File;
struct Z_Matrix;

constexpr int32_t PROJECTILE_TYPE_COUNT = 112;
constexpr uint32_t PROJECTILE_HIT_LIST_SIZE = 10;
constexpr int32_t PROJECTILE_SAVE_VERSION = 101;

enum ProjectileState : int32_t {
    PROJECTILE_FINISHED = 0,
    PROJECTILE_CREATED = 1,
    PROJECTILE_FLYING = 2,
    PROJECTILE_STUCK = 3,
    PROJECTILE_LYING = 4,
};

// The columns of a Projectiles row by role.
struct ProjectileRow
{
    explicit ProjectileRow(const DatProjectilesRow* r) : row(r) {}
    const DatProjectilesRow* row;

    int32_t ModelKind() const { return row->c2; }
    int32_t ModelId() const { return row->c3; }
    int32_t Weapon() const { return row->c5; }
    float Speed() const { return row->c6; }
    float GroundClearance() const { return row->c7; }
    int32_t FlightMode() const { return row->c8; }
    float GroundOffset() const { return row->c10; }
    float GravityFactor() const { return row->c11; }
    float Lifetime() const { return row->c12; }
    int32_t RemainsKind() const { return row->c13; }
    int32_t RemainsModel() const { return row->c14; }
    float RemainsFadeStart() const { return AsFloat(row->c15); }
    float RemainsLifetime() const { return row->c16; }
    float SpinBase(int axis) const { return AsFloat((&row->c17)[axis]); }
    float SpinSpread(int axis) const { return AsFloat((&row->c20)[axis]); }
    float SpinRateBase() const { return AsFloat(row->c23); }
    float SpinRateSpread() const { return AsFloat(row->c24); }
    int32_t LaunchEffect() const { return row->c26; }
    int32_t TrailEffect() const { return row->c27; }
    // Slot 0..3 for materials 1, 0, 2, 3.
    int32_t HitEffect(int slot) const { return AsInt((&row->c28)[slot]); }
    // Slot 0..5 for terrain types 0, 3, 2, water, 1, 4.
    int32_t GroundEffect(int slot) const { return AsInt((&row->c32)[slot]); }
    int32_t ExpiryEffect() const { return AsInt(row->c38); }
    int32_t LaunchSound() const { return row->c39; }
    int32_t HitSound(int slot) const { return AsInt((&row->c40)[slot]); }
    int32_t GroundSound(int slot) const { return AsInt((&row->c44)[slot]); }
    int32_t ExpirySound() const { return AsInt(row->c50); }
    // The sprite's cell animation: a file of "Interface\uvas\Console".
    const Z_String& UvaName() const { return row->c4; }
    int32_t Homing() const { return row->c51; }
    int32_t TrailBeam() const { return row->c52; }
    float Size() const { return row->c53; }
    float Growth() const { return row->c54; }
    float SizeLimit() const { return row->c55; }
    int32_t HitAction(int slot) const { return AsInt((&row->c56)[slot]); }
    int32_t GroundAction(int slot) const { return AsInt((&row->c60)[slot]); }
    float Restitution() const { return row->c66; }
    int32_t SpawnedObject() const { return row->c67; }
    float FadeStart() const { return row->c68; }
    float FadeEnd() const { return row->c69; }
    int32_t EmissionType() const { return row->c70; }
    int32_t EmissionAngle() const { return AsInt(row->c71); }
    float EmissionRate() const { return row->c72; }
    float EmissionSpeedMin() const { return row->c73; }
    float EmissionSpeedMax() const { return row->c74; }
    int32_t BurstType() const { return row->c75; }
    int32_t BurstAngle() const { return AsInt(row->c76); }
    int32_t BurstCountMin() const { return AsInt(row->c77); }
    int32_t BurstCountMax() const { return AsInt(row->c78); }
    float BurstSpeedMin() const { return row->c79; }
    float BurstSpeedMax() const { return row->c80; }
    int32_t NoObjectHits() const { return row->c81; }
    int32_t HitLimit() const { return row->c82; }
    int32_t BounceLimit() const { return row->c83; }
    int32_t Decal() const { return row->c84; }
    int32_t Deflectable() const { return row->c86; }
    float DeflectionFactor() const { return row->c87; }

    static float AsFloat(uint32_t bits);
    static int32_t AsInt(uint32_t bits) { return static_cast<int32_t>(bits); }
};

// The slot of a material (1, 0, 2, 3) and of a terrain type (0, 3, 2,
// water, 1, 4) in the row's effect, sound and action columns; -1 none.
int32_t ProjectileMaterialSlot(int32_t material);
int32_t ProjectileTerrainSlot(int32_t terrainType);
constexpr int32_t PROJECTILE_WATER_SLOT = 3;

// A sound event (-1 none) played at the point as every projectile sound is
// (unattached, fog-checked, its own volume, heard from 20 to 40 away).
void PlayProjectileSound(int32_t event, const Z_Vector& at);
// An effect (-1 none) started at the point.
void SpawnProjectileEffect(int32_t kind, const Z_Vector& at);

class Projectile : public GameObject
{
public:
    Projectile();
    ~Projectile() override;

    // Reads version 100 or 101 and the record; another version is fatal.
    int32_t Load(Z_File& file) override;
    // Writes version 101 and the record.
    int32_t Save(Z_File& file) override;

    // --- Life cycle (the manager's calls) ----------------------------------
    // Every field to its free state.
    void ResetFields();
    // A new projectile of the type for the owner, thrown by the object of
    // the handle and class (-1 none); a unit launcher computes its weapon's
    // damage for the target height (0: its own height).
    void Init(int32_t type, int32_t owner, uint16_t sourceHandle, int32_t sourceClass, float targetHeight);
    // Undoes Init.
    void Release();

    // --- Aim and launch (the launcher's calls, in this order) -------------
    void SetTargetPoint(const Z_Vector& point);
    void SetTarget(GameObject* object, const Z_Vector& point);
    // Aimed at the target object (homing rows) or the target point.
    void Launch(const Z_Vector& start);
    // From the ground at (x, y) raised by height; killed off the map.
    void LaunchFromGround(float x, float y, float height);
    void LaunchWithVelocity(const Z_Vector& start, const Z_Vector& velocity);

    // --- Per turn ---------------------------------------------------------
    void Update(uint32_t gameTime);
    int32_t IsFinished() const { return m_State == PROJECTILE_FINISHED ? 1 : 0; }
    int32_t GetOwner() const { return m_Owner; }
    void Kill();

    // --- Flight and impact -------------------------------------------------
    int32_t AimAtPoint(const Z_Vector& point);
    int32_t AimAtObject(GameObject* object);
    int32_t TestObjectHit(const Z_Vector& previous, const Z_Vector& current, Z_Vector& hit, GameObject*& object);
    int32_t TestGroundHit(const Z_Vector& previous, const Z_Vector& current, Z_Vector& hit);
    void Impact(int32_t objectFlag, const Z_Vector& hit, const Z_Vector& previous, GameObject* object);
    // hitKind: 0 unit, 1 other object, 2 ground.
    void ApplyImpactAction(int32_t action, int32_t hitKind, uint32_t gameTime, const Z_Vector& hit,
                           const Z_Vector& previous);
    void EmitProjectiles(int32_t type, const Z_Vector& origin, const Z_Vector& direction, int32_t angle, float rate,
                         float speedMin, float speedMax, float dt, int32_t count, int32_t oneShot);
    void Deflect(float maxAngle);
    void Bounce(const Z_Vector& previous);
    void DetachTrailEffect();

    // --- Drawing (per frame; never read by the game turn) -------------------
    // Carries the drawing copies on to the interpolated time t.
    void UpdateVisual(uint32_t t);
    // 1 when drawn.
    int32_t Render();
    void SetDetailLevel(int32_t level);
    // Fills the matrix by the row's orientation mode (visual orientation
    // set); 0 for a mode that leaves the orientation as it is.
    int32_t OrientByMode(Z_Matrix& out);
    // The alpha it is drawn with: its own, under the fog's visibility
    // (nothing below 0.5).
    float GetDrawAlpha() const;
    // The opacity of a projectile of its own alpha where the fog's
    // visibility is f: nothing below 0.5, fully its own at 1.
    static float FogAlpha(float f, float alpha) { return f < 0.5f ? 0.0f : (f - 0.5f) * 2.0f * alpha; }
    // The eye projectiles turn to (the frame's view).
    static void SetDrawEye(const Z_Vector& eye);

    // --- Fields ------------------------------------------------------------
    int32_t m_Type = -1;
    int32_t m_State = PROJECTILE_FINISHED;
    uint32_t m_StateTime = 0;
    float m_Alpha = 0.0f;
    Model* m_pModel = nullptr;
    int32_t m_SpriteMaterial = 0;
    Effect* m_pTrailEffect = nullptr;
    int32_t m_TrailEffectTried = 0;
    uint32_t m_TrailBeam = 0;
    int32_t m_Owner = -1;
    int32_t m_SourceHandle = NO_HANDLE;
    int32_t m_SourceClass = -1;
    const DatProjectilesRow* m_pRow = nullptr;
    GameObject* m_HitList[PROJECTILE_HIT_LIST_SIZE] = {};
    uint32_t m_HitCount = 0;
    int32_t m_GroundHitsInARow = 0;
    int32_t m_StallCount = 0;
    int32_t m_GroundHits = 0;
    GameObject* m_pTarget = nullptr;
    Z_Vector m_TargetPoint;
    Z_Vector m_StickStart, m_StickEnd;
    // The object the stick segment is relative to (null: in world
    // coordinates); drawing carries a stuck projectile with it.
    GameObject* m_pStuckIn = nullptr;
    uint32_t m_LastUpdate = 0;
    float m_Size = 0.0f;
    Z_Vector m_Reserved;
    Z_Vector m_SpinAxis;
    Z_Quaternion m_Spin;
    float m_SpinRate = 0.0f;
    int32_t m_AtRest = 0;
    int32_t m_MarkPlaced = 0;
    uint32_t m_BobPhase = 0;
    uint32_t m_BobStart = 0;
    Z_Vector m_VisualPosition;
    Z_Quaternion m_VisualOrientation;
    Z_Vector m_VisualVelocity;
    uint32_t m_LastVisualUpdate = 0;
    Z_Quaternion m_VisualSpin;
    float m_VisualSpinRate = 0.0f;
    float m_DrawAlpha = 1.0f;  // the drawn opacity (fades between turns)
    // A sprite's quad and the animator of its cells: drawing only, bound to
    // the type's cell animation on its first draw (m_SpriteBound).
    Z_Quad m_SpriteQuad;
    UVAnimator m_SpriteAnimator;
    int32_t m_SpriteBound = 0;
    Z_Vector m_ExtentsA;  // from model attachment point 1; not read further
    DamagePackage m_Damage;

    // --- Saved games -------------------------------------------------------------
    // The record's words after the root fields (type, state, ... the damage
    // package) as 32-bit values, in the record's order.
    void GetSavedWords(std::vector<uint32_t>& out);
    // Takes them back; the count must be that of the version (100 without
    // the damage package, 101 with it). 0 when it is not.
    int32_t SetSavedWords(const uint32_t* words, uint32_t count, int32_t version);
    // The number of saved words of the version.
    static uint32_t GetSavedWordCount(int32_t version);
    // A saved projectile takes this free slot again: the fields of a fresh
    // projectile of the kind, owner and launcher, without the launch's
    // random draws and notices (its saved words follow).
    void RestoreSlot(int32_t type, int32_t owner, uint16_t source, int32_t sourceClass);
    // After its saved words: its model, and its place in the grid tree.
    void FinishRestore();

private:
    ProjectileRow Row() const { return ProjectileRow(m_pRow); }
    void Fly(uint32_t gameTime, float dt);
    void Step(float dt, int32_t targetLost);
    void Expire();
    void AgeRemains(uint32_t gameTime);
    void StartLaunch(const Z_Vector& start, uint32_t now);
    void FinishLaunch();
    void StrikeInPlace();
    void FollowWithTrailEffect();
    int32_t HitListHas(const GameObject* object) const;
    void HitObjectPart(GameObject* object, const Z_Vector& hit, const Z_Vector& previous, uint32_t now);
    void HitGroundPart(const Z_Vector& hit, const Z_Vector& previous, uint32_t now);
    void FreeModel();
    void VisualStep(float dt);
    int32_t AsFacesFlag() const;
    int32_t RenderSprite(const Z_Color& colour);
    // The launching unit or building and its owner; null and -1 for none.
    GameObject* FindAttacker(Unit** unit, int32_t* owner) const;
    int32_t LoadModel(int32_t modelId);
};

// The projectile of a handle, or null when its slot is free or reused.
Projectile* GetProjectileByHandle(uint16_t handle);
