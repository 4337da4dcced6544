// One live particle of a system's pool.
#pragma once

#include <cstdint>

#include "z_standard/Z_Random.h"
#include "z_standard/Z_Vector.h"

class ParticleType;

// The particle code's own random source: effects are presentation and never
// draw from a stream the simulation reads.
Z_Random& ParticleRandom();

struct Particle {
    // Takes the type's life (with its variation); untyped particles live as
    // long as a default type.
    void Init(const ParticleType* type);
    // Moves the particle on by dt seconds; its remaining life drops by dt.
    void Update(float dt);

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
};
