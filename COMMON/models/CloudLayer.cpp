/*
 * Builds a grey cloud texture on the CPU, either from tiling noise octaves or from a loaded image.
 * Init allocates the buffers and, for noise, fills two random fields per octave by way of the
 * shared scratch grid. Update then moves the per-octave timers and, when the countdown has run
 * out, rebuilds the pixels: PresentInputs turns timers into blend factors, Compose mixes and sums
 * the octaves, and GreyOf maps each sum through the sharpness table. Init must succeed before
 * Update or Refresh does anything, and Release puts the layer back into that idle state.
 */
#include "models/CloudLayer.h"

#include "Z_Rasterizer/Z_RastTable.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_MathFunc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kFlagsRGB = 2048;  // low byte 0: format code 2
// Serves both as the first level's amplitude and as the multiplier per level, so HeightMap's
// levels use about 0.616, 0.379, 0.233 and so on.
constexpr double kFactor = 0.61557220667245816;  // 2^-0.7

// Copies the static image into the base texture's block when it has the
// block's size; never creates a texture of its own.
int32_t FillBase(Z_TextureSource* source, uintptr_t word)
{
    // The word carries the address of the layer's base texture reference, so that reference must
    // still exist when this runs.
    Z_TextureRef* base = reinterpret_cast<Z_TextureRef*>(word);
    Z_String path(Z_GetStartupDirectory());
    path += "\\textures\\baseClouds.tga";
    source->name = path;
    // Both sides must match because the copy length comes from the base size alone, at 4 bytes a
    // pixel. If loading fails or the size differs, the base block keeps what it held.
    if (Z_TextureMgr::ReadTGA(source) >= 0 && source->width == base->GetSize() && source->height == base->GetSize() &&
        base->GetPixels())
        memcpy(base->GetPixels(), source->pixels, (size_t)base->GetSize() * base->GetSize() * 4);
    return 0;
}

}  // namespace

CloudLayer::~CloudLayer()
{
    // Release leaves the base texture alone, so the destructor has to give it back separately.
    Release();
    m_Base.Release();
}

void CloudLayer::Release()
{
    m_Texture.Release();
    m_Pixels = nullptr;
    for (auto& o : m_Octaves) {
        delete[] o;
        o = nullptr;
    }
    delete[] m_Scratch;
    m_Scratch = nullptr;
    delete[] m_Table;
    m_Table = nullptr;
    m_Ready = false;
    // A rebuild still waiting would make the next getter compose into the octaves and pixels just
    // dropped.
    m_ComposePending = false;
}

void CloudLayer::BuildTable()
{
    // Entry 0 is 1 for any sharpness, which makes an empty sum map to the darkest grey. With
    // sharpness 0.5 the table runs 1, 0.5, 0.25; with 1 it stays at 1 and the whole texture is
    // flat.
    delete[] m_Table;
    m_Table = new float[256];
    // Entry i = sharpness^i, by repeated multiplication in single precision.
    float v = 1.0f;
    for (int i = 0; i < 256; ++i) {
        m_Table[i] = v;
        v *= m_Sharpness;
    }
}

