/*
 * Runs the animated 3D main menu: a timed intro, a rest pose in which five items can be hovered
 * and clicked, and half-second transitions that move the items aside before a sub-screen opens and
 * bring them back afterwards. A click goes through Choose to BeginTransition, which starts the
 * first half of the movement; HandleFrame then drives TransitionStep, which finishes it and opens
 * the chosen screen. Steps fire when a frame crosses their time, so the start tick and the
 * previous frame's tick have to come from the same clock. The MainMenu functions at the end
 * forward to a single menu object.
 */
#include "FrontEnd/MainMenu.h"

#include <cmath>

#include "Audio/SoundEventTable.h"
#include "Audio/SoundManager.h"
#include "FrontEnd/ExitScreen.h"
#include "FrontEnd/FrontEndScreens.h"
#include "FrontEnd/LoadGameScreen.h"
#include "FrontEnd/MenuScreen.h"
#include "FrontEnd/MessageBoxScreen.h"
#include "FrontEnd/MultiplayerMenu.h"
#include "FrontEnd/OptionsMenu.h"
#include "FrontEnd/SettingsTexts.h"
#include "FrontEnd/SinglePlayerMenu.h"
#include "Interface/InterfaceManager.h"
#include "Interface/SortControlList.h"
#include "Platform/PlatTime.h"
#include "Game/ProgramLog.h"
#include "Z_Input/Z_Input.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "gui/Z_EffectView.h"
#include "gui/Z_ModelView.h"
#include "z_standard/Z_Random.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// Heights on the y axis: the menu model stands at 21 for the first part of the intro and rises to
// 29.3, where the items rest too. A transition to another screen moves it back to z -12.
constexpr float kRestHeight = 29.3f;
constexpr float kStartHeight = 21.0f;
constexpr float kBackDepth = -12.0f;

constexpr uint32_t kMenuModel = 444;
constexpr uint32_t kCompanions[2] = {430, 431};
constexpr uint32_t kIntroModels[2] = {428, 369};
constexpr uint32_t kExtraTexts[2] = {97, 96};
constexpr uint32_t kIntroEffect = 388;
constexpr uint32_t kCursorEffect = 399;
constexpr uint32_t kShownAtCreation = 372;
constexpr uint32_t kTextCouldNotPlay = 326;

// Items in the order new game, multiplayer, options, load game, exit.
constexpr int32_t kItemCount = 5;
// Parallel arrays: index i means the same item in kItems, kLabels, kItemScreens, kHovers and
// kBones, so a new order has to be made in all five. kItemSteps stores such indices as well, and
// SendOptionsToCredits uses hover 2 for the options item.
constexpr uint32_t kItems[kItemCount] = {425, 424, 426, 423, 427};
constexpr uint32_t kLabels[kItemCount] = {363, 362, 364, 359, 365};
// The screen each item opens.
constexpr int32_t kItemScreens[kItemCount] = {SCREEN_SINGLE_PLAYER, SCREEN_MULTIPLAYER, SCREEN_OPTIONS, SCREEN_LOAD_GAME,
                                              SCREEN_EXIT};
constexpr uint32_t kHovers[kItemCount] = {394, 392, 396, 390, 398};
const char* const kBones[kItemCount] = {"bone_newgame", "bone_multiplayer", "bone_options", "bone_loadgame",
                                        "bone_exit"};
constexpr uint32_t kSparkles[9] = {381, 373, 374, 375, 376, 377, 378, 379, 380};

// Intro item steps: when each item appears (and, 600 ms later, settles).
struct ItemStep
{
    uint32_t appear, settle;
    int32_t index;
};
// Times count in milliseconds from the start of the intro. The last item appears at 2950 and moves
// for 1.2 s, which ends at 4150, the moment IntroStep calls Reset; an item appearing later would
// have its move cut short.
constexpr ItemStep kItemSteps[kItemCount] = {
    {2150, 2750, 0}, {2350, 2950, 3}, {2550, 3150, 2}, {2750, 3350, 4}, {2950, 3550, 1},
};

const Z_Vector kUp(0.0f, 1.0f, 0.0f);
const Z_Vector kChosenAside(-5.5f, kRestHeight, 3.9f);

Z_Quaternion Turn(float radians)
{
    return Z_Quaternion(kUp, radians);
}

// The menu is in its intro (m_PlayIntro), leaving, returning, or at rest with these three flags
// off. HandleFrame gives the intro precedence over a transition, and Choose accepts a click at
// rest only.
class MainMenuScreen : public MenuScreen
{
public:
    MainMenuScreen() { m_LogName = "main menu"; }

    bool Create();
    void HandleOpen(uint32_t) override {}
    void HandleFrame(uint32_t now) override;

    void StartIntro(uint32_t now);
    void Reset();
    void BeginTransition(uint32_t tick, int32_t item, bool leaving);
    void PlaceAside(int32_t item);
    void SendOptionsToCredits(uint32_t tick);
    void StopAllEffects();
    void Choose(uint32_t id);

