// The renderer's view as the base library's visibility code reads it: the
// render camera, the screen size and the camera's own plane test, installed
// while a device runs.
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "z_standard/Z_ViewProvider.h"

namespace {

int GetView(void*, Z_RenderView* out)
{
    if (!RasterizerIsReady())
        return 0;
    out->view = gRastViewMatrix;
    out->eye = gRastView.eye;
    out->halfWidth = gRastNearHalfWidth;
    out->halfHeight = gRastNearHalfHeight;
    out->nearDist = gRastPerspective.nearZ;
    out->farDist = gRastPerspective.farZ;
    return 1;
}

void GetScreenSize(void*, int* width, int* height)
{
    uint32_t w = 0, h = 0;
    if (RastGetScreenSize)
        RastGetScreenSize(&w, &h);
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
}

int TestCameraPlanes(void*, const Z_Vector* points, uint32_t* flags)
{
    return FrustumTestEightPoints(points, flags);
}

}  // namespace

void RasterizerInstallViewProvider()
{
    // The debug wire box belongs to the debug shapes, which this renderer
    // does not draw: the operation stays empty.
    static const Z_ViewProvider kProvider = {nullptr, GetView, GetScreenSize, TestCameraPlanes, nullptr};
    Z_SetViewProvider(&kProvider);
}

void RasterizerRemoveViewProvider()
{
    Z_SetViewProvider(nullptr);
}
