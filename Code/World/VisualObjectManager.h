// Visual objects: what the local player sees of the world's objects and static
// objects, and the manager of their pool.
//
// A visual object carries the model, place and drawing state of its source. It
// is the fog-of-war memory of the map: while the source's place is hidden from
// the local player the visual object stays where the player last saw it, and it
// goes only once the player can see that the source is gone. World sources are
// filed in the object grid tree under class 9 (rice paddies excepted) and
// boulders also in gVisualObjectProximity; static sources are drawn through
// their visual objects but filed only as static objects.
#pragma once

#include <cstdint>

#include "World/GameObject.h"
#include "World/WorldObject.h"
#include "z_standard/Z_Color.h"
#include "z_standard/Z_Quaternion.h"
#include "z_standard/Z_Vector.h"

class Model;
class StaticObject;
class WorldObject;

// The size of the visual object pool.
constexpr uint32_t VISUAL_OBJECT_POOL_SIZE = 4000;
// How long a visual object fades in when it first comes into view (ms).
constexpr uint32_t VISUAL_OBJECT_FADE_MS = 1200;

class VisualObject : public GameObject
{
public:
    VisualObject() = default;

    int32_t IsShown() const { return m_Shown; }
    // The source is gone while the local player did not see it: the image
    // stays until the player sees the empty place.
    void Detach();
    // The segment from start to end against the model's pick boxes, placed by
    // the visual object's orientation and position.
    int32_t HitTest(const Z_Vector& start, const Z_Vector& end) const;
    // Whether it is drawn in a blended pass.
    int32_t NeedsBlending() const;
    // Draws a static source's model at the drawing time, and the intact model
    // that fades out over its remains; tinted by the weather's humidity when
    // set.
    void DrawStatic(int32_t tinted, uint32_t now);
    // Draws a world source's model at the drawing time.
    void DrawWorld(int32_t blended, uint32_t now);
    // Where it is drawn.
    using GameObject::GetPosition;
    Z_Vector GetPosition() const { return m_Position; }
    // Placed or moved by its source: clamped into the map, half-extents taken
    // again and refiled.
    void SetPosition(const Z_Vector& p);
    void SetOrientation(const Z_Quaternion& q) { m_Orientation = q; }
    // Takes the source's model when it changed (rice paddies: the stage).
    void SyncModel();
    // The level of detail variant of its model.
    void SetDetailLevel(int32_t level, uint32_t now);
    // The per-turn and per-frame step.
    void Update(uint32_t now);

    int32_t IsBoulder() const;
    int32_t IsRicePaddy() const;
    int32_t IsDroppedWater() const;
    int32_t IsDroppedRice() const;
    int32_t IsTimedObject() const;
    // The one kind-row value the in-game interface reads: a static kind's
    // damageable flag, or a world kind's row value the pick cursor uses.
    int32_t GetKindRowValue() const;

    WorldObject* m_pWorld = nullptr;    // none for static sources or once detached
    StaticObject* m_pStatic = nullptr;  // none otherwise
    Model* m_pModel = nullptr;          // the source's model (not owned)
    Model* m_pOldModel = nullptr;       // the static source's intact model fading out (not owned)
    int32_t m_Kind = -1;
    int32_t m_Shown = 0;        // drawn at all; 0 until first seen
    int32_t m_Static = 0;       // 1 for a static source
    int32_t m_GrowthStage = 3;  // rice paddies: the stage model 0..2, 3 otherwise
    float m_RollRadius = 0.0f;  // boulders: the source's radius
    Z_Quaternion m_Roll;        // extra rotation of a rolling boulder
    BoulderPrediction m_Prediction;  // boulders: the drawn copy between turns
    Z_Color m_Colour;
    uint32_t m_FadeStart = 0;
    int32_t m_Fading = 0;
    int32_t m_HiddenAtCreation = 0;
    float m_FadeAlpha = 1.0f;
    uint32_t m_PartMask = 0;     // boulders: visible model parts
    int32_t m_Owner = -1;        // the world source's owner; -1 for static sources
    int32_t m_SourceClass = -1;  // 0 world, 1 static, -1 free
    int32_t m_InGrid = 0;

private:
    friend class VisualObjectManager;
    void InitForWorld(WorldObject* object);
    void InitForStatic(StaticObject* object);
    void Shutdown();
    int32_t StageOfModel() const;
};

class VisualObjectManager
{
public:
    // Builds the pool and the boulder shadow patch; 1 on success.
    static int32_t Init();
    // Frees everything; nothing when it is not running.
    static void Shutdown();
    // The object detail value that the game options hand it.
    static void SetObjectDetail(int32_t value);
    static int32_t GetObjectDetail();
    // Level end: every visual object released, the free list in index order.
    static void Reset();
    // A new game (1) hides boulders until they are seen when the level shows
    // its objects; a game restored from a saved game (0) shows them at once.
    static void SetFreshGame(int32_t fresh);
    // At game start every active visual object is shown; a new game then
    // hides the boulders again.
    static void ShowAll(int32_t hideBoulders);
    static void HideBoulders();
    // A visual object for a static (world) object; null when the pool is
    // exhausted.
    static VisualObject* CreateForStatic(StaticObject* object);
    static VisualObject* CreateForWorld(WorldObject* object);
    // Back to the pool (null is ignored).
    static void Release(VisualObject* visual);
    // The per-turn step (after the world objects'); nothing while drawing is
    // off.
    static void UpdateTurn(uint32_t now);
    // The per-frame step.
    static void Update(uint32_t now);
    // The round ground shadows of the boulders in view.
    static void DrawBoulderShadows();
    // The frame's passes over the visual objects in view: Draw draws those
    // that need no blending and keeps the others for DrawBlended.
    static void Draw(uint32_t now);
    static void DrawBlended(uint32_t now);
    static void SetDetailLevel(int32_t level, uint32_t now);
    // The drawn-this-frame bits become the drawn-last-frame bits.
    static void SwapDrawnSets();
    static void MarkDrawn(const VisualObject* visual);
    // The visual object was drawn in the previous frame.
    static int32_t WasDrawn(const VisualObject* visual);
    // The first visual object in view that is shown, not fading and hit by
    // the segment; null when none.
    static VisualObject* Pick(const Z_Vector& start, const Z_Vector& end);
    static VisualObject* GetObject(uint32_t index);
    static uint32_t GetActiveCount();
    // Whether the per-turn step runs (the game draws); tools without drawing
    // turn it off.
    static void SetDrawingEnabled(int32_t on);
};
