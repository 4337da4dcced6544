#include "Shell/SplashSequences.h"

#include "Audio/SoundEventTable.h"
#include "FrontEnd/ScreenStackFrame.h"
#include "Interface/InterfaceManager.h"
#include "Platform/PlatInput.h"
#include "Platform/PlatMessage.h"
#include "Platform/PlatTime.h"
#include "Shell/GameApp.h"
#include "Z_Input/Z_Input.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "gui/Z_ModelView.h"
#include "gui/Z_Screen.h"

namespace {

constexpr uint32_t kSplashFrameMs = 16;
// A sequence whose animation never ends (a looping state in the content)
// still gives way to the next one after this long.
constexpr uint32_t kSplashLongestMs = 30000;
constexpr uint32_t kSplashModelControl = 1;
constexpr uint32_t kSplashFadeControl = 872;

uint32_t sSplashPlayed = 0;
SplashFrameObserver sSplashObserver = nullptr;

// Takes the waiting window messages: 1 when Escape or the space bar went
// down, or the program is asked to close (the request is put back for the
// main loop); every other message goes to the window procedure.
int32_t PumpSplashMessages()
{
    PlatMessage message;
    while (PlatPeekMessage(&message)) {
        if (message.kind == PLAT_MSG_KEYDOWN) {
            const uint32_t key = PlatKeyCodeFromScancode(static_cast<uint32_t>(message.param1));
            if (key == DIK_ESCAPE || key == DIK_SPACE)
                return 1;
        }
        if (message.kind == PLAT_MSG_QUIT) {
            PlatPostQuitMessage(static_cast<int>(message.param1));
            return 1;
        }
        if (message.kind == PLAT_MSG_CLOSE) {
            PlatPostMessage(message.window, PLAT_MSG_CLOSE, message.param1, message.param2);
            return 1;
        }
        MainWindowProc(gGameApp.GetWindow(), message);
    }
    return 0;
}

// The render states a sequence changes, given back at its end.
struct SplashStates
{
    int32_t test = -1, blend = -1, zwrite = -1;

    void AlphaTest(uint32_t on, float reference)
    {
        if (RastSetAlphaTest == nullptr)
            return;
        const uint32_t before = RastSetAlphaTest(on, reference);
        if (test < 0)
            test = static_cast<int32_t>(before);
    }
    void AlphaBlend()
    {
        if (RastSetAlphaBlend == nullptr)
            return;
        const uint32_t before = RastSetAlphaBlend(1, 5, 6);
        if (blend < 0)
            blend = static_cast<int32_t>(before);
    }
    void NoDepthWrites()
    {
        if (RastSetZWrite == nullptr)
            return;
        const uint32_t before = RastSetZWrite(0);
        if (zwrite < 0)
            zwrite = static_cast<int32_t>(before);
    }
    ~SplashStates()
    {
        if (test >= 0 && RastSetAlphaTest != nullptr)
            RastSetAlphaTest(static_cast<uint32_t>(test), 0.01f);
        if (blend >= 0 && RastSetAlphaBlend != nullptr)
            RastSetAlphaBlend(static_cast<uint32_t>(blend), 5, 6);
        if (zwrite >= 0 && RastSetZWrite != nullptr)
            RastSetZWrite(static_cast<uint32_t>(zwrite));
    }
};

// One running sequence: its screen on a stack of its own and the model of
// control 1 (null when the screen or the model is missing: the sequence then
// keeps its timing and shows nothing).
struct SplashRun
{
    int32_t sequence = 0;
    Z_Screen* screen = nullptr;
    ScreenStack stack;
    Model* model = nullptr;
    uint32_t start = 0;

    explicit SplashRun(int32_t which) : sequence(which)
    {
        screen = InterfaceManager::LoadScreenById(SPLASH_SCREEN_IDS[which - 1]);
        start = PlatTime_GetTickCount();
        if (screen == nullptr)
            return;
        stack.Push(screen);
        screen->ShowAll();
        Z_Control* control = screen->FindControl(kSplashModelControl);
        if (control != nullptr && control->GetType() == ZCT_MODELVIEW) {
            Model& m = static_cast<Z_ModelView*>(control)->GetElement().GetModel();
            if (m.IsLoaded()) {
                model = &m;
                model->RestartAnimation(start, 0);
            }
        }
    }
    ~SplashRun()
    {
        stack.Clear();
        if (screen != nullptr)
            Z_Screen::Release(screen);
    }

    // Runs frames while `step` (milliseconds since the start) says to go on;
    // 1 when the player skipped.
    template <class Step>
    int32_t Run(Step step)
    {
        for (;;) {
            if (PumpSplashMessages())
                return 1;
            const uint32_t now = PlatTime_GetTickCount();
            const uint32_t elapsed = now - start;
            const bool more = step(elapsed) && elapsed < kSplashLongestMs;
            DrawScreenStackFrame(stack, now, false);
            if (sSplashObserver != nullptr)
                sSplashObserver(sequence, elapsed);
            if (!more)
                return 0;
            PlatTime_Sleep(kSplashFrameMs);
        }
    }

