// The terrain's per-turn animation step: the ground's wave phase under water
// and the cloud layer's scroll (drawing only; the game reads neither).
#pragma once

#include <cstdint>

class TerrainAnimation
{
public:
    // Per-turn step of the loaded level's terrain.
    static void AnimateTurn(uint32_t gameTime);
    // The game time of the last step.
    static uint32_t GetStepTime();
};
