/*
 * Runs the single-player and tutorial menus and starts tutorial levels. A click that leaves a menu
 * hands an action code to RequestClose, and OnAction turns that code into the next screen or the
 * way back to the main menu. Tutorials take another path: StartTutorial fills the shared game
 * options and set-up, then changes the application state. Both menus are made once and kept in
 * static pointers until DestroySinglePlayerMenu.
 */
#include "FrontEnd/SinglePlayerMenu.h"

#include "FrontEnd/FrontEndScreens.h"
#include "FrontEnd/MainMenu.h"
#include "FrontEnd/MenuScreen.h"
#include "FrontEnd/MessageBoxScreen.h"
#include "FrontEnd/SettingsTexts.h"
#include "FrontEnd/SkirmishSetup.h"
#include "Game/AppState.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "z_standard/Z_File.h"

namespace {

constexpr uint32_t kSingleBack = 368;
constexpr uint32_t kSingleTutorials = 438;
constexpr uint32_t kSingleSkirmish = 439;
constexpr uint32_t kSingleCampaign = 441;
constexpr uint32_t kTutorialButtons[4] = {7, 8, 9, 10};
constexpr uint32_t kTextNotAvailable = 326;
constexpr uint32_t kTextTutorialMissing = 327;

enum : int32_t { SINGLE_ACTION_BACK, SINGLE_ACTION_SKIRMISH, SINGLE_ACTION_TUTORIALS };

void ShowMenuMessage(uint32_t text)
{
    if (MessageBoxScreen::SetKind(0, 1)) {
        MessageBoxScreen::SetText(SettingsTexts::Text(text));
        MessageBoxScreen::Show();
    }
}

class SinglePlayerMenuScreen : public MenuScreen
{
public:
    SinglePlayerMenuScreen() { m_LogName = "single-player menu"; }
    bool Create()
    {
        if (!LoadById(SCREEN_SINGLE_PLAYER))
            return false;
        for (uint32_t id : {kSingleTutorials, kSingleSkirmish, kSingleCampaign})
            FitButtonToText(Find(id));
        // Registered after the load has succeeded, so a screen that failed to load is not there
        // for FrontEndScreens to open.
        FrontEndScreens::Register(SCREEN_SINGLE_PLAYER, this);
        return true;
    }

protected:
    void OnClick(uint32_t id) override
    {
        // Cleared before the choice is handled, so values from an earlier game do not carry over.
        gGameSetup.Reset();
        switch (id) {
        case kSingleBack:
            RequestClose(SINGLE_ACTION_BACK);
            break;
        case kSingleSkirmish:
            // Set before the skirmish screen opens, because its OnOpen reads the flag to choose
            // between a fresh set-up and the kept one.
            SkirmishSetup::SetInitFromProfile(true);
            RequestClose(SINGLE_ACTION_SKIRMISH);
            break;
        case kSingleTutorials:
            RequestClose(SINGLE_ACTION_TUTORIALS);
            break;
        // The menu stays open behind the message: no close is requested.
        case kSingleCampaign:
            ShowMenuMessage(kTextNotAvailable);
            break;
        default:
            break;
        }
    }
    void OnCancel() override { RequestClose(SINGLE_ACTION_BACK); }
    void OnAction(int32_t action) override
    {
        switch (action) {
        case SINGLE_ACTION_SKIRMISH:
            FrontEndScreens::Open(SCREEN_SKIRMISH_SETUP);
            break;
        case SINGLE_ACTION_TUTORIALS:
            FrontEndScreens::Open(SCREEN_TUTORIALS);
            break;
        // Back lands here, as does any code without a case of its own.
        default:
            MainMenu::BeginTransition(Now(), MAIN_MENU_ITEM_NEW_GAME, 0);
            break;
        }
    }
};

class TutorialMenuScreen : public MenuScreen
{
public:
    TutorialMenuScreen() { m_LogName = "tutorial menu"; }
    bool Create()
    {
        if (!LoadById(SCREEN_TUTORIALS))
            return false;
        for (uint32_t id : kTutorialButtons)
            FitButtonToText(Find(id));
        FrontEndScreens::Register(SCREEN_TUTORIALS, this);
        return true;
    }

protected:
    void OnClick(uint32_t id) override
    {
        // Must precede StartTutorial, which writes its level and mission into the same set-up.
        gGameSetup.Reset();
        // The button's place in the list is the tutorial index: button 9 gives n = 2, which starts
        // "Drill 3".
        for (int32_t n = 0; n < 4; ++n)
            if (id == kTutorialButtons[n]) {
                StartTutorial(n);
                return;
            }
        if (id == kSingleBack)
            RequestClose(SINGLE_ACTION_BACK);
    }
    void OnCancel() override { RequestClose(SINGLE_ACTION_BACK); }
    void OnAction(int32_t) override { MainMenu::BeginTransition(Now(), MAIN_MENU_ITEM_NEW_GAME, 0); }
};

SinglePlayerMenuScreen* sSinglePlayer = nullptr;
TutorialMenuScreen* sTutorials = nullptr;

}  // namespace

int32_t CreateSinglePlayerMenu()
{
    // A failed load is not retried: the object stays, its screen is null, and later calls return 0
    // again.
    if (sSinglePlayer == nullptr) {
        sSinglePlayer = new SinglePlayerMenuScreen();
        sSinglePlayer->Create();
        CreateSkirmishSetup();
        CreateTutorialMenu();
    }
    return sSinglePlayer->GetScreen() != nullptr ? 1 : 0;
}

int32_t CreateTutorialMenu()
{
    if (sTutorials == nullptr) {
        sTutorials = new TutorialMenuScreen();
        sTutorials->Create();
    }
    return sTutorials->GetScreen() != nullptr ? 1 : 0;
}

void DestroySinglePlayerMenu()
{
    // Cleared pointers let the next Create call build the menus anew.
    delete sSinglePlayer;
    sSinglePlayer = nullptr;
    delete sTutorials;
    sTutorials = nullptr;
    DestroySkirmishSetup();
}

int32_t StartTutorial(int32_t index)
{
    if (index < 0 || index > 3)
        return 0;
    const Z_String file("Drill %d.kdk", index + 1);
    Z_String path(Z_GetStartupDirectory());
    path += u"\\Levels\\";
    path += file;
    if (!Z_FileExists(path)) {
        // A missing level would end the program at the level start.
        ShowMenuMessage(kTextTutorialMissing);
        return 0;
    }
    // Everything about the level is set before the state change below, which starts the load.
    gGameOptions.SetGameMode(GAME_MODE_TUTORIAL);
    gGameSetup.GameType = GAME_TYPE_SINGLE_PLAYER;
    gGameSetup.m_PlaceLevelObjects = 1;
    gGameSetup.m_MissionIndex = index;
    gGameSetup.m_MapName = file;
    gGameSetup.m_ScriptName = Z_String("Drill %d", index + 1);
    const int32_t state = GetAppState();
    SetAppState(state == APP_STATE_IN_GAME || state == APP_STATE_IN_GAME_MENU ? APP_STATE_RELOAD
                                                                              : APP_STATE_LOAD_LEVEL);
    return 1;
}