int32_t CloudLayer::Init(const Z_String& name, uint32_t seed, uint32_t octaves, float sharpness)
{
    Release();
    m_Countdown = 0;
    m_PreviousTime = 0;
    // NaN fails both range tests and then the self-comparison, so it ends as 0.
    m_Sharpness = sharpness < 0.0f ? 0.0f : sharpness > 1.0f ? 1.0f : (sharpness == sharpness ? sharpness : 0.0f);
    // Without a renderer the pixels are kept in a block of the layer's own;
    // with one a texture that cannot be made fails the start.
    const bool renderer = Z_TextureMgr::IsRunning();
    auto makeTexture = [&](Z_TextureRef& ref, const Z_String& textureName, uint32_t size) {
        const uint32_t handle = ref.Create(textureName, size, kFlagsRGB);
        return handle != 0 || (!renderer && ref.GetPixels() != nullptr);
    };
    if (octaves == 0) {
        Z_String baseName = name;
        baseName += "1";
        if (!makeTexture(m_Texture, name, 64) || !makeTexture(m_Base, baseName, 64)) {
            Release();
            return 0;
        }
        if (renderer)
            Z_TextureMgr::CreateTexture(Z_String("baseCloudsDummy"), FillBase, reinterpret_cast<uintptr_t>(&m_Base),
                                        1024);
        else {
            Z_TextureSource source;
            FillBase(&source, reinterpret_cast<uintptr_t>(&m_Base));
        }
        m_Size = 64;
        m_Pixels = m_Texture.GetPixels();
        BuildTable();
        m_Mode = -1;
        m_Ready = true;
        return 1;
    }
    // One octave gives n = 0 and a 16-texel side; three give n = 2 and 64; four or more give n = 3
    // and 128.
    const uint32_t n = std::min(octaves, 4u) - 1;
    BuildTable();
    m_Size = 16u << n;
    if (!makeTexture(m_Texture, name, m_Size)) {
        Release();
        return 0;
    }
    m_Pixels = m_Texture.GetPixels();
    for (uint32_t i = 0; i <= n; ++i) {
        const uint32_t s = 16u << i;
        m_Octaves[i] = new uint32_t[(size_t)s * s]();
    }
    // Sized for the largest octave plus its repeated border, 129 x 129 for n = 3. Smaller octaves
    // reuse the front of the same block with a narrower row.
    const uint32_t side = (16u << n) + 1;
    m_Scratch = new float[(size_t)side * side]();
    for (uint32_t i = 0; i <= n; ++i) {
        // For n = 3 the periods are 15000, 20000, 30000 and 60000 ms: the larger an octave's
        // pattern, the slower it morphs.
        m_Periods[i] = m_Timers[i] = (int32_t)(60000 / (n - i + 1));
        m_Directions[i] = 0;
    }
    m_Mode = (int32_t)n;
    m_Cover = 0.0f;
    for (uint32_t i = 0; i <= n; ++i) {
        const uint32_t s = 16u << i;
        // The scratch grid holds one field at a time, so each must be stored before the next is
        // generated. Seeds 2i and 2i + 1 above the base keep all fields on different seeds.
        HeightMap(s, seed + 2 * i);
        StoreField(i, 24);
        HeightMap(s, seed + 2 * i + 1);
        StoreField(i, 16);
    }
    m_Ready = true;
    return 1;
}

// Midpoint displacement on an (s + 1) x (s + 1) grid, halving the step from s / 2 to 1. The
// corners stay 0, and the same seed gives the same field.
bool CloudLayer::HeightMap(uint32_t s, uint32_t seed)
{
    // The halving steps land on every cell only when the side is a power of two.
    if (s == 0 || (s & (s - 1)) != 0)
        return false;
    m_Random.Seed(seed);
    const uint32_t w = s + 1;
    float* g = m_Scratch;
    std::fill(g, g + (size_t)w * w, 0.0f);
    auto at = [&](uint32_t x, uint32_t y) -> float& { return g[(size_t)y * w + x]; };
    uint32_t h = s / 2;
    double scale = kFactor;
    while (h >= 1) {
        // Square step: cell centres from their four diagonal neighbours.
        for (uint32_t y = h; y < s; y += 2 * h)
            for (uint32_t x = h; x < s; x += 2 * h) {
                const float avg = (at(x - h, y - h) + at(x + h, y - h) + at(x - h, y + h) + at(x + h, y + h)) * 0.25f;
                at(x, y) = avg + (float)(scale * m_Random.NextFloat(-0.5, 0.5));
            }
        // Diamond step: edge midpoints from their four neighbours, wrapping.
        for (uint32_t y = 0; y < s; y += h)
            for (uint32_t x = ((y / h) % 2 == 0) ? h : 0; x < s; x += 2 * h) {
                // Adding s before subtracting h keeps the unsigned index from going below zero: x
                // = 0, h = 8, s = 16 reads column 8.
                const float avg = (at((x + s - h) % s, y) + at((x + h) % s, y) + at(x, (y + s - h) % s) +
                                   at(x, (y + h) % s)) *
                                  0.25f;
                at(x, y) = avg + (float)(scale * m_Random.NextFloat(-0.5, 0.5));
            }
        // The first row and column repeat as the last ones: the map tiles.
        for (uint32_t x = 0; x <= s; ++x)
            at(x, s) = at(x, 0);
        // Needed at each level, not just at the end, because the next square step reads cells at x
        // + h == s and y + h == s.
        for (uint32_t y = 0; y <= s; ++y)
            at(s, y) = at(0, y);
        h /= 2;
        scale *= kFactor;
    }
    return true;
}

