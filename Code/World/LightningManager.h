// Lightning bolts: an animated bolt model stretched between two points for a
// given time, with an effect at each end and a sound. Scripts, crypts,
// buildings and area effects create them; the weather adds the flash.
#pragma once

#include <cstdint>

#include "z_standard/Z_Matrix.h"
#include "z_standard/Z_Vector.h"

class Effect;
class Model;

constexpr uint32_t LIGHTNING_BOLT_SLOTS = 64;

struct LightningBolt
{
    Z_Matrix m_Transform;
    int32_t m_Active = 0;
    Z_Vector m_Start;
    Z_Vector m_End;
    uint32_t m_StartTime = 0;
    uint32_t m_Duration = 0;
    Model* m_pModel = nullptr;
    Effect* m_pStartEffect = nullptr;
    Effect* m_pEndEffect = nullptr;
};

class LightningManager
{
public:
    // A bolt from start to end for `duration` ms; -1 for an effect kind or the
    // sound means none. Refused while 63 or more bolts are active.
    static void CreateBolt(const Z_Vector& start, const Z_Vector& end, uint32_t duration, int32_t startEffect,
                           int32_t endEffect, int32_t soundEvent);
    // Per-turn step: bolts past their time go.
    static void Update(uint32_t gameTime);
    // The game time of the last per-turn step.
    static uint32_t GetStepTime();
    // Per frame: each bolt's model posed at the drawing time.
    static void UpdateFrame(uint32_t drawTime);
    // The bolts the local player sees an end of, added over the scene.
    static void Draw();
    // Level end: removes every bolt.
    static void Clear();

    static uint32_t GetActiveCount();
    static const LightningBolt& GetBolt(uint32_t slot);
    // The bolt model's transform for a bolt between the points whose model
    // is `modelHeight` tall along its z axis.
    static Z_Matrix BoltTransform(const Z_Vector& start, const Z_Vector& end, float modelHeight);
    // The script's strike at (x, y): a bolt from 30 above the ground, its
    // effects and sound, a scorch mark where the local player sees it and
    // a close flash.
    static void StrikeAt(float x, float y);
};