    bool m_PlayIntro = true;
    bool m_Leaving = false, m_Returning = false;
    int32_t m_Chosen = 0;
    Z_Vector m_Bones[kItemCount];

protected:
    void OnClick(uint32_t id) override { Choose(id); }
    void OnCancel() override
    {
        // Cancel during the intro jumps straight to the rest pose; at any other time it does
        // nothing.
        if (m_PlayIntro)
            Reset();
    }
    void OnLeftUp(float x, float y) override;
    void OnPointerMoved(float x, float y) override;
    void OnClosed() override { StopAllEffects(); }

private:
    Z_Screen* S() const { return GetScreen(); }
    Z_Control* C(uint32_t id) const { return Find(id); }
    // These small wrappers ignore a null control, so callers can pass the result of C() unchecked.
    // They do not test the screen itself. Their durations are in seconds, while Passed takes
    // milliseconds.
    void Show(Z_Control* c)
    {
        if (c)
            S()->ShowControl(c);
    }
    void Hide(Z_Control* c)
    {
        if (c)
            S()->HideControl(c);
    }
    void Move(Z_Control* c, const Z_Vector& from, const Z_Vector& to, float s)
    {
        if (c)
            S()->MoveControl(c, from, to, s);
    }
    void Rotate(Z_Control* c, float from, float to, float s)
    {
        if (c)
            S()->RotateControl(c, Turn(from), Turn(to), s);
    }
    void Scale(Z_Control* c, float from, float to, float s)
    {
        if (c)
            S()->ScaleControl(c, Z_Vector(from, from, from), Z_Vector(to, to, to), s);
    }
    void Fade(Z_Control* c, float from, float to, float s)
    {
        if (c)
            S()->FadeControl(c, from, to, s);
    }
    void Place(Z_Control* c, const Z_Vector& at)
    {
        if (c) {
            c->SetPosition3D(at);
            c->SetOrientation(Z_Quaternion());
        }
    }
    void SetItemsEnabled(bool on);
    void FadeLabels(float from, float to, float seconds, bool withExtras);
    void ShowLabels(bool on);
    // True in the one frame that crosses time t after start. With start 1000, t 500, the previous
    // frame at 1490 and this one at 1510, the ages are 490 and 510, so the step fires; in the next
    // frame the previous age is 510 and it does not. Unsigned subtraction keeps this right when
    // the tick counter wraps.
    bool Passed(uint32_t start, uint32_t t, uint32_t now) const { return m_PrevTick - start < t && now - start >= t; }
    Z_Vector Home(int32_t i) const { return Z_Vector(m_Bones[i].x, m_Bones[i].y + kRestHeight, m_Bones[i].z); }
    // The chosen item goes to one fixed place, the others move out to three times their x and z. A
    // bone at (1, 0.5, 2) has its home at (1, 29.8, 2) and its aside place at (3, 29.8, 6). The
    // result depends on m_Chosen, which has to be set first.
    Z_Vector Aside(int32_t i) const
    {
        if (static_cast<int32_t>(kItems[i]) == m_Chosen)
            return kChosenAside;
        return Z_Vector(3.0f * m_Bones[i].x, m_Bones[i].y + kRestHeight, 3.0f * m_Bones[i].z);
    }
    void ReadBones();
    void LogScene() const;
    void IntroStep(uint32_t now);
    void TransitionStep(uint32_t now);
    void CursorStep();
    void SparkleStep(uint32_t now);
    void SetHover(int32_t i, bool on);
    static void PlaySound(int32_t event) { SoundEventTable::PlayEvent(event, 1.0f, 0.0f); }

    uint32_t m_IntroStart = 0, m_PrevTick = 0, m_TransitionStart = 0;
    bool m_Hovered[kItemCount] = {};
    bool m_CursorRunning = false;
    int32_t m_LastMouseX = -1, m_LastMouseY = -1;
    uint32_t m_SparkleTick = 0;
    bool m_SparkleTimerSet = false;
    bool m_SparklesOn = true;
    Z_Random m_Random;
};

MainMenuScreen* sMenu = nullptr;
// Outlives the menu object, so a menu that is built again after the intro has ended starts in the
// rest pose. Destroy sets it back to true.
bool sPlayIntro = true;

}  // namespace

// --- Creation ----------------------------------------------------------------------------

bool MainMenuScreen::Create()
{
    if (!LoadById(SCREEN_MAIN_MENU))
        return false;
    FrontEndScreens::Register(SCREEN_MAIN_MENU, this);
    // The sub-screens, in the order the front end creates them.
    CreateSinglePlayerMenu();
    CreateLoadGameScreen();
    CreateOptionsMenu();
    CreateMultiplayerMenu();
    CreateExitScreen();
    m_Random.Seed(PlatTime_GetTickCount());
    LogScene();
    // The bones have to be read before the intro or the rest pose begins, because Home() and
    // Aside() are computed from them.
    ReadBones();
    Show(C(kShownAtCreation));
    m_PlayIntro = sPlayIntro;
    if (m_PlayIntro)
        StartIntro(Now());
    else
        Reset();
    for (uint32_t id : kLabels)
        FitButtonToText(C(id));
    Show(C(kCursorEffect));
    SortLists();
    return true;
}

