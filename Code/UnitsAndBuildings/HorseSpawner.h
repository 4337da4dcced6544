// The horse spawner: the wild animals of the level's horse markers (static
// objects of kind 66). At level start it places wild horses (kind 81), herd
// horses (kind 82) and the creatures of the mounted kinds around their
// markers for the neutral player; each game turn it tops the populations up
// again after their respawn times and, every two seconds, lets the idle wild
// animals react to what is around them. Every draw comes from gHorseRand.
//
// Marker types: 0 wild horses, 11 herd horses, 12..29 the mount index of a
// mounted kind (Unit::GetMountKind); the Creatures row of a type names its
// ambient-life row, whose unit kind is the creature spawned.
#pragma once

#include <cstdint>
#include <vector>

#include "z_standard/Z_Vector.h"

class StaticObject;

constexpr int32_t HORSE_SPAWNER_AMBIENT_COUNT = 28;
constexpr int32_t HORSE_MARKER_WILD = 0;
constexpr int32_t HORSE_MARKER_HERD = 11;
constexpr int32_t HORSE_MARKER_FIRST_MOUNT = 12;
constexpr int32_t HORSE_MARKER_LAST_MOUNT = 29;

class HorseSpawner
{
public:
    // Per-turn step: respawns, then the reactions every 2000 ms.
    static void Update(uint32_t gameTime);
    // The game time of the last per-turn step.
    static uint32_t GetStepTime();
    // Places the level's wild animals (new games), after the static objects
    // exist.
    static void Populate();
    // Everything back to zero (game end).
    static void Reset();

    // The ambient-life row of a horse-marker type, as its Creatures row
    // names it (-1 none, and for -1).
    static int32_t AmbientIndexOfType(int32_t type);
    // The unit kind of an ambient-life row (-1 for a row outside the table).
    static int32_t AmbientKind(int32_t index);
    // The marker type of a mounted kind (its mount index), 0 for horse kinds
    // 79 and 81, 11 for kind 82; -1 for any other kind.
    static int32_t MarkerTypeOfKind(int32_t kind);

    // A wild horse (kind 81) left the world: one horse fewer counted.
    static void OnHorseRemoved();
    // An animal of the marker type (12..29) left the world.
    static void OnAmbientRemoved(int32_t type);
    // A marker of the kind (79 and 81: type 0; 82: type 11) or of the type
    // (11, or above 11: that mount index), chosen uniformly at random among
    // the markers of that type; null when none exists.
    static StaticObject* PickMarker(int32_t kindOrType);
    // The nearest live marker of the type to the point; null when none.
    static StaticObject* FindNearestMarker(int32_t type, float x, float y);
    // A point near the marker (within its scatter radius) where an animal
    // may stand: 1 and the point, or 0.
    static int32_t PlaceNear(const StaticObject* marker, Z_Vector& out);

    // The spawner's counts, targets and timers as words, for saved games: a
    // loaded game respawns and reacts on the times the saved one would.
    static std::vector<uint32_t> GetStateWords();
    // False (nothing changed) unless there are exactly GetStateWords' count.
    static bool SetStateWords(const std::vector<uint32_t>& words);

    // The counts (tests, statistics).
    static int32_t GetHorseCount();
    static int32_t GetHorseTarget();
    static int32_t GetHerdCount();
    static int32_t GetHerdTarget();
    static int32_t GetPlacedCount(int32_t index);
    static int32_t GetTarget(int32_t index);
    static int32_t GetMarkerCount();
    static int32_t GetHorseMarkerCount();
    static int32_t GetHerdMarkerCount();
    static int32_t GetMarkersOfIndex(int32_t index);
};
