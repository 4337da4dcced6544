// Texture surfaces in system memory: pixel formats described by channel
// masks (as DirectDraw does), packing and unpacking of texels, and the
// decoding of block-compressed (DXT) surfaces. Shared by the OpenGL device
// and the recording fake.
#include "Platform/PlatDeviceObjects.h"

#include <cstring>
#include <new>

namespace {

// Place of one channel inside a pixel value. Width 0 means the channel is absent: Widen reads it
// as 0 and packing adds no bits for it.
struct Channel {
    uint32_t shift, width;
};

// Strips the zero bits below the mask, then counts the run of ones: 0x07E0 gives shift 5 and width
// 6. Counting stops at the first gap, so masks need to be one unbroken run.
Channel ChannelOf(uint32_t mask)
{
    // An empty mask has no set bit for the shift loop to stop at, so it has to leave here.
    if (!mask)
        return {0, 0};
    uint32_t shift = 0;
    while (!(mask & 1u)) {
        mask >>= 1;
        ++shift;
    }
    uint32_t width = 0;
    while (mask & 1u) {
        mask >>= 1;
        ++width;
    }
    return {shift, width};
}

// A channel value of `width` bits widened to 8 by repeating its top bits.
uint32_t Widen(uint32_t v, uint32_t width)
{
    // With a width of 0 the loop below would add nothing to filled and never finish.
    if (width == 0)
        return 0;
    if (width >= 8)
        return (v >> (width - 8)) & 0xFFu;
    // v must fit in width bits, or the copies would overlap. Five-bit 16 (10000) becomes
    // 1000010000 after two copies, and dropping the two surplus low bits leaves 10000100, which is
    // 132. Full scale, 31, reaches exactly 255, which a plain shift would not.
    uint32_t out = 0;
    int filled = 0;
    while (filled < 8) {
        out = (out << width) | v;
        filled += (int)width;
    }
    return (out >> (filled - 8)) & 0xFFu;
}

// Gives the 32-bit form used between all the pack and unpack steps: red in the top byte, then
// green, blue and alpha. 0xF800 becomes 0xFF0000FF.
uint32_t Rgb565ToRgba(uint16_t c)
{
    uint32_t r = Widen((c >> 11) & 31u, 5), g = Widen((c >> 5) & 63u, 6), b = Widen(c & 31u, 5);
    return (r << 24) | (g << 16) | (b << 8) | 0xFFu;
}

// Blends two colours channel by channel as (a * wa + b * wb) / d, rounding down; wa + wb must
// equal d to keep each result within 8 bits. Channels 255 and 0 with weights 2, 1, 3 give 170. The
// loop starts at bit 8 to pass over alpha, which is set to 255.
uint32_t Mix(uint32_t a, uint32_t b, uint32_t wa, uint32_t wb, uint32_t d)
{
    uint32_t out = 0;
    for (int s = 8; s < 32; s += 8) {
        uint32_t ca = (a >> s) & 255u, cb = (b >> s) & 255u;
        out |= ((ca * wa + cb * wb) / d) << s;
    }
    return out | 0xFFu;
}

// The four colours of a DXT colour block; `oneBitAlpha`: DXT1 rules.
void BlockColors(const uint8_t* block, bool oneBitAlpha, uint32_t colors[4])
{
    // Both end points are stored low byte first, so they are put together by hand and do not
    // depend on the host's byte order or on alignment.
    const uint16_t c0 = (uint16_t)(block[0] | (block[1] << 8));
    const uint16_t c1 = (uint16_t)(block[2] | (block[3] << 8));
    colors[0] = Rgb565ToRgba(c0);
    colors[1] = Rgb565ToRgba(c1);
    // In DXT1 the order of the end points selects the mode: c0 above c1 gives four opaque colours,
    // otherwise three and a transparent one. The other formats carry alpha separately, so they
    // take the four-colour branch whatever the order.
    if (c0 > c1 || !oneBitAlpha) {
        colors[2] = Mix(colors[0], colors[1], 2, 1, 3);
        colors[3] = Mix(colors[0], colors[1], 1, 2, 3);
    } else {
        colors[2] = Mix(colors[0], colors[1], 1, 1, 2);
        colors[3] = 0;  // transparent black
    }
}

// Fills texels row by row from the top left, first with opaque colours, then with the alpha byte
// replaced for the formats that store one. It reads 8 bytes for DXT1 and 16 otherwise. Callers
// check the code through PlatBlockBytes first, because any code not tested for here is decoded as
// DXT5.
void DecodeBlock(uint32_t fourCC, const uint8_t* block, uint32_t texels[16])
{
    const bool dxt1 = fourCC == PLAT_FOURCC_DXT1;
    // The 16-byte formats hold eight bytes of alpha ahead of the colour block.
    const uint8_t* colorBlock = dxt1 ? block : block + 8;
    uint32_t colors[4];
    BlockColors(colorBlock, dxt1, colors);
    const uint32_t bits = (uint32_t)colorBlock[4] | ((uint32_t)colorBlock[5] << 8) | ((uint32_t)colorBlock[6] << 16) |
                          ((uint32_t)colorBlock[7] << 24);
    // Each texel has a two-bit index, lowest bits first: texel 5 uses bits 10 and 11.
    for (uint32_t i = 0; i < 16; ++i)
        texels[i] = colors[(bits >> (2 * i)) & 3u];
    if (dxt1)
        return;
    if (fourCC == PLAT_FOURCC_DXT2 || fourCC == PLAT_FOURCC_DXT3) {
        for (uint32_t i = 0; i < 16; ++i) {
            // Two texels share a byte, the even one in the low half. A stored 10 widens to 0xAA,
            // or 170.
            uint32_t a = (block[i / 2] >> ((i & 1) * 4)) & 15u;
            texels[i] = (texels[i] & ~0xFFu) | Widen(a, 4);
        }
        return;
    }
    // DXT4/DXT5: two alpha end points and 3-bit indices.
    uint32_t alpha[8];
    alpha[0] = block[0];
    alpha[1] = block[1];
    // The order of the end points picks the ramp. With 200 and 60 there are six steps between
    // them, the first (6 * 200 + 60) / 7 = 180. With 60 and 160 there are four, the first (4 * 60
    // + 160) / 5 = 80, and the last two entries become fixed 0 and 255.
    if (alpha[0] > alpha[1]) {
        for (uint32_t k = 1; k < 7; ++k)
            alpha[k + 1] = ((7 - k) * alpha[0] + k * alpha[1]) / 7;
    } else {
        for (uint32_t k = 1; k < 5; ++k)
            alpha[k + 1] = ((5 - k) * alpha[0] + k * alpha[1]) / 5;
        alpha[6] = 0;
        alpha[7] = 255;
    }
    // The 48 index bits are gathered into one word because an index can straddle bytes: texel 2
    // uses bits 6 to 8.
    uint64_t abits = 0;
    for (int i = 0; i < 6; ++i)
        abits |= (uint64_t)block[2 + i] << (8 * i);
    for (uint32_t i = 0; i < 16; ++i)
        texels[i] = (texels[i] & ~0xFFu) | alpha[(abits >> (3 * i)) & 7u];
}

// The four channels of a format, worked out once per surface operation.
struct Layout {
    Channel r, g, b, a;
    uint32_t rMask, gMask, bMask, aMask;
    // Needs both the flag and a non-empty mask. When false, Unpack reports 255 and Pack leaves the
    // alpha bits zero.
    bool alpha;
    explicit Layout(const PlatPixelFormat& f)
        : r(ChannelOf(f.rMask)), g(ChannelOf(f.gMask)), b(ChannelOf(f.bMask)), a(ChannelOf(f.aMask)),
          rMask(f.rMask), gMask(f.gMask), bMask(f.bMask), aMask(f.aMask),
          alpha((f.flags & PLAT_PF_ALPHAPIXELS) && f.aMask)
    {
    }
    // Undoes Widen by keeping the top bits: 132 in a five-bit channel gives 132 >> 3 = 16 again.
    // Channels wider than 8 bits get zeros in their low bits.
    static uint32_t Put(const Channel& c, uint32_t mask, uint32_t channel8)
    {
        if (!c.width)
            return 0;
        const uint32_t v = c.width >= 8 ? channel8 << (c.width - 8) : channel8 >> (8 - c.width);
        return (v << c.shift) & mask;
    }
    // 0xFF8000FF in a 5-6-5 format gives 31 << 11 | 32 << 5 = 0xFC00; its alpha is dropped.
    uint32_t Pack(uint32_t rgba) const
    {
        uint32_t v = Put(r, rMask, rgba >> 24) | Put(g, gMask, (rgba >> 16) & 255u) | Put(b, bMask, (rgba >> 8) & 255u);
        if (alpha)
            v |= Put(a, aMask, rgba & 255u);
        return v;
    }
    // A missing colour channel reads as 0, but missing alpha reads as 255, so formats without
    // alpha come out opaque.
    uint32_t Unpack(uint32_t value) const
    {
        uint32_t out = Widen((value & rMask) >> r.shift, r.width) << 24;
        out |= Widen((value & gMask) >> g.shift, g.width) << 16;
        out |= Widen((value & bMask) >> b.shift, b.width) << 8;
        out |= alpha ? Widen((value & aMask) >> a.shift, a.width) : 0xFFu;
        return out;
    }
};

// Goes byte by byte, low byte first, so 24-bit pixels and unaligned addresses work. bytes must not
// exceed 4, or the shift would pass the width of the word.
uint32_t ReadPixelValue(const uint8_t* p, uint32_t bytes)
{
    uint32_t v = 0;
    for (uint32_t b = 0; b < bytes; ++b)
        v |= (uint32_t)p[b] << (8 * b);
    return v;
}

// Counterpart of ReadPixelValue; for three-byte pixels the top byte of v is not written.
void WritePixelValue(uint8_t* p, uint32_t bytes, uint32_t v)
{
    for (uint32_t b = 0; b < bytes; ++b)
        p[b] = (uint8_t)(v >> (8 * b));
}

}  // namespace

