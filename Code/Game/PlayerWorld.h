// PlayerWorld: the door from the players' records (Player, PlayerManager) to
// the world they play in: the level's start positions and player slots that
// the records are made from, the players' placement grids (new with the
// records), the size of the map, and the fog of war, whose sight is
// recomputed when a player's reveal state changes. Every call goes
// through the installed door, synchronously, where the record's rule makes
// it, so the order of what happens is kept.
//
// The world (World/Level.cpp, where the level lives) installs its
// implementation as soon as the level object exists. A program without a
// world (the tests of the records alone) gets the answers of an empty one: no
// start positions or slots, a map of size 0, no fog.
#pragma once

#include <cstddef>
#include <cstdint>

#include "z_standard/Z_Vector.h"

// A player slot of a mission's level: the player it makes, the clan, the
// team colour, whether a computer plays it, and its relation to each player
// (0 allied, 2 cease-fire only, other hostile).
struct PlayerSlotRecord
{
    int32_t player = -1;
    int32_t clan = 0;
    int32_t team = 0;
    int32_t computer = 0;
    int32_t relations[10] = {};
};

class PlayerWorld
{
public:
    virtual ~PlayerWorld() = default;

    // The level's start positions, in their order.
    virtual size_t GetStartCount() = 0;
    virtual Z_Vector GetStart(size_t i) = 0;
    // The level's player slots, in their order; FreePlayerSlots drops them
    // once the players are made.
    virtual size_t GetPlayerSlotCount() = 0;
    virtual PlayerSlotRecord GetPlayerSlot(size_t i) = 0;
    virtual void FreePlayerSlots() = 0;
    // The map's width and height in world units (0 without terrain).
    virtual void GetWorldSize(float& width, float& height) = 0;
    // The players' records are made: every player's placement grid is new.
    virtual void ResetPlacementGrids() = 0;
    // Every player's unit and building sight is recomputed.
    virtual void MarkAllSightDirty() = 0;
};

// The installed world, or the answers of an empty one.
PlayerWorld& ThePlayerWorld();
void InstallPlayerWorld(PlayerWorld* world);
