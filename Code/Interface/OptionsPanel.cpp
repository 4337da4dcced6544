/*
 * Shows the game options in the panel's controls and writes changes back, keeping a snapshot in
 * m_Revert to undo them. Sliders, check boxes and the difficulty act as soon as they are used,
 * while resolution and detail level wait for Apply. OnOpened fills the controls and then takes the
 * snapshot; Apply takes a new one, so Cancel goes back to the last Apply rather than to the
 * opening. The input handlers do nothing while the panel is opening or closing.
 */
#include "Interface/OptionsPanel.h"

#include "Audio/SoundManager.h"
#include "Interface/ApplicationView.h"
#include "Interface/DetailLevelList.h"
#include "Interface/GameCamera.h"
#include "Interface/InterfaceManager.h"
#include "Interface/MenuView.h"
#include "NetGame/LobbyCommands.h"
#include "Platform/PlatWindow.h"
#include "Game/GameOptions.h"
#include "Game/TurnClock.h"
#include "Game/GlobalObjects.h"
#include "Game/FrontEndText.h"
#include "gui/Z_CheckBox.h"
#include "gui/Z_ComboBox.h"
#include "gui/Z_StateButton.h"

namespace {

constexpr int32_t kSwitchedOn = 8;
constexpr int32_t kSwitchedOff = 9;
constexpr uint32_t kPanelMessage = 326;

// Gives null for a missing control or another type, so callers simply skip it. The cast relies on
// the caller naming the type constant that belongs to T.
template <typename T>
T* As(Z_Control* c, int32_t type)
{
    return c != nullptr && c->GetType() == type ? static_cast<T*>(c) : nullptr;
}

uint32_t Hundredths(float fraction)
{
    const float p = fraction * 100.0f + 0.5f;
    return p <= 0.0f ? 0u : (p >= 100.0f ? 100u : static_cast<uint32_t>(p));
}

}  // namespace

// A muted layer has its slider disabled. The layer indexes SOUND_LAYER_SLIDERS unchecked, so it
// must be below SOUND_LAYER_COUNT.
void OptionsPanel::EnableVolumeOf(uint32_t layer)
{
    Enable(Find(SOUND_LAYER_SLIDERS[layer]), GameOptionsValues::IsLayerMuted(layer) == 0);
}

void OptionsPanel::ShowValues()
{
    if (auto* speed = As<Z_StateButton>(Find(GAME_OPTIONS_SPEED), ZCT_STATEBUTTON))
        speed->SetState(GameOptionsValues::SpeedToState(gGameOptions.GetGameSpeed(), speed->GetStateCount()));
    // The box knows two speeds, so any value above the lower one shows as ticked.
    if (auto* scroll = As<Z_CheckBox>(Find(GAME_OPTIONS_SCROLL), ZCT_CHECKBOX))
        scroll->m_Checked = gGameOptions.GetScrollSpeed() > GameOptionsValues::ScrollSpeedOf(0) ? 1 : 0;
    if (auto* difficulty = As<Z_ComboBox>(Find(GAME_OPTIONS_DIFFICULTY), ZCT_COMBOBOX)) {
        // Cleared first because this method runs again after each Apply and would otherwise add
        // the entries twice. The difficulty is used directly as the index, so DIFFICULTY_TEXTS
        // must be in difficulty order.
        difficulty->Clear();
        for (uint32_t text : DIFFICULTY_TEXTS)
            difficulty->AddItem(LobbyText(text), text);
        difficulty->SetSelection(gGameOptions.GetDifficulty());
    }
    Z_Screen* s = GetScreen();
    if (auto* resolution = As<Z_ComboBox>(Find(GAME_OPTIONS_RESOLUTION), ZCT_COMBOBOX)) {
        Application().ListResolutions(s, resolution);
        m_Revert.resolution = Application().ResolutionChoice(s, resolution);
    }
    if (auto* detail = As<Z_ComboBox>(Find(GAME_OPTIONS_DETAIL), ZCT_COMBOBOX))
        DetailLevelList::Fill(detail, Z_GetTextTable(gFrontEndText));
    if (auto* brightness = As<Z_StateButton>(Find(GAME_OPTIONS_BRIGHTNESS), ZCT_STATEBUTTON)) {
        brightness->SetStateCount(OPTION_SLIDER_STATES);
        brightness->SetState(GameOptionsValues::BrightnessToPosition(gGameOptions.GetBrightness()));
    }
    for (uint32_t layer = 0; layer < SOUND_LAYER_COUNT; ++layer) {
        if (auto* mute = As<Z_CheckBox>(Find(SOUND_LAYER_MUTES[layer]), ZCT_CHECKBOX))
            mute->m_Checked = GameOptionsValues::IsLayerMuted(layer) ? 1 : 0;
        if (auto* volume = As<Z_StateButton>(Find(SOUND_LAYER_SLIDERS[layer]), ZCT_STATEBUTTON)) {
            volume->SetStateCount(OPTION_SLIDER_STATES);
            // The state is a percentage, which ApplySlider divides by 100 again: volume 0.75 shows
            // as 75 and reads back as 0.75.
            volume->SetState(Hundredths(GameOptionsValues::GetLayerVolume(layer)));
        }
    }
}