// Returns 0 for uncompressed formats as well as for unknown codes, so callers test PLAT_PF_FOURCC
// first and then take 0 to mean a format they cannot decode.
uint32_t PlatBlockBytes(const PlatPixelFormat& format)
{
    if (!(format.flags & PLAT_PF_FOURCC))
        return 0;
    switch (format.fourCC) {
    case PLAT_FOURCC_DXT1:
        return 8;
    case PLAT_FOURCC_DXT2:
    case PLAT_FOURCC_DXT3:
    case PLAT_FOURCC_DXT4:
    case PLAT_FOURCC_DXT5:
        return 16;
    default:
        return 0;
    }
}

// Sets up the description and zero-filled pixels of a surface. Size and format are checked before
// any field is written, so refused arguments leave the surface as it was.
bool PlatSurfaceAllocate(PlatTexture* surface, uint32_t width, uint32_t height, const PlatPixelFormat& format)
{
    if (width == 0 || height == 0 || width > PLAT_MAX_SURFACE_SIDE || height > PLAT_MAX_SURFACE_SIDE)
        return false;
    uint32_t rows = height;
    if (format.flags & PLAT_PF_FOURCC) {
        const uint32_t block = PlatBlockBytes(format);
        if (!block)
            return false;
        // For compressed formats the pitch spans a row of blocks, and rows counts block rows. A
        // DXT1 surface 5 wide and 5 high has a pitch of 16 and 2 rows, 32 bytes in all.
        surface->pitch = ((width + 3) / 4) * block;
        rows = (height + 3) / 4;
    } else {
        if (format.bitCount != 16 && format.bitCount != 24 && format.bitCount != 32)
            return false;
        // Rows are packed without padding: three 24-bit pixels give a pitch of 9.
        surface->pitch = width * (format.bitCount / 8);
    }
    surface->isSurface = 1;
    surface->width = width;
    surface->height = height;
    surface->format = format;
    try {
        surface->pixels.assign((size_t)surface->pitch * rows, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Gives the same result as Layout::Unpack but works out the channels on each call, which suits
// single pixels; loops over a surface build one Layout instead.
uint32_t PlatUnpackPixel(const PlatPixelFormat& f, uint32_t value)
{
    const Channel r = ChannelOf(f.rMask), g = ChannelOf(f.gMask), b = ChannelOf(f.bMask), a = ChannelOf(f.aMask);
    uint32_t out = Widen((value & f.rMask) >> r.shift, r.width) << 24;
    out |= Widen((value & f.gMask) >> g.shift, g.width) << 16;
    out |= Widen((value & f.bMask) >> b.shift, b.width) << 8;
    out |= (f.flags & PLAT_PF_ALPHAPIXELS) && f.aMask ? Widen((value & f.aMask) >> a.shift, a.width) : 0xFFu;
    return out;
}

// Single-pixel form of Layout::Pack. Only the alpha flag is tested, because put already returns 0
// for an empty mask.
uint32_t PlatPackPixel(const PlatPixelFormat& f, uint32_t rgba)
{
    auto put = [](uint32_t mask, uint32_t channel8) {
        const Channel c = ChannelOf(mask);
        if (!c.width)
            return 0u;
        uint32_t v = c.width >= 8 ? channel8 << (c.width - 8) : channel8 >> (8 - c.width);
        return (v << c.shift) & mask;
    };
    uint32_t v = put(f.rMask, rgba >> 24) | put(f.gMask, (rgba >> 16) & 255u) | put(f.bMask, (rgba >> 8) & 255u);
    if (f.flags & PLAT_PF_ALPHAPIXELS)
        v |= put(f.aMask, rgba & 255u);
    return v;
}

// Resizes out to width * height whatever it held before. An unknown compressed format leaves it
// all zero, which is transparent black.
void PlatSurfaceToRGBA(const PlatTexture* s, std::vector<uint32_t>& out)
{
    out.assign((size_t)s->width * s->height, 0);
    if (s->format.flags & PLAT_PF_FOURCC) {
        const uint32_t block = PlatBlockBytes(s->format);
        if (!block)
            return;
        uint32_t texels[16];
        for (uint32_t by = 0; by < (s->height + 3) / 4; ++by)
            for (uint32_t bx = 0; bx < (s->width + 3) / 4; ++bx) {
                DecodeBlock(s->format.fourCC, &s->pixels[(size_t)by * s->pitch + (size_t)bx * block], texels);
                for (uint32_t i = 0; i < 16; ++i) {
                    const uint32_t x = bx * 4 + (i & 3), y = by * 4 + i / 4;
                    // Blocks at the right and bottom edges reach past the surface. At width 5 the
                    // second block supplies only column 4; without the test its other columns
                    // would land in the next row.
                    if (x < s->width && y < s->height)
                        out[(size_t)y * s->width + x] = texels[i];
                }
            }
        return;
    }
    const uint32_t bytes = s->format.bitCount / 8;
    const Layout layout(s->format);
    for (uint32_t y = 0; y < s->height; ++y)
        for (uint32_t x = 0; x < s->width; ++x)
            out[(size_t)y * s->width + x] =
                layout.Unpack(ReadPixelValue(&s->pixels[(size_t)y * s->pitch + (size_t)x * bytes], bytes));
}

// Copies the overlap of the two sizes from the top left, without scaling. A larger image is
// cropped, and a smaller one leaves the rest of the surface unchanged. There is no compressor, so
// block formats are refused.
bool PlatSurfaceFromRGBA(PlatTexture* s, const uint32_t* rgba, uint32_t width, uint32_t height)
{
    if (s->format.flags & PLAT_PF_FOURCC)
        return false;
    const uint32_t bytes = s->format.bitCount / 8;
    const uint32_t w = width < s->width ? width : s->width, h = height < s->height ? height : s->height;
    const Layout layout(s->format);
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* row = &s->pixels[(size_t)y * s->pitch];
        const uint32_t* in = rgba + (size_t)y * width;
        // On a little-endian host this stores the same bytes as WritePixelValue, in one copy per
        // pixel.
        if (bytes == 4) {
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t v = layout.Pack(in[x]);
                memcpy(row + 4 * (size_t)x, &v, 4);  // little-endian pixel words
            }
        } else {
            for (uint32_t x = 0; x < w; ++x)
                WritePixelValue(row + (size_t)x * bytes, bytes, layout.Pack(in[x]));
        }
    }
    return true;
}

// Fills the whole surface from source by way of RGBA, so source must cover the surface's full
// width and height. sourcePitch is the distance between pixel rows, or between block rows when the
// source is compressed.
bool PlatSurfaceConvertFrom(PlatTexture* s, const uint8_t* source, uint32_t sourcePitch,
                            const PlatPixelFormat& sourceFormat)
{
    if (s->format.flags & PLAT_PF_FOURCC)
        return false;
    const bool compressed = (sourceFormat.flags & PLAT_PF_FOURCC) != 0;
    const uint32_t block = compressed ? PlatBlockBytes(sourceFormat) : 0;
    const uint32_t sourceBytes = sourceFormat.bitCount / 8;
    if (compressed ? block == 0 : (sourceBytes < 1 || sourceBytes > 4))
        return false;
    const uint32_t width = s->width;
    const Layout in(sourceFormat);
    const Layout out(s->format);
    const uint32_t outBytes = s->format.bitCount / 8;
    // Four rows match the height of a block, so each block is decoded once and the working memory
    // grows with the width only. Uncompressed sources go through the same band.
    std::vector<uint32_t> band((size_t)width * 4, 0);
    uint32_t texels[16];
    for (uint32_t y0 = 0; y0 < s->height; y0 += 4) {
        // The last band may be short: a height of 6 gives bands of 4 and 2 rows.
        const uint32_t rows = s->height - y0 < 4 ? s->height - y0 : 4;
        if (compressed) {
            const uint8_t* blocks = source + (size_t)(y0 / 4) * sourcePitch;
            for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
                DecodeBlock(sourceFormat.fourCC, blocks + (size_t)bx * block, texels);
                for (uint32_t i = 0; i < 16; ++i) {
                    const uint32_t x = bx * 4 + (i & 3), y = i / 4;
                    if (x < width && y < rows)
                        band[(size_t)y * width + x] = texels[i];
                }
            }
        } else {
            for (uint32_t y = 0; y < rows; ++y) {
                const uint8_t* row = source + (size_t)(y0 + y) * sourcePitch;
                for (uint32_t x = 0; x < width; ++x)
                    band[(size_t)y * width + x] = in.Unpack(ReadPixelValue(row + (size_t)x * sourceBytes, sourceBytes));
            }
        }
        for (uint32_t y = 0; y < rows; ++y) {
            uint8_t* row = &s->pixels[(size_t)(y0 + y) * s->pitch];
            for (uint32_t x = 0; x < width; ++x)
                WritePixelValue(row + (size_t)x * outBytes, outBytes, out.Pack(band[(size_t)y * width + x]));
        }
    }
    return true;
}

