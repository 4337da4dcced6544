// Stand-in for the in-game interface's game camera as the video state asks
// for its viewport: the whole screen until a camera sets another size.
#include "Interface/GameCamera.h"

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

namespace {
int32_t sCameraExists = 0;
}

void GameCamera::InitFromTerrain() { sCameraExists = 1; }
int32_t GameCamera::Exists() { return sCameraExists; }
void GameCamera::Reset() { sCameraExists = 0; }
