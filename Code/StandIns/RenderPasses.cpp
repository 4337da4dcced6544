#include "StandIns/RenderPasses.h"

int32_t gRefreshAfterActivation = 0;

namespace {
uint32_t sInterfacePasses = 0;
}

void RenderPasses::RenderWorld(uint32_t) {}
void RenderPasses::RenderInterface(uint32_t) { ++sInterfacePasses; }
uint32_t RenderPasses::GetInterfacePasses() { return sInterfacePasses; }
