#include "Z_Rasterizer/Z_RastFile.h"

#include "z_standard/Z_File.h"

int RastReadWholeFile(const Z_String& path, std::vector<uint8_t>& out, uint32_t max)
{
    out.clear();
    uint32_t size = 0;
    if (!Z_GetFileSize(path, size) || size > max)
        return 0;
    Z_File file;
    if (!file.OpenRead(path))
        return 0;
    out.resize(size);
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
