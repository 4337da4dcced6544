// The image primitive of the 2-D controls: an axis-aligned rectangle in
// screen pixels, coloured and textured by a texture-cell animation.
// Positions and sizes are given as fractions of the current screen size and
// converted to pixels at once (a later change of display size does not move
// the element). An element whose animator is unbound draws untextured in its
// colour.
//
// Elements to be seen this frame are appended to the image list, which draws
// them in order, one call for each run of elements that share texture and
// blending, skipping elements whose colour alpha is 0. The list holds
// pointers: every change to an element that may still be listed draws the
// list first. Drawing uses the alpha test (reference 0.01) and restores it.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/Z_Font.h"
#include "models/UVAnimation.h"
#include "z_standard/Z_Color.h"

// Reciprocal w of the element's vertices (bit pattern 0x3F800008).
constexpr float IMAGE_VERTEX_RHW = 1.0000009536743164f;

class Z_ImageElement
{
public:
    static constexpr float DEFAULT_DEPTH = 0.0001f;

    Z_ImageElement();
    virtual ~Z_ImageElement();
    Z_ImageElement(const Z_ImageElement& other);
    Z_ImageElement& operator=(const Z_ImageElement& other);

    void SetPosition(float fx, float fy);
    void SetSize(float fw, float fh);
    // Binds the animator to a definition of the cache and restarts it.
    void SetAnimation(UVAnimationCache* cache, UVAnimationHandle animation);
    // The texture of the animator's current frame; 0 when unbound.
    uint32_t GetTexture() const;
    // Four vertices: (x, y + height), (x + width, y + height), (x, y),
    // (x + width, y), each with the animator's corner UV of its index.
    void BuildVertices(Z_GlyphVertex out[4]) const;
    // The corner UVs of the animation's current frame (u, v of corners 0-3),
    // or the whole texture without an animation; not what SetCornerUV changed.
    void GetFrameCorners(float corners[8]) const;
    void SetColor(const Z_Color& color);
    void SetDepth(float z);
    void SetBlend(uint32_t blend);
    void SetTranslucent(uint32_t translucent);

    float GetX() const { return m_X; }
    float GetY() const { return m_Y; }
    float GetZ() const { return m_Z; }
    float GetWidth() const { return m_Width; }
    float GetHeight() const { return m_Height; }
    uint32_t GetBlend() const { return m_Blend; }
    uint32_t GetTranslucent() const { return m_Translucent; }
    const Z_Color& GetColor() const { return m_Color; }
    UVAnimator& GetAnimator() { return m_Animator; }
    const UVAnimator& GetAnimator() const { return m_Animator; }

protected:
    // Draws the image list first when this element may be in it.
    void BeforeChange();
    void MoveTo(float px, float py);

private:
    friend class Z_ImageList;
    float m_X, m_Y, m_Z;
    float m_Width, m_Height;
    uint32_t m_Blend;
    uint32_t m_Translucent;
    UVAnimator m_Animator;
    Z_Color m_Color;
    uint32_t m_ListedGeneration;  // image-list generation when last listed (0: none)
};

class Z_ImageList
{
public:
    // Quads of one draw call.
    static constexpr uint32_t BATCH_QUADS = 500;

    static void Add(Z_ImageElement* element);
    // Draws the listed elements and empties the list.
    static void Flush();
    // Empties the list without drawing.
    static void Clear();
    static uint32_t GetCount();
    static uint32_t GetGeneration();
};
