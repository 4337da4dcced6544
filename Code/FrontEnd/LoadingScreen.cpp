/*
 * Draws a loading screen on demand, with all its state in one static object. Show replaces the
 * current screen and looks up its controls, and each SetProgress call moves the bar and draws a
 * frame at once, so the picture changes only when a caller reports progress. PrepareTexts has to
 * run before Show for its text to appear, because Show copies it into the first line; SetTexts can
 * then overwrite both lines.
 */
#include "FrontEnd/LoadingScreen.h"

#include "FrontEnd/FrontEndScreens.h"
#include "FrontEnd/ScreenStackFrame.h"
#include "Game/FrontEndText.h"
#include "Platform/PlatTime.h"
#include "Z_Rasterizer/Z_MaterialPool.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "Z_Rasterizer/Z_TextureMgr.h"
#include "gui/Z_Label.h"
#include "gui/Z_ProgressBar.h"
#include "gui/Z_Screen.h"

namespace {

constexpr uint32_t kBarControl = 351;
constexpr uint32_t kCaptionControl = 1;
constexpr uint32_t kTextControls[2] = {873, 874};
// The front end's "Loading..." text: what the first line says until the
// level's own texts are given.
constexpr uint32_t kProgressText = 9;

// The bar and caption pointers belong to the screen behind the handle and are valid only as long
// as it is, so Clear resets them together with it.
struct LoadingState
{
    Z_ScreenHandle handle = nullptr;
    ScreenStack stack;
    Z_Control* bar = nullptr;
    Z_Control* caption = nullptr;
    float progress = 0.0f;
    uint32_t frames = 0;
    Z_String progressText;
};

void SetLabelText(Z_Control* control, const Z_String& text)
{
    // The type is checked before the cast, since a control found by id may be of another kind; a
    // null control is skipped.
    if (control != nullptr && (control->GetType() == ZCT_LABEL || control->GetType() == ZCT_BUTTON))
        static_cast<Z_Label*>(control)->SetText(text);
}

LoadingState& L()
{
    static LoadingState state;
    return state;
}

void DrawFrame()
{
    if (DrawScreenStackFrame(L().stack, PlatTime_GetTickCount(), true))
        ++L().frames;
}

}  // namespace

void LoadingScreen::Clear()
{
    LoadingState& s = L();
    // The stack lets go of the screen before its handle is released, so it never holds a released
    // one. The progress, the prepared text and the frame count survive a Clear.
    s.stack.Clear();
    if (s.handle != nullptr)
        Z_Screen::Release(s.handle);
    s.handle = nullptr;
    s.bar = nullptr;
    s.caption = nullptr;
}

void LoadingScreen::Release()
{
    Clear();
    L().progress = 0.0f;
    L().progressText = Z_String();
}

int32_t LoadingScreen::Show(const Z_String& screenFile)
{
    // The old screen goes first, so a failed load leaves no screen shown.
    Clear();
    LoadingState& s = L();
    s.progress = 0.0f;
    // These settings are global and other loading code depends on them. They are saved here and
    // put back before the result is checked, so a failed load restores them too.
    const Z_String textureFolder = Z_TextureMgr::GetTextureFolder();
    const Z_String materialFolder = gMaterialFolder;
    Z_TextureMgr::SetTextureFolder(Z_String(u"Interface\\"));
    const uint32_t tag = Z_TextureMgr::SetResourceTag(0);
    const uint32_t dds = Z_TextureMgr::SetUseDDS(0);
    // An empty file name gives a null handle and takes the same way out as a failed load.
    Z_ScreenHandle handle = screenFile.IsEmpty() ? nullptr : FrontEndScreens::LoadPath(screenFile);
    Z_TextureMgr::SetUseDDS(dds);
    Z_TextureMgr::SetTextureFolder(textureFolder);
    Z_TextureMgr::SetResourceTag(tag);
    gMaterialFolder = materialFolder;
    Z_Screen* screen = Z_Screen::FromHandle(handle);
    if (screen == nullptr)
        return 0;
    s.handle = handle;
    s.stack.Push(handle);
    screen->ShowAll();
    s.bar = screen->FindControl(kBarControl);
    s.caption = screen->FindControl(kCaptionControl);
    if (s.caption != nullptr && (s.caption->GetType() == ZCT_LABEL || s.caption->GetType() == ZCT_BUTTON))
        static_cast<Z_Label*>(s.caption)->SetTextColor(Z_Color(0u));
    // The lines show the prepared progress text until the level's own texts
    // replace them.
    SetLabelText(screen->FindControl(kTextControls[0]), s.progressText);
    SetLabelText(screen->FindControl(kTextControls[1]), Z_String());
    return 1;
}

void LoadingScreen::SetProgress(float fraction)
{
    LoadingState& s = L();
    // Stored even when no screen is shown, so GetProgress still answers. An input of 1.2 is kept
    // as 1 and -0.5 as 0.
    s.progress = fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
    Z_Screen* screen = Z_Screen::FromHandle(s.handle);
    if (screen == nullptr)
        return;
    if (s.bar != nullptr && s.bar->GetType() == ZCT_PROGRESSBAR)
        static_cast<Z_ProgressBar*>(s.bar)->SetValue(s.progress);
    DrawFrame();
}

float LoadingScreen::GetProgress()
{
    return L().progress;
}

void LoadingScreen::PrepareTexts()
{
    Z_String text;
    // A failed lookup empties the stored text, so an earlier one does not linger.
    if (Z_GetText(Z_GetTextTable(gFrontEndText), text, kProgressText))
        L().progressText = text;
    else
        L().progressText = Z_String();
}

Z_String LoadingScreen::GetProgressText()
{
    return L().progressText;
}

void LoadingScreen::SetTexts(int32_t text1, int32_t text2)
{
    Z_Screen* screen = Z_Screen::FromHandle(L().handle);
    if (screen == nullptr || screen->GetTextTable() == nullptr)
        return;
    const int32_t ids[2] = {text1, text2};
    Z_Control* controls[2] = {screen->FindControl(kTextControls[0]), screen->FindControl(kTextControls[1])};
    // Both lines are needed before either is written, so the texts change together or not at all.
    if (controls[0] == nullptr || controls[1] == nullptr)
        return;
    for (int i = 0; i < 2; ++i) {
        Z_String text;
        // A negative id skips the lookup and leaves the text empty, which blanks that line.
        if (ids[i] >= 0)
            screen->GetText(static_cast<uint32_t>(ids[i]), text);
        SetLabelText(controls[i], text);
    }
}

bool LoadingScreen::IsShown()
{
    return Z_Screen::FromHandle(L().handle) != nullptr;
}

uint32_t LoadingScreen::GetFramesDrawn()
{
    return L().frames;
}
