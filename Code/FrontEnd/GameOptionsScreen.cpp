#include "FrontEnd/GameOptionsScreen.h"

#include "Audio/DialogueManager.h"
#include "Audio/MusicPlayer.h"
#include "Audio/SfxPlayer.h"
#include "Audio/SoundManager.h"
#include "FrontEnd/FrontEndScreens.h"
#include "FrontEnd/OptionsMenu.h"
#include "Interface/InterfaceManager.h"
#include "NetGame/LobbyCommands.h"
#include "Shell/GameOptions.h"
#include "Shell/StartUp.h"
#include "Shell/VideoState.h"
#include "gui/Z_CheckBox.h"
#include "gui/Z_ComboBox.h"
#include "gui/Z_Label.h"
#include "gui/Z_StateButton.h"
#include "sound/Z_Sound.h"
#include "z_standard/Z_TextTable.h"

namespace {

constexpr uint32_t kSpeedIndexMax = 8;
constexpr float kFastScroll = 1.5f;
constexpr float kNormalScroll = 1.0f;
constexpr int32_t kSampleSound = 289;
constexpr int32_t kSampleSpeech = 518;
constexpr int32_t kTickedSound = 8;
constexpr int32_t kClearedSound = 9;
constexpr int32_t kCloseToOptions = 1;

struct GameOptionsState
{
    Z_ScreenHandle handle = nullptr;
    MenuScreenFlow flow;
    GameOptionsSnapshot snapshot;
};

GameOptionsState sOptions;

Z_Screen* OptionsScreen()
{
    return Z_Screen::FromHandle(sOptions.handle);
}

template <class T>
T* Find(Z_Screen* screen, uint32_t id, int32_t type)
{
    Z_Control* c = screen ? screen->FindControl(id) : nullptr;
    return c && c->GetType() == type ? static_cast<T*>(c) : nullptr;
}

Z_StateButton* Slider(Z_Screen* s, uint32_t id)
{
    return Find<Z_StateButton>(s, id, ZCT_STATEBUTTON);
}

Z_CheckBox* Check(Z_Screen* s, uint32_t id)
{
    return Find<Z_CheckBox>(s, id, ZCT_CHECKBOX);
}

Z_ComboBox* Combo(Z_Screen* s, uint32_t id)
{
    return Find<Z_ComboBox>(s, id, ZCT_COMBOBOX);
}

uint32_t PositionOf(float fraction)
{
    const float p = fraction * 100.0f + 0.5f;
    return p <= 0.0f ? 0u : (p >= 100.0f ? 100u : static_cast<uint32_t>(p));
}

void SetSlider(Z_Screen* screen, uint32_t id, uint32_t position)
{
    if (Z_StateButton* s = Slider(screen, id)) {
        s->SetStateCount(OPTION_SLIDER_STATES);
        s->SetState(position);
    }
}

void EnableSliderOf(Z_Screen* screen, uint32_t layer)
{
    Z_Control* slider = screen->FindControl(SOUND_LAYER_SLIDERS[layer]);
    if (GameOptionsScreen::IsLayerMuted(layer))
        screen->DisableControl(slider);
    else
        screen->EnableControl(slider);
}

void ShowValues(Z_Screen* screen)
{
    if (Z_StateButton* speed = Slider(screen, GAME_OPTIONS_SPEED))
        speed->SetState(GameOptionsScreen::SpeedToState(gGameOptions.GetGameSpeed(), speed->GetStateCount()));
    if (Z_CheckBox* scroll = Check(screen, GAME_OPTIONS_SCROLL))
        scroll->m_Checked = gGameOptions.GetScrollSpeed() > kNormalScroll ? 1 : 0;
    if (Z_ComboBox* difficulty = Combo(screen, GAME_OPTIONS_DIFFICULTY)) {
        difficulty->Clear();
        for (uint32_t text : DIFFICULTY_TEXTS)
            difficulty->AddItem(LobbyText(text), text);
        difficulty->SetSelection(gGameOptions.GetDifficulty());
    }
    for (uint32_t layer = 0; layer < SOUND_LAYER_COUNT; ++layer) {
        if (Z_CheckBox* mute = Check(screen, SOUND_LAYER_MUTES[layer]))
            mute->m_Checked = GameOptionsScreen::IsLayerMuted(layer) ? 1 : 0;
        SetSlider(screen, SOUND_LAYER_SLIDERS[layer], PositionOf(GameOptionsScreen::GetLayerVolume(layer)));
    }
    SetSlider(screen, GAME_OPTIONS_BRIGHTNESS, GameOptionsScreen::BrightnessToPosition(gGameOptions.GetBrightness()));
}

void FillDisplayLists(Z_Screen* screen)
{
    gVideoState.ScanResolutions();
    if (Z_ComboBox* resolution = Combo(screen, GAME_OPTIONS_RESOLUTION)) {
        gVideoState.FillResolutionList(screen, resolution);
        sOptions.snapshot.resolution = gVideoState.GetResolutionChoice(screen, resolution);
    }
    if (Z_ComboBox* detail = Combo(screen, GAME_OPTIONS_DETAIL))
        gVideoState.FillDetailList(detail, Z_GetTextTable(gFrontEndText));
}

int OnOptionsOpened(Z_Screen* screen)
{
    sOptions.flow.Open(screen, MenuNow());
    ShowValues(screen);
    FillDisplayLists(screen);
    const int32_t resolution = sOptions.snapshot.resolution;
    sOptions.snapshot = GameOptionsScreen::TakeSnapshot();
    sOptions.snapshot.resolution = resolution;
    return 1;
}

int OnOptionsFrame(uint32_t now, Z_Screen* screen)
{
    if (sOptions.flow.OpeningEnds(now)) {
        screen->ActivateAll();
        for (uint32_t layer = 0; layer < SOUND_LAYER_COUNT; ++layer)
            EnableSliderOf(screen, layer);
    }
    int32_t action = -1;
    if (sOptions.flow.ClosingEnds(now, &action)) {
        InterfaceManager::CloseScreen();
        OptionsMenu::Open();
    }
    return 1;
}

bool Live()
{
    return !sOptions.flow.IsOpening() && !sOptions.flow.IsClosing();
}

void OnSliderMoved(Z_Screen* screen, uint32_t id, uint32_t state, uint32_t states)
{
    const float fraction = static_cast<float>(state) / 100.0f;
    switch (id) {
    case GAME_OPTIONS_SPEED:
        gGameOptions.SetGameSpeed(GameOptionsScreen::StateToSpeed(state, states));
        break;
    case GAME_OPTIONS_BRIGHTNESS:
        gGameOptions.SetBrightness(GameOptionsScreen::PositionToBrightness(state));
        break;
    default:
        for (uint32_t layer = 0; layer < SOUND_LAYER_COUNT; ++layer) {
            if (id != SOUND_LAYER_SLIDERS[layer])
                continue;
            GameOptionsScreen::SetLayerVolume(layer, fraction);
            if (layer == 0)
                SoundManager::PlaySound(kSampleSound, 1.0f);
            else if (layer == 1)
                SoundManager::PlaySound(kSampleSound, fraction);
            else if (layer == 3)
                SoundManager::PlaySpeechSound(kSampleSpeech, fraction);
        }
        break;
    }
    (void)screen;
}

int OnOptionsSlider(Z_Control* control, Z_Screen* screen)
{
    if (control == nullptr || control->GetType() != ZCT_STATEBUTTON || !Live())
        return 1;
    const Z_StateButton* s = static_cast<const Z_StateButton*>(control);
    OnSliderMoved(screen, control->GetId(), s->GetState(), s->GetStateCount());
    return 1;
}

int OnOptionsCheck(Z_Control* control, Z_Screen* screen)
{
    if (control == nullptr || control->GetType() != ZCT_CHECKBOX || !Live())
        return 1;
    const uint32_t checked = static_cast<Z_CheckBox*>(control)->m_Checked;
    SoundManager::PlayUISound(-1, checked ? kTickedSound : kClearedSound, 1);
    if (control->GetId() == GAME_OPTIONS_SCROLL) {
        gGameOptions.SetScrollSpeed(GameOptionsScreen::ScrollSpeedOf(checked));
        return 1;
    }
    for (uint32_t layer = 0; layer < SOUND_LAYER_COUNT; ++layer) {
        if (control->GetId() != SOUND_LAYER_MUTES[layer])
            continue;
        GameOptionsScreen::SetLayerMute(layer, checked ? 1 : 0);
        EnableSliderOf(screen, layer);
    }
    return 1;
}

int OnOptionsCombo(Z_Control* control, Z_Screen*)
{
    if (control == nullptr || control->GetId() != GAME_OPTIONS_DIFFICULTY || !Live())
        return 1;
    Z_ComboBox* combo = static_cast<Z_ComboBox*>(control);
    if (combo->GetList().GetSelection() < 0)
        combo->SetSelection(0);
    const uint32_t text = combo->GetList().GetItemValue(static_cast<uint32_t>(combo->GetList().GetSelection()));
    for (int32_t d = 0; d < 3; ++d)
        if (DIFFICULTY_TEXTS[d] == text)
            gGameOptions.SetDifficulty(d);
    return 1;
}

int OnOptionsClick(Z_Control* control, Z_Screen* screen)
{
    if (control == nullptr)
        return 1;
    if (control->GetType() == ZCT_STATEBUTTON)
        return OnOptionsSlider(control, screen);
    if (control->GetType() == ZCT_CHECKBOX)
        return OnOptionsCheck(control, screen);
    PlayMenuClick();
    if (!Live())
        return 1;
    switch (control->GetId()) {
    case GAME_OPTIONS_APPLY:
        GameOptionsScreen::Apply();
        screen->SetFocus(nullptr);
        break;
    case GAME_OPTIONS_OK:
        GameOptionsScreen::Apply();
        sOptions.flow.RequestClose(screen, kCloseToOptions, MenuNow());
        break;
    case GAME_OPTIONS_CANCEL:
        GameOptionsScreen::Cancel();
        break;
    default:
        break;
    }
    return 1;
}

int OnOptionsEscape(Z_Screen*)
{
    GameOptionsScreen::Cancel();
    return 1;
}

int OnOptionsClosed(Z_Screen* screen)
{
    screen->StopEffects();
    return 1;
}

}  // namespace

