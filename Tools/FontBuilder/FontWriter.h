// Writes font family files (".zfr") and the TGA pages their sizes name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui/Z_FontFile.h"

// The bytes of a family file: every size's texture names and glyphs as given
// (the glyphs are written in their order; the reader sorts them).
std::vector<uint8_t> FontFileEncode(const Z_FontFileData& family);

// An uncompressed 32-bit TGA (rows stored bottom first) of 0xRRGGBBAA words
// given top row first.
std::vector<uint8_t> FontTgaEncode(const uint32_t* rgba, uint32_t width, uint32_t height);

// Writes bytes to a host path through a temporary file; false on failure.
bool FontWriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
