#include "StandIns/GameCamera.h"

namespace {
uint32_t sWidth = 0, sHeight = 0;
}

void GameCamera::SetViewportSize(uint32_t width, uint32_t height)
{
    sWidth = width;
    sHeight = height;
}

bool GameCamera::GetViewportSize(uint32_t* width, uint32_t* height)
{
    if (sWidth == 0 || sHeight == 0)
        return false;
    if (width) *width = sWidth;
    if (height) *height = sHeight;
    return true;
}