// What of the scene the screen brought: its models that loaded and its
// effects whose particle systems did.
void MainMenuScreen::LogScene() const
{
    uint32_t models = 0, effects = 0;
    for (const Z_Control* c : S()->GetControls()) {
        if (c->GetType() == ZCT_MODELVIEW && static_cast<const Z_ModelView*>(c)->GetElement().GetModel().IsLoaded())
            ++models;
        else if (c->GetType() == ZCT_EFFECTVIEW && static_cast<const Z_EffectView*>(c)->GetParticleTemplate() != 0)
            ++effects;
    }
    ShellLog(Z_String("Main menu scene: %u models, %u effects", models, effects));
}

void MainMenuScreen::ReadBones()
{
    // Bones that are not found stay at zero, and so does the whole array when the model is
    // missing; the home of such an item is then (0, 29.3, 0).
    for (Z_Vector& v : m_Bones)
        v = Z_Vector(0.0f, 0.0f, 0.0f);
    Z_Control* model = C(kMenuModel);
    if (model == nullptr || model->GetType() != ZCT_MODELVIEW)
        return;
    const Model& m = static_cast<Z_ModelView*>(model)->GetElement().GetModel();
    Z_String name;
    for (uint32_t b = 0; b < m.GetBoneCount(); ++b) {
        m.GetBoneName(b, name);
        for (int32_t i = 0; i < kItemCount; ++i)
            if (name == kBones[i])
                m.GetBonePosition(b, m_Bones[i]);
    }
}

void MainMenuScreen::SetItemsEnabled(bool on)
{
    for (uint32_t id : kItems) {
        if (Z_Control* c = C(id)) {
            if (on)
                S()->EnableControl(c);
            else
                S()->DisableControl(c);
        }
    }
    for (uint32_t id : kLabels) {
        if (Z_Control* c = C(id)) {
            if (on) {
                S()->EnableControl(c);
                S()->ActivateControl(c);
            } else {
                S()->DisableControl(c);
                S()->DeactivateControl(c);
            }
        }
    }
    // The input list is sorted again after the labels were activated or deactivated above.
    SortControlList(S()->EditInputList());
}

void MainMenuScreen::ShowLabels(bool on)
{
    for (uint32_t id : kLabels)
        on ? Show(C(id)) : Hide(C(id));
    for (uint32_t id : kExtraTexts)
        on ? Show(C(id)) : Hide(C(id));
}

void MainMenuScreen::FadeLabels(float from, float to, float seconds, bool withExtras)
{
    for (uint32_t id : kLabels)
        Fade(C(id), from, to, seconds);
    if (withExtras)
        for (uint32_t id : kExtraTexts)
            Fade(C(id), from, to, seconds);
}

// --- Intro and rest pose ---------------------------------------------------------------------

void MainMenuScreen::StartIntro(uint32_t now)
{
    if (S() == nullptr)
        return;
    m_PlayIntro = true;
    m_IntroStart = now;
    // The previous tick starts at the same value as the start tick. An older one would make the
    // unsigned difference in Passed huge, and a step crossed in the very first frame would be
    // missed.
    m_PrevTick = now;
    Hide(C(kMenuModel));
    for (uint32_t id : kCompanions)
        Hide(C(id));
    for (uint32_t id : kItems)
        Hide(C(id));
    ShowLabels(false);
    SetItemsEnabled(false);
    m_Leaving = m_Returning = false;
    // The two intro models slide in from opposite sides, 9 units each in half a second; IntroStep
    // hides them at 500 ms and puts the menu model in their place.
    Move(C(kIntroModels[0]), Z_Vector(-9.59f, kStartHeight, 0.0667f), Z_Vector(-0.59f, kStartHeight, 0.0667f), 0.5f);
    Move(C(kIntroModels[1]), Z_Vector(9.3585f, kStartHeight, 0.0428f), Z_Vector(0.3585f, kStartHeight, 0.0428f), 0.5f);
    for (uint32_t id : kIntroModels) {
        Show(C(id));
        Rotate(C(id), -kPi, 0.0f, 0.5f);
    }
    PlaySound(434);
    SortLists();
    ShellLog(Z_String("Main menu intro begins"));
}

