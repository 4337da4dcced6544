// Lightning strikes of the weather.
//
// Until this subsystem is built its stand-in keeps no objects: every step
// does nothing but note that it ran, and every checksum is that of no records.
#pragma once

#include <cstdint>

#include "z_standard/Z_Vector.h"

class LightningManager
{
public:
    // Per-turn step.
    static void Update(uint32_t gameTime);
    // Stand-in: the turn-step stamp of the last per-turn step and its game
    // time (tests check the order of the game turn with them).
    static uint32_t GetStepStamp();
    static uint32_t GetStepTime();
    // Level end: removes every bolt.
    static void Clear();
    // A bolt from one point to another lasting the milliseconds, with its
    // two effect kinds.
    static void CreateBolt(const Z_Vector& from, const Z_Vector& to, uint32_t milliseconds, int32_t value,
                           int32_t startEffect, int32_t endEffect);
};
