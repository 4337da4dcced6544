// The texture object of the back end, one per distinct texture, and the
// one-word holder that a texture handle names. Internal to the rasterizer
// (the texture manager and the back end's texture and render-target code).
#pragma once
#include <cstdint>

#include "Platform/PlatDevice.h"
#include "Z_Rasterizer/Z_RastTable.h"
#include "z_standard/Z_String.h"

struct Z_RastTexture {
    Z_String name;             // the file name as loaded, or the name given at creation
    Z_String folder;           // the folder a relative name is read from, empty for none
    uint32_t handle = 0;       // the manager's handle that owns the object
    uint32_t format = 0;       // format code, updated by the surface format chosen
    uint32_t width = 0, height = 0;
    uint32_t bits = 32;        // of the source
    uint32_t shareCount = 0;   // users beyond the first
    uint32_t stageHint = 0;
    uint32_t flags = 0;
    uint32_t tag = 0;
    uint32_t alpha = 0;
    uint32_t cube = 0;
    uint32_t writeOnce = 0;
    uint32_t failed = 0;       // the last restore could not fill it
    Z_TextureSourceCallback source = nullptr;
    uintptr_t word = 0;
    const uint32_t* pixels = nullptr;  // the source pixels while a surface is filled
    PlatTexture* surface = nullptr;    // a cube's positive-x face
    PlatTexture* faces[6] = {};        // a cube's six faces, face 0 the surface
};

struct Z_TextureHolder {
    Z_RastTexture* texture = nullptr;
};

// Back-end helpers shared with the render-target code.
// The offered texture formats (collected when the texture group is installed).
uint32_t RastTextureFormatCount();
const PlatPixelFormat* RastTextureFormats();
// Re-renders a cube map's faces when a capture callback is registered.
void RastRedrawCubeFaces(Z_RastTexture* texture);
// Makes a surface the render target (null: the frame again).
int32_t RastSetRenderSurface(PlatTexture* surface);
// Releases every object's surface, keeping the objects (device release).
void RastReleaseTextureSurfaces();
// Fills an object's surface from DDS file bytes (the DDS path without the
// file): 0, or a negative result for bytes that are not a DDS image it takes.
int32_t RastLoadDdsMemory(Z_RastTexture* texture, const uint8_t* data, size_t size);
void RastReleaseTextureObjectSurface(Z_RastTexture* texture);
// The objects of the back end's list (tests).
uint32_t RastTextureObjectCount();
