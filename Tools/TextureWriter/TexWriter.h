// Writes texture images the texture reader takes: uncompressed true-colour
// TGA (16, 24 and 32 bits, either origin) and DDS (uncompressed 32, 24 and
// 16-bit layouts, DXT1 and DXT5). Pixels are given as 0xRRGGBBAA words, top
// row first.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// TGA: bits 16 (1-5-5-5, the top bit set from alpha >= 128), 24 or 32;
// topOrigin sets descriptor bit 0x10 (rows stored top first), else rows are
// stored bottom first. imageId is written after the header.
bool TgaEncode(const uint32_t* rgba, uint32_t width, uint32_t height, uint32_t bits, bool topOrigin,
               std::vector<uint8_t>& out, const std::string& imageId = std::string());

enum class DdsLayout {
    ARGB8888,  // 32 bits with alpha
    XRGB8888,  // 32 bits, no alpha
    RGB888,    // 24 bits
    RGB565,
    ARGB1555,
    ARGB4444,
    DXT1,
    DXT5,
};

// A DDS file ("DDS " and the 124-byte surface description, then the pixels).
bool DdsEncode(const uint32_t* rgba, uint32_t width, uint32_t height, DdsLayout layout, std::vector<uint8_t>& out);
// A DDS file around ready-made DXT blocks (fourCC "DXT1".."DXT5").
bool DdsWrapBlocks(uint32_t fourCC, uint32_t width, uint32_t height, const std::vector<uint8_t>& blocks,
                   std::vector<uint8_t>& out);

// Encodes one 4 x 4 block of texels (16 words, row by row).
void DxtEncodeColorBlock(const uint32_t texels[16], bool dxt1Alpha, uint8_t out[8]);
void DxtEncodeAlphaBlock(const uint32_t texels[16], uint8_t out[8]);

bool TexWriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

// A texture-cell animation (".uva"): the header of every version, the
// texture name (version 2 and later) and the orientation (version 3).
struct UvaDescription {
    uint32_t version = 3;
    uint32_t frames = 1;
    uint32_t columns = 1;
    float gapU = 0.0f, gapV = 0.0f;
    uint8_t playMode = 0;
    uint32_t triangles = 0;
    float duration = 0.0f;
    float firstU = 0.0f, firstV = 0.0f;
    float cellWidth = 1.0f, cellHeight = 1.0f;
    uint32_t startMode = 0;
    std::string texture;  // relative to the ".uva" file's folder
    uint32_t orientation = 0;
};
std::vector<uint8_t> UvaEncode(const UvaDescription& d);