// Centres the scratch field on its mean and packs it into one byte of the octave's words. A value
// equal to the mean gives 0.4 * 1.625 - 0.3 = 0.35, byte 89; values more than about 0.215 below
// the mean become 0.
void CloudLayer::StoreField(uint32_t octave, uint32_t shift)
{
    const uint32_t s = 16u << octave, w = s + 1;
    double sum = 0.0;
    for (size_t i = 0; i < (size_t)w * w; ++i)
        sum += m_Scratch[i];
    const float mean = (float)(sum / ((double)w * w));
    uint32_t* words = m_Octaves[octave];
    for (uint32_t y = 0; y < s; ++y)
        for (uint32_t x = 0; x < s; ++x) {
            float v = m_Scratch[(size_t)y * w + x] - mean;
            v = std::clamp(v, -0.4f, 0.4f);
            float t = (v + 0.4f) * 1.6249999f - 0.3f;
            t = std::clamp(t, 0.0f, 1.0f);
            const uint32_t byte = (uint32_t)(t * 255.0f);
            uint32_t& word = words[(size_t)y * s + x];
            // Replaces just the chosen byte, so storing field B keeps field A.
            word = (word & ~(0xFFu << shift)) | (byte << shift) | 0xFFu;
        }
}

uint8_t CloudLayer::GreyOf(uint32_t sum, float cover) const { return GreyOf(sum, cover, gVoodooCard != 0); }

uint8_t CloudLayer::GreyOf(uint32_t sum, float cover, bool voodoo) const
{
    if (!m_Table)
        return 96;
    // Cover is subtracted first and also narrows the range. With sharpness 0.5 and cover 0, a sum
    // of 2 gives (1 - 0.25) * 159 + 96 = 215; at cover 1 every sum falls to 96.
    float f = (float)std::min(sum, 255u) - cover * 255.0f;
    f = std::clamp(f, 0.0f, 255.0f);
    const float grey = (1.0f - m_Table[(uint32_t)f]) * (159.0f - 158.0f * cover) + 96.0f;
    // Doubles the grey and saturates it: 96 becomes 192, 127 becomes 254, and 128 or more becomes
    // 255.
    if (voodoo)
        return (uint32_t)grey >= 128 ? 255 : (uint8_t)((uint32_t)grey * 2);
    return (uint8_t)(uint32_t)grey;
}

CloudLayer::ComposeInputs CloudLayer::PresentInputs() const
{
    ComposeInputs in;
    for (uint32_t i = 0; i <= (uint32_t)m_Mode && i < 4; ++i) {
        // Runs from 0 just after a timer reset towards 1 as it expires; 15000 ms left of 60000
        // gives 0.75.
        in.blend[i] = 1.0f - (float)m_Timers[i] / (float)m_Periods[i];
        in.directions[i] = m_Directions[i];
    }
    in.cover = m_Cover;
    in.voodoo = gVoodooCard != 0;
    return in;
}