uint32_t GameOptionsScreen::SpeedToState(uint32_t speed, uint32_t states)
{
    if (states < 2)
        return 0;
    const uint32_t s = speed * (states - 1) / kSpeedIndexMax;
    return s >= states ? states - 1 : s;
}

uint32_t GameOptionsScreen::StateToSpeed(uint32_t state, uint32_t states)
{
    if (states < 2)
        return 0;
    const uint32_t s = state >= states ? states - 1 : state;
    return (s * kSpeedIndexMax + (states - 1) / 2) / (states - 1);
}

uint32_t GameOptionsScreen::BrightnessToPosition(float brightness)
{
    float f = brightness * 2.0f / 3.0f - 1.0f / 3.0f;
    f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    return PositionOf(f);
}

float GameOptionsScreen::PositionToBrightness(uint32_t position)
{
    return static_cast<float>(position) / 100.0f * 1.5f + 0.5f;
}

float GameOptionsScreen::ScrollSpeedOf(uint32_t checked)
{
    return checked ? kFastScroll : kNormalScroll;
}

float GameOptionsScreen::GetLayerVolume(uint32_t layer)
{
    float v = 0.0f;
    const bool muted = IsLayerMuted(layer) != 0;
    switch (layer) {
    case 0:
        muted ? Z_Sound::GetUnmutedMasterVolume(&v) : Z_Sound::GetMasterVolume(&v);
        break;
    case 1:
        muted ? SfxPlayer::GetUnmutedVolume(&v) : SfxPlayer::GetVolume(&v);
        break;
    case 2:
        muted ? MusicPlayer::GetUnmutedVolume(&v) : MusicPlayer::GetVolume(&v);
        break;
    case 3:
        v = muted ? DialogueManager::GetUnmutedVolume() : DialogueManager::GetVolume();
        break;
    default:
        break;
    }
    return v;
}

