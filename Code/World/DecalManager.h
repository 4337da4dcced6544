// Decals: short-lived images laid on the ground (scorch marks, marks of
// summoning, footprints). Each is a pooled game object with a material, a
// size, an angle and a timeline (fade in, hold, fade out, growth), drawn on a
// lit terrain patch mesh so that it follows, is lit like and fogged like the
// ground. Purely visual: the game turn reads nothing of them.
#pragma once

#include <cstdint>

#include "Game/GlobalObjects.h"
#include "World/GameObject.h"
#include "z_standard/Z_Color.h"

class Z_Material;
struct Z_Matrix;
struct DatDecalsRow;

class Decal : public GameObject
{
public:
    // Position (x, y, ground height); a decal whose kind may not lie on water
    // ends at the next update when placed on a water surface.
    void SetPosition(float x, float y);
    // Each clamped to at least 0.
    void SetSize(float width, float height);
    void SetAngle(float radians) { m_Angle = radians; }
    int32_t IsDead() override { return m_Dead; }

    // Advances the timeline to game time t.
    void Advance(uint32_t t);
    // Starts the fade-out now (a detail drop).
    void ForceFadeOut(uint32_t t);
    // Back to the defaults.
    void Clear();
    // The image's angle of a decal aligned with a forward axis (its z
    // dropped): acos of its normalised y, negative when x >= 0.
    static float AngleFromForward(float x, float y);

    Z_Material* m_pMaterial = nullptr;
    uint32_t m_StartTime = 0;
    int32_t m_Dead = 1;
    int32_t m_Kind = -1;
    float m_Alpha = 1.0f;
    float m_BaseAlpha = 1.0f;
    float m_Width = 0.0f, m_Height = 0.0f;
    float m_Angle = 0.0f;
    uint32_t m_FadeIn = 0;
    uint32_t m_HoldEnd = 0;
    uint32_t m_FadeOut = 0;  // 0: permanent
    uint32_t m_SizeStart = 0, m_SizeEnd = 0;
    float m_StartWidth = 0.0f, m_StartHeight = 0.0f, m_EndWidth = 0.0f, m_EndHeight = 0.0f;
    Z_Color m_Color{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t m_EarlyFade = 0;
    int32_t m_DetailLevel = 0;
    int32_t m_InGridTree = 0;
    int32_t m_AllowWater = 1;
};

class DecalManager
{
public:
    // The pool of 300 and the drawing mesh; 0 when memory runs out.
    static int32_t Init();
    static void Shutdown();
    // The frame-rate-driven detail level (1..100, game options). Lowering it
    // starts the fade-out of active decals whose kind fades early and needs
    // more.
    static void SetDetail(uint32_t percent);
    static uint32_t GetDetail();
    // The decals' timelines at game time `now`; dead ones go back to the pool.
    static void Update(uint32_t now);
    // Level end: every decal back to the pool in index order.
    static void Reset();
    // Draws every active decal (the render pass's decal layer).
    static void Render();

    // A decal of a Data_Decals kind at the orientation's translation (or
    // nowhere, when null); none when the pool is full, the local player does
    // not see the point, or the detail or maturity settings exclude the kind.
    static Decal* SpawnDecalAt(int32_t kind, const Z_Matrix* orientation);
    // The same, lying flat at (x, y) with the kind's own angle.
    static Decal* SpawnDecalOnGround(int32_t kind, float x, float y);
    // A permanent decal of a material-manager material; none when the pool is
    // full.
    static Decal* SpawnDecal(int32_t materialId, int32_t fileInGridTree);
    static void RemoveDecal(Decal* decal);
    static Decal* GetDecal(uint32_t poolIndex);
    static uint32_t GetActiveCount();
    // Decals drawn by the last Render.
    static uint32_t GetDrawnCount();
};