// Const for the sake of the lazy getters, yet it writes through the pointers into the octaves'
// blend bytes and the pixels. It needs procedural mode and allocated buffers.
void CloudLayer::Compose(const ComposeInputs& in) const
{
    const uint32_t n = (uint32_t)m_Mode;
    for (uint32_t i = 0; i <= n; ++i) {
        const float x = in.blend[i];
        const uint32_t s = 16u << i;
        uint32_t* words = m_Octaves[i];
        for (size_t k = 0; k < (size_t)s * s; ++k) {
            const float a = (float)(words[k] >> 24), b = (float)((words[k] >> 16) & 255u);
            // Direction 0 goes from A to B, 1 from B back to A. The end of one run equals the
            // start of the next, so a flip causes no jump. With a = 200, b = 100 and x = 0.75 the
            // results are 125 and 175.
            const float blend = in.directions[i] ? b + x * (a - b) : a + x * (b - a);
            const uint32_t byte = (uint32_t)std::clamp(blend, 0.0f, 255.0f);
            words[k] = (words[k] & ~0xFF00u) | (byte << 8);
        }
    }
    for (uint32_t j = 0; j < m_Size; ++j)
        for (uint32_t k = 0; k < m_Size; ++k) {
            uint32_t sum = 0;
            for (uint32_t i = 0; i <= n; ++i) {
                const uint32_t s = 16u << i;
                // Smaller octaves repeat across the texture, which is why their fields have to
                // tile.
                const uint32_t blend = (m_Octaves[i][(size_t)(j % s) * s + (k % s)] >> 8) & 255u;
                // Weights halve towards octave 0. For n = 3 the shifts are 3, 2, 1, 0, and the
                // total can reach 31 + 63 + 127 + 255 = 476, hence the clamp below.
                sum += blend >> (n - i);
            }
            const uint32_t g = GreyOf(std::min(sum, 255u), in.cover, in.voodoo);
            m_Pixels[(size_t)j * m_Size + k] = (g << 24) | (g << 16) | (g << 8) | 0xFFu;
        }
}

void CloudLayer::RebuildFromBase()
{
    const uint32_t* base = m_Base.GetPixels();
    for (uint32_t i = 0; i < m_Size * m_Size; ++i) {
        // The image's top byte takes the place of the octave sum. Without base pixels it counts as
        // 0, which gives grey 96 throughout.
        float f = (float)(base ? base[i] >> 24 : 0u) - m_Cover * 255.0f;
        f = std::clamp(f, 0.0f, 255.0f);
        const uint32_t g = (uint32_t)((1.0f - m_Table[(uint32_t)f]) * 159.0f + 96.0f);
        m_Pixels[i] = (g << 24) | (g << 16) | (g << 8) | 0xFFu;
    }
}

void CloudLayer::Upload()
{
    // Only a running renderer has a texture to upload into.
    if (Z_TextureMgr::IsRunning() && m_Texture.GetHandle())
        m_Texture.Upload();
}

void CloudLayer::Refresh()
{
    if (!m_Ready)
        return;
    if (m_Mode < 0) {
        RebuildFromBase();
    } else {
        if (Z_TextureMgr::IsRunning() && RastSetDefaultMaterial)
            RastSetDefaultMaterial();
        // Composing from the present state replaces any older waiting snapshot, which would
        // otherwise overwrite this result at the next read.
        m_ComposePending = false;
        Compose(PresentInputs());
    }
    Upload();
}

void CloudLayer::Update(uint32_t timeMs, float cover)
{
    if (!m_Ready)
        return;
    // Unsigned subtraction keeps the step right when the clock wraps: from 0xFFFFFFF0 to 0x10 is
    // 32 ms. The first update after Init sees the full timeMs as its step.
    const int32_t dt = (int32_t)(timeMs - m_PreviousTime);
    m_PreviousTime = timeMs;
    m_Cover = cover == cover ? std::clamp(cover, 0.0f, 1.0f) : 0.0f;
    if (m_Mode < 0) {
        if (m_Countdown > 0) {
            --m_Countdown;
            return;
        }
        RebuildFromBase();
        Upload();
        m_Countdown = 5;
        return;
    }
    for (uint32_t i = 0; i <= (uint32_t)m_Mode; ++i) {
        m_Timers[i] -= dt;
        // A step longer than the period still flips the direction just once, and the overshoot is
        // dropped.
        if (m_Timers[i] <= 0) {
            m_Timers[i] = m_Periods[i];
            m_Directions[i] ^= 1u;
        }
    }
    // Timers and cover have already been taken in above, so skipped updates still count towards
    // the next rebuild.
    if (m_Countdown > 0) {
        --m_Countdown;
        return;
    }
    if (Z_TextureMgr::IsRunning()) {
        if (RastSetDefaultMaterial)
            RastSetDefaultMaterial();
        m_ComposePending = false;
        Compose(PresentInputs());
        Upload();
    } else {
        // Nothing is uploaded without a renderer: the texture is composed
        // when it is read.
        m_Pending = PresentInputs();
        // The inputs are a snapshot because the timers move on before anyone reads. A later
        // rebuild simply replaces it.
        m_ComposePending = true;
    }
    m_Countdown = 5;
}