void OptionsPanel::OnOpened()
{
    m_SpeedChanged = false;
    ShowValues();
    // ShowValues has just put the current resolution choice into m_Revert, and assigning the
    // snapshot would overwrite it, so it is carried across.
    const int32_t resolution = m_Revert.resolution;
    m_Revert = GameOptionsValues::TakeSnapshot();
    m_Revert.resolution = resolution;
}

void OptionsPanel::OnSlidIn()
{
    const int32_t mode = gGameOptions.GetGameMode();
    if (mode == GAME_MODE_CAMPAIGN || mode == GAME_MODE_TUTORIAL) {
        Enable(Find(MESSAGE_BUTTON), false);
        ShowAndActivate(Find(MESSAGE_BUTTON), false);
    }
    // The display mode cannot change under the other players of a network
    // game; brightness needs a display that takes a gamma ramp.
    Enable(Find(GAME_OPTIONS_RESOLUTION), mode <= GAME_MODE_SKIRMISH);
    // The comparison relies on the order of the mode values: single-player modes must not lie
    // above GAME_MODE_SKIRMISH.
    Enable(Find(GAME_OPTIONS_SPEED), mode <= GAME_MODE_SKIRMISH);
    Enable(Find(GAME_OPTIONS_BRIGHTNESS), PlatWindowHasGammaRamp(Application().MainWindow()) != 0);
    for (uint32_t layer = 0; layer < SOUND_LAYER_COUNT; ++layer)
        EnableVolumeOf(layer);
}

void OptionsPanel::ApplySlider(Z_Control* control)
{
    auto* slider = As<Z_StateButton>(control, ZCT_STATEBUTTON);
    // A disabled slider, such as that of a muted layer, can still hold the focus but must not
    // change its option.
    if (slider == nullptr || slider->IsDisabled())
        return;
    const uint32_t state = slider->GetState();
    const float fraction = static_cast<float>(state) / 100.0f;
    switch (control->GetId()) {
    case GAME_OPTIONS_SPEED:
        gGameOptions.SetGameSpeed(GameOptionsValues::StateToSpeed(state, slider->GetStateCount()));
        // Tells Revert that the turn clock may need setting back as well as the option.
        m_SpeedChanged = true;
        ApplyGameSpeed();
        return;
    case GAME_OPTIONS_BRIGHTNESS:
        gGameOptions.SetBrightness(GameOptionsValues::PositionToBrightness(state));
        return;
    default:
        break;
    }
    // Reached by every id but speed and brightness; the control's id tells which layer the
    // fraction is for.
    GameOptionsValues::ApplyLayerSlider(control->GetId(), fraction);
}

// The focused slider takes effect when the button is let go. Brightness is left out because
// OnPointerMoved has already applied it during the drag.
void OptionsPanel::OnMouseRelease()
{
    Z_Screen* s = GetScreen();
    if (s == nullptr || IsOpening() || IsClosing())
        return;
    Z_Control* focus = s->GetFocus();
    if (focus != nullptr && focus->GetId() != GAME_OPTIONS_BRIGHTNESS)
        ApplySlider(focus);
}

void OptionsPanel::OnPointerMoved()
{
    Z_Screen* s = GetScreen();
    if (s == nullptr || IsOpening() || IsClosing())
        return;
    Z_Control* focus = s->GetFocus();
    // The pressed test keeps plain pointer movement over the panel from applying a slider that
    // merely has the focus.
    if (focus != nullptr && focus->GetId() == GAME_OPTIONS_BRIGHTNESS && focus->IsPressed())
        ApplySlider(focus);
}

void OptionsPanel::OnToggleChanged(Z_Control* control)
{
    auto* box = As<Z_CheckBox>(control, ZCT_CHECKBOX);
    if (box == nullptr || IsOpening() || IsClosing())
        return;
    SoundManager::PlayUISound(-1, box->m_Checked ? kSwitchedOn : kSwitchedOff, 1);
    if (control->GetId() == GAME_OPTIONS_SCROLL) {
        gGameOptions.SetScrollSpeed(GameOptionsValues::ScrollSpeedOf(box->m_Checked));
        return;
    }
    // Finds the layer whose mute box this is; a box that matches none has only played its sound.
    for (uint32_t layer = 0; layer < SOUND_LAYER_COUNT; ++layer) {
        if (control->GetId() != SOUND_LAYER_MUTES[layer])
            continue;
        GameOptionsValues::SetLayerMute(layer, box->m_Checked ? 1 : 0);
        EnableVolumeOf(layer);
    }
}

