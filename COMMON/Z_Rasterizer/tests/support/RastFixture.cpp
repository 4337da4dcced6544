/*
 * Brings the rasterizer to the same stopped state before and after each test, with the recording
 * device installed and fatal messages collected in sFatal.
 */
#include "RastFixture.h"

#include <cstdlib>

std::vector<std::string> RastFixture::sFatal;

namespace {

void RecordFatal(const char* message, const char*)
{
    RastFixture::sFatal.emplace_back(message);
}

}  // namespace

void RastFixture::SetUp()
{
    setenv("OT_HEADLESS", "1", 1);
    sFatal.clear();
    RastSetFatalHandler(RecordFatal);
    RasterizerShutdown();
    RastForgetWindow();
    PlatSetDevice(&rec);
    window = PlatWindow{};
    window.width = 800;
    window.height = 600;
}

void RastFixture::TearDown()
{
    RasterizerShutdown();
    RastForgetWindow();
    PlatSetDevice(nullptr);
    RastSetFatalHandler(nullptr);
}

int32_t RastFixture::Start(const Z_DisplaySettings& settings)
{
    uint32_t w = 0, h = 0;
    // Without a size in the settings the window keeps the 800 x 600 from SetUp.
    if (settings.GetSize(&w, &h)) {
        window.width = w;
        window.height = h;
    }
    // RasterizerInit takes a non-const pointer, so it gets a copy.
    Z_DisplaySettings copy = settings;
    return RasterizerInit(1, &copy, &window);
}
