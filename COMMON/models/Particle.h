// One live particle of a system's pool.
#pragma once

#include <cstdint>
#include <vector>

#include "z_standard/Z_Random.h"
#include "z_standard/Z_Vector.h"

class ParticleType;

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

struct Particle {
    // Takes the type's life (with its variation); untyped particles live as
    // long as a default type.
    void Init(const ParticleType* type);
    // Moves the particle on by dt seconds: remaining life, size, colour and
    // alpha, world-space motion (gravity, wind, acceleration) and spin.
    void Update(float dt);
    // Writes the 4 (a triangle: 3) vertices of the camera-facing billboard:
    // the billboard matrix's rows are towards the camera, side and up; a
    // non-zero angle turns the quad about the first row. Returns the count.
    uint32_t WriteVertices(ParticleVertex* out, const Z_Matrix& billboard) const;
    // Rebuilds the corner positions from the width and height.
    void SetCorners();
    // Packed ARGB colour with the alpha multiplier applied.
    uint32_t GetColor() const { return color; }

    Z_Vector position;
    Z_Vector prevPosition;
    Z_Vector velocity;
    Z_Vector localOffset;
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
};

// Sorts a draw list by camera distance, farthest first (insertion sort for
// runs of up to 16, quicksort above, so ties keep a fixed order for a given
// input).
void ParticleSortForDrawing(std::vector<Particle*>& list);
// The particle counts of the draws of a sorted list: a batch holds up to
// 500 particles and breaks at a change of texture or blend factors.
std::vector<uint32_t> ParticlePlanBatches(const std::vector<Particle*>& list);
constexpr uint32_t PARTICLE_BATCH_MAX = 500;
