// Stand-in for the in-game interface's game camera as the video state asks
// for its viewport: the whole screen until a camera sets another size.
#pragma once

#include <cstdint>

class GameCamera
{
public:
    static void SetViewportSize(uint32_t width, uint32_t height);
    // False when no size was set.
    static bool GetViewportSize(uint32_t* width, uint32_t* height);
};
