/*
 * Draws one frame of a screen stack by itself: checks the renderer, sets a full-screen viewport,
 * clears, and draws between scene begin and end before presenting.
 */
#include "FrontEnd/ScreenStackFrame.h"

#include "Z_Rasterizer/Z_Rasterizer.h"
#include "gui/Z_Screen.h"

int32_t DrawScreenStackFrame(ScreenStack& stack, uint32_t now, bool alphaStates)
{
    if (!RasterizerIsReady() || RastBeginScene == nullptr)
        return 0;
    if (RastGetScreenSize != nullptr && RastSetViewport != nullptr) {
        uint32_t w = 0, h = 0;
        RastGetScreenSize(&w, &h);
        Z_RastViewport v{};
        v.width = w;
        v.height = h;
        v.maxZ = 1.0f;
        RastSetViewport(&v);
    }
    RastClear(3, Z_Color(0.0f, 0.0f, 0.0f, 1.0f));
    // A scene that does not begin must not be ended or presented.
    if (RastBeginScene() < 0)
        return 0;
    if (alphaStates) {
        RastSetAlphaTest(1, 0.01f);
        RastSetAlphaBlend(1, 5, 6);
    }
    stack.Draw(now);
    RastEndScene();
    RastPresent();
    return 1;
}
