// The computer players' profiles: the difficulty that the game options set.
#pragma once

#include <cstdint>

#include "z_standard/Z_String.h"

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

    // The personality traits of a profile, in their order.
    static constexpr uint32_t TRAIT_COUNT = 11;
    // Registers a profile sent by the host (its name and traits); the index
    // it is known by, 0 when none is free.
    static uint32_t RegisterProfile(const Z_String& name, const float* traits);
    // Name and traits of a profile; false for an unknown index.
    static bool GetProfile(uint32_t profileIndex, Z_String* name, float* traits);

    // The Intelligence trait of a profile (0 for an unknown index).
    static float GetIntelligence(uint32_t profileIndex);
    // Stand-in: sets a profile's Intelligence (tests).
    static void SetIntelligence(uint32_t profileIndex, float value);
};
