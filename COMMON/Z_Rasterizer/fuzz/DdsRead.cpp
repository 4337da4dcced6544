// DDS images of any content are loaded into a surface or refused, never
// crash (the back end's DDS path on the recording device).
#include "Platform/PlatDeviceRecorder.h"
#include "Platform/PlatWindow.h"
#include "Z_Rasterizer/Z_RastTexture.h"
#include "Z_Rasterizer/Z_Rasterizer.h"

#include "z_standard/fuzz/FuzzAllocationBudget.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static PlatDeviceRecorder* device = [] {
        setenv("OT_HEADLESS", "1", 1);
        auto* rec = new PlatDeviceRecorder;
        rec->recordTextureStages = 0;
        PlatSetDevice(rec);
        static PlatWindow window;
        window.width = 640;
        window.height = 480;
        Z_DisplaySettings settings;
        settings.modeIndex = 10;
        if (RasterizerInit(1, &settings, &window) != 0)
            abort();
        return rec;
    }();
    if (size > (1u << 22))
        return 0;
    FuzzAllocationBudget budget(size, 4, 1u << 20);
    device->ClearCalls();
    Z_RastTexture texture;
    texture.name = "fuzz.dds";
    if (RastLoadDdsMemory(&texture, data, size) >= 0 && !texture.surface)
        __builtin_trap();
    RastReleaseTextureObjectSurface(&texture);
    return 0;
}
