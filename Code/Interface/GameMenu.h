// The console's menu panels over the game: the in-game menu, the tutorial
// menus, the quit and restart confirmations, the chat entry, the goals, the
// notice after a save and the pause pages.
//
// The console shows and closes them (Console::OpenPanel and the Show/Close
// functions); the panels here own their screens, buttons and slides. Each
// panel's screen is found by the console skin (1..4) through the game data's
// screen table. BuildConsolePanels builds all of them for a skin and puts
// them into Console::m_Panels.
#pragma once

#include <cstdint>
#include <vector>

#include "Interface/Console.h"
#include "Interface/MusicPanel.h"
#include "Interface/OptionsPanel.h"
#include "Interface/SlidingPanel.h"
#include "z_standard/Z_TextTable.h"
#include "z_standard/Z_Vector.h"

// The in-game menu of campaign, skirmish and network games.
class GameMenuPanel : public SlidingPanel
{
public:
    // Shown again without a slide (a confirmation was cancelled): the frame
    // rests at once and the controls come alive.
    void ShowAtRest();
    enum Result : int32_t {
        RESULT_GAME = 0,
        RESULT_LOAD = 1,
        RESULT_SAVE = 2,
        RESULT_OPTIONS = 3,
        RESULT_PAUSE = 4,
        RESULT_GOALS = 5,
    };
    // The screen of the skin for the game mode: the skin's base (12, 98, 38,
    // 122), minus 6 in a campaign game, plus 7 in skirmish.
    static int32_t ScreenOf(int32_t skin, int32_t gameMode);

protected:
    void OnSlidIn() override;
    void OnButton(uint32_t id) override;
    void OnEscape() override { Leave(RESULT_GAME); }
    void AfterClose(int32_t result) override;
    const char* LogName() const override { return "game menu"; }

private:
    void Leave(int32_t result);
};

// The menu of tutorial games (screen 26).
class TutorialMenuPanel : public SlidingPanel
{
public:
    void ShowAtRest();

protected:
    void OnSlidIn() override;
    void OnButton(uint32_t id) override;
    void OnEscape() override;
    void AfterClose(int32_t result) override;
    const char* LogName() const override { return "tutorial menu"; }

private:
    int32_t m_Action = 0;  // 0 game, 1 options, 2 pause, 3 next tutorial, 4 same tutorial
};

// Shown when a tutorial is complete (screen 27).
class TutorialCompletePanel : public SlidingPanel
{
public:
    void ShowAtRest();
    static inline int32_t sQuitFromHere = 0;

protected:
    void OnSlidIn() override;
    void OnButton(uint32_t id) override;
    void AfterClose(int32_t result) override;
    const char* LogName() const override { return "tutorial complete"; }

private:
    int32_t m_Action = 0;  // 3 next tutorial, 4 same tutorial
};

// The quit and restart confirmations: no slide; their frame stands where
// the menu's frame rests.
class ConfirmPanel : public SlidingPanel
{
public:
    // quit: 1 the quit panel (application state 7), 0 the restart panel
    // (state 6).
    explicit ConfirmPanel(int32_t quit) : m_Quit(quit) {}
    void SetMenuFramePosition(const Z_Vector& home) { m_MenuHome = home; }

protected:
    bool Slides() const override { return false; }
    void OnOpened() override;
    void OnButton(uint32_t id) override;
    void OnEscape() override { Cancel(); }
    const char* LogName() const override { return m_Quit ? "quit game" : "restart mission"; }

private:
    void Cancel();
    int32_t m_Quit;
    Z_Vector m_MenuHome;
};

// The line the player types to chat (edit box 872).
class ChatEntryPanel : public SlidingPanel
{
public:
    static constexpr uint32_t EDIT = 872;
    void OnFrame(uint32_t now) override;
    void CloseEntry();

protected:
    bool Slides() const override { return false; }
    void OnOpened() override;
    void OnEnter() override;
    void OnEscape() override { CloseEntry(); }
    const char* LogName() const override { return "chat entry"; }

private:
    int32_t m_Open = 0;
};

// The goals: list 347 shows the script's goal, or a summary of the match in
// skirmish and network games.
class GoalsPanel : public SlidingPanel
{
public:
    static constexpr uint32_t LIST = 347;
    // The text table of the goals, loaded at every console build.
    void LoadGoals();
    // The script's goal text (SetGoal).
    void ShowGoal(int32_t textId);
    // The script's ClearGoal: no goal, the list emptied.
    void ClearGoal();
    int32_t GetGoal() const { return m_Goal; }
    // The panel was opened by the script's ShowGoals (closing resumes the
    // game instead of going back to the menu).
    void SetOpenedByScript(int32_t on) { m_ByScript = on; }
    ~GoalsPanel() override;

protected:
    void OnOpened() override;
    void OnButton(uint32_t id) override;
    void OnEscape() override { Close(0); }
    void AfterClose(int32_t result) override;
    const char* LogName() const override { return "goals"; }

private:
    void BuildSummary();
    int32_t m_Goal = -1;
    int32_t m_ByScript = 0;
    Z_TextTable* m_Goals = nullptr;
    Z_TextTableHandle m_GoalsHandle = nullptr;
};

// The notice after a save.
class GameSavedPanel : public SlidingPanel
{
public:
    // The next open shows the panel at rest at once (after an overwrite).
    void SetOpenAtOnce(int32_t on) { m_AtOnce = on; }

protected:
    void OnOpened() override;
    void OnButton(uint32_t id) override;
    void OnEscape() override { Leave(); }
    void OnEnter() override { Leave(); }
    void AfterClose(int32_t result) override;
    const char* LogName() const override { return "game saved"; }

private:
    void Leave();
    int32_t m_AtOnce = 0;
};

// The four pause pages; the console shows the current one.
class PausePanel
{
public:
    static constexpr uint32_t PAGES = 4;
    ~PausePanel();
    // All four pages must load.
    bool Build(int32_t skin);
    ConsolePanel* GetRecord() { return m_Pages[0] != nullptr ? &m_Record : nullptr; }
    // Opened by the pause key (1) or by the menu's button (0).
    void Open(int32_t byKey);
    void Next();
    void Previous();
    void Close();
    uint32_t GetPage() const { return m_Page; }
    int32_t IsOpen() const { return m_Open; }
    static PausePanel* Of(Z_Screen* screen);
    void HandleOpen(Z_Screen* screen);
    void HandleClick(Z_Control* control);

private:
    void Leave(Z_Screen* page);
    void Turn(int32_t step);
    Z_Screen* m_Pages[PAGES] = {};
    ConsolePanel m_Record;
    uint32_t m_Page = 0;
    int32_t m_Open = 0;
    int32_t m_ByKey = 0;
};

// The panels of the current console skin.
struct ConsolePanels
{
    ChatEntryPanel chat;
    GameMenuPanel menu;
    TutorialMenuPanel tutorialMenu;
    TutorialCompletePanel tutorialComplete;
    ConfirmPanel quit{1};
    ConfirmPanel restart{0};
    OptionsPanel options;
    PausePanel pause;
    GoalsPanel goals;
    GameSavedPanel saved;
    MusicPanel music;
};

// Builds every panel of the skin for the current game mode and fills
// Console::m_Panels; the previous skin's panels are dropped.
void BuildConsolePanels(int32_t skin);
// Drops the panels (level end, a new skin).
void ReleaseConsolePanels();
// The current panels (null before the first build).
ConsolePanels* GetConsolePanels();
// The pause key: the pause panel opened by key.
void OpenPausePanelByKey();