void OptionsPanel::OnComboSelection(Z_Control* control)
{
    auto* combo = As<Z_ComboBox>(control, ZCT_COMBOBOX);
    if (combo == nullptr || IsOpening() || IsClosing())
        return;
    // Falls back to the first entry, since a selection of -1 would turn into a huge index in the
    // cast below.
    if (combo->GetList().GetSelection() < 0)
        combo->SetSelection(0);
    // The resolution and detail lists are not acted on here; Apply reads their selection.
    if (control->GetId() != GAME_OPTIONS_DIFFICULTY)
        return;
    const uint32_t text = combo->GetList().GetItemValue(static_cast<uint32_t>(combo->GetList().GetSelection()));
    // The item's value is its text id, and the place of that id in DIFFICULTY_TEXTS is the
    // difficulty.
    for (int32_t d = 0; d < 3; ++d)
        if (DIFFICULTY_TEXTS[d] == text)
            gGameOptions.SetDifficulty(d);
}

void OptionsPanel::Apply()
{
    Z_Screen* s = GetScreen();
    if (auto* resolution = As<Z_ComboBox>(Find(GAME_OPTIONS_RESOLUTION), ZCT_COMBOBOX)) {
        const int32_t choice = Application().ResolutionChoice(s, resolution);
        // The tests run left to right, so the display mode is switched only for a valid choice
        // that differs from the current one. If the switch fails, the refresh steps below are
        // skipped.
        if (choice >= 0 && choice != m_Revert.resolution && Application().ApplyResolutionChoice(choice)) {
            InterfaceManager::RefreshAfterVideoChange();
            if (s != nullptr)
                s->UpdateLayout();
            m_Revert.resolution = choice;
            GameCamera::ApplyViewport();
        }
    }
    if (auto* detail = As<Z_ComboBox>(Find(GAME_OPTIONS_DETAIL), ZCT_COMBOBOX))
        if (detail->GetList().GetSelection() >= 0)
            DetailLevelList::Apply(detail);
    // Carried across the new snapshot as in OnOpened.
    const int32_t resolution = m_Revert.resolution;
    m_Revert = GameOptionsValues::TakeSnapshot();
    m_Revert.resolution = resolution;
    ShowValues();
    // Sliders change the volumes at once, but they are stored only here.
    GameOptionsValues::StoreLayerVolumes();
}

void OptionsPanel::Revert()
{
    if (IsOpening() || IsClosing())
        return;
    // The options must be restored first, because ApplyGameSpeed reads the speed from them.
    GameOptionsValues::Restore(m_Revert);
    if (m_SpeedChanged)
        ApplyGameSpeed();
    Close(0);
}

// The game speed of a single-player game follows the option at once (from
// the next game turn); under the other players of a network game the turns
// keep the speed the game was set up with.
void OptionsPanel::ApplyGameSpeed()
{
    if (gGameOptions.GetGameMode() <= GAME_MODE_SKIRMISH)
        GameTurnClock().SetSpeed(gGameOptions.GetGameSpeed());
}

void OptionsPanel::OnButton(uint32_t id)
{
    switch (id) {
    // Closes with neither Apply nor Revert: changes that acted at once stay, and an unapplied
    // resolution or detail choice is dropped.
    case MENU_COPY:
        Close(0);
        break;
    case GAME_OPTIONS_OK:
        Apply();
        Close(0);
        break;
    case GAME_OPTIONS_CANCEL:
        Revert();
        break;
    case GAME_OPTIONS_APPLY:
        Apply();
        // With no focus left, the next mouse release finds no slider to apply.
        if (Z_Screen* s = GetScreen())
            s->SetFocus(nullptr);
        break;
    case MESSAGE_BUTTON:
        Menus().ShowMessageBox(MENU_BOX_PLAIN, 1, LobbyText(kPanelMessage), nullptr, nullptr);
        break;
    case MUSIC_BUTTON:
        // The music panel closes back into this panel.
        if (Console::m_Panels[CONSOLE_SLOT_MUSIC] == nullptr || IsOpening() || IsClosing())
            break;
        // Closed through the console rather than with Close, since AfterClose would open the game
        // menu instead of the music panel.
        Console::CloseOptions();
        Console::ShowMusic();
        break;
    default:
        break;
    }
}

// The options panel is closed before the game menu is opened in its place; the argument is not
// used.
void OptionsPanel::AfterClose(int32_t)
{
    Console::CloseOptions();
    Console::OpenPanel(CONSOLE_PANEL_GAME_MENU, 0);
}
