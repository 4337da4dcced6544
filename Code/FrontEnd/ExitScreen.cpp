/*
 * Shows the parting lines with Quit and Back and ends the program after a short closing picture.
 * Quit deactivates the controls, fades the picture in and notes the time; HandleFrame then counts
 * the delay and sets the closing state. Back and Escape request a close instead, which leads
 * through OnAction to the main menu. m_Exiting separates the two phases and makes Back and Quit do
 * nothing during the countdown.
 */
#include "FrontEnd/ExitScreen.h"

#include "FrontEnd/FrontEndScreens.h"
#include "FrontEnd/MainMenu.h"
#include "FrontEnd/MenuScreen.h"
#include "FrontEnd/SettingsTexts.h"
#include "Interface/MouseCursor.h"
#include "Game/AppState.h"
#include "Game/ProgramLog.h"
#include "gui/Z_Button.h"
#include "gui/Z_ListBox.h"

namespace {

constexpr uint32_t kExitLines = 1;
constexpr uint32_t kExitQuit = 427;
constexpr uint32_t kExitBack = 368;
constexpr uint32_t kExitPicture = 2;
// Matches the 0.5 s fade in Quit, so the picture has time to appear fully before the program ends.
constexpr uint32_t kExitDelayMs = 500;
// The parting lines' text ids; 0 is a blank line.
constexpr uint32_t kExitLineTexts[] = {341, 0, 342, 0, 343, 344, 345, 346, 347, 0, 348, 0, 349, 0, 350, 0, 351, 0};

class ExitScreenPage : public MenuScreen
{
public:
    ExitScreenPage()
    {
        m_LogName = "exit screen";
        // The closing picture keeps the depth of its screen record.
        m_KeepDepth = {kExitPicture};
    }
    bool Create()
    {
        if (!LoadById(SCREEN_EXIT))
            return false;
        if (Z_Control* list = Find(kExitLines); list != nullptr && list->GetType() == ZCT_LISTBOX) {
            Z_ListBox* lines = static_cast<Z_ListBox*>(list);
            lines->Clear();
            for (uint32_t id : kExitLineTexts)
                lines->AddItem(id == 0 ? Z_String(" ") : SettingsTexts::Text(id), 0);
        }
        FrontEndScreens::Register(SCREEN_EXIT, this);
        return true;
    }

    void HandleFrame(uint32_t now) override
    {
        if (m_Exiting) {
            // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to
            // 0x00000100 is 512 ms, past the 500 ms limit. Clearing the flag keeps this branch
            // from setting the closing state again.
            if (now - m_ExitTick >= kExitDelayMs) {
                m_Exiting = false;
                SetAppState(APP_STATE_CLOSE);
            }
            return;
        }
        MenuScreen::HandleFrame(now);
    }

    bool IsExiting() const { return m_Exiting; }

protected:
    void OnOpen() override
    {
        // Lets go of a button that is still held down from an earlier click, so the screen does
        // not open with it pressed.
        for (uint32_t id : {kExitQuit, kExitBack})
            if (Z_Control* c = Find(id); c != nullptr && c->IsPressed())
                c->OnRelease();
        GetScreen()->HideControl(Find(kExitPicture));
        m_Exiting = false;
    }
    void OnInputLive() override
    {
        // Only the two buttons take input.
        GetScreen()->DeactivateAll();
        GetScreen()->ActivateControl(Find(kExitQuit));
        GetScreen()->ActivateControl(Find(kExitBack));
    }
    void OnClick(uint32_t id) override
    {
        if (id == kExitBack)
            Back();
        else if (id == kExitQuit)
            Quit();
    }
    void OnCancel() override { Back(); }
    void OnAction(int32_t) override { MainMenu::BeginTransition(Now(), MAIN_MENU_ITEM_EXIT, 0); }

private:
    void Back()
    {
        if (!m_Exiting)
            RequestClose(0);
    }
    void Quit()
    {
        if (m_Exiting || IsOpening() || IsClosing())
            return;
        MainMenu::StopEffects();
        MouseCursor::SetHidden(1);
        Z_Screen* s = GetScreen();
        s->DeactivateAll();
        m_Exiting = true;
        m_ExitTick = Now();
        if (Z_Control* picture = Find(kExitPicture)) {
            s->ShowControl(picture);
            s->FadeControl(picture, 0.0f, 1.0f, 0.5f);
        }
        SortLists();
        ShellLog(Z_String("Quit chosen: the program ends in %u ms", kExitDelayMs));
    }

    bool m_Exiting = false;
    uint32_t m_ExitTick = 0;
};

ExitScreenPage* sExit = nullptr;

}  // namespace

int32_t CreateExitScreen()
{
    // The object is kept even when its file fails to load, so later calls return 0 without trying
    // again until DestroyExitScreen has run.
    if (sExit == nullptr) {
        sExit = new ExitScreenPage();
        sExit->Create();
    }
    return sExit->GetScreen() != nullptr ? 1 : 0;
}

void DestroyExitScreen()
{
    delete sExit;
    // Resetting the pointer lets CreateExitScreen build a new page later.
    sExit = nullptr;
}
