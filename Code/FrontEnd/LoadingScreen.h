// The progress screen shown while the frame loop does not run (start-up, a
// level being built or a saved game restored). It keeps a screen stack of
// its own and draws a whole frame each time the progress changes.
#pragma once

#include <cstdint>

#include "z_standard/Z_String.h"

class LoadingScreen
{
public:
    // Shows the screen file (a path below the start-up folder), replacing
    // the one shown; 1 when it loaded. The texture folder, the material
    // folder and the texture resource tag are the same afterwards.
    static int32_t Show(const Z_String& screenFile);
    // Sets the bar (0 ... 1) and draws one frame; nothing is drawn while no
    // screen is shown.
    static void SetProgress(float fraction);
    // The last fraction set (clamped to 0 ... 1).
    static float GetProgress();
    // Takes the progress text from the front end's text table ("Loading...",
    // text 9; empty without the table): every screen shown afterwards says it
    // on its first text line (873) until SetTexts gives the level's own.
    static void PrepareTexts();
    static Z_String GetProgressText();
    // Empties the stack and forgets the screen and its controls.
    static void Clear();
    static void Release();
    // Puts the texts of the shown screen's own text table into controls
    // 873 and 874; nothing without a screen, either control or a table.
    static void SetTexts(int32_t text1, int32_t text2);
    // Whether a screen is shown, and the frames drawn (tests).
    static bool IsShown();
    static uint32_t GetFramesDrawn();
};
