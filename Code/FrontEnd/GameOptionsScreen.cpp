#include "FrontEnd/GameOptionsScreen.h"

#include "Audio/DialogueManager.h"
#include "Audio/MusicPlayer.h"
#include "Audio/SfxPlayer.h"
#include "Audio/SoundManager.h"
#include "FrontEnd/FrontEndScreens.h"
#include "FrontEnd/MenuControls.h"
#include "FrontEnd/OptionsMenu.h"
#include "FrontEnd/PlayerProfileManager.h"
#include "Interface/ApplicationView.h"
#include "Interface/DetailLevelList.h"
#include "Interface/InterfaceManager.h"
#include "NetGame/LobbyCommands.h"
#include "Game/GameOptions.h"
#include "Game/ProgramLog.h"
#include "Game/FrontEndText.h"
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
constexpr int32_t kBackToOptions = 1;

template <class T>
T* Find(const MenuScreen& screen, uint32_t id, int32_t type)
{
    Z_Control* c = screen.Find(id);
    return c && c->GetType() == type ? static_cast<T*>(c) : nullptr;
}

Z_StateButton* Slider(const MenuScreen& s, uint32_t id)
{
    return Find<Z_StateButton>(s, id, ZCT_STATEBUTTON);
}

Z_CheckBox* Check(const MenuScreen& s, uint32_t id)
{
    return Find<Z_CheckBox>(s, id, ZCT_CHECKBOX);
}

Z_ComboBox* Combo(const MenuScreen& s, uint32_t id)
{
    return Find<Z_ComboBox>(s, id, ZCT_COMBOBOX);
}

uint32_t PositionOf(float fraction)
{
    const float p = fraction * 100.0f + 0.5f;
    return p <= 0.0f ? 0u : (p >= 100.0f ? 100u : static_cast<uint32_t>(p));
}

void SetSlider(const MenuScreen& screen, uint32_t id, uint32_t position)
{
    if (Z_StateButton* s = Slider(screen, id)) {
        s->SetStateCount(OPTION_SLIDER_STATES);
        s->SetState(position);
    }
}

}  // namespace

GameOptionsScreen& GameOptionsScreen::Get()
{
    // Never destroyed: the screen cache it refers to may be gone at exit.
    static GameOptionsScreen* screen = new GameOptionsScreen;
    return *screen;
}

void GameOptionsScreen::EnableSliderOf(uint32_t layer)
{
    Z_Screen* screen = GetScreen();
    if (screen == nullptr)
        return;
    Z_Control* slider = screen->FindControl(SOUND_LAYER_SLIDERS[layer]);
    if (IsLayerMuted(layer))
        screen->DisableControl(slider);
    else
        screen->EnableControl(slider);
}

void GameOptionsScreen::ShowValues()
{
    if (Z_StateButton* speed = Slider(*this, GAME_OPTIONS_SPEED))
        speed->SetState(SpeedToState(gGameOptions.GetGameSpeed(), speed->GetStateCount()));
    if (Z_CheckBox* scroll = Check(*this, GAME_OPTIONS_SCROLL))
        scroll->m_Checked = gGameOptions.GetScrollSpeed() > kNormalScroll ? 1 : 0;
    if (Z_ComboBox* difficulty = Combo(*this, GAME_OPTIONS_DIFFICULTY)) {
        difficulty->Clear();
        for (uint32_t text : DIFFICULTY_TEXTS)
            difficulty->AddItem(LobbyText(text), text);
        difficulty->SetSelection(gGameOptions.GetDifficulty());
    }
    for (uint32_t layer = 0; layer < SOUND_LAYER_COUNT; ++layer) {
        if (Z_CheckBox* mute = Check(*this, SOUND_LAYER_MUTES[layer]))
            mute->m_Checked = IsLayerMuted(layer) ? 1 : 0;
        SetSlider(*this, SOUND_LAYER_SLIDERS[layer], PositionOf(GetLayerVolume(layer)));
    }
    SetSlider(*this, GAME_OPTIONS_BRIGHTNESS, BrightnessToPosition(gGameOptions.GetBrightness()));
}

void GameOptionsScreen::FillDisplayLists()
{
    Z_Screen* screen = GetScreen();
    if (Z_ComboBox* resolution = Combo(*this, GAME_OPTIONS_RESOLUTION)) {
        Application().ListResolutions(screen, resolution);
        m_Snapshot.resolution = Application().ResolutionChoice(screen, resolution);
    }
    if (Z_ComboBox* detail = Combo(*this, GAME_OPTIONS_DETAIL))
        DetailLevelList::Fill(detail, Z_GetTextTable(gFrontEndText));
}

void GameOptionsScreen::OnOpen()
{
    ShowValues();
    FillDisplayLists();
    const int32_t resolution = m_Snapshot.resolution;
    m_Snapshot = TakeSnapshot();
    m_Snapshot.resolution = resolution;
}

void GameOptionsScreen::OnInputLive()
{
    for (uint32_t layer = 0; layer < SOUND_LAYER_COUNT; ++layer)
        EnableSliderOf(layer);
}

void GameOptionsScreen::OnSliderMoved(Z_Control* control)
{
    if (control == nullptr || control->GetType() != ZCT_STATEBUTTON || IsOpening() || IsClosing())
        return;
    const Z_StateButton* s = static_cast<const Z_StateButton*>(control);
    const uint32_t state = s->GetState();
    const float fraction = static_cast<float>(state) / 100.0f;
    switch (control->GetId()) {
    case GAME_OPTIONS_SPEED:
        gGameOptions.SetGameSpeed(StateToSpeed(state, s->GetStateCount()));
        FollowSpeedInDefaultProfile();
        return;
    case GAME_OPTIONS_BRIGHTNESS:
        gGameOptions.SetBrightness(PositionToBrightness(state));
        return;
    default:
        break;
    }
    ApplyLayerSlider(control->GetId(), fraction);
}

