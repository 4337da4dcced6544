// The render passes of the main loop's frames: the full world pass and the
// interface-only pass.
#pragma once

#include <cstdint>

class RenderPasses
{
public:
    static void RenderWorld(uint32_t now);
    static void RenderInterface(uint32_t now);
    static uint32_t GetInterfacePasses();
};

// The next drawn game frame refreshes the world's dynamic state.
extern int32_t gRefreshAfterActivation;
