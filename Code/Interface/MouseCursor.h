// The mouse cursor and its image element.
#pragma once

#include <cstdint>

class MouseCursor
{
public:
    static int32_t Init();
    static void Shutdown();
    // The cursor's image element: moved to a client position, then updated.
    static void MoveImage(int32_t x, int32_t y);
    static void UpdateImage(uint32_t now);
    static void GetImagePosition(int32_t* x, int32_t* y);
};
