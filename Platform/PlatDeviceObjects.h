// The objects behind the device facade's opaque vertex-buffer and texture
// pointers, shared by its implementations.
#pragma once
#include <cstdint>
#include <vector>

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
    // Surfaces: the format and the pixels in system memory.
    uint32_t isSurface = 0;
    PlatPixelFormat format{};
    uint32_t pitch = 0;             // bytes per row (per block row when compressed)
    std::vector<uint8_t> pixels;
    uint32_t locked = 0;
    uint32_t renderTarget = 0;
    PlatTexture* faces[PLAT_CUBE_FACES] = {};  // a cube's faces, face 0 itself
    PlatTexture* cube = nullptr;                // the cube a face belongs to
    uint32_t extra = 0;                         // the implementation's second name (render targets)
};

// Surface bookkeeping every implementation shares.
// Sizes the pixel store of a surface; false for a format it cannot hold.
bool PlatSurfaceAllocate(PlatTexture* surface, uint32_t width, uint32_t height, const PlatPixelFormat& format);
// Bytes of one compressed 4 x 4 block (8 or 16), 0 for other formats.
uint32_t PlatBlockBytes(const PlatPixelFormat& format);
// One pixel value of the format to 0xRRGGBBAA (channels widened by repeating
// their top bits; formats without alpha give 0xFF).
uint32_t PlatUnpackPixel(const PlatPixelFormat& format, uint32_t value);
// 0xRRGGBBAA to a pixel value of the format (the top bits of each channel).
uint32_t PlatPackPixel(const PlatPixelFormat& format, uint32_t rgba);
// The whole surface as 0xRRGGBBAA words, top row first (compressed blocks decoded).
void PlatSurfaceToRGBA(const PlatTexture* surface, std::vector<uint32_t>& out);
// Writes 0xRRGGBBAA words (width x height of them) into the top left of an
// uncompressed surface.
bool PlatSurfaceFromRGBA(PlatTexture* surface, const uint32_t* rgba, uint32_t width, uint32_t height);
// Fills an uncompressed surface from pixels of another format (compressed
// blocks too) laid out as a surface of the same size with the given pitch,
// converting four rows at a time, so no whole-image copy is made. False for a
// compressed destination or an unknown source format.
bool PlatSurfaceConvertFrom(PlatTexture* surface, const uint8_t* source, uint32_t sourcePitch,
                            const PlatPixelFormat& sourceFormat);
PlatResult PlatSurfaceLock(PlatTexture* surface, void** bits, uint32_t* pitch, uint32_t* size);
PlatResult PlatSurfaceUnlock(PlatTexture* surface);
// The offered formats of both devices: 32-bit 8888 and x888, 16-bit 565,
// 1555 and 4444.
uint32_t PlatStandardTextureFormats(PlatPixelFormat* out, uint32_t max);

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
