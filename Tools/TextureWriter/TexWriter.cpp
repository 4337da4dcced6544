/*
 * Builds TGA, DDS and UVA images in memory as byte vectors, low byte first; TexWriteFile then puts
 * such a vector on disk. DdsEncode takes one of two paths: the DXT layouts cut the image into 4 x
 * 4 blocks, compress each and pass them to DdsWrapBlocks, while the others pack pixel by pixel
 * through channel masks. Both paths share the same header writer. The image encoders check their
 * arguments before clearing the output, so a refused call leaves the caller's vector as it was.
 */
#include "Tools/TextureWriter/TexWriter.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace {

void Put16(std::vector<uint8_t>& o, uint32_t v)
{
    o.push_back((uint8_t)v);
    o.push_back((uint8_t)(v >> 8));
}

void Put32(std::vector<uint8_t>& o, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        o.push_back((uint8_t)(v >> (8 * i)));
}

// Overwrites bytes that already exist and doesn't grow the vector, so at + 4 must not exceed its
// size. Header resizes before using it.
void Set32(std::vector<uint8_t>& o, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        o[at + i] = (uint8_t)(v >> (8 * i));
}

uint32_t R(uint32_t p) { return p >> 24; }
uint32_t G(uint32_t p) { return (p >> 16) & 255u; }
uint32_t B(uint32_t p) { return (p >> 8) & 255u; }
uint32_t A(uint32_t p) { return p & 255u; }

// Keeps the top 5, 6 and 5 bits and drops alpha: 0xFF8040FF becomes 0xFC08.
uint16_t To565(uint32_t p)
{
    return (uint16_t)(((R(p) >> 3) << 11) | ((G(p) >> 2) << 5) | (B(p) >> 3));
}

// Widens each channel by repeating its high bits in the low ones, so full scale stays full: 31
// becomes 248 | 7 = 255. Alpha comes back as 255.
uint32_t From565(uint16_t c)
{
    uint32_t r = (c >> 11) & 31u, g = (c >> 5) & 63u, b = c & 31u;
    r = (r << 3) | (r >> 2);
    g = (g << 2) | (g >> 4);
    b = (b << 3) | (b >> 2);
    return (r << 24) | (g << 16) | (b << 8) | 0xFFu;
}

// Squared distance over red, green and blue; alpha plays no part. The largest value is 3 * 255 *
// 255 = 195075.
uint32_t Distance(uint32_t a, uint32_t b)
{
    int dr = (int)R(a) - (int)R(b), dg = (int)G(a) - (int)G(b), db = (int)B(a) - (int)B(b);
    return (uint32_t)(dr * dr + dg * dg + db * db);
}

struct DdsPixelLayout {
    uint32_t flags, bits, r, g, b, a;
};

// Flags are 0x41 where the layout has an alpha mask and 0x40 where it has none. The DXT layouts
// have no masks and don't come through here.
DdsPixelLayout LayoutOf(DdsLayout l)
{
    switch (l) {
    case DdsLayout::ARGB8888: return {0x41, 32, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u};
    case DdsLayout::XRGB8888: return {0x40, 32, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0};
    case DdsLayout::RGB888: return {0x40, 24, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0};
    case DdsLayout::RGB565: return {0x40, 16, 0xF800u, 0x07E0u, 0x001Fu, 0};
    case DdsLayout::ARGB1555: return {0x41, 16, 0x7C00u, 0x03E0u, 0x001Fu, 0x8000u};
    case DdsLayout::ARGB4444: return {0x41, 16, 0x0F00u, 0x00F0u, 0x000Fu, 0xF000u};
    default: return {0, 0, 0, 0, 0, 0};
    }
}

// Scales an 8-bit channel to the width of its mask and moves it into place. For the mask 0x07E0
// the shift is 5 and the width 6, so 255 becomes 63 and then 0x07E0. A one-bit mask is set from
// 128 upwards. The set bits of a mask must be contiguous.
uint32_t Pack(uint32_t mask, uint32_t channel8)
{
    // A zero mask means the channel is absent; it would also keep the shift loop below from
    // ending.
    if (!mask)
        return 0;
    uint32_t shift = 0, width = 0, m = mask;
    while (!(m & 1u)) {
        m >>= 1;
        ++shift;
    }
    while (m & 1u) {
        m >>= 1;
        ++width;
    }
    uint32_t v = width >= 8 ? channel8 << (width - 8) : channel8 >> (8 - width);
    return (v << shift) & mask;
}

