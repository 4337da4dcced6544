#include "Platform/PlatDevice.h"

static PlatDevice* sInstalled = nullptr;

uint32_t PlatVertexSize(uint32_t format)
{
    uint32_t size = 0;
    switch (format & PLAT_FVF_POSITION_MASK) {
    case PLAT_FVF_XYZ: size = 12; break;
    case PLAT_FVF_XYZRHW: size = 16; break;
    default: return 0;
    }
    if (format & PLAT_FVF_NORMAL) size += 12;
    if (format & PLAT_FVF_DIFFUSE) size += 4;
    if (format & PLAT_FVF_SPECULAR) size += 4;
    size += 8 * ((format & PLAT_FVF_TEXCOUNT_MASK) >> PLAT_FVF_TEXCOUNT_SHIFT);
    return size;
}

PlatDevice* PlatGetDevice()
{
    return sInstalled ? sInstalled : PlatGetGLDevice();
}

PlatDevice* PlatSetDevice(PlatDevice* device)
{
    PlatDevice* previous = sInstalled;
    sInstalled = device;
    return previous;
}