int32_t GameOptionsScreen::IsLayerMuted(uint32_t layer)
{
    switch (layer) {
    case 0:
        return Z_Sound::IsMuted() ? 1 : 0;
    case 1:
        return SfxPlayer::IsMuted() ? 1 : 0;
    case 2:
        return MusicPlayer::IsMuted() ? 1 : 0;
    case 3:
        return DialogueManager::IsMuted() ? 1 : 0;
    default:
        return 0;
    }
}

void GameOptionsScreen::SetLayerVolume(uint32_t layer, float volume)
{
    switch (layer) {
    case 0:
        Z_Sound::SetMasterVolume(volume, 0.0f);
        break;
    case 1:
        SfxPlayer::SetVolume(volume);
        break;
    case 2:
        MusicPlayer::SetVolume(volume, 0.0f);
        break;
    case 3:
        DialogueManager::SetVolume(volume);
        break;
    default:
        break;
    }
}

void GameOptionsScreen::SetLayerMute(uint32_t layer, int32_t on)
{
    switch (layer) {
    case 0:
        Z_Sound::SetMute(on);
        break;
    case 1:
        SfxPlayer::SetMute(on);
        break;
    case 2:
        MusicPlayer::SetMute(on);
        break;
    case 3:
        DialogueManager::SetMute(on);
        break;
    default:
        break;
    }
}

