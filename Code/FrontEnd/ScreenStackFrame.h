// One presented frame of a screen stack drawn alone, for the screens that
// run their own frames over nothing else (the loading screen, the
// introductory sequences).
#pragma once

#include <cstdint>

class ScreenStack;

// Draws the stack alone as one presented frame: the whole screen cleared to
// black, with alpha test and blending set before the stack draws when asked
// (screens drawn over nothing else). 0 without a renderer or when the scene
// does not begin.
int32_t DrawScreenStackFrame(ScreenStack& stack, uint32_t now, bool alphaStates);
