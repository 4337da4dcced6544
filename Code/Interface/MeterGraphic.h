// The health-meter graphics: their lifecycle.
#pragma once

#include <cstdint>

#include "z_standard/Z_Vector.h"

class MeterGraphic
{
public:
    static int32_t Init();
    static void Shutdown();
    // Level end: releases the meter graphics.
    static void ReleaseAll();

    // A batch of unit meters: begin; a meter of one to three bars (the
    // fractions clamped to 0..1; look 1 shows damage over time) at a world
    // point; a selection bracket over a screen rectangle; a group label at
    // a screen point; flush draws the batch.
    static void BeginBatch();
    static void DrawUnitBars(const Z_Vector& at, uint32_t count, const float* fractions, int32_t look);
    static void DrawSelectionBracket(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    static void DrawGroupLabel(int32_t x, int32_t y, int32_t label);
    static void FlushBatch();
    // What the last flushed batch held: meters, brackets and labels.
    static void GetBatchCounts(uint32_t* meters, uint32_t* brackets, uint32_t* labels);
};
