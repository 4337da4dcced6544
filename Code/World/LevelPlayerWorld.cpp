/*
 * Gives the player code its view of the world by forwarding each call to the loaded level, its
 * terrain, the placement grids or the fog of war, and keeps no state of its own.
 */
#include "World/LevelPlayerWorld.h"

#include "World/FogOfWar.h"
#include "World/Level.h"
#include "World/PlacementGrid.h"
#include "World/Terrain.h"

size_t LevelPlayerWorld::GetStartCount()
{
    return gLevel.m_StartPositions.size();
}

Z_Vector LevelPlayerWorld::GetStart(size_t i)
{
    // The index goes straight into the list, so i must be below GetStartCount().
    const float* p = gLevel.m_StartPositions[i].m_Position;
    return Z_Vector(p[0], p[1], p[2]);
}

size_t LevelPlayerWorld::GetPlayerSlotCount()
{
    return gLevel.m_PlayerSlots.size();
}

PlayerSlotRecord LevelPlayerWorld::GetPlayerSlot(size_t i)
{
    const LevelPlayerSlot& slot = gLevel.m_PlayerSlots[i];
    PlayerSlotRecord out;
    out.player = slot.m_Player;
    out.clan = slot.m_Clan;
    out.team = slot.m_Team;
    out.computer = slot.m_Computer;
    for (int32_t q = 0; q < 10; ++q)
        out.relations[q] = slot.m_Relations[q];
    return out;
}

void LevelPlayerWorld::FreePlayerSlots()
{
    gLevel.FreePlayerSlots();
}

void LevelPlayerWorld::GetWorldSize(float& width, float& height)
{
    const Terrain* terrain = gLevel.GetTerrain();
    // Without a terrain both sizes become 0, so the caller's variables are written either way.
    width = terrain ? static_cast<float>(terrain->GetWorldWidth()) : 0.0f;
    height = terrain ? static_cast<float>(terrain->GetWorldHeight()) : 0.0f;
}

void LevelPlayerWorld::ResetPlacementGrids()
{
    PlacementGrid::ResetAll();
}

void LevelPlayerWorld::MarkAllSightDirty()
{
    FogOfWar::MarkAllUnitSightDirty();
    FogOfWar::MarkAllBuildingSightDirty();
}
