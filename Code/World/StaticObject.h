// StaticObject: a fixed prop of the map that the level file places (trees,
// rocks and other scenery) or one of three invisible markers (water points,
// horse markers, AI markers). It never moves; it has hit points, can catch
// fire, burn, throw burning embers, be destroyed and leave remains (kind 29),
// marks the terrain vertices that it covers and is drawn through its visual
// object. The static-object manager owns the pool.
//
// Kind rows ("Data_StaticObjects", ids 0..70), counting the id as column 0:
// model id (2), hit points (6, integer), burn rate (7, float), has model (9),
// model shared (10), damage factors for damage types 1, 5, 0, 3, 2 and 4 in
// that order (11..16), material class (17), remains flag (19), damageable
// flag (20), hit-test columns (21..24), animated flag (25), late-draw flag
// (26).
#pragma once

#include <cstdint>

#include "World/GameObject.h"
#include "z_standard/Z_BoundBox.h"

class Effect;
class Model;
class Terrain;
class VisualObject;
class Z_File;
struct DatStaticObjectsRow;

constexpr int32_t STATIC_KIND_REMAINS = 29;
constexpr int32_t STATIC_KIND_AI_MARKER = 61;
constexpr int32_t STATIC_KIND_HORSE_MARKER = 66;
constexpr int32_t STATIC_KIND_WATER_POINT = 70;
constexpr int32_t STATIC_KIND_COUNT = 71;
constexpr uint32_t STATIC_OBJECT_VERSION = 101;

// The column of a kind row that holds the damage factor of a damage type
// (0..5); -1 for other types.
int32_t StaticDamageFactorColumn(int32_t type);

class StaticObject : public GameObject
{
public:
    StaticObject();
    ~StaticObject() override;

    // --- Virtual operations ---------------------------------------------------
    // Remains count as dead; otherwise IsDestroyed.
    int32_t IsDead() override;
    // 1 when the fog of war does not show the position to the player.
    int32_t IsHiddenFrom(int32_t player) override;
    // Never allied with anyone.
    int32_t IsAlliedWith(int32_t player) override;
    // Saved record (version 101): kind, hit points, fire, water body, marker
    // value, scale, AI marker weight, marker count and marker type. Load
    // refuses another version, a kind outside -1..70 and values that are not
    // finite numbers.
    int32_t Load(Z_File& file) override;
    int32_t Save(Z_File& file) override;

    // --- Lifecycle --------------------------------------------------------------
    // Takes the slot (the pool index is the index-index id of the static
    // object index) for the kind at the position and orientation.
    void Init(int32_t kind, const Z_Vector& position, const Z_Quaternion& orientation, uint32_t poolIndex);
    // Kills its effects, lets go of its visual object, leaves the grid tree
    // and the index, frees the slot. A second call changes nothing.
    void Shutdown();

    // --- Damage and fire --------------------------------------------------------
    // amount in 16.16; type 0..5 (3 is fire); halve halves the amount first.
    void ApplyDamage(int32_t amount, int32_t type, int32_t halve);
    // Only for damageable kinds: hit points += delta within 0..maximum, then
    // the destruction check.
    void ChangeHitPoints(int32_t delta);
    // fire += amount x burn rate (16.16), within 0..100.
    void AddFire(int32_t amount);
    // The burning step of a game turn.
    void UpdateTurn(uint32_t now);
    // Throws n embers (projectiles of type 29) from bone 0 or 1.
    void ThrowEmbers(uint32_t n);

    // --- Per frame --------------------------------------------------------------
    void UpdateFrame(uint32_t now);
    // The camera's ray to something it should see is crossed by this object:
    // it fades out while it hides it (only while tree fade is on).
    void UpdateTreeFade(uint32_t now, int32_t drawnLastFrame);
    // The draw pass's turn back when it no longer hides anything.
    void TurnBackFade(uint32_t now);

