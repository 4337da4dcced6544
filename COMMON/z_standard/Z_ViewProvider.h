#pragma once
// The renderer's view as the base library's visibility code reads it.
//
// The base library does not depend on the renderer: the renderer installs a
// table of operations here when its back end is ready and removes it (null)
// when it shuts down. Without a table installed, `Z_Frustum::Update` returns
// 0 and `Z_BoundBox::IsVisible` reports nothing visible.

#include <cstdint>

#include "z_standard/Z_Matrix.h"
#include "z_standard/Z_Vector.h"

// The current render camera.
struct Z_RenderView
{
    // The view matrix: its first three columns are the camera's right
    // (m0, m4, m8), up (m1, m5, m9) and forward (m2, m6, m10) axes in world
    // space, a left-handed basis (forward = up x right).
    Z_Matrix view;
    // The eye position in world space.
    Z_Vector eye;
    // Half width of the near rectangle: tan(fov / 2) x near.
    float halfWidth;
    // Half height of the near rectangle: halfWidth / aspect.
    float halfHeight;
    float nearDist;
    float farDist;
};

struct Z_ViewProvider
{
    // Passed back to every operation.
    void* user;
    // Fills out with the current view; returns 1, or 0 when there is none.
    int (*getView)(void* user, Z_RenderView* out);
    // The current render surface size in pixels.
    void (*getScreenSize)(void* user, int* width, int* height);
    // The render camera's own six planes against eight points, with the rule
    // of Z_Frustum::TestPoints: 1 and flags 0 when one point is strictly inside
    // all six; else 0 and flags 0xFFF000. May be null (nothing is visible).
    int (*testCameraPlanes)(void* user, const Z_Vector* points, uint32_t* flags);
    // Sets the world transform and draws a wire box of the full sizes around
    // its origin (debug display). May be null.
    void (*drawWireBox)(void* user, const Z_Matrix* world, float sizeX, float sizeY, float sizeZ);
};

// Installs the renderer's operations (the table is copied), or removes them
// with null. Main thread only.
void Z_SetViewProvider(const Z_ViewProvider* provider);
// The installed operations, or null when no renderer is installed.
const Z_ViewProvider* Z_GetViewProvider();
// Nonzero when a renderer has installed its operations.
int Z_RendererInstalled();