// The DDS header: magic, then the 124-byte surface description.
void Header(std::vector<uint8_t>& o, uint32_t width, uint32_t height, uint32_t linearOrPitch, bool linear,
            uint32_t pfFlags, uint32_t fourCC, uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    o.clear();
    Put32(o, 0x20534444u);
    // Zero fills every field that isn't set below.
    o.resize(4 + 124, 0);
    Set32(o, 4, 124);
    Set32(o, 8, 0x1007u | (linear ? 0x80000u : 0x8u));  // caps, height, width, pixel format, pitch/linear size
    Set32(o, 12, height);
    Set32(o, 16, width);
    Set32(o, 20, linearOrPitch);
    Set32(o, 32, a ? 8 : 0);  // alpha bit depth
    Set32(o, 76, 32);         // pixel format size
    Set32(o, 80, pfFlags);
    Set32(o, 84, fourCC);
    Set32(o, 88, bits);
    Set32(o, 92, r);
    Set32(o, 96, g);
    Set32(o, 100, b);
    Set32(o, 104, a);
    Set32(o, 108, 0x1000u);  // DDSCAPS_TEXTURE
}

}  // namespace

bool TgaEncode(const uint32_t* rgba, uint32_t width, uint32_t height, uint32_t bits, bool topOrigin,
               std::vector<uint8_t>& out, const std::string& imageId)
{
    // The limits follow from the format: 16-bit fields for the two sizes and a single byte for the
    // length of the id.
    if (width == 0 || height == 0 || width > 65535 || height > 65535 || imageId.size() > 255 ||
        (bits != 16 && bits != 24 && bits != 32))
        return false;
    out.clear();
    out.push_back((uint8_t)imageId.size());
    out.push_back(0);  // no colour map
    out.push_back(2);  // uncompressed true colour
    for (int i = 0; i < 5; ++i)
        out.push_back(0);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, width);
    Put16(out, height);
    out.push_back((uint8_t)bits);
    out.push_back((uint8_t)((topOrigin ? 0x10 : 0) | (bits == 32 ? 8 : bits == 16 ? 1 : 0)));
    out.insert(out.end(), imageId.begin(), imageId.end());
    for (uint32_t r = 0; r < height; ++r) {
        // Input rows run from the top, so bottom-first output reads them backwards: a height of 3
        // gives rows 2, 1, 0.
        const uint32_t row = topOrigin ? r : height - 1 - r;
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t p = rgba[(size_t)row * width + x];
            if (bits == 16) {
                Put16(out, ((A(p) >= 128) ? 0x8000u : 0) | ((R(p) >> 3) << 10) | ((G(p) >> 3) << 5) | (B(p) >> 3));
            } else {
                out.push_back((uint8_t)B(p));
                out.push_back((uint8_t)G(p));
                out.push_back((uint8_t)R(p));
                if (bits == 32)
                    out.push_back((uint8_t)A(p));
            }
        }
    }
    return true;
}

