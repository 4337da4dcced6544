// The loading screen with its progress bar.
#pragma once

#include <cstdint>

#include "z_standard/Z_String.h"

class LoadingScreen
{
public:
    // Shows the loading screen of the screen file; 1 on success.
    static int32_t Show(const Z_String& screenFile);
    // Draws one frame with the bar at the fraction (0 ... 1).
    static void SetProgress(float fraction);
    static float GetProgress();
    // Prepares the progress bar's texts.
    static void PrepareTexts();
    static void Release();
    // The two texts of the loading screen (text ids).
    static void SetTexts(int32_t text1, int32_t text2);
};