bool GameOptionsScreen::ApplyLayerSlider(uint32_t sliderId, float fraction)
{
    for (uint32_t layer = 0; layer < SOUND_LAYER_COUNT; ++layer) {
        if (sliderId != SOUND_LAYER_SLIDERS[layer])
            continue;
        SetLayerVolume(layer, fraction);
        if (layer == 0)
            SoundManager::PlaySound(kSampleSound, 1.0f);
        else if (layer == 1)
            SoundManager::PlaySound(kSampleSound, fraction);
        else if (layer == 3)
            SoundManager::PlaySpeechSound(kSampleSpeech, fraction);
        return true;
    }
    return false;
}

void GameOptionsScreen::StoreLayerVolumes()
{
    SoundManager::SaveMasterVolume();
    SfxPlayer::SaveVolume();
    MusicPlayer::SaveVolume();
    DialogueManager::SaveVolume();
}

void GameOptionsScreen::OnToggled(Z_Control* control)
{
    if (control == nullptr || control->GetType() != ZCT_CHECKBOX || IsOpening() || IsClosing())
        return;
    const uint32_t checked = static_cast<Z_CheckBox*>(control)->m_Checked;
    SoundManager::PlayUISound(-1, checked ? kTickedSound : kClearedSound, 1);
    if (control->GetId() == GAME_OPTIONS_SCROLL) {
        gGameOptions.SetScrollSpeed(ScrollSpeedOf(checked));
        return;
    }
    for (uint32_t layer = 0; layer < SOUND_LAYER_COUNT; ++layer) {
        if (control->GetId() != SOUND_LAYER_MUTES[layer])
            continue;
        SetLayerMute(layer, checked ? 1 : 0);
        EnableSliderOf(layer);
    }
}

void GameOptionsScreen::OnComboChanged(Z_Control* control)
{
    if (control == nullptr || control->GetId() != GAME_OPTIONS_DIFFICULTY || IsOpening() || IsClosing())
        return;
    Z_ComboBox* combo = static_cast<Z_ComboBox*>(control);
    if (combo->GetList().GetSelection() < 0)
        combo->SetSelection(0);
    const uint32_t text = combo->GetList().GetItemValue(static_cast<uint32_t>(combo->GetList().GetSelection()));
    for (int32_t d = 0; d < 3; ++d)
        if (DIFFICULTY_TEXTS[d] == text)
            gGameOptions.SetDifficulty(d);
}

void GameOptionsScreen::OnClick(uint32_t id)
{
    switch (id) {
    case GAME_OPTIONS_APPLY:
        Apply();
        if (Z_Screen* screen = GetScreen())
            screen->SetFocus(nullptr);
        break;
    case GAME_OPTIONS_OK:
        Apply();
        RequestClose(kBackToOptions);
        break;
    case GAME_OPTIONS_CANCEL:
        Cancel();
        break;
    default:
        OnSliderMoved(Find(id));
        break;
    }
}

void GameOptionsScreen::OnCancel()
{
    Cancel();
}

void GameOptionsScreen::OnAction(int32_t)
{
    OptionsMenu::Get().Open();
}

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
    s.resolution = Get().m_Snapshot.resolution;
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
    Z_Screen* screen = GetScreen();
    if (Z_ComboBox* resolution = Combo(*this, GAME_OPTIONS_RESOLUTION)) {
        const int32_t choice = Application().ResolutionChoice(screen, resolution);
        if (choice >= 0 && choice != m_Snapshot.resolution && Application().ApplyResolutionChoice(choice)) {
            InterfaceManager::RefreshAfterVideoChange();
            m_Snapshot.resolution = choice;
        }
    }
    if (Z_ComboBox* detail = Combo(*this, GAME_OPTIONS_DETAIL))
        DetailLevelList::Apply(detail);
    m_Snapshot = TakeSnapshot();
    StoreLayerVolumes();
}

// The next skirmish's set-up starts from the default profile, which keeps no
// set-up of its own: it is rewritten from the settings, the game speed with
// them, so that the speed chosen here is the speed that game starts at.
void GameOptionsScreen::FollowSpeedInDefaultProfile()
{
    PlayerProfileManager::ResetDefaultProfile();
    ShellLog(Z_String("Game speed option %u", gGameOptions.GetGameSpeed()));
}

void GameOptionsScreen::Cancel()
{
    if (IsOpening() || IsClosing())
        return;
    const uint32_t speed = gGameOptions.GetGameSpeed();
    Restore(m_Snapshot);
    if (gGameOptions.GetGameSpeed() != speed)
        FollowSpeedInDefaultProfile();
    RequestClose(kBackToOptions);
}

int32_t CreateGameOptions()
{
    GameOptionsScreen& options = GameOptionsScreen::Get();
    if (!options.LoadById(SCREEN_GAME_OPTIONS))
        return 0;
    SetLabelText(options.GetScreen(), GAME_OPTIONS_TITLE, LobbyText(GAME_OPTIONS_TITLE_TEXT));
    options.GetScreen()->m_Callbacks.stateDragged = [](Z_Control* c, Z_Screen*) -> int {
        GameOptionsScreen::Get().OnSliderMoved(c);
        return 0;
    };
    FrontEndScreens::Register(SCREEN_GAME_OPTIONS, &options);
    return 1;
}