// Writes two 5-6-5 end points, then a 2-bit palette index for each texel. The order of the end
// points tells a DXT1 decoder which palette to build, so they must be in their final order before
// the palette and the indices are worked out.
void DxtEncodeColorBlock(const uint32_t texels[16], bool dxt1Alpha, uint8_t out[8])
{
    // End points: the two texels furthest apart (ignoring transparent ones
    // when a DXT1 block may carry 1-bit alpha).
    bool transparent = false;
    uint32_t lo = 0, hi = 0;
    uint32_t best = 0;
    bool any = false;
    for (int i = 0; i < 16; ++i) {
        if (dxt1Alpha && A(texels[i]) < 128) {
            transparent = true;
            continue;
        }
        // Gives a block of a single colour its end points, since no pair in it has a distance
        // above 0. If every texel is transparent, both stay 0.
        if (!any) {
            lo = hi = texels[i];
            any = true;
        }
        for (int j = i; j < 16; ++j) {
            if (dxt1Alpha && A(texels[j]) < 128)
                continue;
            uint32_t d = Distance(texels[i], texels[j]);
            if (d > best) {
                best = d;
                lo = texels[i];
                hi = texels[j];
            }
        }
    }
    uint16_t c0 = To565(hi), c1 = To565(lo);
    if (transparent) {
        if (c0 > c1)
            std::swap(c0, c1);  // c0 <= c1: three colours and transparent
    } else {
        if (c0 < c1)
            std::swap(c0, c1);
        // Equal end points would select the three-colour mode, so one is moved by a single step:
        // 0xF800 twice becomes 0xF800 and 0xF7FF. Zero can't be lowered, so there c0 is raised to
        // 1 and black is still found exactly in c1.
        if (c0 == c1 && c0 > 0)
            --c1;  // keep the four-colour mode
        else if (c0 == c1)
            c0 = 1;
    }
    uint32_t colors[4];
    colors[0] = From565(c0);
    colors[1] = From565(c1);
    // Weighted mean of each colour channel; the loop starts at bit 8 to skip alpha, which is set
    // to 255. Mixing 255 and 0 with weights 2 and 1 gives 170.
    auto mix = [](uint32_t a, uint32_t b, uint32_t wa, uint32_t wb, uint32_t d) {
        uint32_t o = 0;
        for (int s = 8; s < 32; s += 8)
            o |= ((((a >> s) & 255u) * wa + ((b >> s) & 255u) * wb) / d) << s;
        return o | 0xFFu;
    };
    const bool four = c0 > c1;
    colors[2] = four ? mix(colors[0], colors[1], 2, 1, 3) : mix(colors[0], colors[1], 1, 1, 2);
    colors[3] = four ? mix(colors[0], colors[1], 1, 2, 3) : 0;
    uint32_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        uint32_t index = 0;
        if (!four && dxt1Alpha && A(texels[i]) < 128) {
            index = 3;
        } else {
            uint32_t bestD = UINT32_MAX;
            // In three-colour mode index 3 means transparent, so an opaque texel must not choose
            // it, however dark it is.
            for (uint32_t k = 0; k < (four ? 4u : 3u); ++k) {
                uint32_t d = Distance(texels[i], colors[k]);
                if (d < bestD) {
                    bestD = d;
                    index = k;
                }
            }
        }
        // Texel 0 takes the lowest two bits; texel 5 lands in bits 10 and 11.
        bits |= index << (2 * i);
    }
    out[0] = (uint8_t)c0;
    out[1] = (uint8_t)(c0 >> 8);
    out[2] = (uint8_t)c1;
    out[3] = (uint8_t)(c1 >> 8);
    for (int i = 0; i < 4; ++i)
        out[4 + i] = (uint8_t)(bits >> (8 * i));
}

// Writes the lowest and highest alpha as end points, then a 3-bit index to the nearest level for
// each texel.
void DxtEncodeAlphaBlock(const uint32_t texels[16], uint8_t out[8])
{
    uint32_t lo = 255, hi = 0;
    for (int i = 0; i < 16; ++i) {
        lo = A(texels[i]) < lo ? A(texels[i]) : lo;
        hi = A(texels[i]) > hi ? A(texels[i]) : hi;
    }
    uint32_t a[8];
    if (hi == lo) {
        // Eight-level mode needs a0 > a1; six-level mode keeps 0 and 255 exact.
        a[0] = hi;
        a[1] = hi;
    } else {
        a[0] = hi;
        a[1] = lo;
    }
    // With different end points, six levels are spread between them: 200 and 60 give 180, 160,
    // 140, 120, 100 and 80. Equal ones take the other branch, where index 0 already matches every
    // texel.
    if (a[0] > a[1]) {
        for (uint32_t k = 1; k < 7; ++k)
            a[k + 1] = ((7 - k) * a[0] + k * a[1]) / 7;
    } else {
        for (uint32_t k = 1; k < 5; ++k)
            a[k + 1] = ((5 - k) * a[0] + k * a[1]) / 5;
        a[6] = 0;
        a[7] = 255;
    }
    uint64_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        uint32_t index = 0, bestD = UINT32_MAX;
        for (uint32_t k = 0; k < 8; ++k) {
            uint32_t d = A(texels[i]) > a[k] ? A(texels[i]) - a[k] : a[k] - A(texels[i]);
            if (d < bestD) {
                bestD = d;
                index = k;
            }
        }
        // The indices fill 48 bits, so the shift has to be done in 64.
        bits |= (uint64_t)index << (3 * i);
    }
    out[0] = (uint8_t)a[0];
    out[1] = (uint8_t)a[1];
    for (int i = 0; i < 6; ++i)
        out[2 + i] = (uint8_t)(bits >> (8 * i));
}

// Here blocks must not be the same vector as out, because Header clears out before the blocks are
// copied.
bool DdsWrapBlocks(uint32_t fourCC, uint32_t width, uint32_t height, const std::vector<uint8_t>& blocks,
                   std::vector<uint8_t>& out)
{
    if (width == 0 || height == 0)
        return false;
    const uint32_t blockBytes = fourCC == 0x31545844u ? 8 : 16;
    // Partial blocks at the edges count as whole ones: 9 x 7 texels make 3 * 2 blocks, 48 bytes at
    // 8 bytes each. Any other amount of data is refused.
    const size_t size = (size_t)((width + 3) / 4) * ((height + 3) / 4) * blockBytes;
    if (blocks.size() != size)
        return false;
    Header(out, width, height, (uint32_t)size, true, 0x4, fourCC, 0, 0, 0, 0, 0);
    out.insert(out.end(), blocks.begin(), blocks.end());
    return true;
}

