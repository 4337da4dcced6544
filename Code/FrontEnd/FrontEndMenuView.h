// FrontEndMenuView: the front end's side of the in-game interface's menu view
// (MenuView): the program's one message box, the tutorials' start, the
// main menu of the start flow and the command line's network game. The
// application installs it at start-up.
#pragma once

#include "Interface/MenuView.h"

class FrontEndMenuView : public MenuView
{
public:
    bool ShowMessageBox(int32_t kind, int32_t layered, const Z_String& text, MenuBoxAnswer answer,
                        void* user) override;
    int32_t StartTutorial(int32_t index) override;
    bool ShowMainMenu(int32_t skipIntro) override;
    bool LaunchNetworkGame(int32_t gameType) override;
};
