/*
 * Builds small TGA files in memory and manages the temporary folders that hold them.
 */
#include "TinyTga.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

bool WriteSolidTga(const std::string& path, uint32_t width, uint32_t height, uint32_t rgba)
{
    std::vector<uint8_t> b(18, 0);
    b[2] = 2;
    b[12] = (uint8_t)width;
    // TGA sizes are little-endian, low byte first.
    b[13] = (uint8_t)(width >> 8);
    b[14] = (uint8_t)height;
    b[15] = (uint8_t)(height >> 8);
    b[16] = 32;
    b[17] = 8;
    for (uint32_t i = 0; i < width * height; ++i) {
        // Texels are stored blue, green, red, alpha: 0x11223344 becomes 33 22 11 44.
        b.push_back((uint8_t)(rgba >> 8));
        b.push_back((uint8_t)(rgba >> 16));
        b.push_back((uint8_t)(rgba >> 24));
        b.push_back((uint8_t)rgba);
    }
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(b.data(), 1, b.size(), f) == b.size();
    // fclose stands first so that the file is closed even after a short write.
    return fclose(f) == 0 && ok;
}

std::string MakeTestFolder()
{
    // mkdtemp overwrites the X's, so this must be a writable array.
    char pattern[] = "/tmp/rasttest.XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? dir : "";
}

void RemoveTree(const std::string& folder)
{
    if (folder.empty())
        return;
    std::string cmd = "rm -rf '" + folder + "'";
    (void)system(cmd.c_str());
}
