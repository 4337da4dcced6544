// The particle-set manager of the world: its lifecycle and per-turn step.
#pragma once

#include <cstdint>

#include "z_standard/Z_Vector.h"

class GameParticles
{
public:
    static int32_t Init();
    static void Shutdown();
    // Per-turn step.
    static void Update(uint32_t gameTime);
    // Stand-in: the turn-step stamp of the last per-turn step and its game
    // time (tests check the order of the game turn with them).
    static uint32_t GetStepStamp();
    static uint32_t GetStepTime();
    // Level end: back to empty.
    static void Reset();
    // A beam trail of the Beams row starting at the point; when it ends,
    // done(user, beam) runs inside the update. 0 when none was started.
    typedef void (*TrailDone)(uint32_t user, uint32_t beam);
    static uint32_t SpawnTrail(int32_t beam, const Z_Vector& at, uint32_t user, uint32_t time, float length,
                               TrailDone done);
};
