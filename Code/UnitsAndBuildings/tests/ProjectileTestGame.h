// The small game the projectile tests play in: the game data compiled from
// the shipped projectile and weapon tables plus a few rows of each test, an
// 80 x 80 level at height 10 with a pond (level 11) in the corner x < 20,
// y > 60, a strip of ground of no terrain type at x > 60, y < 20 and a
// static object of kind 3 at (40, 70); players 0 and 2 allied against player
// 1; 100 ms turns on the game clock.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "z_standard/Z_Vector.h"

class Building;
class Projectile;
class Unit;

class ProjectileTestGame
{
public:
    // Extra table rows: table name -> source lines appended to the shipped
    // file (or the whole source of a table without one).
    bool Start(const std::map<std::string, std::string>& extra = {});
    void Stop();

    // One game turn: the clock advances 100 ms, buildings resolve their
    // strikes, then the projectiles step.
    void Turn();
    void Turns(uint32_t n)
    {
        for (uint32_t i = 0; i < n; ++i)
            Turn();
    }
    uint32_t Now() const;

    // An archer (kind 12: the bow, 10 points) of the player at (x, y).
    static Unit* Archer(int32_t player, float x, float y);
    // A complete building of the kind for the player at (x, y), at full hit
    // points (and, as every new building, full tower power).
    static Building* Tower(int32_t kind, int32_t player, float x, float y);
    // A projectile of the type for the player with no launcher, aimed at the
    // point (or the target unit) and launched from start.
    static Projectile* Shoot(int32_t type, int32_t player, const Z_Vector& start, const Z_Vector& at,
                             Unit* target = nullptr);
    // The number of live projectiles of the type.
    static uint32_t CountOfType(int32_t type);
};

// Health in whole points.
float HealthOf(const Unit* u);
