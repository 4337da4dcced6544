// MenuView: the one door from the in-game interface to the menus above it
// (the front end). The console's panels and key commands ask through the
// installed view, synchronously, where they need it: the program's message
// box, the start of a tutorial (the tutorial menus' next and again), and
// the start flow's two steps that belong to the menus: the main menu built
// and shown alone on the menu stack, and the lobby entered for a network
// game the command line asked for.
//
// The front end's FrontEndMenuView is installed at start-up; until then, and
// in programs without the menus, a view answers as a program with no menus
// would (no box is shown, no tutorial starts, and the program log says so).
#pragma once

#include <cstdint>

#include "z_standard/Z_String.h"

// Message-box kinds and the answer the panels use.
constexpr int32_t MENU_BOX_PLAIN = 0;
constexpr int32_t MENU_BOX_QUESTION = 4;
constexpr int32_t MENU_BOX_YES = 2;

typedef void (*MenuBoxAnswer)(int32_t result, void* user);

class MenuView
{
public:
    virtual ~MenuView() = default;
    // Shows the message box of the kind (layered: over the menu screens)
    // with the text; the answer goes to the function, if any, once the box
    // has closed. False, nothing shown, while a box is open or when there is
    // none.
    virtual bool ShowMessageBox(int32_t kind, int32_t layered, const Z_String& text, MenuBoxAnswer answer,
                                void* user) = 0;
    // Starts tutorial 0..3 as the single-player menu does; 1 when the start
    // was set in motion.
    virtual int32_t StartTutorial(int32_t index) = 0;
    // The main menu built (without its opening animation when the splash
    // was skipped for a launch from the command line) and alone on the menu
    // stack, under the front end's cursor. False when there is no menu.
    virtual bool ShowMainMenu(int32_t skipIntro) = 0;
    // The command line's network game: host (game type 1) or join (2) a
    // session and show its staging room over the main menu, placed aside.
    // False when nothing was started.
    virtual bool LaunchNetworkGame(int32_t gameType) = 0;
};

// The installed view.
MenuView& Menus();
// Installs a view (null: the one without menus again). The caller keeps it
// alive.
void InstallMenuView(MenuView* view);

// Installs a view for its own lifetime, then puts back the one before.
class ScopedMenuView
{
public:
    explicit ScopedMenuView(MenuView* view) : m_Previous(&Menus()) { InstallMenuView(view); }
    ~ScopedMenuView() { InstallMenuView(m_Previous); }
    ScopedMenuView(const ScopedMenuView&) = delete;
    ScopedMenuView& operator=(const ScopedMenuView&) = delete;

private:
    MenuView* m_Previous;
};
