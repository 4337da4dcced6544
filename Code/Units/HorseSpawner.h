// Wild horses.
//
// Until this subsystem is built its stand-in keeps no objects: every step
// does nothing but note that it ran, and every checksum is that of no records.
#pragma once

#include <cstdint>
#include <string>

#include "z_standard/Z_Vector.h"

class StaticObject;

class HorseSpawner
{
public:
    // Per-turn step.
    static void Update(uint32_t gameTime);
    // Stand-in: the turn-step stamp of the last per-turn step and its game
    // time (tests check the order of the game turn with them).
    static uint32_t GetStepStamp();
    static uint32_t GetStepTime();
    // Places the level's wild horses (new games).
    static void Populate();
    static void Reset();

    // The ambient-life row of a horse-marker type, as its Creatures row
    // names it (-1 none).
    static int32_t AmbientIndexOfType(int32_t type);

    // A wild horse (kind 81) left the world: one horse fewer counted.
    static void OnHorseRemoved();
    // An animal of the marker type (12..29) left the world.
    static void OnAmbientRemoved(int32_t type);
    // A point near the marker (within its scatter radius) where an animal
    // may stand: 1 and the point, or 0.
    static int32_t PlaceNear(const StaticObject* marker, Z_Vector& out);
    // Stand-in: the removals counted since the last call, one line each
    // (tests).
    static std::string TakeNotices();
};
