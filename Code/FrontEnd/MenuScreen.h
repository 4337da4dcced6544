// The base of every front-end menu screen: it loads the screen's file, keeps
// the screen's callbacks, and follows the menu conventions every menu page
// shares:
// - opening shows every control, clears the focus and fades the drawn
//   controls in over 0.4 s; input stays dead until 400 ms after the open,
//   then every control is activated (OnInputLive may narrow that down);
// - a close request (Back, Escape, or a button that leads elsewhere) is
//   ignored while the screen opens or closes; otherwise every control is
//   deactivated and the drawn controls fade out over 0.1 s; 100 ms after the
//   request the screen leaves the menu stack and its pending action runs
//   (OnAction: push the next screen, or return to the main menu);
// - every click on a button plays interface sound 12 first;
// - at load every control gets depth 0.5 + 0.0002 x its layer (the draw
//   group of its screen-file record).
//
// A screen derives from MenuScreen, loads its file in its creation function
// (LoadById or LoadPath), and is opened with Open. Times are the tick count
// of the platform clock (the menu stack's time), so tests drive it with the
// fake clock.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/Z_Screen.h"
#include "z_standard/Z_String.h"

class MenuScreen
{
public:
    // Opening fade and the delay before input is live; closing fade and the
    // delay before the pending action (ms).
    static constexpr uint32_t OPEN_DELAY_MS = 400;
    static constexpr uint32_t CLOSE_DELAY_MS = 100;
    static constexpr float OPEN_FADE_SECONDS = 0.4f;
    static constexpr float CLOSE_FADE_SECONDS = 0.1f;
    // The interface sound of a click.
    static constexpr int32_t CLICK_SOUND = 12;

    MenuScreen();
    virtual ~MenuScreen();
    MenuScreen(const MenuScreen&) = delete;
    MenuScreen& operator=(const MenuScreen&) = delete;

    // Loads the screen of the front end's id (FrontEndScreens.h) or of a path
    // below the start-up folder, installs the callbacks and sets every
    // control's depth from its layer; false when the file does not load (the
    // screen then stays empty and every operation on it does nothing).
    bool LoadById(int32_t screenId);
    bool LoadPath(const Z_String& path);
    // Takes a screen the caller loaded (tests load theirs from a scratch
    // folder); false for a handle that names no screen.
    bool Attach(Z_ScreenHandle handle);
    // Lets go of the screen (its callbacks are cleared while it is still
    // cached); the next load takes a fresh one.
    void Detach();
    // Every menu screen object lets go of its screen (before the screen
    // cache is emptied, so that none keeps a handle to a screen that is gone
    // and may later name another).
    static void DetachAll();

    Z_Screen* GetScreen() const;
    Z_ScreenHandle GetHandle() const { return m_Handle; }
    // The control of the id; null when the screen or the control is missing.
    Z_Control* Find(uint32_t id) const;
    // The name the log gives the screen ("single-player menu").
    const char* GetLogName() const { return m_LogName; }

    // Pushes the screen on the menu stack; false when it is not loaded or
    // the stack refuses it.
    bool Open();
    bool IsOpen() const;
    bool IsOpening() const { return m_Opening; }
    bool IsClosing() const { return m_Closing; }
    // A close request with the screen's own action number; false (nothing
    // happens) while the screen opens or closes or is not open.
    bool RequestClose(int32_t action);

    // The screen's callbacks, also called by tests that drive a screen
    // without a stack. A screen that is no menu page (the main menu) takes
    // over the open and frame steps.
    virtual void HandleOpen(uint32_t now);
    virtual void HandleFrame(uint32_t now);
    void HandleClick(Z_Control* control);
    void HandleCancel();

protected:
    // Screen-specific set-up of the open, after the controls were shown.
    virtual void OnOpen() {}
    // The inputs come alive (400 ms after the open); the base activated
    // every control before.
    virtual void OnInputLive() {}
    // Every frame after the convention steps.
    virtual void OnFrame(uint32_t /*now*/) {}
    // A button was clicked (the click sound already played).
    virtual void OnClick(uint32_t /*id*/) {}
    // Escape; by default nothing.
    virtual void OnCancel() {}
    // The pending action of a close request, after the screen left the stack.
    virtual void OnAction(int32_t /*action*/) {}
    virtual void OnComboChanged(Z_Control* /*combo*/) {}
    virtual void OnListSelected(Z_Control* /*list*/) {}
    virtual void OnToggled(Z_Control* /*control*/) {}
    virtual void OnPointerMoved(float /*x*/, float /*y*/) {}
    // The left button went up at the point (fractions of the screen).
    virtual void OnLeftUp(float /*x*/, float /*y*/) {}
    virtual void OnClosed() {}

    // The tick of the platform clock that the menu stack runs on.
    static uint32_t Now();
    // Fades every drawn control between the alphas.
    void FadeDrawn(float from, float to, float seconds);
    // Re-sorts the draw lists, and the input list with them.
    void SortLists();
    // Logs the live screen and its active controls' ids (the end-to-end
    // test checks screens by them).
    void LogLive() const;

    const char* m_LogName = "menu screen";
    // Controls that keep the depth of their screen record.
    std::vector<uint32_t> m_KeepDepth;

private:
    void Install();
    static MenuScreen* Of(Z_Screen* screen);

    Z_ScreenHandle m_Handle = nullptr;
    bool m_Opening = false;
    bool m_Closing = false;
    uint32_t m_Tick = 0;
    int32_t m_PendingAction = -1;
};

// Sets a control's width to its text's width plus both margins and 0.02; a
// centred control (alignment 0) stays centred, a right-aligned one (2) keeps
// its right edge. A missing control, or one without text, is left alone.
void FitButtonToText(Z_Control* control);

// The depth of a menu control of the layer.
float MenuControlDepth(uint32_t layer);
