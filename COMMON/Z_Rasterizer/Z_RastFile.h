// Whole-file reads for the rasterizer's loaders. Paths use backslashes.
#pragma once
#include <cstdint>
#include <vector>

#include "z_standard/Z_String.h"

// Reads the whole file; 0 when it is missing, unreadable or larger than max.
int RastReadWholeFile(const Z_String& path, std::vector<uint8_t>& out, uint32_t max);
bool RastFileExists(const Z_String& path);