void MainMenuScreen::IntroStep(uint32_t now)
{
    const uint32_t s = m_IntroStart;
    Z_Control* model = C(kMenuModel);
    const Z_Vector low(0.0f, kStartHeight, 0.0f), high(0.0f, kRestHeight, 0.0f);
    if (Passed(s, 500, now)) {
        for (uint32_t id : kIntroModels)
            Hide(C(id));
        Show(model);
        Place(model, low);
        Show(C(kCompanions[0]));
        Place(C(kCompanions[0]), low);
        Fade(C(kCompanions[0]), 0.0f, 1.0f, 0.1f);
        if (Z_Control* e = C(kIntroEffect)) {
            e->SetPosition3D(Z_Vector(0.0f, 20.0f, 0.0f));
            S()->StartEffect(e);
            Show(e);
        }
        for (uint32_t id = 400; id <= 410; ++id)
            if (Z_Control* e = C(id)) {
                S()->StartEffect(e);
                Show(e);
            }
        PlaySound(435);
    }
    if (Passed(s, 1300, now)) {
        Show(C(kCompanions[1]));
        Place(C(kCompanions[1]), low);
        Scale(C(kCompanions[1]), 1.0f, 1.1f, 0.05f);
        PlaySound(436);
    }
    // The rise takes 2.4 s from 1750 ms and so ends at 4150 ms, together with the intro.
    const bool lifted = Passed(s, 1750, now);
    if (lifted) {
        // A full turn is made of two half turns, since a rotation from 0 to a full circle starts
        // and ends in the same orientation. Turns by pi and by -pi are the same orientation as
        // well, so the second half can start at -pi without a visible jump.
        Rotate(model, 0.0f, kPi, 0.4f);
        Move(model, low, high, 2.4f);
        PlaySound(437);
        for (uint32_t id : kCompanions) {
            Rotate(C(id), 0.0f, -kPi, 1.2f);
            Move(C(id), low, high, 2.4f);
        }
    }
    // In a frame long enough to cross 1750 ms and a later turn time together, the lift's own turn
    // is the one that counts and the others are skipped.
    if (!lifted) {
        // Turns follow each other every 400 ms, the length of one half turn. The last starts at
        // 3750 and ends at 4150, facing forward again.
        const uint32_t turns[5] = {2150, 2550, 2950, 3350, 3750};
        for (int k = 0; k < 5; ++k)
            if (Passed(s, turns[k], now)) {
                if (k % 2 == 0)
                    Rotate(model, -kPi, 0.0f, 0.4f);
                else
                    Rotate(model, 0.0f, kPi, 0.4f);
            }
    }
    if (Passed(s, 2950, now))
        for (uint32_t id : kCompanions)
            Rotate(C(id), kPi, 0.0f, 1.2f);
    for (const ItemStep& step : kItemSteps) {
        if (!Passed(s, step.appear, now))
            continue;
        // The items fly out from wherever the rising model stands at this moment, so without a
        // model none of them is started here; Reset still shows them at the end.
        if (model == nullptr)
            break;
        Z_Control* item = C(kItems[step.index]);
        Show(item);
        Move(item, Z_Vector(model->GetX(), model->GetY(), model->GetZ()), Home(step.index), 1.2f);
        Scale(item, 0.3f, 1.0f, 1.2f);
        Fade(item, 0.3f, 1.0f, 1.2f);
        Rotate(item, 0.0f, kPi, 0.6f);
        PlaySound(428);
    }
    for (const ItemStep& step : kItemSteps)
        if (Passed(s, step.settle, now))
            Rotate(C(kItems[step.index]), -kPi, 0.0f, 0.6f);
    SortLists();
    if (Passed(s, 4150, now))
        Reset();
}

// Puts the menu into its rest pose at once, whatever was running before. It ends the intro at its
// normal time, serves as the skip on cancel, and is used when the menu is entered again. Both
// intro flags are cleared, so the intro does not restart by itself.
void MainMenuScreen::Reset()
{
    if (S() == nullptr)
        return;
    m_PlayIntro = false;
    sPlayIntro = false;
    for (uint32_t id : kIntroModels)
        Hide(C(id));
    const Z_Vector low(0.0f, kStartHeight, 0.0f), high(0.0f, kRestHeight, 0.0f);
    Show(C(kMenuModel));
    for (uint32_t id : kCompanions)
        Show(C(id));
    SetItemsEnabled(true);
    ShowLabels(true);
    FadeLabels(0.0f, 1.0f, 0.4f, true);
    // Running moves are stopped before the controls are placed, or they would carry them away from
    // the places set below. The labels are not in these lists, so the fade started just above goes
    // on.
    for (uint32_t id : kItems)
        if (Z_Control* c = C(id))
            S()->StopTransitions(c);
    for (uint32_t id : {kMenuModel, kCompanions[0], kCompanions[1]})
        if (Z_Control* c = C(id))
            S()->StopTransitions(c);
    for (uint32_t id : kItems)
        Show(C(id));
    for (uint32_t id : kHovers)
        Show(C(id));
    for (uint32_t id : kSparkles)
        Show(C(id));
    Place(C(kMenuModel), high);
    for (uint32_t id : kCompanions)
        Place(C(id), high);
    // The size at which the intro's scaling from 1.0 to 1.1 ends, set directly in case the intro
    // was skipped or never ran.
    if (Z_Control* c = C(kCompanions[1]))
        c->SetScale(1.1f, 1.1f, 1.1f);
    for (int32_t i = 0; i < kItemCount; ++i) {
        Z_Control* item = C(kItems[i]);
        Place(item, Home(i));
        if (item) {
            item->SetScale(1.0f, 1.0f, 1.0f);
            // A fade of one millisecond brings the item to full opacity; its intro fade from 0.3
            // may have been stopped halfway.
            Fade(item, 0.99f, 1.0f, 0.001f);
        }
    }
    m_Leaving = m_Returning = false;
    SortLists();
    (void)low;
    LogLive();
}

