// Stand-in for the texture manager until it exists: textures by name with use
// counts, made from images registered in memory (no image files are read).
// It answers the rasterizer's calls as a healthy texture manager would.
#pragma once
#include <cstdint>
#include <vector>

#include "z_standard/Z_String.h"

struct PlatTexture;

// The texture object behind a texture handle.
struct Z_RastTexture {
    PlatTexture* surface = nullptr;
    uint32_t handle = 0;
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBBAA words, row after row
    Z_String name;
    uint32_t uses = 0;
};

class Z_TextureMgr {
public:
    static void Init(uint32_t count);
    static void Shutdown();
    static bool IsRunning();
    // The handle of the named texture (a new use), or 0 when no image has that name.
    static uint32_t LoadTexture(const Z_String& name, uint32_t flags);
    static void ReleaseTexture(uint32_t handle);
    // The live texture of a handle, or null.
    static Z_RastTexture* GetTexture(uint32_t handle);
    static bool IsValidHandle(uint32_t handle) { return GetTexture(handle) != nullptr; }

    // An image that later loads under the name (replaces one of that name).
    static void AddImage(const Z_String& name, uint32_t width, uint32_t height, const uint32_t* pixels);
    static void RemoveAllImages();

    // Device objects: dropped when the device goes, re-created from the pixels.
    static void ReleaseSurfaces();
    static void RestoreSurfaces();
};
