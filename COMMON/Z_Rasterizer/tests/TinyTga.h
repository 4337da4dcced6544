// Minimal TGA files for tests that need a texture on disk.
#pragma once
#include <cstdint>
#include <string>

// Writes a 32-bit bottom-origin TGA of width x height texels of one colour
// (0xRRGGBBAA); false when the file cannot be written.
bool WriteSolidTga(const std::string& path, uint32_t width, uint32_t height, uint32_t rgba);
// A fresh folder under /tmp, removed with everything in it by RemoveTree.
std::string MakeTestFolder();
void RemoveTree(const std::string& folder);
