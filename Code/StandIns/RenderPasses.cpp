// Stand-in for the render passes of the main loop's frames: the full world
// pass and the interface-only pass. Nothing is drawn yet.
#include "Shell/RenderPasses.h"

int32_t gRefreshAfterActivation = 0;

namespace {
uint32_t sInterfacePasses = 0;
}

void RenderPasses::RenderWorld(uint32_t) {}
void RenderPasses::RenderInterface(uint32_t) { ++sInterfacePasses; }
uint32_t RenderPasses::GetInterfacePasses() { return sInterfacePasses; }
