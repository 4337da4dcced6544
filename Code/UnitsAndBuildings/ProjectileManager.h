// The projectile manager: the pool of 1000 projectiles (at most 100 live per
// player), the live ones in creation order, their per-turn update, the level
// end's reset and their records in the game log's sync dump.
#pragma once

#include <cstdint>
#include <vector>

class Projectile;
class UVAnimationCache;
typedef void* UVAnimationHandle;

constexpr uint32_t PROJECTILE_POOL_CAPACITY = 1000;
constexpr uint32_t PROJECTILE_PLAYER_LIMIT = 100;
constexpr uint32_t PROJECTILE_PLAYER_COUNT = 10;
constexpr uint32_t PROJECTILE_SYNC_RECORD_BYTES = 192;

class ProjectileManager
{
public:
    // Builds the pool and checks every projectile row: a row whose model
    // cannot be loaded is refused (named in the log) and never created. 1 on
    // success, 0 when an allocation fails.
    static int32_t Init();
    // Frees the pool; nothing when it is not running.
    static void Shutdown();
    // The object detail value that the game options hand it.
    static void SetObjectDetail(int32_t value);
    static int32_t GetObjectDetail();
    // Per-turn step of every live projectile, in creation order; finished
    // ones go back to the free list at once.
    static void Update(uint32_t gameTime);
    // The drawn frame: the projectiles' step to the drawing time, and their draw.
    static void UpdateFrame(uint32_t now);
    static void Draw();
    // Projectiles drawn by the last Draw.
    static uint32_t GetDrawnCount();
    // Of those, the sprites.
    static uint32_t GetDrawnSpriteCount();
    // The cell animation of a type's sprite ("Interface\uvas\Console\" and
    // the row's file name), read on first use and kept until Shutdown; null
    // without a name or file.
    static UVAnimationHandle GetSpriteAnimation(int32_t type);
    static UVAnimationCache& GetSpriteCache();
    static void ReleaseSpriteAnimations();
    // flag 1 writes each flying or created projectile's sync record to the
    // game log; flag 0 returns the chained checksum of those records.
    static uint32_t LogSyncData(int32_t flag);
    // The writer of one sync record (192 bytes).
    static void FillSyncRecord(const Projectile& p, uint8_t out[PROJECTILE_SYNC_RECORD_BYTES]);
    // The game time of the last per-turn step.
    static uint32_t GetStepTime();
    // Level end (and before a saved game's projectiles load): every live
    // projectile is released and handles start again at generation 0.
    static void Reset();
    // A new projectile of a Projectiles row for the player (0..9), thrown by
    // the object with the handle (0xFFFF none) of the class (0 unit, 1
    // building, 2 world object, 3 static object, 11 magic object, -1 none),
    // aimed at a target of the height (0: the launching unit's own). Null
    // when the player has 100 live projectiles, the pool is full, or the
    // row is refused. The caller aims and launches it.
    static Projectile* CreateProjectile(int32_t type, int32_t owner, uint16_t source, int32_t sourceClass,
                                        float targetHeight);
    // Releases it back to the free list.
    static void DestroyProjectile(Projectile* projectile);
    // The live projectiles, oldest first.
    static uint32_t GetActiveCount();
    static Projectile* GetActive(uint32_t i);
    static uint32_t GetFreeCount();
    static uint32_t GetPlayerCount(int32_t player);
    // The record at a pool index (no range check beyond the pool).
    static Projectile* GetProjectile(uint32_t index);
    // The row was refused at start-up.
    static int32_t IsTypeRefused(int32_t type);

    // --- Saved games -------------------------------------------------------------
    // A projectile of a saved game in its pool slot: the slot leaves the free
    // ring, the projectile takes its kind, owner and launcher (Projectile::
    // RestoreSlot) and joins the live list and its owner's count. Null when the slot is not free or the
    // arguments are refused.
    static Projectile* RestoreProjectile(uint32_t index, int32_t type, int32_t owner, uint16_t source,
                                         int32_t sourceClass);
    // The free slots in the order they will be handed out.
    static void GetFreeOrder(std::vector<uint16_t>& out);
    // Puts them in that order; 0 (nothing changed) unless it names exactly
    // the free slots.
    static int32_t RestoreFreeOrder(const std::vector<uint16_t>& order);
};
