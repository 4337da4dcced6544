// The loaded level's ambient sounds (its sound emitters).
#pragma once

#include <cstdint>

class Level;

class AmbientSounds
{
public:
    static void StartLevel(const Level& level);
    static void Stop();
    static int32_t IsRunning();
};
