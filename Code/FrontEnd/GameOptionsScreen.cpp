/*
 * Lets the player edit the global game options through one shared screen object. CreateGameOptions
 * loads the screen and hooks up its slider callback; on opening, the controls are filled from the
 * current options and a snapshot is taken. From then on the slider, check box and difficulty
 * handlers write straight into the options, while the resolution and detail lists wait for Apply.
 * Apply also renews the snapshot, and Cancel restores whatever the snapshot holds.
 */
#include "FrontEnd/GameOptionsScreen.h"

#include "Audio/SoundManager.h"
#include "FrontEnd/FrontEndScreens.h"
#include "FrontEnd/MenuControls.h"
#include "FrontEnd/OptionsMenu.h"
#include "Interface/PlayerProfileManager.h"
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
#include "z_standard/Z_TextTable.h"

namespace {

// The scroll box shows as ticked for any scroll speed above this.
constexpr float kNormalScroll = 1.0f;
constexpr int32_t kTickedSound = 8;
constexpr int32_t kClearedSound = 9;
constexpr int32_t kBackToOptions = 1;

// Compares the control's own type before the cast, so a missing control and one of another type
// both give null. Callers test the pointer and skip that control.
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

// The number of states is set before the state, as the position is counted on a scale of
// OPTION_SLIDER_STATES.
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

// A muted layer's slider cannot be moved. The layer indexes SOUND_LAYER_SLIDERS unchecked, so it
// must be below SOUND_LAYER_COUNT.
void GameOptionsScreen::EnableSliderOf(uint32_t layer)
{
    Z_Screen* screen = GetScreen();
    if (screen == nullptr)
        return;
    Z_Control* slider = screen->FindControl(SOUND_LAYER_SLIDERS[layer]);
    if (GameOptionsValues::IsLayerMuted(layer))
        screen->DisableControl(slider);
    else
        screen->EnableControl(slider);
}

void GameOptionsScreen::ShowValues()
{
    // Unlike the sliders below, this one keeps the state count it was loaded with. OnSliderMoved
    // converts back with the same count, so both directions have to use GetStateCount.
    if (Z_StateButton* speed = Slider(*this, GAME_OPTIONS_SPEED))
        speed->SetState(GameOptionsValues::SpeedToState(gGameOptions.GetGameSpeed(), speed->GetStateCount()));
    if (Z_CheckBox* scroll = Check(*this, GAME_OPTIONS_SCROLL))
        scroll->m_Checked = gGameOptions.GetScrollSpeed() > kNormalScroll ? 1 : 0;
    // Rows are added in the order of DIFFICULTY_TEXTS, so the difficulty number serves as the row.
    // Each row also carries its text id, from which OnComboChanged finds the difficulty again.
    if (Z_ComboBox* difficulty = Combo(*this, GAME_OPTIONS_DIFFICULTY)) {
        difficulty->Clear();
        for (uint32_t text : DIFFICULTY_TEXTS)
            difficulty->AddItem(LobbyText(text), text);
        difficulty->SetSelection(gGameOptions.GetDifficulty());
    }
    for (uint32_t layer = 0; layer < SOUND_LAYER_COUNT; ++layer) {
        if (Z_CheckBox* mute = Check(*this, SOUND_LAYER_MUTES[layer]))
            mute->m_Checked = GameOptionsValues::IsLayerMuted(layer) ? 1 : 0;
        SetSlider(*this, SOUND_LAYER_SLIDERS[layer], GameOptionsValues::PositionOf(GameOptionsValues::GetLayerVolume(layer)));
    }
    SetSlider(*this, GAME_OPTIONS_BRIGHTNESS, GameOptionsValues::BrightnessToPosition(gGameOptions.GetBrightness()));
}

// Lists the display choices and notes the resolution row in the snapshot, where Apply later looks
// to see whether the player picked another.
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
    // The row noted by FillDisplayLists has to outlive the new snapshot, so it is set aside and
    // put back. The order matters: the lists must be filled before this line.
    const int32_t resolution = m_Snapshot.resolution;
    m_Snapshot = TakeSnapshot();
    m_Snapshot.resolution = resolution;
}

void GameOptionsScreen::OnInputLive()
{
    for (uint32_t layer = 0; layer < SOUND_LAYER_COUNT; ++layer)
        EnableSliderOf(layer);
}

// Reached from the drag callback and from OnClick. While the screen opens or closes, reports are
// ignored, so that setting up the controls cannot overwrite the options.
void GameOptionsScreen::OnSliderMoved(Z_Control* control)
{
    if (control == nullptr || control->GetType() != ZCT_STATEBUTTON || IsOpening() || IsClosing())
        return;
    const Z_StateButton* s = static_cast<const Z_StateButton*>(control);
    const uint32_t state = s->GetState();
    // Sound layers take a fraction: state 50 becomes 0.5. Speed and brightness convert the raw
    // state themselves.
    const float fraction = static_cast<float>(state) / 100.0f;
    switch (control->GetId()) {
    case GAME_OPTIONS_SPEED:
        gGameOptions.SetGameSpeed(GameOptionsValues::StateToSpeed(state, s->GetStateCount()));
        FollowSpeedInDefaultProfile();
        return;
    case GAME_OPTIONS_BRIGHTNESS:
        gGameOptions.SetBrightness(GameOptionsValues::PositionToBrightness(state));
        return;
    default:
        break;
    }
    GameOptionsValues::ApplyLayerSlider(control->GetId(), fraction);
}

