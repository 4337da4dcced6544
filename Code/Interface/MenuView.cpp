/*
 * Holds the pointer through which the interface reaches the menus. It starts at a view that logs
 * each request and reports failure, and installing null returns to that view, so Menus() has an
 * object to refer to.
 */
#include "Interface/MenuView.h"

#include "Game/ProgramLog.h"

namespace {

class NoMenusView : public MenuView
{
public:
    // The answer function is not called; false alone tells the caller.
    bool ShowMessageBox(int32_t, int32_t, const Z_String& text, MenuBoxAnswer, void*) override
    {
        Z_String line("message box not shown (no menus): ");
        line += text;
        ShellLog(line);
        return false;
    }
    int32_t StartTutorial(int32_t index) override
    {
        ShellLog(Z_String("tutorial %d not started (no menus)", index + 1));
        return 0;
    }
    bool ShowMainMenu(int32_t) override
    {
        ShellLog(Z_String("main menu not shown (no menus)"));
        return false;
    }
    bool LaunchNetworkGame(int32_t gameType) override
    {
        ShellLog(Z_String("network game of type %d not started (no menus)", gameType));
        return false;
    }
};

NoMenusView sNoMenus;
MenuView* sMenuView = &sNoMenus;

}  // namespace

MenuView& Menus()
{
    return *sMenuView;
}

void InstallMenuView(MenuView* view)
{
    sMenuView = view != nullptr ? view : &sNoMenus;
}