// --- Transitions -------------------------------------------------------------------------------

void MainMenuScreen::BeginTransition(uint32_t tick, int32_t item, bool leaving)
{
    if (S() == nullptr)
        return;
    // Any value outside the item range becomes 0, which matches no item: none then takes the
    // chosen place, and TransitionStep opens no screen. On the way back the caller passes the item
    // that was chosen, so that it starts from the place where it stood.
    m_Chosen = item >= MAIN_MENU_ITEM_LOAD_GAME && item <= MAIN_MENU_ITEM_EXIT ? item : 0;
    const Z_Vector front(0.0f, kRestHeight, 0.0f), back(0.0f, kRestHeight, kBackDepth);
    for (int32_t i = 0; i < kItemCount; ++i) {
        Z_Control* c = C(kItems[i]);
        if (leaving) {
            Move(c, Home(i), Aside(i), 0.5f);
            // First half of the turn, 250 ms long; TransitionStep adds the second half when that
            // time has passed, while the move runs on for the full 500 ms.
            Rotate(c, 0.0f, kPi, 0.25f);
        } else {
            Move(c, Aside(i), Home(i), 0.5f);
            Rotate(c, 0.0f, -kPi, 0.25f);
        }
    }
    if (leaving) {
        m_Leaving = true;
        PlaySound(432);
        FadeLabels(1.0f, 0.0f, 0.1f, false);
        for (uint32_t id : kExtraTexts)
            Fade(C(id), 1.0f, 0.0f, 0.4f);
    } else {
        m_Returning = true;
        // The labels stay hidden during the way back; TransitionStep shows them and fades them in
        // once the items are home.
        ShowLabels(false);
        PlaySound(433);
    }
    for (uint32_t id : {kMenuModel, kCompanions[0], kCompanions[1]}) {
        Move(C(id), leaving ? front : back, leaving ? back : front, 0.5f);
        Rotate(C(id), 0.0f, leaving ? kPi : -kPi, 0.25f);
    }
    // Both ticks are set together so that Passed measures from this moment. The tick has to be on
    // the clock that HandleFrame is given.
    m_TransitionStart = tick;
    m_PrevTick = tick;
    SetItemsEnabled(false);
}

void MainMenuScreen::TransitionStep(uint32_t now)
{
    const uint32_t s = m_TransitionStart;
    if (Passed(s, 250, now)) {
        // Continues in the direction of the first half: leaving turned from 0 to pi and goes on
        // from -pi to 0, returning does the reverse.
        const float from = m_Leaving ? -kPi : kPi;
        for (uint32_t id : kItems)
            Rotate(C(id), from, 0.0f, 0.25f);
        for (uint32_t id : {kMenuModel, kCompanions[0], kCompanions[1]})
            Rotate(C(id), from, 0.0f, 0.3f);
    }
    if (!Passed(s, 500, now))
        return;
    SetItemsEnabled(true);
    if (m_Leaving) {
        m_Leaving = false;
        ShellLog(Z_String("Main menu transition ends: item %d", m_Chosen));
        // m_Chosen keeps its value after the screen opens. With 0, as SendOptionsToCredits leaves
        // it, the transition ends here without opening anything.
        switch (m_Chosen) {
        case MAIN_MENU_ITEM_LOAD_GAME:
            FrontEndScreens::Open(SCREEN_LOAD_GAME);
            break;
        case MAIN_MENU_ITEM_MULTIPLAYER:
            FrontEndScreens::Open(SCREEN_MULTIPLAYER);
            break;
        case MAIN_MENU_ITEM_NEW_GAME:
            FrontEndScreens::Open(SCREEN_SINGLE_PLAYER);
            break;
        case MAIN_MENU_ITEM_OPTIONS:
            FrontEndScreens::Open(SCREEN_OPTIONS);
            break;
        case MAIN_MENU_ITEM_EXIT:
            FrontEndScreens::Open(SCREEN_EXIT);
            break;
        default:
            break;
        }
        return;
    }
    m_Returning = false;
    ShowLabels(true);
    FadeLabels(0.0f, 1.0f, 0.4f, true);
    for (int32_t i = 0; i < kItemCount; ++i) {
        // The items rest at home from now on. Their moves are stepped only
        // when the screen is drawn, so after a slow frame they still stood
        // where the last one left them, and a click coming before the next
        // frame was tested against that: a click on New Game chose the
        // item that had just passed there.
        if (Z_Control* c = C(kItems[i])) {
            S()->StopTransitions(c);
            Place(c, Home(i));
        }
        if (Z_Control* e = C(kHovers[i]))
            S()->KillEffect(e);
        m_Hovered[i] = false;
    }
    int32_t x = 0, y = 0;
    uint32_t w = 0, h = 0;
    // The pointer may rest on an item without moving, so its position is tested once by hand, as
    // fractions of the screen size (pixel 640 of 1280 gives 0.5). m_Returning has to be false by
    // now, since OnPointerMoved ignores calls during a transition.
    if (Z_Input::GetMousePosition(&x, &y) && RastGetScreenSize != nullptr) {
        RastGetScreenSize(&w, &h);
        if (w > 0 && h > 0)
            OnPointerMoved(static_cast<float>(x) / static_cast<float>(w),
                           static_cast<float>(y) / static_cast<float>(h));
    }
    LogLive();
}

