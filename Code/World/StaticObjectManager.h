// StaticObjectManager: the pool of up to 5000 static objects of the running
// level, created from the level's five placement lists at level start, run
// every game turn (burning, destruction) and every frame, with the draw
// lists of the three draw passes and a cache of one shared model per kind.
#pragma once

#include <cstdint>

#include "z_standard/Z_List.h"
#include "z_standard/Z_Quaternion.h"
#include "z_standard/Z_Vector.h"

class GameObject;
class Model;
class StaticObject;
class Level;

constexpr uint32_t STATIC_OBJECT_CAPACITY = 5000;

class StaticObjectManager
{
public:
    // Builds the pool of `count` objects (capped at 5000) and creates every
    // static object of the loaded level's five placement lists, filing them
    // in the static object index; each list is freed after use. count is
    // the sum of the five list counts.
    static void Init(uint32_t count);
    // The grid tree's view walk reports a static object in view: its visual
    // object counts as drawn this frame.
    static void MarkVisualDrawn(GameObject* object);
    // Every object shut down, the pool freed, the lists emptied, the static
    // object index cleared; the shared-model cache stays.
    static void Shutdown();
    // Frees the shared-model cache too (program end).
    static void Destroy();
    // Builds an empty pool of `count` free objects (capped at 5000), in
    // index order on the free list; what Init does before placing.
    static void BuildPool(uint32_t count);
    static int32_t IsInitialised();

    // Takes the next free object for the kind (null when the pool is full or
    // the kind is above 70) and initialises it.
    static StaticObject* CreateObject(int32_t kind, const Z_Vector& position, const Z_Quaternion& orientation);

    // Per game turn: each active object's burning step; a destroyed object
    // is shut down and moves to the free list.
    static void Update(uint32_t now);
    // Per frame, over the grid tree's in-view static objects.
    static void UpdateFrame(uint32_t now);
    // The draw passes at the drawing time, lit by light sets 1, 3 and 6:
    // Draw draws the opaque objects in view and fills the late and blended
    // lists, which the two others draw and empty.
    static void Draw(uint32_t now);
    static void DrawLate(uint32_t now);
    static void DrawBlended(uint32_t now);
    static uint32_t GetLateCount();
    static uint32_t GetBlendedCount();
    static uint32_t GetDrawnCount();

    // For every active object with a model: the level-of-detail variant.
    static void SetDetailLevel(int32_t level);
    // The object in pool slot `index` (no checks).
    static StaticObject* GetObject(uint32_t index);
    static uint32_t GetCapacity();
    static uint32_t GetActiveCount();
    // The cached model of a kind: created and loaded on first request when
    // the kind's shared flag is set and its model id is below 376 (null
    // when it does not load).
    static Model* GetSharedModel(int32_t kind);
    // The first static object whose footprint contains the point and that
    // is not destroyed; null when none.
    static StaticObject* FindAt(float x, float y);
    // The first in-view static object whose axis-aligned box (box
    // half-extents with useBounds set, else the footprint) the segment
    // crosses; null when none.
    static StaticObject* PickBySegment(const Z_Vector& start, const Z_Vector& end, int32_t useBounds);
    // Iteration over the active list.
    static StaticObject* GetFirst(Z_List<StaticObject*>::Node** node);
    static StaticObject* GetNext(Z_List<StaticObject*>::Node** node);

    // The script switch of tree fade (off at program start).
    static void SetTreeFade(int32_t on);
    static int32_t IsTreeFadeOn();

    // The object detail value that the game options hand it.
    static void SetObjectDetail(int32_t value);
    static int32_t GetObjectDetail();
    // The game time of the last per-turn step.
    static uint32_t GetStepTime();
};
