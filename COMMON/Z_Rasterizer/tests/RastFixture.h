// A rasterizer started on the recording device, for tests of the back end's
// rules without pixels.
#pragma once
#include "Platform/PlatDeviceRecorder.h"
#include "Platform/PlatWindow.h"
#include "Z_Rasterizer/Z_Rasterizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class RastFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts the rasterizer with the settings; the result of RasterizerInit.
    int32_t Start(const Z_DisplaySettings& settings);
    int32_t Start() { return Start(Z_DisplaySettings()); }

    PlatDeviceRecorder rec;
    PlatWindow window;
public:
    static std::vector<std::string> sFatal;
};
