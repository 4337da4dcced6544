// The computer players' profiles: the difficulty that the game options set.
#pragma once

#include <cstdint>

class AIPlayerProfileManager
{
public:
    // Loads the profiles; 1 on success.
    static int32_t Init();
    static void Shutdown();
    // Difficulty 0, 1 or 2 sets the profiles' difficulty value to 15, 30 or
    // 45; any other value changes nothing.
    static void SetDifficulty(int32_t difficulty);
    // The profiles' difficulty value.
    static int32_t GetDifficultyValue();

    // The Intelligence trait of a profile (0 for an unknown index).
    static float GetIntelligence(uint32_t profileIndex);
    // Stand-in: sets a profile's Intelligence (tests).
    static void SetIntelligence(uint32_t profileIndex, float value);
};
