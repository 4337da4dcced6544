/*
 * Holds a colour as four float channels beside one packed ARGB word, and each setter here
 * refreshes both forms. Scaling, modulating and blending compute new channels and pass them
 * through Set, which clamps before packing; reading from a file goes through SetARGB.
 */
#include "z_standard/Z_Color.h"

#include "z_standard/Z_ByteOrder.h"
#include "z_standard/Z_File.h"

static_assert(sizeof(Z_Color) == 20, "Z_Color is four floats and the packed value");

void Z_Color::Set(float cr, float cg, float cb, float ca)
{
    r = Clamp(cr);
    g = Clamp(cg);
    b = Clamp(cb);
    a = Clamp(ca);
    Pack();
}

void Z_Color::SetARGB(uint32_t argb)
{
    // The word is kept exactly as given, and the floats are derived from it: 0x80FF0000 gives
    // alpha 128 / 255 and red 1.
    packed = argb;
    a = static_cast<float>(argb >> 24) / 255.0f;
    r = static_cast<float>((argb >> 16) & 255u) / 255.0f;
    g = static_cast<float>((argb >> 8) & 255u) / 255.0f;
    b = static_cast<float>(argb & 255u) / 255.0f;
}

void Z_Color::SetRGBA8(int cr, int cg, int cb, int ca)
{
    // Masking wraps values instead of clamping them: 256 becomes 0 and -1 becomes 255.
    const uint32_t br = static_cast<uint32_t>(cr) & 255u;
    const uint32_t bg = static_cast<uint32_t>(cg) & 255u;
    const uint32_t bb = static_cast<uint32_t>(cb) & 255u;
    const uint32_t ba = static_cast<uint32_t>(ca) & 255u;
    r = static_cast<float>(br) / 255.0f;
    g = static_cast<float>(bg) / 255.0f;
    b = static_cast<float>(bb) / 255.0f;
    a = static_cast<float>(ba) / 255.0f;
    packed = ba << 24 | br << 16 | bg << 8 | bb;
}

namespace {
// Integer part of channel x 255 (the channel lies in 0..1).
inline uint32_t TruncByte(float channel)
{
    // The fraction is dropped, so 0.5 gives 127.5 and then 127.
    return static_cast<uint32_t>(static_cast<double>(channel) * 255.0) & 255u;
}
}  // namespace

void Z_Color::SetAlpha(float ca)
{
    a = Clamp(ca);
    packed = TruncByte(a) << 24 | TruncByte(r) << 16 | TruncByte(g) << 8 | TruncByte(b);
}

uint32_t Z_Color::GetRGBA() const
{
    return TruncByte(r) << 24 | TruncByte(g) << 16 | TruncByte(b) << 8 | TruncByte(a);
}

void Z_Color::Lerp(const Z_Color& from, const Z_Color& to, float t)
{
    // The negated test also sends a NaN to 0, which a plain t < 0 would let through.
    const double dt = !(t >= 0.0f) ? 0.0 : (t > 1.0f ? 1.0 : t);
    const float cr = static_cast<float>(from.r + (static_cast<double>(to.r) - from.r) * dt);
    const float cg = static_cast<float>(from.g + (static_cast<double>(to.g) - from.g) * dt);
    const float cb = static_cast<float>(from.b + (static_cast<double>(to.b) - from.b) * dt);
    const float ca = static_cast<float>(from.a + (static_cast<double>(to.a) - from.a) * dt);
    Set(cr, cg, cb, ca);
}

Z_Color& Z_Color::operator*=(float s)
{
    Set(r * s, g * s, b * s, a * s);
    return *this;
}

void Z_Color::Modulate(const Z_Color& c)
{
    Set(r * c.r, g * c.g, b * c.b, a * c.a);
}

int Z_Color::Read(Z_File* file)
{
    unsigned char bytes[4];
    if (!file || !file->Read(bytes, 1, 4))
        return 0;
    // The least significant byte comes first, so the file holds blue, green, red, alpha.
    SetARGB(Z_ReadLE32(bytes));
    return 1;
}

uint32_t ColorToRGB565(uint32_t rgba)
{
    // The shifts keep the top 5, 6 and 5 bits of red, green and blue and drop alpha: 0xFF8040FF
    // gives 31, 32 and 8, packed as 0xFC08.
    const uint32_t red = (rgba >> 27) & 31u;
    const uint32_t green = (rgba >> 18) & 63u;
    const uint32_t blue = (rgba >> 11) & 31u;
    return red << 11 | green << 5 | blue;
}

uint32_t RGB565ToColor(uint32_t rgb)
{
    const uint32_t red = (rgb >> 11) & 31u;
    const uint32_t green = (rgb >> 5) & 63u;
    const uint32_t blue = rgb & 31u;
    // The lost low bits stay zero, so full red returns as 248, not 255, and the alpha byte is 1.
    return red << 27 | green << 18 | blue << 11 | 1u;
}
