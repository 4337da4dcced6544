// Stand-in for the render passes of the main loop's frames: the full world
// pass and the interface-only pass. Nothing is drawn yet, but the interface
// pass presents a cleared frame, as the real one does after drawing.
#include "Shell/RenderPasses.h"

#include "Z_Rasterizer/Z_Rasterizer.h"
#include "Z_Rasterizer/Z_RastTable.h"
#include "z_standard/Z_Color.h"

int32_t gRefreshAfterActivation = 0;

namespace {
uint32_t sInterfacePasses = 0;
}

void RenderPasses::RenderWorld(uint32_t) {}
void RenderPasses::RenderInterface(uint32_t)
{
    ++sInterfacePasses;
    if (!RasterizerIsReady() || RastClear == nullptr || RastBeginScene == nullptr || RastEndScene == nullptr ||
        RastPresent == nullptr)
        return;
    RastClear(3, Z_Color(0.0f, 0.0f, 0.0f, 1.0f));
    if (RastBeginScene() >= 0)
        RastEndScene();
    RastPresent();
}
uint32_t RenderPasses::GetInterfacePasses() { return sInterfacePasses; }
