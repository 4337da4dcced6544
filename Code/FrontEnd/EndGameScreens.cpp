/*
 * Puts the screen that fits the finished game on the menu stack, then switches the display to the
 * menus and the front-end pointer.
 */
#include "FrontEnd/EndGameScreens.h"

#include "FrontEnd/EndOfMissionMenu.h"
#include "FrontEnd/StatisticsScreen.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Interface/InterfaceManager.h"
#include "Interface/MouseCursor.h"

namespace {

constexpr int32_t kFrontEndPointer = 23;
uint32_t sEndGameScreens = 0;

}  // namespace

void ShowEndGameScreens()
{
    ++sEndGameScreens;
    ScreenStack& menus = InterfaceManager::GetStack(INTERFACE_MODE_MENU);
    // A skirmish can have the single-player game type too, so the game mode has to tell it from a
    // mission.
    if (gGameSetup.GameType != GAME_TYPE_SINGLE_PLAYER || gGameOptions.GetGameMode() == GAME_MODE_SKIRMISH) {
        menus.Push(ShowStatisticsScreen());
    } else {
        menus.Clear();
        menus.Push(ShowEndOfMissionMenu());
    }
    InterfaceManager::SetDisplayMode(INTERFACE_MODE_MENU);
    MouseCursor::Show(kFrontEndPointer);
}

uint32_t GetEndGameScreenCount()
{
    return sEndGameScreens;
}
