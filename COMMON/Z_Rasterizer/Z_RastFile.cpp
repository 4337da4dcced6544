#include "Z_Rasterizer/Z_RastFile.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace {

std::string HostPath(const Z_String& path)
{
    std::string p = path.GetUtf8();
    for (char& c : p)
        if (c == '\\')
            c = '/';
    return p;
}

}  // namespace

int RastReadWholeFile(const Z_String& path, std::vector<uint8_t>& out, uint32_t max)
{
    out.clear();
    std::string p = HostPath(path);
    struct stat st;
    if (p.empty() || stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (uint64_t)st.st_size > max)
        return 0;
    FILE* f = fopen(p.c_str(), "rb");
    if (!f)
        return 0;
    out.resize((size_t)st.st_size);
    size_t got = out.empty() ? 0 : fread(out.data(), 1, out.size(), f);
    fclose(f);
    if (got != out.size()) {
        out.clear();
        return 0;
    }
    return 1;
}

bool RastFileExists(const Z_String& path)
{
    std::string p = HostPath(path);
    struct stat st;
    return !p.empty() && stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
