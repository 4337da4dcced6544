// Stand-in for the in-game interface's game camera as the video state asks
// for its viewport: the whole screen until a camera sets another size.
#include "Interface/GameCamera.h"

#include <cmath>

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

// The view: a horizontal field of view of 1.1 radians over the viewport,
// the eye on its orbit around the look-at point.
namespace {
float sOrbit[3] = {40.0f, 0.75f, 0.0f};
float sLastView[6] = {};
}  // namespace

void GameCamera::SetOrbit(float distance, float pitch, float heading)
{
    sOrbit[0] = distance;
    sOrbit[1] = pitch;
    sOrbit[2] = heading;
}

int32_t GameCamera::UpdateFrame(uint32_t)
{
    if (!RasterizerIsReady())
        return 0;
    uint32_t w = sWidth, h = sHeight;
    if (w == 0 || h == 0)
        RastGetScreenSize(&w, &h);
    const float aspect = h != 0 ? static_cast<float>(w) / static_cast<float>(h) : 1.0f;
    const float hfov = 1.1f, vfov = 2.0f * std::atan(std::tan(hfov / 2.0f) / aspect);
    Z_Matrix m;
    RasterizerSetPerspective(m, vfov, aspect, 1.0f, 600.0f);
    const float d = sOrbit[0], p = sOrbit[1], a = sOrbit[2];
    const Z_Vector target(sLookAt[0], sLookAt[1], sLookAt[2]);
    const Z_Vector eye(target.x - d * std::sin(p) * std::sin(a), target.y - d * std::sin(p) * std::cos(a),
                       target.z + d * std::cos(p));
    const Z_Vector up(0.0f, 0.0f, 1.0f);
    RasterizerSetView(m, &eye, &target, &up);
    const float view[6] = {eye.x, eye.y, eye.z, target.x, target.y, target.z};
    int32_t moved = 0;
    for (int k = 0; k < 6; ++k)
        if (view[k] != sLastView[k]) {
            moved = 1;
            sLastView[k] = view[k];
        }
    return moved;
}
