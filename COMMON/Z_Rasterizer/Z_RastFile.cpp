/*
 * Reads a file into a byte vector within a size limit and answers whether a path exists.
 */
#include "Z_Rasterizer/Z_RastFile.h"

#include "z_standard/Z_File.h"

int RastReadWholeFile(const Z_String& path, std::vector<uint8_t>& out, uint32_t max)
{
    out.clear();
    // One open serves both the size and the read.
    Z_File file;
    uint32_t size = 0;
    if (!file.OpenRead(path) || !file.GetSize(size) || size > max)
        return 0;
    out.resize(size);
    // An empty file skips the read and still succeeds with an empty vector.
    if (size && !file.Read(out.data(), 1, size)) {
        out.clear();
        return 0;
    }
    file.Close();
    return 1;
}

bool RastFileExists(const Z_String& path)
{
    return Z_FileExists(path);
}