    // --- Queries ----------------------------------------------------------------
    // False for markers; else true when the hit points are not above 0.
    int32_t IsDestroyed() const;
    int32_t IsMarker() const;
    int32_t IsKind70() const { return m_Kind == STATIC_KIND_WATER_POINT ? 1 : 0; }
    int32_t IsKind66() const { return m_Kind == STATIC_KIND_HORSE_MARKER ? 1 : 0; }
    int32_t IsKind61() const { return m_Kind == STATIC_KIND_AI_MARKER ? 1 : 0; }
    int32_t GetKind() const { return m_Kind; }
    // Blocks placement, free spots, steering and peasants: the kind has a
    // model whose Models row sets the obstacle byte.
    int32_t IsObstacle() const;
    int32_t HasRemainsFlag() const { return m_HasRemains ? 1 : 0; }
    int32_t IsDamageable() const;
    // The kind's factor for damage of type 0..5 (1.0 for another type).
    float GetDamageFactor(int32_t type) const;
    int32_t GetMaterialClass() const;
    uint32_t GetHitTestValue(uint32_t column) const;  // columns 21..24
    // The segment from start along direction against the obstacle box.
    int32_t HitTest(const Z_Vector& start, const Z_Vector& direction) const;
    // The oriented obstacle box in world space (empty without a model).
    const Z_OrientedBox& GetObstacleBox() const { return m_ObstacleBox; }

    // Marks (set 1) or unmarks (set 0) the terrain vertices under the
    // obstacle box, only for kinds with remains and only when the box has
    // half-extents above 0 in x and y. With 2-unit cells and vertex (i, j)
    // at (2i, 2j): i0 is 0 for a box starting below 0, else the box's
    // minimum x halved and rounded up; i1 is the cell count across for a box
    // reaching past the world's width, else its maximum x halved and
    // truncated; j0 and j1 likewise in y. Rows j0 + 1 to j1 and columns i0
    // to i1 - 1 are changed.
    void MarkTerrain(Terrain& terrain, int32_t set) const;

    // --- Fields -----------------------------------------------------------------
    uint32_t m_SaveVersion = STATIC_OBJECT_VERSION;
    int32_t m_Kind = -1;            // -1: the slot is free
    int32_t m_HitPoints = 0;        // 16.16
    int32_t m_Fire = 0;             // 16.16, 0..100
    int32_t m_WaterBody = -1;       // water points: the body under them
    float m_Alpha = 1.0f;
    float m_RemainsAlpha = 1.0f;
    int32_t m_MarkerValue = 0;      // 16.16
    int32_t m_MarkerCount = 0;
    int32_t m_MarkerType = 0;
    Effect* m_pHitEffect = nullptr;
    Effect* m_pFireEffects[3] = {nullptr, nullptr, nullptr};
    int32_t m_FirePlaced[3] = {0, 0, 0};
    Model* m_pModel = nullptr;
    Model* m_pOldModel = nullptr;
    VisualObject* m_pVisual = nullptr;
    int32_t m_TreeFadeOut = 0;
    int32_t m_TreeFadeIn = 0;
    uint32_t m_TreeFadeStart = 0;
    uint32_t m_DestructionTime = 0;
    uint32_t m_LastEmberTime = 0;
    uint32_t m_EmberInterval = 4000;
    const DatStaticObjectsRow* m_pKindRow = nullptr;
    float m_Scale[3] = {1.0f, 1.0f, 1.0f};
    uint8_t m_AIMarkerWeight = 0;
    // Cached from the kind row and the model, which never change while the
    // object stands (remains recompute them).
    bool m_HasRemains = false;
    Z_OrientedBox m_ObstacleBox;

private:
    // A saved game's record gives an object its saved kind.
    friend bool ApplyStaticObjectsSection();
    void SetKindRow(int32_t kind);
    void SetUpModel();
    void ComputeBoxes();
    void SpreadFire(uint32_t now, int32_t raisedFire);
    void CheckDestruction();
    void KillEffects();
    int32_t m_InGrid = 0;
    int32_t m_InIndex = 0;
    int32_t m_OldModelKind = -1;  // the kind whose shared model the old model is; -1 owned
};

// The pooled static object at the index; null past the pool.
StaticObject* GetPooledStaticObject(uint32_t index);
// The static object of the handle's pool index, or null: past the pool or the
// level's object count, a destroyed object, or (relaxed 0) an object whose own
// handle differs.
StaticObject* GetStaticObjectByHandle(uint16_t handle, int32_t relaxed);
// How many slots the pool of the running level has.
uint32_t GetStaticObjectCount();
