// LevelPlayerWorld: the world as the players' records reach it through their
// door (Game/PlayerWorld.h): the loaded level's start positions and player
// slots, the placement grids, the terrain's size and the fog of war. Level.cpp installs the one
// instance next to the level object.
#pragma once

#include "Game/PlayerWorld.h"

class LevelPlayerWorld final : public PlayerWorld
{
public:
    size_t GetStartCount() override;
    Z_Vector GetStart(size_t i) override;
    size_t GetPlayerSlotCount() override;
    PlayerSlotRecord GetPlayerSlot(size_t i) override;
    void FreePlayerSlots() override;
    void GetWorldSize(float& width, float& height) override;
    void ResetPlacementGrids() override;
    void MarkAllSightDirty() override;
};
