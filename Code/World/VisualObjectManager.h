// The visual object manager: its lifecycle and object detail.
#pragma once

#include <cstdint>

#include "z_standard/Z_Vector.h"

class Model;
class StaticObject;
class WorldObject;

// What the local player last saw of a world or static object: drawn in its
// place, and kept standing as a remembered image when the object goes while
// the player does not see it.
class VisualObject
{
public:
    int32_t IsShown() const { return m_Shown; }
    // The object is gone; the image stays until the manager releases it.
    void Detach();
    // The segment from start to end against what it draws.
    int32_t HitTest(const Z_Vector& start, const Z_Vector& end) const;
    // Whether it is drawn in a blended pass.
    int32_t NeedsBlending() const;
    // Draws a static source's model at the drawing time, and the intact
    // model that fades out over its remains; tinted by the weather's
    // humidity when set.
    void DrawStatic(int32_t tinted, uint32_t now);
    // Draws a world source's model at the drawing time; a blended draw takes
    // the source's fade.
    void DrawWorld(int32_t blended, uint32_t now);
    // Where it is drawn.
    Z_Vector GetPosition() const;

    StaticObject* m_pStatic = nullptr;
    WorldObject* m_pWorld = nullptr;
    int32_t m_Kind = -1;
    Model* m_pOldModel = nullptr;  // the intact model fading out
    int32_t m_Shown = 1;
    int32_t m_Detached = 0;
    int32_t m_GrowthStage = 0;  // rice paddies: 0..2, 3 bare
    uint32_t m_Slot = 0;        // its place in the manager's list
};

class VisualObjectManager
{
public:
    // Starts the manager empty; 1 on success.
    static int32_t Init();
    // Stops it; nothing when it is not running.
    static void Shutdown();
    // The object detail value that the game options hand it.
    static void SetObjectDetail(int32_t value);
    static int32_t GetObjectDetail();
    // Level end: back to empty.
    static void Reset();
    // Whether the level started fresh (1) or from a saved game (0).
    static void SetFreshGame(int32_t fresh);
    // A visual object for a static (world) object; null when the pool is full.
    static VisualObject* CreateForStatic(StaticObject* object);
    static VisualObject* CreateForWorld(WorldObject* object);
    // Back to the pool.
    static void Release(VisualObject* visual);
    // The visual objects' per-turn step (after the world objects').
    static void UpdateTurn(uint32_t now);
    // The same from the drawn frame.
    static void Update(uint32_t now);
    // The round ground shadows of the boulders in view.
    static void DrawBoulderShadows();
    // The frame's passes over the visual objects in view: Draw draws those
    // that need no blending and keeps the others for DrawBlended.
    static void Draw(uint32_t now);
    static void DrawBlended(uint32_t now);
    static uint32_t GetActiveCount();
    // The visual object was drawn in the previous frame.
    static int32_t WasDrawn(const VisualObject* visual);
};
