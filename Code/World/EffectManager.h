// Effects: particle systems placed in the world (fire, smoke, splashes, hit
// sparks, magic, the marks of mission scripts), each wrapped in a pooled game
// object with a handle, a place in the object grid tree and a transform.
//
// Effects are started by row of the game data's "Data_Effects" table, whose
// second column names a particle-system file of the "Effects" folder; a
// file is loaded on first use. An effect can follow a unit, a world object
// or a projectile by handle, or glide between two points over a time.
//
// The effect manager changes nothing in the simulation: whether a spawn
// succeeds depends on this machine's particle detail and the "Maturity"
// option, so every caller goes on without the effect when it gets none.
#pragma once

#include <cstdint>

#include "World/GameObject.h"
#include "z_standard/Z_Quaternion.h"
#include "z_standard/Z_Vector.h"

class ParticleSystem;
struct Particle;
class Unit;
class WorldObject;

// Rows of "Data_Effects" (and template slots).
constexpr uint32_t EFFECT_DEFINITION_COUNT = 546;
// The main pool (the world's effects) and the small pool (the interface's
// click feedback).
constexpr uint32_t EFFECT_MAIN_POOL = 400;
constexpr uint32_t EFFECT_SMALL_POOL = 32;

// One running effect. The effect manager removes it once its particle system
// has ended.
class Effect : public GameObject
{
public:
    Effect();
    ~Effect() override;

    // Places the effect: x clamped to 0.01 .. map width - 0.01, y likewise, z
    // as given; the particle system and the grid tree follow.
    void SetPosition(const Z_Vector& position);
    void SetPositionXYZ(float x, float y, float z);
    void SetOrientation(const Z_Quaternion& orientation);
    void CopyTransform(const GameObject& object);
    // Turns it to a heading about the vertical (radians) and points its
    // emission along the direction.
    void SetHeading(float heading, const Z_Vector& direction);
    // The scale factor of its particle system: a fire's strength, a small
    // boulder's trail.
    void SetEmissionScale(float scale);
    void SetParticleSizeFactor(float factor);

    // Follows the object by handle (the other two handles cleared) and moves
    // to it at once.
    void AttachToUnit(const GameObject* unit);
    void AttachToWorldObject(const WorldObject* object);
    void AttachToProjectile(uint16_t projectileHandle);
    void SetAttachOffset(const Z_Vector& offset);
    void SetAttachRotation(const Z_Quaternion& rotation);
    void Detach();
    // Glides from one point to another over the time (game-clock ms); only
    // with a particle system.
    void StartMove(const Z_Vector& from, const Z_Vector& to, uint32_t durationMs);
    // Each frame: the timed move, else the followed object's transform plus
    // the offset; a followed object that is gone detaches the effect.
    void FollowAttachment();

    // Stops its particle system; the particles in flight die out.
    void Kill();
    // 1 once its particle system has ended (or it never had one).
    int32_t IsEnded() const;
    ParticleSystem* GetInstance() const { return m_pInstance; }

    int32_t m_Kind = -1;  // the "Data_Effects" row
    float m_EmissionScale = 1.0f;
    int32_t m_Killed = 0;
    Effect** m_ppOwnerSlot = nullptr;  // the caller's variable that refers to it
    uint16_t m_AttachedUnit = 0xFFFF;
    uint16_t m_AttachedWorldObject = 0xFFFF;
    uint16_t m_AttachedProjectile = 0xFFFF;
    Z_Vector m_AttachOffset;
    Z_Quaternion m_AttachRotation = Z_Quaternion::FromWXYZ(1, 0, 0, 0);
    Z_Vector m_MoveFrom, m_MoveTo;
    uint32_t m_MoveStart = 0;
    uint32_t m_MoveDuration = 0;  // 0: no move
    uint32_t m_Started = 0;       // start time (small pool)

    // The manager's: back to the unused state (out of the grid tree, owner
    // slot cleared), and the particle system the manager clears when it takes
    // the system back.
    void ResetEffect();
    ParticleSystem* m_pInstance = nullptr;
};

class EffectManager
{
public:
    // Builds both pools and installs the particle hooks (ground and water
    // collision, particle events, fog alpha); loads definition 347. False
    // when an allocation fails.
    static int32_t Init();
    static void Shutdown();
    static int32_t IsInitialised();
    // The detail percent of both particle managers (game options): a
    // definition needing more is not spawned, and lowering it removes the
    // live effects that allow early removal and need more.
    static void SetParticleDetail(uint32_t percent);
    static uint32_t GetParticleDetail();
    // The maturity value copied into both particle managers: with 0, effects
    // marked mature are not spawned.
    static void SetMaturity(int32_t maturity);
    static int32_t GetMaturity();
    // Starts the level's effect placements (named ones are registered with
    // the mission-script host) and frees the level's placement list.
    static void SpawnLevelEffects();
    // Level end: every effect of both pools removed, the free lists rebuilt
    // in index order with fresh handles, the particle draw queue emptied.
    static void Reset();
    // Starts effect `kind` in the main pool; the owner slot (may be null) is
    // set to the effect and cleared when the effect is removed. Null when the
    // kind has no template, the pool is full, or the detail or maturity
    // refuses it.
    static Effect* SpawnEffect(int32_t kind, Effect** ownerSlot);
    // The same in the small pool (the interface's click feedback); records
    // the start time.
    static Effect* SpawnInterfaceEffect(int32_t kind, Effect** ownerSlot);
    static void RemoveEffect(Effect* effect);
    static void RemoveInterfaceEffect(Effect* effect);
    // Per frame: removes ended effects, flags the others in view or not,
    // moves them after what they follow, then advances their particle
    // systems (which queue their particles for drawing).
    static void Update(uint32_t time);
    static void UpdateInterfaceEffects(uint32_t time);
    // The grid tree's view walk.
    static void ClearVisibleBits();
    static void MarkVisible(const Effect* effect);
    static Effect* GetEffect(uint32_t poolIndex);
    static uint32_t GetActiveCount();
    static uint32_t GetInterfaceActiveCount();
    // Loads the definition's template on first use: 1 when it has one.
    static int32_t LoadDefinition(int32_t index);
    // The game clock time the effects' moves are measured against (the last
    // Update's time).
    static uint32_t GetNow();
    // The particles' collision hook: the ground under the segment (hit 0.01
    // above it, key 0), or the water above the ground (hit 0.1 above the
    // water level, normal up, key 1; the particle stops there).
    static bool CollideParticle(const Z_Vector& from, const Z_Vector& to, Z_Vector& hit, Z_Vector& normal,
                                uint32_t& key, Particle& particle);
};
