// Putting the console's pop-up panels over the game and taking them away:
// the interface flags, the input mode, the game clock's pause, the cursor
// and the player roster saved and restored, and the slide-in.
#include "Audio/SoundManager.h"
#include "Interface/ConsoleControls.h"
#include "Interface/InputBindings.h"
#include "Interface/InterfaceManager.h"
#include "Interface/InterfaceMouse.h"
#include "Interface/MouseCursor.h"
#include "Game/AppState.h"
#include "Game/GameClock.h"
#include "Game/GameOptions.h"
#include "Game/GlobalObjects.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"

namespace {

// Opening a panel saves what it will disturb, opens the panel's screen, hides the console, pushes
// an input mode and stops the game clock; closing undoes this. Three families share the work:
// plain modal panels, the menu-like ones that also restore cursor and roster, and the pause panel
// with its own application state. The saved values live in Console members, one set for all
// panels, so they hold the state of one opening at a time. Each pushed input mode and each pause
// has to be matched by one close.
constexpr uint32_t kSlidingFrame = 348;
constexpr float kSlideSeconds = 0.2f;
constexpr int32_t kMenuInputMode = 1;
constexpr int32_t kPauseInputMode = 6;
constexpr int32_t kPanelSound = 2;

// The entry may be null when a panel was not created, which is why the show and close functions
// test it first.
ConsolePanel* Panel(int32_t slot)
{
    return Console::m_Panels[slot];
}

Z_Screen* PanelScreen(const ConsolePanel* p)
{
    return p != nullptr ? Z_Screen::FromHandle(p->screen) : nullptr;
}

// The pause toggle the panels use: the game clock stops or runs on.
void TogglePause()
{
    // Pausing and resuming are both stamped with real time, since the game clock itself stands
    // still while paused.
    const uint32_t now = gRealTimer.GetTime();
    if (gGameClock.IsPaused())
        gGameClock.Resume(now);
    else
        gGameClock.Pause(now);
}

// Opening uses this instead of the plain toggle, so a panel opened over a paused game does not set
// the clock running.
void PauseIfRunning()
{
    if (!gGameClock.IsPaused())
        TogglePause();
}

// The panel of a kind of Console::OpenPanel.
int32_t SlotOfKind(int32_t kind)
{
    switch (kind) {
    case CONSOLE_PANEL_GAME_MENU:
        return CONSOLE_SLOT_GAME_MENU;
    case CONSOLE_PANEL_LOAD_GAME:
        return CONSOLE_SLOT_LOAD;
    case CONSOLE_PANEL_SAVE_GAME:
        return CONSOLE_SLOT_SAVE;
    case CONSOLE_PANEL_OPTIONS:
        return CONSOLE_SLOT_OPTIONS;
    case CONSOLE_PANEL_GOALS:
        return CONSOLE_SLOT_GOALS;
    case CONSOLE_PANEL_OVERWRITE_SAVE:
        return CONSOLE_SLOT_OVERWRITE;
    case CONSOLE_PANEL_GAME_SAVED:
        return CONSOLE_SLOT_GAME_SAVED;
    case CONSOLE_PANEL_TUTORIAL_COMPLETE:
        return CONSOLE_SLOT_TUTORIAL_COMPLETE;
    default:
        // No panel; OpenPanel stops on it, so a new kind needs a case here as well as in
        // OpenPanel.
        return -1;
    }
}

// The slide-in of a panel that was just shown.
void SlideIn(int32_t slot)
{
    ConsolePanel* p = Panel(slot);
    Z_Screen* s = PanelScreen(p);
    if (s == nullptr)
        return;
    s->DeactivateAll();
    Z_Control* frame = s->FindControl(kSlidingFrame);
    // These panels get the steps after the slide even when their screen has no sliding frame; the
    // others stop here without one.
    const bool stillFinishes = slot == CONSOLE_SLOT_OPTIONS || slot == CONSOLE_SLOT_TUTORIAL_COMPLETE ||
                               (slot == CONSOLE_SLOT_GAME_MENU && gGameOptions.GetGameMode() == GAME_MODE_TUTORIAL);
    if (frame == nullptr && !stillFinishes)
        return;
    if (frame != nullptr) {
        // The frame starts 3 units from its resting place along z and reaches it in 0.2 seconds.
        const Z_Vector from(p->home.x, p->home.y, p->home.z + 3.0f);
        s->MoveControl(frame, from, p->home, kSlideSeconds);
    }
    if (slot != CONSOLE_SLOT_OPTIONS)
        s->SetFocus(nullptr);
    p->in = 1;
    if (slot == CONSOLE_SLOT_OPTIONS)
        p->openedAt = gRealTimer.GetTime();
}

// Clears m_ResumeGame, so a value left from an earlier panel cannot steer how this one closes.
void ShowModal(int32_t slot)
{
    ConsolePanel* p = Panel(slot);
    if (p == nullptr)
        return;
    Console::m_ResumeGame = 0;
    ShowIf(Console::m_MenuButton, false);
    InterfaceManager::OpenScreen(Z_Screen::FromHandle(p->screen));
    InterfaceManager::SetConsoleShown(0);
    InterfaceManager::SetModalPanelOpen(1);
    InputBindings::PushMode(kMenuInputMode);
    PauseIfRunning();
}

// The slot only tells whether the panel exists: CloseScreen takes no screen, so the panel must be
// the one currently open. TogglePause sets the clock running because the panel left it paused; a
// second close would stop it again.
void CloseModal(int32_t slot)
{
    if (Panel(slot) == nullptr)
        return;
    TogglePause();
    ShowIf(Console::m_MenuButton, true);
    InterfaceManager::CloseScreen();
    InterfaceManager::SetModalPanelOpen(0);
    InterfaceManager::SetConsoleShown(1);
    InputBindings::PopMode();
}

// The in-game menu's show and the tutorial-complete panel's.
void ShowMenuLike(int32_t slot)
{
    ConsolePanel* p = Panel(slot);
    // Refused while another modal panel is open, before the saved cursor and roster state could be
    // overwritten.
    if (p == nullptr || InterfaceManager::IsModalPanelOpen())
        return;
    Console::m_CursorWasShown = MouseCursor::IsHidden() ? 0 : 1;
    Console::m_ResumeGame = 0;
    MouseCursor::SetHidden(0);
    // The roster is closed for the time of the menu, and the flag lets CloseMenuLike open it
    // again.
    if (Console::m_RosterOpen) {
        Console::m_ReopenRoster = 1;
        Console::TogglePlayerRoster();
    }
    ShowIf(Console::m_MenuButton, false);
    InterfaceMouse::CancelDrags();
    InterfaceManager::OpenScreen(Z_Screen::FromHandle(p->screen));
    InterfaceManager::SetModalPanelOpen(1);
    InterfaceManager::SetConsoleShown(0);
    InputBindings::PushMode(kMenuInputMode);
    PauseIfRunning();
}

void CloseMenuLike(int32_t slot)
{
    if (Panel(slot) == nullptr)
        return;
    TogglePause();
    // Cursor, roster and an earlier pause are restored only if m_ResumeGame was set after the
    // panel was shown, since showing clears it.
    if (Console::m_ResumeGame) {
        if (!Console::m_CursorWasShown)
            MouseCursor::SetHidden(1);
        if (Console::m_ReopenRoster) {
            Console::m_ReopenRoster = 0;
            Console::TogglePlayerRoster();
        }
        // The toggle above has just set the clock running; if it stood still before the menu came,
        // a second toggle stops it again.
        if (Console::m_ClockWasPaused) {
            InterfaceManager::SetModalPanelOpen(0);
            TogglePause();
        }
    }
    ShowIf(Console::m_MenuButton, true);
    InterfaceManager::CloseScreen();
    InterfaceManager::SetModalPanelOpen(0);
    InterfaceManager::SetConsoleShown(1);
    InputBindings::PopMode();
}

}  // namespace