GameOptionsSnapshot GameOptionsScreen::TakeSnapshot()
{
    GameOptionsSnapshot s;
    s.speed = gGameOptions.GetGameSpeed();
    s.scroll = gGameOptions.GetScrollSpeed();
    s.difficulty = gGameOptions.GetDifficulty();
    s.brightness = gGameOptions.GetBrightness();
    for (uint32_t layer = 0; layer < SOUND_LAYER_COUNT; ++layer) {
        s.muted[layer] = IsLayerMuted(layer);
        s.volume[layer] = GetLayerVolume(layer);
    }
    s.resolution = sOptions.snapshot.resolution;
    return s;
}

void GameOptionsScreen::Restore(const GameOptionsSnapshot& s)
{
    gGameOptions.SetGameSpeed(s.speed);
    gGameOptions.SetScrollSpeed(s.scroll);
    gGameOptions.SetDifficulty(s.difficulty);
    gGameOptions.SetBrightness(s.brightness);
    for (uint32_t layer = 0; layer < SOUND_LAYER_COUNT; ++layer) {
        SetLayerMute(layer, 0);
        SetLayerVolume(layer, s.volume[layer]);
        SetLayerMute(layer, s.muted[layer]);
    }
}

void GameOptionsScreen::Apply()
{
    Z_Screen* screen = OptionsScreen();
    if (Z_ComboBox* resolution = Combo(screen, GAME_OPTIONS_RESOLUTION)) {
        const int32_t choice = gVideoState.GetResolutionChoice(screen, resolution);
        if (choice >= 0 && choice != sOptions.snapshot.resolution && gVideoState.ApplyResolutionChoice(choice)) {
            Z_Screen::ForgetLayout();
            InterfaceManager::GetStack(INTERFACE_MODE_MENU).UpdateLayout();
            sOptions.snapshot.resolution = choice;
        }
    }
    if (Z_ComboBox* detail = Combo(screen, GAME_OPTIONS_DETAIL))
        gVideoState.ApplyDetailChoice(detail);
    sOptions.snapshot = TakeSnapshot();
    SoundManager::SaveMasterVolume();
    SfxPlayer::SaveVolume();
    MusicPlayer::SaveVolume();
    DialogueManager::SaveVolume();
}

void GameOptionsScreen::Cancel()
{
    Restore(sOptions.snapshot);
    sOptions.flow.RequestClose(OptionsScreen(), kCloseToOptions, MenuNow());
}

const GameOptionsSnapshot& GameOptionsScreen::GetSnapshot()
{
    return sOptions.snapshot;
}

Z_Screen* GameOptionsScreen::GetScreen()
{
    return OptionsScreen();
}

Z_ScreenHandle GameOptionsScreen::GetHandle()
{
    return sOptions.handle;
}

void GameOptionsScreen::Open()
{
    if (OptionsScreen() == nullptr)
        CreateGameOptions();
    if (OptionsScreen() != nullptr)
        InterfaceManager::GetStack(INTERFACE_MODE_MENU).Push(sOptions.handle);
}

int32_t CreateGameOptions()
{
    sOptions = GameOptionsState();
    sOptions.handle = LoadScreenById(GAME_OPTIONS_SCREEN);
    Z_Screen* screen = OptionsScreen();
    if (screen == nullptr)
        return 0;
    if (Z_Label* title = FindLabel(screen, GAME_OPTIONS_TITLE))
        title->SetText(LobbyText(GAME_OPTIONS_TITLE_TEXT));
    screen->m_Callbacks = Z_ScreenCallbacks();
    screen->m_Callbacks.opened = OnOptionsOpened;
    screen->m_Callbacks.stackStep = OnOptionsFrame;
    screen->m_Callbacks.closed = OnOptionsClosed;
    screen->m_Callbacks.clicked = OnOptionsClick;
    screen->m_Callbacks.checkChanged = OnOptionsCheck;
    screen->m_Callbacks.comboSelection = OnOptionsCombo;
    screen->m_Callbacks.stateDragged = OnOptionsSlider;
    screen->m_Callbacks.escape = OnOptionsEscape;
    return 1;
}