// Sets the pose in which a leaving transition ends, but without animation and without opening a
// screen. A later returning transition starts from these same places. The intro flags are cleared
// so that the next frame does not play the intro over this pose.
void MainMenuScreen::PlaceAside(int32_t item)
{
    if (S() == nullptr)
        return;
    m_Chosen = item >= MAIN_MENU_ITEM_LOAD_GAME && item <= MAIN_MENU_ITEM_EXIT ? item : 0;
    m_PlayIntro = false;
    sPlayIntro = false;
    for (int32_t i = 0; i < kItemCount; ++i) {
        if (Z_Control* c = C(kItems[i])) {
            S()->StopTransitions(c);
            Show(c);
            Place(c, Aside(i));
        }
        if (Z_Control* e = C(kHovers[i]))
            S()->KillEffect(e);
        m_Hovered[i] = false;
    }
    // A transition under way is dropped, so TransitionStep will not open its screen later.
    m_Leaving = false;
    ShowLabels(false);
    for (uint32_t id : {kMenuModel, kCompanions[0], kCompanions[1]}) {
        if (Z_Control* c = C(id)) {
            S()->StopTransitions(c);
            Show(c);
            Place(c, Z_Vector(0.0f, kRestHeight, kBackDepth));
        }
    }
    SetItemsEnabled(false);
    SortLists();
}

// Moves the options item on from about the place a chosen item takes, using the leaving state for
// its timing. TransitionStep then completes the turn after 250 ms and enables the items again
// after 500 ms.
void MainMenuScreen::SendOptionsToCredits(uint32_t tick)
{
    Z_Control* options = C(MAIN_MENU_ITEM_OPTIONS);
    Move(options, Z_Vector(-5.5f, kRestHeight, 4.0f), Z_Vector(-7.15f, kRestHeight, 5.2f), 0.5f);
    Rotate(options, 0.0f, kPi, 0.25f);
    if (Z_Control* e = C(kHovers[2]))
        S()->KillEffect(e);
    m_Leaving = true;
    m_Chosen = 0;
    m_TransitionStart = tick;
    m_PrevTick = tick;
    SetItemsEnabled(false);
}

void MainMenuScreen::StopAllEffects()
{
    if (S() != nullptr)
        S()->StopEffects();
    // The cursor effect was stopped with the others; clearing the flag lets CursorStep start it
    // again at the next mouse movement.
    m_CursorRunning = false;
}

// --- Input -----------------------------------------------------------------------------------

void MainMenuScreen::Choose(uint32_t id)
{
    // Clicks arrive both from OnClick and from the hit test in OnLeftUp. Once the first has begun
    // a transition, m_Leaving is set and a second report of the same click is dropped here.
    if (m_PlayIntro || m_Leaving || m_Returning)
        return;
    for (int32_t i = 0; i < kItemCount; ++i) {
        if (id != kItems[i] && id != kLabels[i])
            continue;
        Z_Control* item = C(kItems[i]);
        Z_Control* label = C(kLabels[i]);
        if ((item != nullptr && item->IsDisabled()) || (label != nullptr && label->IsDisabled()))
            return;
        SoundManager::PlayUISound(-1, CLICK_SOUND, 1);
        // Create does not check whether the sub-screens were built, so a missing one is noticed
        // here, before any animation starts.
        if (FrontEndScreens::Get(kItemScreens[i]) == nullptr) {
            // An item whose screen was not created leads nowhere: a
            // message says so.
            if (MessageBoxScreen::SetKind(0, 1)) {
                MessageBoxScreen::SetText(SettingsTexts::Text(kTextCouldNotPlay));
                MessageBoxScreen::Show();
            }
            return;
        }
        BeginTransition(Now(), static_cast<int32_t>(kItems[i]), true);
        return;
    }
}

