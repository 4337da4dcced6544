// The magic-object manager: the pool of 800 magic objects with its active
// and free lists and a list per owner (at most 100 live objects each), its
// per-turn sweep and its two draw passes.
#pragma once

#include <cstdint>
#include <vector>

#include "z_standard/Z_Matrix.h"
#include "z_standard/Z_Vector.h"

class MagicObject;
class SightedObject;

constexpr uint32_t MAGIC_OBJECT_POOL_SIZE = 800;
constexpr uint32_t MAGIC_OBJECTS_PER_OWNER = 100;

class MagicObjectManager
{
public:
    // Allocates the pool; 1 on success (and when already running).
    static int32_t Init();
    // Destroys every object and frees the pool; nothing when not running.
    static void Shutdown();
    // Per-turn step: released objects go back to the free list.
    static void Update(uint32_t gameTime);
    // The game time of the last per-turn step.
    static uint32_t GetStepTime();
    // The world pass's draw passes of the magic objects (1 solid, 2 blended).
    static void Draw(int32_t pass);
    static void RenderOpaque();
    static void RenderTranslucent();

    // The player's magic objects, in order of creation (the fog of war
    // reveals around each).
    static uint32_t GetPlayerObjectCount(int32_t player);
    static SightedObject* GetPlayerObject(int32_t player, uint32_t i);
    // Every magic object of the player goes (ClearPlayer); ClearAll for all.
    static void RemovePlayerObjects(int32_t player);
    static void ClearPlayer(int32_t player);
    static void ClearAll();
    // Level end: every object destroyed, the free list back in pool order.
    static void Reset();

    // 1 when the owner may make one more object of the kind: fewer than 100
    // live objects and fewer than the kind's per-owner maximum.
    static int32_t CanCreate(int32_t owner, int32_t kind);
    // A magic object of a MagicObjects row for the owner at the placement;
    // slot -1 takes any free object, a pool index only that one. None when
    // refused or nothing is free.
    static MagicObject* CreateMagicObject(int32_t kind, int32_t owner, const Z_Matrix& placement, int32_t slot);
    // The same at a point with no turn.
    static void CreateObject(int32_t kind, int32_t player, const Z_Vector& position);
    // Destroys a live object (its abilities freed, its slot swept back).
    static void Destroy(MagicObject* object);
    // The magic object of a pool index (the id of the magic-object proximity
    // index); null when none is live there.
    static MagicObject* GetObject(uint32_t index);
    static MagicObject* GetMagicObject(uint32_t index) { return GetObject(index); }
    // The live object a handle names, or none.
    static MagicObject* FindByHandle(uint16_t handle);
    // Live objects.
    static uint32_t GetLiveCount();

    // --- Saved games --------------------------------------------------------------
    // A saved game's restore (nothing when the pool is not running): every object out of the world and free again
    // (model and effect gone) without freeing its abilities (the restore
    // replaces them); the free list in pool order, the owners' lists empty.
    static void ClearForLoad();
    // Takes the free object of the pool index into the live list and its
    // owner's list (the caller restores it); none when it is not free or the
    // owner is not a player.
    static MagicObject* TakeForLoad(uint32_t index, int32_t owner);
    // The free objects' handles in the order creation takes them.
    static std::vector<int32_t> GetFreeOrder();
    // Puts the free list in that order under those handles; 0 (nothing
    // changed) unless the handles name exactly the free objects, each once.
    static int32_t RestoreFreeOrder(const std::vector<int32_t>& order);
    static void RestoreStepTime(uint32_t time);
};
