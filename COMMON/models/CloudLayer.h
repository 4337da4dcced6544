// The cloud layer: the greyscale cloud texture of the weather (grey 96..255,
// full alpha). Procedural mode: up to four octaves of tileable fractal
// noise, each slowly morphing between two noise fields, summed into the
// texture. Static mode: a fixed image ("\textures\baseClouds.tga"). A cloud
// cover value (0..1) given with each update lowers the grey values; the
// texture is rebuilt on every sixth update.
//
// Updates run inside game turns and need no renderer. While the renderer
// runs, a rebuild composes the texture and uploads it at once; without one,
// a rebuild keeps what it would compose from (each octave's blend, its
// direction, the cover) and the texture is composed from that when its pixels
// or octaves are next read: every rebuild rewrites every blend and every
// pixel, so the texture read is the one the last rebuild would have left.
#pragma once

#include <cstdint>

#include "Z_Rasterizer/Z_TextureMgr.h"
#include "z_standard/Z_Random.h"
#include "z_standard/Z_String.h"

class CloudLayer
{
public:
    CloudLayer() = default;
    ~CloudLayer();
    CloudLayer(const CloudLayer&) = delete;
    CloudLayer& operator=(const CloudLayer&) = delete;

    // Octave count 0 selects the static image; 1..4 (more counts as 4) the
    // procedural noise. 1, or 0 when a texture could not be made.
    int32_t Init(const Z_String& name, uint32_t seed, uint32_t octaves, float sharpness);
    void Update(uint32_t timeMs, float cover);
    void Release();
    // Composes the texture from the present state and uploads it now, with
    // no time passing.
    void Refresh();

    // -1 static mode, else the coarsest octave's index (0..3).
    int32_t GetMode() const { return m_Mode; }
    uint32_t GetSize() const { return m_Size; }
    // The texture's pixels (0xRRGGBBAA, size x size).
    const uint32_t* GetPixels() const
    {
        CatchUp();
        return m_Pixels;
    }
    Z_TextureRef& GetTexture()
    {
        CatchUp();
        return m_Texture;
    }
    Z_TextureRef& GetBaseTexture() { return m_Base; }
    uint32_t GetCountdown() const { return m_Countdown; }
    float GetSharpness() const { return m_Sharpness; }
    // Octave i's words (field A, field B, blend, 0xFF), (16 << i)^2 of them.
    const uint32_t* GetOctave(uint32_t i) const
    {
        CatchUp();
        return i < 4 ? m_Octaves[i] : nullptr;
    }
    int32_t GetOctaveTimer(uint32_t i) const { return i < 4 ? m_Timers[i] : 0; }
    int32_t GetOctavePeriod(uint32_t i) const { return i < 4 ? m_Periods[i] : 0; }
    uint32_t GetOctaveDirection(uint32_t i) const { return i < 4 ? m_Directions[i] : 0; }

    // The texel grey of an octave sum (0..255) and a cover, as composed.
    uint8_t GreyOf(uint32_t sum, float cover) const;

private:
    void BuildTable();
    bool HeightMap(uint32_t size, uint32_t seed);
    void StoreField(uint32_t octave, uint32_t shift);
    // What a rebuild composes from, as the rebuild's update left it.
    struct ComposeInputs
    {
        float blend[4] = {};
        uint32_t directions[4] = {};
        float cover = 0.0f;
        bool voodoo = false;
    };
    ComposeInputs PresentInputs() const;
    void Compose(const ComposeInputs& in) const;
    // Composes a rebuild that is still waiting, if any.
    void CatchUp() const
    {
        if (m_ComposePending) {
            m_ComposePending = false;
            Compose(m_Pending);
        }
    }
    uint8_t GreyOf(uint32_t sum, float cover, bool voodoo) const;
    void RebuildFromBase();
    void Upload();

    Z_TextureRef m_Texture;
    Z_TextureRef m_Base;
    uint32_t* m_Pixels = nullptr;   // the cloud texture's block
    uint32_t m_Size = 0;
    int32_t m_Mode = -1;
    uint32_t* m_Octaves[4] = {};
    float* m_Scratch = nullptr;
    int32_t m_Timers[4] = {};
    int32_t m_Periods[4] = {};
    uint32_t m_Directions[4] = {};
    float* m_Table = nullptr;
    float m_Sharpness = 0.0f;
    float m_Cover = 0.0f;
    uint32_t m_PreviousTime = 0;
    uint32_t m_Countdown = 0;
    bool m_Ready = false;
    // A rebuild made without a renderer and not yet composed.
    mutable bool m_ComposePending = false;
    ComposeInputs m_Pending;
    Z_Random m_Random;
};
