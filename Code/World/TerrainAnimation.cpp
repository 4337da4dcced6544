/*
 * Keeps each turn's game time for later queries and passes it to the level's terrain when one
 * exists.
 */
#include "World/TerrainAnimation.h"

#include "World/Level.h"
#include "World/Terrain.h"

namespace {
uint32_t sTerrainStepTime = 0;
}

void TerrainAnimation::AnimateTurn(uint32_t gameTime)
{
    sTerrainStepTime = gameTime;
    if (Terrain* terrain = gLevel.GetTerrain())
        terrain->StepAnimation(gameTime);
}

uint32_t TerrainAnimation::GetStepTime()
{
    return sTerrainStepTime;
}
