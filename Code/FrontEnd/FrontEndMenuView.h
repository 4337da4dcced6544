// FrontEndMenuView: the front end's side of the in-game interface's menu view
// (MenuView): the program's one message box and the tutorials' start. The application installs it at
// start-up.
#pragma once

#include "Interface/MenuView.h"

class FrontEndMenuView : public MenuView
{
public:
    bool ShowMessageBox(int32_t kind, int32_t layered, const Z_String& text, MenuBoxAnswer answer,
                        void* user) override;
    int32_t StartTutorial(int32_t index) override;
};
