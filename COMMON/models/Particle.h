// One live particle of a system's pool.
#pragma once

#include <cstdint>
#include <vector>

#include "models/UVAnimation.h"
#include "z_standard/Z_Quaternion.h"
#include "z_standard/Z_Random.h"
#include "z_standard/Z_Vector.h"

class ParticleType;
class ParticleSystem;
struct Particle;

// The particle code's own random source: effects are presentation and never
// draw from a stream the simulation reads.
Z_Random& ParticleRandom();

struct Z_Matrix;

// One particle vertex as the draw pass writes it: position, packed ARGB
// colour, texture coordinates (24 bytes).
struct ParticleVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(ParticleVertex) == 24);

// Answers whether a particle moving from one point to another meets a
// surface; on a hit it gives the point, the surface normal and the surface
// key that picks the particle's transform or spawn link (the game answers 0
// for the ground and 1 for water).
typedef bool (*ParticleCollisionCallback)(const Z_Vector& from, const Z_Vector& to, Z_Vector& hit, Z_Vector& normal,
                                          uint32_t& key, Particle& particle, void* user);
void ParticleSetCollisionCallback(ParticleCollisionCallback callback, void* user);

struct Particle {
    // Takes the type's life (with its variation); untyped particles live as
    // long as a default type.
    void Init(const ParticleType* type);
    // Moves the particle on by dt seconds: end of life (a change of type or
    // a secondary emitter by the end action), size, colour and alpha, the
    // texture animation, motion in world or emitter space with attraction,
    // collisions, and the facing angle. The emitter fields must be current.
    void Update(float dt);
    // Takes the transform link of the key (else key 0): true when taken.
    bool ChangeType(uint32_t key);
    // Queues a copy of the secondary emitter of the spawn link of the key
    // (else key 0) in the owner system.
    void SpawnEmitter(uint32_t key);
    // Writes the 4 (a triangle: 3) vertices. Camera-facing billboards use
    // the billboard matrix's rows (towards the camera, side, up; a non-zero
    // angle turns the quad about the first row); axial billboards turn about
    // their axis towards the eye; particles on a surface lie in its plane.
    // Returns the count.
    uint32_t WriteVertices(ParticleVertex* out, const Z_Matrix& billboard, const Z_Vector& eye = Z_Vector()) const;
    // Rebuilds the corner positions from the width and height.
    void SetCorners();
    // The corner UVs from the texture animation.
    void CopyUVs();
    // Packed ARGB colour with the alpha multiplier applied.
    uint32_t GetColor() const { return color; }

    ParticleSystem* system = nullptr;  // the owner
    // The emitter's world position and rotation, copied in by the emitter
    // before every step.
    Z_Vector emitterPosition;
    Z_Quaternion emitterRotation = Z_Quaternion::FromWXYZ(1, 0, 0, 0);

    Z_Vector position;
    Z_Vector prevPosition;
    Z_Vector velocity;
    Z_Vector lastVelocity;  // the last velocity that was not zero
    Z_Vector localOffset;
    Z_Vector attraction;
    Z_Vector normal{0.0f, 0.0f, 1.0f};
    bool onSurface = false;
    uint32_t bounces = 0;
    UVAnimator animator;
    float age = 0.0f;
    float life = 0.0f;
    float remaining = 0.0f;
    float angle = 0.0f;
    float scale = 1.0f;
    bool stuck = false;
    uint32_t startFrame = 0;
    const ParticleType* type = nullptr;
    float width = 1.0f, height = 1.0f;
    float widthRate = 0.0f, heightRate = 0.0f;  // shrink per second
    float inverseLife = 0.0f;
    float fadeTime = 0.0f;
    float attractionStart = 0.0f, attractionEnd = 0.0f, attractionHoldTime = 0.0f;
    float spin = 0.0f;
    float alphaMultiplier = 1.0f;
    float cameraDistance = 0.0f;
    uint32_t sourceBlend = 5, destBlend = 6;
    uint32_t color = 0xFFFFFFFFu;
    float corners[4][2] = {};
    float uvs[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    bool triangle = false;

private:
    void Collide(float dt, const Z_Vector& pull, bool dying);
    // Moves to a world point (the local offset follows for local types).
    void PlaceAt(const Z_Vector& world);
};

// Sorts a draw list by camera distance, farthest first (insertion sort for
// runs of up to 16, quicksort above, so ties keep a fixed order for a given
// input).
void ParticleSortForDrawing(std::vector<Particle*>& list);
// The particle counts of the draws of a sorted list: a batch holds up to
// 500 particles and breaks at a change of texture or blend factors.
std::vector<uint32_t> ParticlePlanBatches(const std::vector<Particle*>& list);
constexpr uint32_t PARTICLE_BATCH_MAX = 500;