void Console::OpenPanel(int32_t kind, int32_t rememberClock)
{
    // Before the game's first turn nothing is drawn: a panel would pause the
    // clock the first turn waits for, and its slide would never end.
    if (!m_PanelsEnabled || gFirstTurnPending)
        return;
    // Played before the kind is looked up, so an unknown kind is heard although no panel opens.
    SoundManager::PlayUISound(PlayerManager::GetLocalPlayer(), kPanelSound, 0);
    const int32_t slot = SlotOfKind(kind);
    if (slot < 0)
        return;
    // Must come before ShowGameMenu, which pauses the clock itself; read later, the answer would
    // always be paused.
    if (kind == CONSOLE_PANEL_GAME_MENU && rememberClock)
        m_ClockWasPaused = gGameClock.IsPaused() ? 1 : 0;
    switch (kind) {
    case CONSOLE_PANEL_GAME_MENU:
        ShowGameMenu();
        break;
    case CONSOLE_PANEL_LOAD_GAME:
        ShowLoadGame();
        break;
    case CONSOLE_PANEL_SAVE_GAME:
        ShowSaveGame();
        break;
    case CONSOLE_PANEL_OPTIONS:
        ShowOptions();
        break;
    case CONSOLE_PANEL_GOALS:
        ShowGoals();
        break;
    case CONSOLE_PANEL_OVERWRITE_SAVE:
        ShowOverwriteSave();
        break;
    case CONSOLE_PANEL_GAME_SAVED:
        ShowGameSaved();
        break;
    // Only the tutorial-complete kind gets here, as unknown kinds have already returned.
    default:
        ShowTutorialComplete();
        break;
    }
    SlideIn(slot);
}

// Lighter than the panels: the clock runs on, and neither the modal flag nor the input mode
// changes. It opens only while the console is shown, so a second call does nothing.
void Console::OpenChatEntry()
{
    ConsolePanel* p = Panel(CONSOLE_SLOT_CHAT);
    if (!InterfaceManager::IsConsoleShown() || p == nullptr)
        return;
    if (Z_Screen* s = GetScreen())
        s->SetFocus(nullptr);
    InterfaceManager::OpenScreen(Z_Screen::FromHandle(p->screen));
    InterfaceManager::SetConsoleShown(0);
}