bool DdsEncode(const uint32_t* rgba, uint32_t width, uint32_t height, DdsLayout layout, std::vector<uint8_t>& out)
{
    if (width == 0 || height == 0)
        return false;
    if (layout == DdsLayout::DXT1 || layout == DdsLayout::DXT5) {
        const bool dxt1 = layout == DdsLayout::DXT1;
        std::vector<uint8_t> blocks;
        for (uint32_t by = 0; by < (height + 3) / 4; ++by)
            for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
                uint32_t texels[16];
                for (uint32_t i = 0; i < 16; ++i) {
                    uint32_t x = bx * 4 + (i & 3), y = by * 4 + i / 4;
                    // Blocks that reach past the image repeat its last column and row. This avoids
                    // reading outside the pixels and adds no foreign colours to the block.
                    x = x < width ? x : width - 1;
                    y = y < height ? y : height - 1;
                    texels[i] = rgba[(size_t)y * width + x];
                }
                uint8_t block[16];
                if (dxt1) {
                    DxtEncodeColorBlock(texels, true, block);
                    blocks.insert(blocks.end(), block, block + 8);
                } else {
                    DxtEncodeAlphaBlock(texels, block);
                    // DXT5 stores the alpha half first. The colour half is encoded with dxt1Alpha
                    // off, so transparent texels count like any others and the end points stay in
                    // four-colour order.
                    DxtEncodeColorBlock(texels, false, block + 8);
                    blocks.insert(blocks.end(), block, block + 16);
                }
            }
        return DdsWrapBlocks(dxt1 ? 0x31545844u : 0x35545844u, width, height, blocks, out);
    }
    const DdsPixelLayout l = LayoutOf(layout);
    const uint32_t bytes = l.bits / 8;
    // The pitch is exactly width * bytes, and the loop below adds no padding between rows to
    // match.
    Header(out, width, height, width * bytes, false, l.flags, 0, l.bits, l.r, l.g, l.b, l.a);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t p = rgba[(size_t)y * width + x];
            uint32_t v = Pack(l.r, R(p)) | Pack(l.g, G(p)) | Pack(l.b, B(p)) | Pack(l.a, A(p));
            // Low byte first, so an ARGB8888 pixel is stored as blue, green, red, alpha.
            for (uint32_t b = 0; b < bytes; ++b)
                out.push_back((uint8_t)(v >> (8 * b)));
        }
    return true;
}

bool TexWriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the test so the file is closed even after a short write. Its result
    // counts because buffered data may only reach the disk, and fail, at that point.
    return fclose(f) == 0 && ok;
}

// The first 52 bytes are laid out alike for every version; the version number then decides whether
// the texture name and the orientation follow.
std::vector<uint8_t> UvaEncode(const UvaDescription& d)
{
    std::vector<uint8_t> o;
    // Copies the bits of the float unchanged, without converting the value to an integer.
    auto f32 = [&](float f) {
        uint32_t v;
        memcpy(&v, &f, 4);
        Put32(o, v);
    };
    Put32(o, d.version);
    Put32(o, d.frames);
    Put32(o, d.columns);
    f32(d.gapU);
    f32(d.gapV);
    o.push_back(d.playMode);
    // Three zero bytes fill playMode up to four, so the next field starts at a multiple of 4.
    o.push_back(0);
    o.push_back(0);
    o.push_back(0);
    Put32(o, d.triangles);
    f32(d.duration);
    f32(d.firstU);
    f32(d.firstV);
    f32(d.cellWidth);
    f32(d.cellHeight);
    Put32(o, d.startMode);
    if (d.version >= 2) {
        // The string record in its 16-bit form: flag 0, length with the terminator.
        o.push_back(0);
        // An empty name is just a length of 0 with no terminator, whereas "a.tga" has length 6 and
        // six 16-bit units.
        if (d.texture.empty()) {
            Put32(o, 0);
        } else {
            Put32(o, (uint32_t)d.texture.size() + 1);
            // Each byte becomes one unit. The cast keeps bytes from 0x80 up from being
            // sign-extended: 0xE9 is written as 0x00E9, not 0xFFE9.
            for (char c : d.texture)
                Put16(o, (uint8_t)c);
            Put16(o, 0);
        }
    }
    if (d.version >= 3)
        Put32(o, d.orientation);
    return o;
}