// Hands out the pixel storage itself, not a copy, so the pointer lasts only until the vector is
// reallocated, as PlatSurfaceAllocate may do. A second lock fails until PlatSurfaceUnlock is
// called. bits is required; pitch and size may be null.
PlatResult PlatSurfaceLock(PlatTexture* s, void** bits, uint32_t* pitch, uint32_t* size)
{
    if (!s || !s->isSurface)
        return PLATERR_INVALIDARG;
    if (s->locked)
        return PLATERR_GENERIC;
    s->locked = 1;
    *bits = s->pixels.data();
    if (pitch)
        *pitch = s->pitch;
    if (size)
        *size = (uint32_t)s->pixels.size();
    return PLAT_OK;
}

// Only clears the mark, since writes through the locked pointer have already reached the pixels.
// Unlocking a surface that is not locked is an error.
PlatResult PlatSurfaceUnlock(PlatTexture* s)
{
    if (!s || !s->isSurface || !s->locked)
        return PLATERR_INVALIDARG;
    s->locked = 0;
    return PLAT_OK;
}

// Copies formats in table order until max is reached and returns how many were written, not how
// many exist.
uint32_t PlatStandardTextureFormats(PlatPixelFormat* out, uint32_t max)
{
    static const PlatPixelFormat kFormats[] = {
        {PLAT_PF_RGB | PLAT_PF_ALPHAPIXELS, 0, 32, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u},
        {PLAT_PF_RGB, 0, 32, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0},
        {PLAT_PF_RGB, 0, 16, 0xF800u, 0x07E0u, 0x001Fu, 0},
        {PLAT_PF_RGB | PLAT_PF_ALPHAPIXELS, 0, 16, 0x7C00u, 0x03E0u, 0x001Fu, 0x8000u},
        {PLAT_PF_RGB | PLAT_PF_ALPHAPIXELS, 0, 16, 0x0F00u, 0x00F0u, 0x000Fu, 0xF000u},
    };
    uint32_t n = 0;
    for (auto& f : kFormats)
        if (n < max)
            out[n++] = f;
    return n;
}
