// Stand-in for the computer players' profiles as the game options call them.
#pragma once

#include <cstdint>

class AIPlayerProfileManager
{
public:
    // Difficulty 0, 1 or 2 sets the profiles' difficulty value to 15, 30 or
    // 45; any other value changes nothing.
    static void SetDifficulty(int32_t difficulty);
    // The profiles' difficulty value.
    static int32_t GetDifficultyValue();
};