// Tests the 3D items directly and takes the first visible, enabled one under the pointer, in the
// order of kItems.
void MainMenuScreen::OnLeftUp(float x, float y)
{
    for (uint32_t id : kItems) {
        Z_Control* item = C(id);
        if (item != nullptr && (item->GetFlags() & ZCF_VISIBLE) && !item->IsDisabled() && item->HitTest(x, y)) {
            Choose(id);
            return;
        }
    }
}

void MainMenuScreen::SetHover(int32_t i, bool on)
{
    if (Z_Control* e = C(kHovers[i])) {
        if (on)
            S()->StartEffect(e);
        else
            S()->KillEffect(e);
    }
    if (Z_Control* label = C(kLabels[i])) {
        if (on)
            label->OnEnter();
        else
            label->OnLeave();
    }
    m_Hovered[i] = on;
    // Entering an item stops new sparkles, leaving one lets them start again; SparkleStep reads
    // this flag.
    m_SparklesOn = !on;
}

void MainMenuScreen::OnPointerMoved(float x, float y)
{
    if (m_Leaving || m_Returning || S() == nullptr)
        return;
    for (int32_t i = 0; i < kItemCount; ++i) {
        Z_Control* item = C(kItems[i]);
        Z_Control* label = C(kLabels[i]);
        // The item and its label count as one area, so moving between the two where they touch
        // does not restart the effect. SetHover is called on a change of state, not for every
        // pointer movement.
        const bool inside = (item != nullptr && item->HitTest(x, y)) || (label != nullptr && label->HitTest(x, y));
        if (inside && !m_Hovered[i])
            SetHover(i, true);
        else if (!inside && m_Hovered[i])
            SetHover(i, false);
    }
}

// --- Per frame ------------------------------------------------------------------------------

void MainMenuScreen::CursorStep()
{
    Z_Control* effect = C(kCursorEffect);
    int32_t x = 0, y = 0;
    uint32_t w = 0, h = 0;
    if (effect == nullptr || !Z_Input::GetMousePosition(&x, &y) || RastGetScreenSize == nullptr)
        return;
    RastGetScreenSize(&w, &h);
    if (w == 0 || h == 0)
        return;
    const float u = static_cast<float>(x) / static_cast<float>(w);
    const float v = static_cast<float>(y) / static_cast<float>(h);
    // Maps the screen fractions to the plane at height 10, with z growing towards the top of the
    // screen. The middle (0.5, 0.5) gives x 0.07 and z -0.1, the top left corner x -2.095 and z
    // 1.525.
    effect->SetPosition3D(Z_Vector(4.33f * u - 2.165f + 0.07f, 10.0f, 1.625f - 3.25f * v - 0.1f));
    // The effect runs while the mouse moves and is killed in the first frame that finds it at the
    // same position.
    const bool moved = x != m_LastMouseX || y != m_LastMouseY;
    if (moved && !m_CursorRunning) {
        S()->StartEffect(effect);
        m_CursorRunning = true;
    } else if (!moved && m_CursorRunning) {
        S()->KillEffect(effect);
        m_CursorRunning = false;
    }
    m_LastMouseX = x;
    m_LastMouseY = y;
}

void MainMenuScreen::SparkleStep(uint32_t now)
{
    if (!m_SparklesOn)
        return;
    // The first call starts the interval, and so does a clock that has gone backwards, where the
    // unsigned difference below would be huge.
    if (!m_SparkleTimerSet || now < m_SparkleTick) {
        m_SparkleTimerSet = true;
        m_SparkleTick = now;
        return;
    }
    if (now - m_SparkleTick < 500)
        return;
    // One chance in ten at each interval of at least 500 ms. The interval starts again below
    // whether or not a sparkle was started.
    if (m_Random.NextFloat(0.0f, 1.0f) < 0.1f) {
        Z_Control* sparkle = C(kSparkles[m_Random.NextRange(0, 8)]);
        const float h = m_Random.NextFloat(35.0f, 55.0f);
        // Turns the height into 0 to 1 and widens the offset with it: height 45 gives t 0.5, so x
        // is 2.25 plus up to 5.5 either way, and z is 1.5 plus up to 4 either way.
        const float t = (h - 35.0f) / 20.0f;
        const float r1 = m_Random.NextFloat(-1.0f, 1.0f), r2 = m_Random.NextFloat(-1.0f, 1.0f);
        if (sparkle != nullptr) {
            sparkle->SetPosition3D(Z_Vector(4.5f * t + 5.5f * r1, h, 3.0f * t + 4.0f * r2));
            S()->StartEffect(sparkle);
        }
    }
    m_SparkleTick = now;
}

void MainMenuScreen::HandleFrame(uint32_t now)
{
    if (S() == nullptr)
        return;
    if (m_PlayIntro)
        IntroStep(now);
    else if (m_Leaving || m_Returning)
        TransitionStep(now);
    // Updated after the steps have run, because Passed compares this frame with the one before;
    // set earlier, no step would ever fire.
    m_PrevTick = now;
    CursorStep();
    SparkleStep(now);
}

