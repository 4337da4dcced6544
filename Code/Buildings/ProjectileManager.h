// The projectile manager: its lifecycle, object detail and per-turn step.
#pragma once

#include <cstdint>

class Projectile;

class ProjectileManager
{
public:
    // Starts the manager empty; 1 on success.
    static int32_t Init();
    // Stops it; nothing when it is not running.
    static void Shutdown();
    // The object detail value that the game options hand it.
    static void SetObjectDetail(int32_t value);
    static int32_t GetObjectDetail();
    // Per-turn step.
    static void Update(uint32_t gameTime);
    // The drawn frame: the projectiles' step to the drawing time, and their draw.
    static void UpdateFrame(uint32_t now);
    static void Draw();
    // flag 1 writes each projectile's sync record to the game log; flag 0 returns the chained sync checksum.
    static uint32_t LogSyncData(int32_t flag);
    // Stand-in: the turn-step stamp of the last per-turn step and its game
    // time (tests check the order of the game turn with them).
    static uint32_t GetStepStamp();
    static uint32_t GetStepTime();
    // Level end: back to empty.
    static void Reset();
    // A new projectile of a Projectiles row for the player, thrown by the
    // object with the handle (0xFFFF none); null when the pool is full.
    // The caller launches it.
    static Projectile* CreateProjectile(int32_t type, int32_t owner, uint16_t source, int32_t mode, float value);
    // The projectiles in flight, oldest first.
    static uint32_t GetActiveCount();
    static Projectile* GetActive(uint32_t i);
};
