// Named vertex buffers in device memory. A handle is a node of the front
// end's list of holders; RastHandleToObject gives the holder. The contents
// come back after every device creation through the fill callback.
#pragma once
#include <cstdint>

#include "Z_Rasterizer/Z_RastTable.h"

// Lock flags of a fill callback: write only, discard the old contents.
constexpr uint32_t RAST_LOCK_FILL = 0x2020;

Z_RastHandle RasterizerCreateVertexBuffer(const Z_String& name, uint32_t format, uint32_t count, uint32_t flags,
                                          Z_VBFillCallback callback, uint32_t word1, uint32_t word2);
void RasterizerReleaseVertexBuffer(Z_RastHandle handle);
// Start-up empties the holder list; shutdown releases every buffer in it.
void RasterizerInitVertexBuffers();
void RasterizerShutdownVertexBuffers();

class Z_VertexBuffer {
public:
    static int32_t Lock(Z_VBHolder* holder, uint32_t flags, void** data, uint32_t* size);
    static int32_t Unlock(Z_VBHolder* holder);
    static int32_t Optimize(Z_VBHolder* holder);
};
