// The objects behind the device facade's opaque vertex-buffer and texture
// pointers, shared by its implementations.
#pragma once
#include <cstdint>

#include "Platform/PlatDevice.h"

struct PlatVertexBuffer {
    uint32_t caps = 0;
    uint32_t format = 0;
    uint32_t count = 0;
    uint32_t stride = 0;
    uint8_t* data = nullptr;  // count * stride bytes, kept in system memory
    uint32_t locked = 0;
    uint32_t optimized = 0;
};

struct PlatTexture {
    uint32_t id = 0;  // the implementation's own name for it
    uint32_t width = 0, height = 0;
    uint32_t generation = 0;  // the device generation it belongs to
};

// The vertex-buffer bookkeeping every implementation shares: the vertices are
// kept in system memory, a locked buffer cannot be locked again, and an
// optimized one cannot be locked at all.
// A buffer of vertexCount vertices (1..maxVertices) of the format, zero-filled.
PlatResult PlatVertexBufferCreate(uint32_t caps, uint32_t format, uint32_t vertexCount, uint32_t maxVertices,
                                  PlatVertexBuffer** out);
void PlatVertexBufferRelease(PlatVertexBuffer* buffer);
PlatResult PlatVertexBufferLock(PlatVertexBuffer* buffer, void** data, uint32_t* size);
PlatResult PlatVertexBufferUnlock(PlatVertexBuffer* buffer);
PlatResult PlatVertexBufferOptimize(PlatVertexBuffer* buffer);
