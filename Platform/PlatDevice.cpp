/*
 * Holds what a device needs without any graphics API: the vertex-size sum, vertex buffers in
 * system memory, and the pointer that selects the current device. A buffer passes through pairs of
 * lock and unlock to an optional optimize, after which every further lock is refused.
 */
#include "Platform/PlatDevice.h"

#include "Platform/PlatDeviceObjects.h"

#include <cstddef>

static PlatDevice* sInstalled = nullptr;

// Adds up the parts the format bits name; position, normal and one texture set (0x112) give 12 +
// 12 + 8 = 32 bytes.
uint32_t PlatVertexSize(uint32_t format)
{
    uint32_t size = 0;
    switch (format & PLAT_FVF_POSITION_MASK) {
    case PLAT_FVF_XYZ: size = 12; break;
    case PLAT_FVF_XYZRHW: size = 16; break;
    default: return 0;
    }
    if (format & PLAT_FVF_NORMAL) size += 12;
    if (format & PLAT_FVF_DIFFUSE) size += 4;
    if (format & PLAT_FVF_SPECULAR) size += 4;
    // A vertex carries at most eight texture-coordinate pairs, one per stage.
    const uint32_t texSets = (format & PLAT_FVF_TEXCOUNT_MASK) >> PLAT_FVF_TEXCOUNT_SHIFT;
    if (texSets > 8) return 0;
    size += 8 * texSets;
    return size;
}

PlatResult PlatVertexBufferCreate(uint32_t caps, uint32_t format, uint32_t vertexCount, uint32_t maxVertices,
                                  PlatVertexBuffer** out)
{
    *out = nullptr;
    uint32_t stride = PlatVertexSize(format);
    // A stride of 0 marks an unusable format, so nothing is allocated for it.
    if (stride == 0 || vertexCount == 0 || vertexCount > maxVertices)
        return PLATERR_INVALIDARG;
    PlatVertexBuffer* vb = new PlatVertexBuffer;
    vb->caps = caps;
    vb->format = format;
    vb->count = vertexCount;
    vb->stride = stride;
    // The trailing parentheses zero the vertices, and the widened product cannot wrap at 32 bits.
    vb->data = new uint8_t[(size_t)vertexCount * stride]();
    *out = vb;
    return PLAT_OK;
}

void PlatVertexBufferRelease(PlatVertexBuffer* buffer)
{
    if (!buffer)
        return;
    delete[] buffer->data;
    delete buffer;
}

PlatResult PlatVertexBufferLock(PlatVertexBuffer* buffer, void** data, uint32_t* size)
{
    if (!buffer || !data)
        return PLATERR_INVALIDARG;
    if (buffer->optimized)
        return PLATERR_VBOPTIMIZED;
    if (buffer->locked)
        return PLATERR_VBLOCKED;
    buffer->locked = 1;
    *data = buffer->data;
    if (size)
        *size = buffer->count * buffer->stride;
    return PLAT_OK;
}

PlatResult PlatVertexBufferUnlock(PlatVertexBuffer* buffer)
{
    if (!buffer || !buffer->locked)
        return PLATERR_INVALIDARG;
    buffer->locked = 0;
    return PLAT_OK;
}

PlatResult PlatVertexBufferOptimize(PlatVertexBuffer* buffer)
{
    // A locked buffer is refused, since its holder may still be writing.
    if (!buffer || buffer->locked)
        return PLATERR_INVALIDARG;
    buffer->optimized = 1;
    return PLAT_OK;
}

PlatDevice* PlatGetDevice()
{
    return sInstalled ? sInstalled : PlatGetGLDevice();
}

PlatDevice* PlatSetDevice(PlatDevice* device)
{
    PlatDevice* previous = sInstalled;
    sInstalled = device;
    return previous;
}
