// ObjectManager: the fixed pool of 4000 world objects, their creation (from
// the level at level start and from buildings, projectiles, scripts and
// units during play), their per-turn step, look-ups and the per-turn sync
// checksum.
#pragma once

#include <cstdint>
#include <vector>

#include "z_standard/Z_List.h"
#include "z_standard/Z_Matrix.h"

class Model;
class WorldObject;

constexpr uint32_t WORLD_OBJECT_CAPACITY = 4000;

class ObjectManager
{
public:
    // Builds the pool (every object free, in index order); 1, or 0 when the
    // pool cannot be allocated.
    static int32_t Init();
    // Frees the models and the pool.
    static void Shutdown();
    static void Free() { Shutdown(); }
    static int32_t IsInitialised();
    // Level end: every object in use destroyed, the free list rebuilt in
    // index order with fresh handles, the per-kind models freed.
    static void Reset();

    // index -1 takes the first free object; otherwise the object at
    // index & 0x3FFF, which must be free. Null when none is free.
    static WorldObject* CreateObject(int32_t kind, int32_t owner, const Z_Matrix& placement, int32_t index);
    static void DestroyObject(WorldObject* object);
    static WorldObject* GetObject(uint32_t index);
    // Per game turn: every object's step; objects removed by it go back to
    // the free list.
    static void Update(uint32_t now);
    static void UpdateAnimations(uint32_t time);
    // Per frame: the rice quads of the paddies in view, in batches of 200,
    // with the rice material that Init loads (nothing without it).
    static void Render();
    static uint32_t GetRiceQuadsDrawn();
    static int32_t HasRiceMaterial();
    // Of this frame's in-view world objects, in list order, the first that
    // the segment hits: through its visual object while that is shown, by
    // its own pick boxes when it has none; null when none is hit.
    static WorldObject* PickObject(const Z_Vector& start, const Z_Vector& end);
    // The first world object at the point that is not removed.
    static WorldObject* FindObjectAt(float x, float y);
    static WorldObject* GetFirst(Z_List<WorldObject*>::Node** node);
    static WorldObject* GetNext(Z_List<WorldObject*>::Node** node);
    static uint32_t GetActiveCount();

    // write 1: each object's 132-byte sync record goes to the game log as
    // record type 2; write 0: returns the chained checksum of the records.
    static uint32_t Sync(int32_t write);
    static uint32_t LogSyncData(int32_t flag) { return Sync(flag); }

    // The cached model of a kind, loaded on first use (null without one).
    static Model* GetKindModel(int32_t kind);
    // The three rice stage models (loaded once, at 0, 0.5 and 1 of their
    // animation); a stage model that fails to load is fatal.
    static void LoadRiceModels();
    static Model* GetRiceModel(uint32_t stage);

    static void SetGrowthEnabled(int32_t flag);
    static int32_t IsGrowthEnabled();

    // Level loading, after the static objects.
    static void LoadPlacements();
    static void LoadPairs();
    static void LoadForestAlerts();

    // The object detail value that the game options hand it.
    static void SetObjectDetail(int32_t value);
    static int32_t GetObjectDetail();
    // The game time of the last per-turn step.
    static uint32_t GetStepTime();

    // --- Saved games ------------------------------------------------------------
    // The free slots' handles in the order creation takes them.
    static std::vector<uint16_t> GetFreeOrder();
    // Puts the free list in that order under those handles; 0 (nothing
    // changed) unless the handles name exactly the free slots, each once.
    static int32_t RestoreFreeOrder(const std::vector<uint16_t>& handles);
    static void RestoreStepTime(uint32_t time);
};
