// Images for the demo programs: 8-bit RGB PNG files written from and read
// into 0xAARRGGBB pixels, and the comparison of a frame against a reference.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace DemoImage {

struct Image {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> argb;
    // The colour (alpha cleared) at a fraction of the width and height.
    uint32_t At(float fx, float fy) const;
};

// Writes an opaque RGB PNG; false when the file cannot be written.
bool WritePng(const std::string& path, const Image& image);

// Reads any PNG as 0xAARRGGBB pixels; false for a missing or damaged file or
// one larger than 4096 pixels a side.
bool ReadPng(const std::string& path, Image& image);

// Pixels with a colour channel more than `tolerance` away; UINT32_MAX when
// the sizes differ.
uint32_t PixelsOff(const Image& a, const Image& b, int tolerance = 8);

// Same size and the same colour in every pixel (alpha ignored).
bool ExactlyEqual(const Image& a, const Image& b);

// A count from PixelsOff that is at most `share` of the image's pixels.
bool FewEnoughOff(uint32_t off, const Image& image, double share = 0.005);

}  // namespace DemoImage