    void Fade(float from, float to)
    {
        if (screen != nullptr)
            if (Z_Control* control = screen->FindControl(kSplashFadeControl))
                screen->FadeControl(control, from, to, 0.5f);
    }
    void SetChildAlpha(uint32_t child, float alpha)
    {
        if (model != nullptr && child < model->GetChildCount())
            model->GetChild(child)->SetAlpha(1, alpha);
    }
    bool AnimationOver() const { return model == nullptr || model->IsAnimationDone(); }
    float Position() const { return model != nullptr ? model->GetAnimationPosition() : 1.0f; }
    void Rewind()
    {
        if (model != nullptr)
            model->RewindAnimation(0);
    }
};

void PlaySplashSound(int32_t event)
{
    SoundEventTable::PlayEvent(event, -1.0f, 0.0f);
}

// The studio's card: the name fades in, holds five seconds and fades out.
int32_t PlayStudioCard(SplashRun& run)
{
    run.Fade(0.0f, 1.0f);
    bool sounded = false, closing = false;
    const int32_t skipped = run.Run([&](uint32_t t) {
        if (!sounded && t >= 500) {
            sounded = true;
            PlaySplashSound(364);
        }
        if (!closing && t >= 5500) {
            closing = true;
            run.Fade(1.0f, 0.0f);
        }
        return t < 6000;
    });
    run.Rewind();
    return skipped;
}

// The engine's mark: one pass of its animation.
int32_t PlayEngineMark(SplashRun& run)
{
    SplashStates states;
    states.AlphaTest(0, 0.01f);
    states.AlphaBlend();
    run.SetChildAlpha(7, 0.0f);
    PlaySplashSound(363);
    const int32_t skipped = run.Run([&](uint32_t) { return !run.AnimationOver(); });
    run.Rewind();
    return skipped;
}

// The publisher's mark: its parts fade in and out along the animation.
int32_t PlayPublisherMark(SplashRun& run)
{
    SplashStates states;
    states.AlphaTest(1, 0.05f);
    states.AlphaBlend();
    states.NoDepthWrites();
    bool sounded = false;
    return run.Run([&](uint32_t) {
        const float p = run.Position();
        for (uint32_t child = 0; child <= 6; ++child)
            run.SetChildAlpha(child, SplashChildOpacity(child, p));
        if (!sounded && p >= 0.1f) {
            sounded = true;
            PlaySplashSound(365);
        }
        return p < 1.0f;
    });
}

// The game's title: at most 5.5 s of animation, then half a second's fade
// of everything but children 26 and 27.
int32_t PlayTitle(SplashRun& run)
{
    SplashStates states;
    states.AlphaTest(1, 0.05f);
    states.AlphaBlend();
    PlaySplashSound(362);
    int64_t fadeStart = -1;
    return run.Run([&](uint32_t t) {
        if (fadeStart < 0 && (t >= 5500 || run.AnimationOver()))
            fadeStart = t;
        if (fadeStart < 0)
            return true;
        const float f = static_cast<float>(t - fadeStart) / 500.0f;
        const float alpha = f >= 1.0f ? 0.0f : 1.0f - f;
        if (run.model != nullptr) {
            run.model->SetAlpha(1, alpha);
            run.SetChildAlpha(26, 1.0f);
            run.SetChildAlpha(27, 1.0f);
        }
        return f < 1.0f;
    });
}

// A ramp: 0 up to a, rising to 1 at b, 1 up to c, falling to 0 at d.
float Ramp(float p, float a, float b, float c, float d)
{
    if (p <= a || p >= d)
        return 0.0f;
    if (p < b)
        return (p - a) / (b - a);
    if (p <= c)
        return 1.0f;
    return (d - p) / (d - c);
}

}  // namespace

float SplashChildOpacity(uint32_t child, float p)
{
    switch (child) {
    case 0:
        return Ramp(p, 0.03f, 0.08f, 0.56f, 0.72f);
    case 1:
    case 2:
    case 6:
        return Ramp(p, 0.03f, 0.08f, 0.95f, 1.0f);
    case 3:
        return Ramp(p, 0.56f, 0.78f, 0.95f, 1.0f);
    case 4:
        return Ramp(p, 0.0f, 0.03f, 0.56f, 0.72f);
    default:
        return 1.0f;
    }
}

int32_t PlaySplashSequence(int32_t sequence)
{
    if (sequence < 1 || sequence > 4)
        return 0;
    ++sSplashPlayed;
    ShellLog(Z_String("Splash sequence %d begins", static_cast<int>(sequence)));
    SplashRun run(sequence);
    int32_t skipped = 0;
    switch (sequence) {
    case 1:
        skipped = PlayStudioCard(run);
        break;
    case 2:
        skipped = PlayEngineMark(run);
        break;
    case 3:
        skipped = PlayPublisherMark(run);
        break;
    default:
        skipped = PlayTitle(run);
        break;
    }
    if (skipped) {
        ShellLog(Z_String("Splash sequence %d skipped", static_cast<int>(sequence)));
        // The skipping key is not for the menus that follow.
        Z_Input::Flush();
    }
    return skipped;
}

uint32_t GetSplashSequencesPlayed()
{
    return sSplashPlayed;
}

void SetSplashFrameObserver(SplashFrameObserver observer)
{
    sSplashObserver = observer;
}