// The box already holds its new state here, so the sound and the option both follow m_Checked.
void GameOptionsScreen::OnToggled(Z_Control* control)
{
    if (control == nullptr || control->GetType() != ZCT_CHECKBOX || IsOpening() || IsClosing())
        return;
    const uint32_t checked = static_cast<Z_CheckBox*>(control)->m_Checked;
    SoundManager::PlayUISound(-1, checked ? kTickedSound : kClearedSound, 1);
    if (control->GetId() == GAME_OPTIONS_SCROLL) {
        gGameOptions.SetScrollSpeed(GameOptionsValues::ScrollSpeedOf(checked));
        return;
    }
    for (uint32_t layer = 0; layer < SOUND_LAYER_COUNT; ++layer) {
        if (control->GetId() != SOUND_LAYER_MUTES[layer])
            continue;
        GameOptionsValues::SetLayerMute(layer, checked ? 1 : 0);
        // Comes after SetLayerMute because it reads the mute state back to decide whether the
        // slider is enabled.
        EnableSliderOf(layer);
    }
}

// Difficulty is the one list that acts at once; the resolution and detail lists are read in Apply.
void GameOptionsScreen::OnComboChanged(Z_Control* control)
{
    if (control == nullptr || control->GetId() != GAME_OPTIONS_DIFFICULTY || IsOpening() || IsClosing())
        return;
    Z_ComboBox* combo = static_cast<Z_ComboBox*>(control);
    // With nothing selected the row would be negative and no valid index for GetItemValue, so the
    // first row is chosen.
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
        // A click on a slider arrives here by its id. Other ids are harmless, since OnSliderMoved
        // turns away null and controls that are not state buttons.
        OnSliderMoved(Find(id));
        break;
    }
}

void GameOptionsScreen::OnCancel()
{
    Cancel();
}

// The action code is not looked at; the options menu opens whatever it is.
void GameOptionsScreen::OnAction(int32_t)
{
    OptionsMenu::Get().Open();
}

// Static, so the resolution row is fetched from the shared instance; the other values come from
// GameOptionsValues.
GameOptionsSnapshot GameOptionsScreen::TakeSnapshot()
{
    GameOptionsSnapshot s = GameOptionsValues::TakeSnapshot();
    s.resolution = Get().m_Snapshot.resolution;
    return s;
}

void GameOptionsScreen::Apply()
{
    Z_Screen* screen = GetScreen();
    if (Z_ComboBox* resolution = Combo(*this, GAME_OPTIONS_RESOLUTION)) {
        const int32_t choice = Application().ResolutionChoice(screen, resolution);
        // The display is touched only for a valid row that differs from the recorded one. If row 2
        // was recorded and row 4 is picked, row 4 is recorded once the change succeeds, and a
        // second Apply does nothing. After a failed change row 2 stays recorded, so the next Apply
        // tries again.
        if (choice >= 0 && choice != m_Snapshot.resolution && Application().ApplyResolutionChoice(choice)) {
            InterfaceManager::RefreshAfterVideoChange();
            m_Snapshot.resolution = choice;
        }
    }
    if (Z_ComboBox* detail = Combo(*this, GAME_OPTIONS_DETAIL))
        DetailLevelList::Apply(detail);
    // From here on Cancel returns to the applied values, not to those the screen opened with.
    m_Snapshot = TakeSnapshot();
    GameOptionsValues::StoreLayerVolumes();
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
    // Moving the speed slider has already rewritten the default profile, so undoing the speed must
    // rewrite it again. Opened at speed 4, moved to 6 and cancelled, the speeds differ and the
    // profile follows back to 4; with the speed unchanged it is left alone.
    const uint32_t speed = gGameOptions.GetGameSpeed();
    GameOptionsValues::Restore(m_Snapshot);
    if (gGameOptions.GetGameSpeed() != speed)
        FollowSpeedInDefaultProfile();
    RequestClose(kBackToOptions);
}

// Returns 0 before anything is hooked up or registered if the screen cannot be loaded.
int32_t CreateGameOptions()
{
    GameOptionsScreen& options = GameOptionsScreen::Get();
    if (!options.LoadById(SCREEN_GAME_OPTIONS))
        return 0;
    SetLabelText(options.GetScreen(), GAME_OPTIONS_TITLE, LobbyText(GAME_OPTIONS_TITLE_TEXT));
    // The callback captures nothing and finds the screen through Get().
    options.GetScreen()->m_Callbacks.stateDragged = [](Z_Control* c, Z_Screen*) -> int {
        GameOptionsScreen::Get().OnSliderMoved(c);
        return 0;
    };
    FrontEndScreens::Register(SCREEN_GAME_OPTIONS, &options);
    return 1;
}
