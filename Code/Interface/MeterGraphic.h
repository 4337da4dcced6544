// The health-meter graphics: their lifecycle.
#pragma once

#include <cstdint>

class MeterGraphic
{
public:
    static int32_t Init();
    static void Shutdown();
    // Level end: releases the meter graphics.
    static void ReleaseAll();
};
