// Stand-in for the in-game interface's game camera as the video state asks
// for its viewport: the whole screen until a camera sets another size.
#include "Interface/GameCamera.h"

#include "Z_Rasterizer/Z_Rasterizer.h"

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

namespace {
int32_t sCameraEnabled = 0, sBookmarkPlayer = -1;
float sLookAt[3] = {0.0f, 0.0f, 0.0f};
}

void GameCamera::InitFromTerrain() { sCameraExists = 1; }
int32_t GameCamera::Exists() { return sCameraExists; }
void GameCamera::Reset()
{
    sCameraExists = 0;
    sCameraEnabled = 0;
}

void GameCamera::InitPlayerBookmarks(int32_t player) { sBookmarkPlayer = player; }
void GameCamera::Enable(int32_t on) { sCameraEnabled = on != 0 ? 1 : 0; }
int32_t GameCamera::IsEnabled() { return sCameraEnabled; }

void GameCamera::SetLookAt(float x, float y, float z)
{
    sLookAt[0] = x;
    sLookAt[1] = y;
    sLookAt[2] = z;
}

void GameCamera::GetLookAt(float* x, float* y, float* z)
{
    if (x) *x = sLookAt[0];
    if (y) *y = sLookAt[1];
    if (z) *z = sLookAt[2];
}

// The eye the view was last set from.
void GameCamera::GetEyePositionOnly(Z_Vector& out) { out = gRastView.eye; }