void Console::ShowGameMenu()
{
    ShowMenuLike(CONSOLE_SLOT_GAME_MENU);
}
void Console::ShowTutorialComplete()
{
    ShowMenuLike(CONSOLE_SLOT_TUTORIAL_COMPLETE);
}
void Console::ShowQuitGame()
{
    ShowModal(CONSOLE_SLOT_QUIT);
}
void Console::ShowLoadGame()
{
    ShowModal(CONSOLE_SLOT_LOAD);
}
void Console::ShowSaveGame()
{
    ShowModal(CONSOLE_SLOT_SAVE);
}
void Console::ShowOptions()
{
    ShowModal(CONSOLE_SLOT_OPTIONS);
}
void Console::ShowGoals()
{
    ShowModal(CONSOLE_SLOT_GOALS);
}
void Console::ShowGameSaved()
{
    ShowModal(CONSOLE_SLOT_GAME_SAVED);
}
void Console::ShowOverwriteSave()
{
    ShowModal(CONSOLE_SLOT_OVERWRITE);
}
void Console::ShowRestartMission()
{
    ShowModal(CONSOLE_SLOT_RESTART);
}
void Console::ShowMusic()
{
    ShowModal(CONSOLE_SLOT_MUSIC);
}

void Console::ShowPause()
{
    ConsolePanel* p = Panel(CONSOLE_SLOT_PAUSE);
    if (p == nullptr)
        return;
    m_ResumeGame = 0;
    // When the application is already in the menu state, the saved values stay and no second mode
    // is pushed. Saving again would record the panel's own pause, and the extra mode would be left
    // over after the single pop in ClosePause.
    if (GetAppState() != APP_STATE_IN_GAME_MENU) {
        m_CursorWasShown = MouseCursor::IsHidden() ? 0 : 1;
        m_ClockWasPaused = gGameClock.IsPaused() ? 1 : 0;
        InputBindings::PushMode(kPauseInputMode);
    }
    PauseIfRunning();
    SetAppState(APP_STATE_IN_GAME_MENU);
    InterfaceManager::SetModalPanelOpen(1);
    InterfaceManager::SetDisplayMode(INTERFACE_MODE_MENU);
    InterfaceManager::SetConsoleShown(0);
    InterfaceManager::SetCursor(26);
    InterfaceManager::OpenScreen(Z_Screen::FromHandle(p->screen));
}

void Console::CloseGameMenu()
{
    CloseMenuLike(CONSOLE_SLOT_GAME_MENU);
}
void Console::CloseTutorialComplete()
{
    CloseMenuLike(CONSOLE_SLOT_TUTORIAL_COMPLETE);
}
void Console::CloseQuitGame()
{
    CloseModal(CONSOLE_SLOT_QUIT);
}
void Console::CloseLoadGame()
{
    CloseModal(CONSOLE_SLOT_LOAD);
}
void Console::CloseSaveGame()
{
    CloseModal(CONSOLE_SLOT_SAVE);
}
void Console::CloseOptions()
{
    CloseModal(CONSOLE_SLOT_OPTIONS);
}
void Console::CloseGoals()
{
    CloseModal(CONSOLE_SLOT_GOALS);
}
void Console::CloseRestartMission()
{
    CloseModal(CONSOLE_SLOT_RESTART);
}

// When the game is to resume, it closes by the game menu's path, which also brings back cursor,
// roster and an earlier pause; otherwise it closes as a plain modal panel.
void Console::CloseOverwriteSave()
{
    if (Panel(CONSOLE_SLOT_OVERWRITE) == nullptr)
        return;
    if (m_ResumeGame)
        CloseGameMenu();
    else
        CloseModal(CONSOLE_SLOT_OVERWRITE);
}

void Console::CloseGameSaved()
{
    if (Panel(CONSOLE_SLOT_GAME_SAVED) != nullptr)
        CloseGameMenu();
}

// Unlike CloseModal, it leaves the modal flag and the console's shown flag as they are.
void Console::CloseMusic()
{
    if (Panel(CONSOLE_SLOT_MUSIC) == nullptr)
        return;
    TogglePause();
    ShowIf(m_MenuButton, true);
    InterfaceManager::CloseScreen();
    InputBindings::PopMode();
}

void Console::ClosePause()
{
    if (Panel(CONSOLE_SLOT_PAUSE) == nullptr)
        return;
    // The clock is stopped here, so toggling sets it running; a game already paused before the
    // panel is left paused.
    if (!m_ClockWasPaused)
        TogglePause();
    if (!m_CursorWasShown)
        MouseCursor::SetHidden(1);
    InterfaceManager::CloseScreen();
    InterfaceManager::SetModalPanelOpen(0);
    InterfaceManager::SetConsoleShown(1);
    InterfaceManager::SetDisplayMode(INTERFACE_MODE_GAME);
    SetAppState(APP_STATE_IN_GAME);
    InputBindings::PopMode();
}
