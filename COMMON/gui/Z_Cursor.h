// The game's own mouse cursor: cursor image files (a size, a hotspot and a
// UV animation), cached by path with use counts, and the cursor sprite, an
// image element that shows one cursor image with its hotspot at the pointer.
//
// Cursor image file, little-endian: u32 version (any value), f32 width
// (fraction of the screen width), f32 height (fraction of the screen
// height), f32 hotspot x and f32 hotspot y (fractions of the cursor's width
// and height from its top-left corner), then a string record naming the UV
// animation file relative to the cursor file's folder (empty: none).
#pragma once

#include <cstddef>
#include <cstdint>

#include "gui/Z_ImageElement.h"
#include "z_standard/Z_String.h"

struct Z_CursorFileData {
    uint32_t version = 0;
    float width = 0.0f, height = 0.0f;
    float hotspotX = 0.0f, hotspotY = 0.0f;
    Z_String animation;
};

// Largest cursor file read.
constexpr uint32_t Z_CURSOR_MAX_FILE_BYTES = 1u << 16;

// 1 when the whole record was read.
int Z_ParseCursorFile(const uint8_t* data, size_t size, Z_CursorFileData& out);

typedef void* Z_CursorHandle;

class Z_CursorImage
{
public:
    // The cached record of the path (its use count raised), else the file is
    // read: null when it is missing or cut short.
    static Z_CursorHandle Load(const Z_String& path);
    static Z_CursorImage* FromHandle(Z_CursorHandle handle);
    // Empties the record list and the cursor module's UV-animation cache.
    static void FreeAll();
    static uint32_t GetLoadedCount();
    static UVAnimationCache& GetAnimationCache();

    const Z_String& GetPath() const { return m_Path; }
    UVAnimationHandle GetAnimation() const { return m_Animation; }
    float GetWidth() const { return m_Width; }
    float GetHeight() const { return m_Height; }
    float GetHotspotX() const { return m_HotspotX; }
    float GetHotspotY() const { return m_HotspotY; }
    uint32_t GetUseCount() const { return m_Uses; }

private:
    Z_String m_Path;
    UVAnimationHandle m_Animation = nullptr;
    float m_Width = 0.0f, m_Height = 0.0f;
    float m_HotspotX = 0.0f, m_HotspotY = 0.0f;
    uint32_t m_Uses = 0;
};

class Z_CursorSprite : public Z_ImageElement
{
public:
    static constexpr float CURSOR_DEPTH = 0.00005f;

    Z_CursorSprite();
    ~Z_CursorSprite() override;

    // Forgets the current image and position; with a handle that resolves,
    // binds the image's animation and takes its size. Position it again
    // afterwards.
    void SetImage(Z_CursorHandle handle);
    // The hotspot's position as fractions of the screen: with an image, the
    // element's top-left corner goes to (x - hotspot x * width, y - hotspot
    // y * height); without one the element stays where it was.
    void SetPosition(float x, float y);
    void SetPositionPixels(int32_t px, int32_t py);
    // Advances the animation.
    void Update(uint32_t timeMs);
    // Unless hidden, lists the element and draws the image list at once.
    void Draw();

    const Z_CursorImage* GetImage() const { return m_Image; }
    float GetHotspotPositionX() const { return m_PosX; }
    float GetHotspotPositionY() const { return m_PosY; }

    // 1 at construction; the owner clears it when it takes over from the
    // system cursor.
    uint32_t m_Hidden;

private:
    const Z_CursorImage* m_Image;
    float m_PosX, m_PosY;
};
