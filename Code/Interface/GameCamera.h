// The game camera's viewport as the video state asks for it.
#pragma once

#include <cstdint>

#include "z_standard/Z_Vector.h"

class GameCamera
{
public:
    static void SetViewportSize(uint32_t width, uint32_t height);
    // False when no size was set.
    static bool GetViewportSize(uint32_t* width, uint32_t* height);

    // Set up from the terrain (level start); the camera exists until Reset.
    static void InitFromTerrain();
    static int32_t Exists();
    static void Reset();
    // The local player's nine bookmarks.
    static void InitPlayerBookmarks(int32_t player);
    static void Enable(int32_t on);
    static int32_t IsEnabled();
    static void SetLookAt(float x, float y, float z);
    // The eye's orbit around the look-at point: distance, angle from the
    // vertical and heading about it (radians).
    static void SetOrbit(float distance, float pitch, float heading);
    // Per drawn frame: the rasterizer's projection and view from the camera;
    // 1 when the view differs from the last frame's.
    static int32_t UpdateFrame(uint32_t now);
    static void GetLookAt(float* x, float* y, float* z);
    // The camera's eye in world space.
    static void GetEyePositionOnly(Z_Vector& out);
};