// --- Public operations --------------------------------------------------------------------------

int32_t CreateMainMenu()
{
    if (sMenu != nullptr && sMenu->GetScreen() != nullptr)
        return 1;
    // A menu whose screen did not load is built again.
    delete sMenu;
    // The object is kept even when Create fails. Having no screen, it is recognised by the test
    // above and replaced at the next call.
    sMenu = new MainMenuScreen();
    if (!sMenu->Create())
        return 0;
    ScreenStack& stack = InterfaceManager::GetStack(INTERFACE_MODE_MENU);
    // The menu opens itself on an empty menu stack only; otherwise it is built without being
    // pushed over what is there.
    if (stack.GetCount() == 0)
        sMenu->Open();
    return 1;
}

void MainMenu::Enter()
{
    ScreenStack& stack = InterfaceManager::GetStack(INTERFACE_MODE_MENU);
    stack.Clear();
    // Built on the empty stack, the menu opens there.
    if (sMenu == nullptr || sMenu->GetScreen() == nullptr) {
        CreateMainMenu();
        return;
    }
    sMenu->Open();
    // A menu that is still in its intro goes on with it. Otherwise the rest pose is restored,
    // which also ends a transition that was under way when the stack was cleared.
    if (!sMenu->m_PlayIntro)
        sMenu->Reset();
}

void MainMenu::Reset()
{
    if (sMenu != nullptr)
        sMenu->Reset();
    // Set even without a menu, so that one built later starts at rest.
    sPlayIntro = false;
}

void MainMenu::StartIntro()
{
    if (sMenu != nullptr)
        sMenu->StartIntro(PlatTime_GetTickCount());
}

void MainMenu::StartAnimation()
{
    StartIntro();
}

void MainMenu::BeginTransition(uint32_t tick, int32_t item, int32_t leaving)
{
    if (sMenu != nullptr)
        sMenu->BeginTransition(tick, item, leaving != 0);
}

void MainMenu::PlaceAside(int32_t item)
{
    if (sMenu != nullptr)
        sMenu->PlaceAside(item);
}

void MainMenu::SendOptionsToCredits(uint32_t tick)
{
    if (sMenu != nullptr)
        sMenu->SendOptionsToCredits(tick);
}

void MainMenu::StopEffects()
{
    if (sMenu != nullptr)
        sMenu->StopAllEffects();
}

void MainMenu::SetPlayIntro(int32_t on)
{
    // Changes the flags for the present menu and for one built later, but not the intro's start
    // tick or its opening pose; StartIntro sets those.
    sPlayIntro = on != 0;
    if (sMenu != nullptr)
        sMenu->m_PlayIntro = on != 0;
}

bool MainMenu::IsIntroPlaying()
{
    return sMenu != nullptr && sMenu->m_PlayIntro;
}

bool MainMenu::IsLeaving()
{
    return sMenu != nullptr && sMenu->m_Leaving;
}

bool MainMenu::IsReturning()
{
    return sMenu != nullptr && sMenu->m_Returning;
}

int32_t MainMenu::GetChosenItem()
{
    return sMenu != nullptr ? sMenu->m_Chosen : 0;
}

// Gives the bone as read from the model, without the rest height that Home() adds. An unknown item
// or a missing menu gives the origin.
Z_Vector MainMenu::GetBonePosition(int32_t item)
{
    if (sMenu != nullptr)
        for (int32_t i = 0; i < kItemCount; ++i)
            if (static_cast<int32_t>(kItems[i]) == item)
                return sMenu->m_Bones[i];
    return Z_Vector(0.0f, 0.0f, 0.0f);
}

void MainMenu::Frame(uint32_t now)
{
    if (sMenu != nullptr)
        sMenu->HandleFrame(now);
}

void MainMenu::Destroy()
{
    delete sMenu;
    sMenu = nullptr;
    sPlayIntro = true;
    DestroySinglePlayerMenu();
    DestroyExitScreen();
    // The registry was given the menu's pointer in Create, so its entries are dropped along with
    // the deleted screens.
    FrontEndScreens::ForgetAll();
}

Z_Color GetProfileColor(int32_t index)
{
    static const uint8_t kColors[5][3] = {
        {180, 45, 45}, {150, 150, 15}, {170, 106, 28}, {75, 130, 130}, {120, 90, 170},
    };
    // An index outside 0 to 4 gives the colour value 0. The others are packed with 0xFF in the top
    // byte: index 0 (180, 45, 45) becomes 0xFFB42D2D.
    if (index < 0 || index > 4)
        return Z_Color(0u);
    return Z_Color(0xFF000000u | static_cast<uint32_t>(kColors[index][0]) << 16 |
                   static_cast<uint32_t>(kColors[index][1]) << 8 | kColors[index][2]);
}
