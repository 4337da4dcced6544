/*
 * Hands each menu request of the in-game interface straight to the front end's screens and keeps
 * no state of its own.
 */
#include "FrontEnd/FrontEndMenuView.h"

#include "FrontEnd/GameBrowser.h"
#include "FrontEnd/Lobby.h"
#include "FrontEnd/MainMenu.h"
#include "FrontEnd/MessageBoxScreen.h"
#include "FrontEnd/SinglePlayerMenu.h"

bool FrontEndMenuView::ShowMessageBox(int32_t kind, int32_t layered, const Z_String& text, MenuBoxAnswer answer,
                                      void* user)
{
    // A refused kind ends here, before the text and callback are touched.
    if (!MessageBoxScreen::SetKind(kind, layered))
        return false;
    MessageBoxScreen::SetText(text);
    MessageBoxScreen::SetCallback(answer, user);
    MessageBoxScreen::Show();
    return true;
}

int32_t FrontEndMenuView::StartTutorial(int32_t index)
{
    // Without the leading :: the name would find this method and call itself forever.
    return ::StartTutorial(index);
}

bool FrontEndMenuView::ShowMainMenu(int32_t skipIntro)
{
    if (skipIntro)
        MainMenu::SetPlayIntro(0);
    Lobby::WithdrawRooms();
    GameBrowser::Withdrawn();
    MainMenu::Enter();
    return true;
}

bool FrontEndMenuView::LaunchNetworkGame(int32_t gameType)
{
    return Lobby::LaunchFromCommandLine(gameType);
}
