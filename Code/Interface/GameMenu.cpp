/*
 * Builds the in-game console panels for one interface skin and runs their buttons: game menu,
 * tutorial menus, quit and restart confirmation, chat entry, goals, saved notice and pause pages.
 * BuildConsolePanels creates one ConsolePanels object and puts the record of each panel that built
 * into its slot of Console::m_Panels. Most menu buttons set Console::m_ResumeGame and start a
 * close; AfterClose then releases the console's panel and opens what the button asked for. The
 * small flags sQuitFromHere, m_ByScript and m_ByKey remember where a panel was opened from, so
 * that leaving it leads back to the right place.
 */
#include "Interface/GameMenu.h"
#include "Interface/MenuView.h"

#include "Audio/SoundManager.h"
#include "Game/AppState.h"
#include "Game/FrontEndText.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "Game/ProgramLog.h"
#include "Interface/ChatInput.h"
#include "Interface/InputBindings.h"
#include "Interface/InterfaceManager.h"
#include "Interface/LevelText.h"
#include "Interface/SaveGamePanels.h"
#include "Interface/SortControlList.h"
#include "gui/Z_EditBox.h"
#include "gui/Z_ListBox.h"
#include "z_standard/Z_File.h"

namespace {

// Pushed when the chat entry opens and popped in CloseEntry; m_Open keeps the two paired.
constexpr int32_t kChatInputMode = 1;
// Tutorials are numbered 0..3, so index 3 is the one without a successor.
constexpr int32_t kTutorialCount = 4;

// Control ids of the menus.
constexpr uint32_t kClose343 = 343;
constexpr uint32_t kClose334 = 334;
// The tutorial screens reuse the load and save ids: there load starts the next tutorial and save
// starts the current one again.
constexpr uint32_t kLoad = 337;
constexpr uint32_t kSave = 344;
constexpr uint32_t kOptions = 339;
constexpr uint32_t kPause = 336;
constexpr uint32_t kGoals = 335;
constexpr uint32_t kRestart = 184;
// In the menus this id asks for the quit panel; on the confirmation screens the same id is the
// confirming button, for restart as well as quit.
constexpr uint32_t kQuit = 342;
constexpr uint32_t kPageNext = 96;
constexpr uint32_t kPagePrevious = 97;
constexpr uint32_t kPageClose = 650;

// Screens by skin (1..4).
constexpr int32_t kChatScreens[4] = {5, 91, 31, 115};
// The screen for modes other than campaign and skirmish; ScreenOf shifts it for those two.
constexpr int32_t kMenuBase[4] = {12, 98, 38, 122};
constexpr int32_t kQuitScreens[4] = {16, 102, 42, 126};
constexpr int32_t kRestartScreens[4] = {17, 103, 43, 127};
constexpr int32_t kOptionsScreens[4] = {13, 99, 39, 123};
constexpr int32_t kGoalsScreens[4] = {10, 96, 36, 120};
constexpr int32_t kSavedScreens[4] = {9, 95, 35, 119};
constexpr int32_t kMusicScreens[4] = {15, 101, 41, 125};
// One row per skin, its columns in the order in which Next turns the pages.
constexpr int32_t kPauseScreens[4][PausePanel::PAGES] = {
    {22, 8, 7, 21}, {108, 94, 93, 107}, {48, 34, 33, 47}, {132, 118, 117, 131}};
constexpr int32_t kTutorialMenuScreen = 26;
constexpr int32_t kTutorialCompleteScreen = 27;

// Match summary texts of the goals panel.
constexpr uint32_t kMatchTypeNames[4] = {153, 154, 286, 287};
constexpr uint32_t kMatchTypeGoals[4] = {227, 228, 290, 291};

// Owned here. Null before the first build, after a release and after a build with a bad skin, so
// code reached from outside the panels tests it first.
ConsolePanels* sPanels = nullptr;

bool IsTutorialGame()
{
    return gGameOptions.GetGameMode() == GAME_MODE_TUTORIAL;
}

// Wraps to the first tutorial after the last one and for a negative index: 1 gives 2, while 3 and
// -1 give 0.
int32_t NextTutorial()
{
    const int32_t current = gGameSetup.m_MissionIndex;
    return current >= kTutorialCount - 1 || current < 0 ? 0 : current + 1;
}

// An index outside 0..3 counts as tutorial 0, so the result can always be passed to StartTutorial.
int32_t CurrentTutorial()
{
    const int32_t current = gGameSetup.m_MissionIndex;
    return current >= 0 && current < kTutorialCount ? current : 0;
}

// Without the front-end table the result is an empty string, so callers can append to it
// unchecked.
Z_String FrontEndText(uint32_t id)
{
    Z_String text;
    if (const Z_TextTable* t = Z_GetTextTable(gFrontEndText))
        Z_GetText(t, text, id);
    return text;
}

// The pause key handlers are plain functions without an object, so they reach the panel through
// sPanels. They stay registered after a release, when only the null test stops them.
void PauseKeyClose(uint32_t, uint32_t, uint32_t, void*)
{
    if (sPanels != nullptr)
        sPanels->pause.Close();
}
void PauseKeyNext(uint32_t, uint32_t, uint32_t, void*)
{
    if (sPanels != nullptr)
        sPanels->pause.Next();
}
void PauseKeyPrevious(uint32_t, uint32_t, uint32_t, void*)
{
    if (sPanels != nullptr)
        sPanels->pause.Previous();
}

}  // namespace

// --- In-game menu ------------------------------------------------------------------------

int32_t GameMenuPanel::ScreenOf(int32_t skin, int32_t gameMode)
{
    // Skins count from 1 while the tables count from 0; -1 tells the caller there is no screen.
    if (skin < 1 || skin > 4)
        return -1;
    // For skin 2 the base is 98: a campaign gets 92, a skirmish 105 and any other mode 98 itself.
    int32_t id = kMenuBase[skin - 1];
    if (gameMode == GAME_MODE_CAMPAIGN)
        id -= 6;
    else if (gameMode == GAME_MODE_SKIRMISH)
        id += 7;
    return id;
}

void GameMenuPanel::ShowAtRest()
{
    RestAtOnce();
}

void GameMenuPanel::OnSlidIn()
{
    // The load and save panels belong to the saved games: their buttons work
    // only while those panels exist.
    Enable(Find(kLoad), Console::m_Panels[CONSOLE_SLOT_LOAD] != nullptr);
    Enable(Find(kSave), Console::m_Panels[CONSOLE_SLOT_SAVE] != nullptr);
    // The goals slot is filled only when its screen was built, so the button follows the slot as
    // the two above do.
    Enable(Find(kGoals), Console::m_Panels[CONSOLE_SLOT_GOALS] != nullptr);
}

void GameMenuPanel::Leave(int32_t result)
{
    // A press during the slide is ignored, so a second button cannot replace the result of a close
    // already under way.
    if (IsOpening() || IsClosing())
        return;
    // Pause counts as resuming just like returning to the game; load, save, options and goals
    // clear the flag. It is set before Close so that it already holds when the close runs.
    Console::m_ResumeGame = result == RESULT_GAME || result == RESULT_PAUSE ? 1 : 0;
    Close(result);
}

// Two ways out: most buttons go through Leave and have their panel opened by AfterClose, while
// restart and quit drop the menu and show their confirmation at once.
void GameMenuPanel::OnButton(uint32_t id)
{
    switch (id) {
    case MENU_COPY:
    case kClose343:
        Leave(RESULT_GAME);
        break;
    case kLoad:
        Leave(RESULT_LOAD);
        break;
    case kSave:
        Leave(RESULT_SAVE);
        break;
    case kOptions:
        Leave(RESULT_OPTIONS);
        break;
    case kPause:
        Leave(RESULT_PAUSE);
        break;
    case kGoals:
        Leave(RESULT_GOALS);
        break;
    case kRestart:
        Console::CloseGameMenu();
        Console::ShowRestartMission();
        break;
    case kQuit:
        // Makes ConfirmPanel::Cancel return to this menu; a 1 left by the tutorial-complete panel
        // would lead back there instead.
        TutorialCompletePanel::sQuitFromHere = 0;
        Console::CloseGameMenu();
        Console::ShowQuitGame();
        break;
    default:
        break;
    }
}

void GameMenuPanel::AfterClose(int32_t result)
{
    // The menu is released before the next panel opens. RESULT_GAME has no case below, so for it
    // this is the whole step.
    Console::CloseGameMenu();
    switch (result) {
    case RESULT_LOAD:
        Console::OpenPanel(CONSOLE_PANEL_LOAD_GAME, 0);
        break;
    case RESULT_SAVE:
        Console::OpenPanel(CONSOLE_PANEL_SAVE_GAME, 0);
        break;
    case RESULT_OPTIONS:
        Console::OpenPanel(CONSOLE_PANEL_OPTIONS, 0);
        break;
    case RESULT_PAUSE:
        // The 0 says the pages were not opened by key, so closing them brings the game menu back.
        if (sPanels != nullptr)
            sPanels->pause.Open(0);
        break;
    case RESULT_GOALS:
        // Clears the script mark so that GoalsPanel::AfterClose returns to the game menu.
        if (sPanels != nullptr)
            sPanels->goals.SetOpenedByScript(0);
        Console::OpenPanel(CONSOLE_PANEL_GOALS, 0);
        break;
    default:
        break;
    }
}

// --- Tutorial menus ------------------------------------------------------------------------

void TutorialMenuPanel::ShowAtRest()
{
    RestAtOnce();
}

void TutorialMenuPanel::OnSlidIn()
{
    // Everything is enabled first and the exception applied afterwards; in the other order the
    // loop would switch the next-tutorial button on again.
    if (Z_Screen* s = GetScreen())
        for (Z_Control* c : s->GetControls())
            s->EnableControl(c);
    // On the last tutorial the button is off, since NextTutorial would wrap round to the first.
    Enable(Find(kLoad), CurrentTutorial() != kTutorialCount - 1);
}

void TutorialMenuPanel::OnEscape()
{
    OnButton(kClose343);
}

void TutorialMenuPanel::OnButton(uint32_t id)
{
    if (IsOpening() || IsClosing())
        return;
    // Actions: 0 back to the game, 1 options, 2 pause pages, 3 next tutorial, 4 the current
    // tutorial again.
    int32_t action = -1;
    switch (id) {
    case MENU_COPY:
    case kClose343:
        action = 0;
        break;
    case kPause:
        action = 2;
        break;
    case kOptions:
        action = 1;
        break;
    case kLoad:
        action = 3;
        break;
    case kSave:
        action = 4;
        break;
    case kQuit:
        TutorialCompletePanel::sQuitFromHere = 0;
        Console::CloseGameMenu();
        Console::ShowQuitGame();
        return;
    default:
        return;
    }
    // Kept in a member because the close result cannot tell all actions apart: 0, 3 and 4 all
    // close with result 0. AfterClose therefore ignores its argument and reads m_Action.
    m_Action = action;
    Console::m_ResumeGame = action == 0 || action == 2 ? 1 : 0;
    Close(action == 1 ? 1 : (action == 2 ? 2 : 0));
}

void TutorialMenuPanel::AfterClose(int32_t)
{
    Console::CloseGameMenu();
    switch (m_Action) {
    case 1:
        Console::OpenPanel(CONSOLE_PANEL_OPTIONS, 0);
        break;
    case 2:
        if (sPanels != nullptr)
            sPanels->pause.Open(0);
        break;
    case 3:
        Menus().StartTutorial(NextTutorial());
        break;
    case 4:
        Menus().StartTutorial(CurrentTutorial());
        break;
    default:
        break;
    }
    // Back to the neutral action, so that a later close without a button press starts nothing.
    m_Action = 0;
}

void TutorialCompletePanel::ShowAtRest()
{
    RestAtOnce();
}

void TutorialCompletePanel::OnSlidIn()
{
    if (Z_Screen* s = GetScreen())
        for (Z_Control* c : s->GetControls())
            s->EnableControl(c);
    // The copied menu button works here only while the HUD is hidden. This has to follow the loop,
    // which enables every control.
    if (!InterfaceManager::IsHudHidden())
        Enable(m_MenuCopy, false);
    Enable(Find(kLoad), CurrentTutorial() != kTutorialCount - 1);
}

void TutorialCompletePanel::OnButton(uint32_t id)
{
    if (IsOpening() || IsClosing())
        return;
    switch (id) {
    case kLoad:
    case kSave:
        // Same numbers as in the tutorial menu: 3 for the next tutorial, 4 for the current one
        // again.
        m_Action = id == kLoad ? 3 : 4;
        Console::m_ResumeGame = 1;
        Close(0);
        break;
    case kQuit:
        Console::CloseTutorialComplete();
        // Remembered so that cancelling the quit brings this panel back rather than the tutorial
        // menu.
        sQuitFromHere = 1;
        Console::ShowQuitGame();
        break;
    default:
        break;
    }
}

void TutorialCompletePanel::AfterClose(int32_t)
{
    Console::CloseTutorialComplete();
    Menus().StartTutorial(m_Action == 3 ? NextTutorial() : CurrentTutorial());
    m_Action = 0;
}

// --- Quit and restart ------------------------------------------------------------------------

void ConfirmPanel::OnOpened()
{
    Z_Screen* s = GetScreen();
    if (s == nullptr)
        return;
    s->ActivateAll();
    Sort();
    s->SetFocus(nullptr);
    if (InterfaceManager::IsHudHidden())
        ShowAndActivate(m_MenuCopy, false);
    // Puts the frame where the menu's frame rests, the position BuildConsolePanels took from the
    // menu's record, so the confirmation takes the menu's place.
    if (m_Frame != nullptr)
        m_Frame->SetPosition(m_MenuHome.x, m_MenuHome.y);
    LogLiveAfterAFrame();
}

void ConfirmPanel::OnButton(uint32_t id)
{
    switch (id) {
    case kQuit:
        // The game ends: quit into the end-of-game flow, or reload the mission
        // with its script started again.
        SetAppState(m_Quit ? APP_STATE_GAME_OVER : APP_STATE_RELOAD_RESET_SCRIPT);
        break;
    case MENU_COPY:
    case kClose334:
        Cancel();
        break;
    default:
        break;
    }
}

// Closes the confirmation and puts back the panel it was asked from, at rest at once rather than
// sliding in again.
void ConfirmPanel::Cancel()
{
    if (m_Quit)
        Console::CloseQuitGame();
    else
        Console::CloseRestartMission();
    if (sPanels == nullptr)
        return;
    // The origin flag counts for quit only; a cancelled restart goes back to the menu whatever the
    // flag holds.
    if (m_Quit && TutorialCompletePanel::sQuitFromHere) {
        Console::ShowTutorialComplete();
        sPanels->tutorialComplete.ShowAtRest();
    } else {
        Console::ShowGameMenu();
        if (IsTutorialGame())
            sPanels->tutorialMenu.ShowAtRest();
        else
            sPanels->menu.ShowAtRest();
    }
}

// --- Chat entry ------------------------------------------------------------------------------

void ChatEntryPanel::OnOpened()
{
    Z_Screen* s = GetScreen();
    Z_Control* edit = Find(EDIT);
    // Leaving here pushes no input mode and does not set m_Open, so CloseEntry will not pop a mode
    // that was never pushed.
    if (s == nullptr || edit == nullptr)
        return;
    s->SetFocus(edit);
    if (edit->GetType() == ZCT_EDITBOX)
        static_cast<Z_EditBox*>(edit)->Clear();
    InputBindings::PushMode(kChatInputMode);
    m_Open = 1;
    LogLiveAfterAFrame();
}

// Keeps typing in the edit box: focus on another kind of control is moved back to it, while no
// focus at all counts as leaving and closes the entry without sending the line.
void ChatEntryPanel::OnFrame(uint32_t)
{
    Z_Screen* s = GetScreen();
    if (!m_Open || s == nullptr)
        return;
    if (s->GetFocus() == nullptr) {
        CloseEntry();
        return;
    }
    if (s->GetFocus()->GetType() != ZCT_EDITBOX)
        s->SetFocus(Find(EDIT));
}

void ChatEntryPanel::OnEnter()
{
    Z_Control* edit = Find(EDIT);
    if (!m_Open || edit == nullptr || edit->GetType() != ZCT_EDITBOX)
        return;
    // The text is taken and handled before CloseEntry closes the screen that holds the edit box.
    const Z_String line = static_cast<Z_EditBox*>(edit)->GetText();
    ParseChatInput(line);
    CloseEntry();
}

void ChatEntryPanel::CloseEntry()
{
    if (!m_Open)
        return;
    // Cleared first, so that a second call, for instance from OnFrame after Enter, returns early
    // and the input mode is popped once per opening.
    m_Open = 0;
    InterfaceManager::CloseScreen();
    InterfaceManager::SetConsoleShown(1);
    InputBindings::PopMode();
}

// --- Goals -------------------------------------------------------------------------------------

GoalsPanel::~GoalsPanel()
{
    if (m_GoalsHandle != nullptr)
        Z_ReleaseTextTable(m_GoalsHandle);
}

void GoalsPanel::LoadGoals()
{
    // -1 means that no goal is shown. A repeated load releases the earlier table first, since the
    // panel owns its handle.
    m_Goal = -1;
    if (m_GoalsHandle != nullptr)
        Z_ReleaseTextTable(m_GoalsHandle);
    Z_String path(Z_GetStartupDirectory());
    path += u"\\Interface\\Text\\Goals";
    m_GoalsHandle = Z_LoadTextTable(path);
    m_Goals = Z_GetTextTable(m_GoalsHandle);
}

// Replaces the list with three blank rows and the goal below them. A negative id or one without
// text leaves just the blank rows.
void GoalsPanel::ShowGoal(int32_t textId)
{
    Z_Control* c = Find(LIST);
    if (m_Goals == nullptr || c == nullptr || c->GetType() != ZCT_LISTBOX)
        return;
    Z_ListBox* list = static_cast<Z_ListBox*>(c);
    list->Clear();
    for (int i = 0; i < 3; ++i)
        list->AddItem(Z_String(" "), 0);
    Z_String text;
    if (textId >= 0 && Z_GetText(m_Goals, text, static_cast<uint32_t>(textId))) {
        m_Goal = textId;
        list->AddItem(text, 0);
    }
}

void GoalsPanel::ClearGoal()
{
    m_Goal = -1;
    Z_Control* c = Find(LIST);
    if (c != nullptr && c->GetType() == ZCT_LISTBOX)
        static_cast<Z_ListBox*>(c)->Clear();
}

// Fills the list with a match summary, grey headings over white values: the level, the match type
// and its goal.
void GoalsPanel::BuildSummary()
{
    Z_Control* c = Find(LIST);
    if (c == nullptr || c->GetType() != ZCT_LISTBOX)
        return;
    Z_ListBox* list = static_cast<Z_ListBox*>(c);
    const Z_Color grey(0.75f, 0.75f, 0.75f, 1.0f), white(1.0f, 1.0f, 1.0f, 1.0f);
    list->Clear();
    list->AddColoredItem(FrontEndText(25) + ":", grey, 0);
    list->AddColoredItem(LevelText::GetLevelName(gGameSetup.m_MapName), white, 0);
    list->AddItem(Z_String(" "), 0);
    list->AddColoredItem(FrontEndText(60), grey, 0);
    // Indexes the two four-entry tables, hence the tests below: 2 gives texts 286 and 290, while 4
    // or more leaves the headings without a value.
    const uint32_t match = gGameSetup.m_StartMode;
    if (match < 4)
        list->AddColoredItem(FrontEndText(kMatchTypeNames[match]), white, 0);
    list->AddItem(Z_String(" "), 0);
    Z_String own;
    if (Z_Screen* s = GetScreen())
        s->GetText(6, own);
    list->AddColoredItem(own + ":", grey, 0);
    if (match < 4)
        list->AddColoredItem(FrontEndText(kMatchTypeGoals[match]), white, 0);
}

void GoalsPanel::OnOpened()
{
    // From skirmish upwards the summary is rebuilt at each opening; lower modes keep what ShowGoal
    // put in the list.
    if (gGameOptions.GetGameMode() >= GAME_MODE_SKIRMISH)
        BuildSummary();
    // What the list shows, for the program log: its rows that hold text.
    Z_Control* c = Find(LIST);
    if (c == nullptr || c->GetType() != ZCT_LISTBOX)
        return;
    const Z_ListBox* list = static_cast<const Z_ListBox*>(c);
    Z_String line("Goals panel lists:");
    uint32_t shown = 0;
    for (uint32_t i = 0; i < list->GetRowCount(); ++i) {
        Z_String text;
        list->GetItemText(i, text);
        // Skips the spacer rows, so only rows with real text are counted and logged.
        if (text.IsEmpty() || text == Z_String(" "))
            continue;
        // A space goes before the first text and a bar before the later ones, as in "Goals panel
        // lists: A | B".
        line += Z_String(shown++ == 0 ? " " : " | ");
        line += text;
    }
    if (shown == 0)
        line += Z_String(" nothing");
    ShellLog(line);
}

void GoalsPanel::OnButton(uint32_t id)
{
    if (id == MENU_COPY || id == kClose334)
        Close(0);
}

void GoalsPanel::AfterClose(int32_t)
{
    Console::CloseGoals();
    // Goals opened by a script close straight to the game, those opened from the menu return to
    // it. The mark is then cleared, so it holds for one showing.
    if (!m_ByScript)
        Console::OpenPanel(CONSOLE_PANEL_GAME_MENU, 0);
    m_ByScript = 0;
}

// --- Game saved --------------------------------------------------------------------------------

void GameSavedPanel::OnOpened()
{
    if (!m_AtOnce)
        return;
    // One-shot: the next opening slides in as usual unless the mark is set again.
    m_AtOnce = 0;
    RestAtOnce();
}

void GameSavedPanel::OnButton(uint32_t id)
{
    if (id == MENU_COPY || id == kClose334)
        Leave();
}

void GameSavedPanel::Leave()
{
    if (IsOpening() || IsClosing())
        return;
    Console::m_ResumeGame = 1;
    Close(0);
}

void GameSavedPanel::AfterClose(int32_t)
{
    Console::CloseGameSaved();
}

// --- Pause pages -------------------------------------------------------------------------------

PausePanel* PausePanel::Of(Z_Screen* screen)
{
    // Build stores the panel in the screen's user pointer; null means the page belongs to no panel
    // and its callbacks do nothing.
    return screen != nullptr ? static_cast<PausePanel*>(screen->m_pUser) : nullptr;
}

PausePanel::~PausePanel()
{
    // A page may outlive this object. Each is looked up again through its handle, then its
    // callbacks and user pointer are cleared so that it cannot call into a deleted panel.
    for (Z_Screen* page : m_Pages)
        if (Z_Screen* s = Z_Screen::FromHandle(page)) {
            s->m_Callbacks = Z_ScreenCallbacks();
            s->m_pUser = nullptr;
        }
}

bool PausePanel::Build(int32_t skin)
{
    m_Record = ConsolePanel();
    for (Z_Screen*& s : m_Pages)
        s = nullptr;
    m_Page = 0;
    m_Open = 0;
    if (skin < 1 || skin > 4)
        return false;
    // All pages are loaded before any is wired up. If one fails, m_Pages stays all null, no
    // callback points here and Open does nothing.
    Z_Screen* pages[PAGES] = {};
    for (uint32_t i = 0; i < PAGES; ++i)
        if ((pages[i] = InterfaceManager::LoadScreenById(kPauseScreens[skin - 1][i])) == nullptr)
            return false;
    for (uint32_t i = 0; i < PAGES; ++i) {
        Z_Screen* s = pages[i];
        s->m_pUser = this;
        s->ShowAll();
        Z_ScreenCallbacks& cb = s->m_Callbacks;
        cb = Z_ScreenCallbacks();
        // The callbacks capture nothing, so each finds its panel through the screen it is given.
        cb.opened = [](Z_Screen* screen) -> int {
            if (PausePanel* p = Of(screen))
                p->HandleOpen(screen);
            return 0;
        };
        cb.closed = [](Z_Screen* screen) -> int {
            screen->StopEffects();
            return 0;
        };
        cb.pressed = [](Z_Control*, Z_Screen*) -> int {
            SoundManager::PlayUISound(PlayerManager::GetLocalPlayer(), 12, 0);
            return 0;
        };
        cb.clicked = [](Z_Control* c, Z_Screen* screen) -> int {
            if (PausePanel* p = Of(screen))
                p->HandleClick(c);
            return 0;
        };
        cb.escape = [](Z_Screen* screen) -> int {
            if (PausePanel* p = Of(screen))
                p->Close();
            return 0;
        };
        m_Pages[i] = s;
    }
    m_Record.screen = m_Pages[0];
    return true;
}

// Runs for every page shown, on turning as well as on opening. It sets m_Open again and
// reactivates the buttons that Leave switched off on an earlier visit.
void PausePanel::HandleOpen(Z_Screen* screen)
{
    m_Open = 1;
    screen->ShowAll();
    screen->ActivateAll();
    SortScreenDrawLists(*screen);
    SortControlList(screen->EditInputList());
    screen->SetFocus(nullptr);
}

void PausePanel::HandleClick(Z_Control* control)
{
    if (control == nullptr)
        return;
    SoundManager::PlayUISound(PlayerManager::GetLocalPlayer(), 13, 0);
    switch (control->GetId()) {
    case kPageNext:
        Next();
        break;
    case kPagePrevious:
        Previous();
        break;
    case kPageClose:
        Close();
        break;
    default:
        break;
    }
}

// Shows the page that was left last, since m_Page is reset only by Build.
void PausePanel::Open(int32_t byKey)
{
    if (m_Pages[0] == nullptr)
        return;
    m_ByKey = byKey;
    m_Record.screen = m_Pages[m_Page];
    Console::ShowPause();
}

// Makes the outgoing page inert: m_Open blocks further turns and closes until HandleOpen runs, and
// its three buttons stop taking input.
void PausePanel::Leave(Z_Screen* page)
{
    m_Open = 0;
    for (uint32_t id : {kPagePrevious, kPageNext, kPageClose})
        if (Z_Control* c = page->FindControl(id))
            page->DeactivateControl(c);
    SortControlList(page->EditInputList());
}

void PausePanel::Close()
{
    Z_Screen* page = m_Pages[m_Page];
    if (!m_Open || page == nullptr)
        return;
    Leave(page);
    Console::ClosePause();
    // Opened by key, the pages close straight to the game; opened from the menu, they return to
    // it.
    if (!m_ByKey)
        Console::OpenPanel(CONSOLE_PANEL_GAME_MENU, 0);
}

void PausePanel::Turn(int32_t step)
{
    Z_Screen* page = m_Pages[m_Page];
    if (!m_Open || page == nullptr)
        return;
    Leave(page);
    // Adding PAGES keeps a backward step in range: with four pages, 0 and -1 give (0 + 4 - 1) % 4
    // = 3, and 3 and +1 give 0.
    m_Page = (m_Page + PAGES + static_cast<uint32_t>(step)) % PAGES;
    // The old page's screen is closed before the record is pointed at the new one, which ShowPause
    // then opens.
    InterfaceManager::CloseScreen();
    m_Record.screen = m_Pages[m_Page];
    Console::ShowPause();
}

void PausePanel::Next()
{
    Turn(1);
}

void PausePanel::Previous()
{
    Turn(-1);
}

// --- Building ----------------------------------------------------------------------------------

ConsolePanels* GetConsolePanels()
{
    return sPanels;
}

void ReleaseConsolePanels()
{
    // The slots point at records inside sPanels, so they are cleared before the delete. Load, save
    // and overwrite are skipped because those panels are not part of it; ReleaseSaveGamePanels
    // follows for them.
    for (int32_t slot = 0; slot < CONSOLE_PANEL_SLOTS; ++slot)
        if (slot != CONSOLE_SLOT_LOAD && slot != CONSOLE_SLOT_SAVE && slot != CONSOLE_SLOT_OVERWRITE)
            Console::m_Panels[slot] = nullptr;
    delete sPanels;
    sPanels = nullptr;
    ReleaseSaveGamePanels();
}

void BuildConsolePanels(int32_t skin)
{
    // The old panels go first, so a skin outside 1..4 leaves none at all rather than those of the
    // previous skin.
    ReleaseConsolePanels();
    if (skin < 1 || skin > 4)
        return;
    sPanels = new ConsolePanels;
    ConsolePanels& p = *sPanels;
    const int32_t i = skin - 1;
    ConsolePanel** slots = Console::m_Panels;
    // A slot is filled only when its panel was built; a null slot therefore means the panel is not
    // available, which the menu uses to disable buttons.
    if (p.chat.Build(kChatScreens[i]))
        slots[CONSOLE_SLOT_CHAT] = p.chat.GetRecord();
    Z_Vector menuHome;
    // Tutorial games use fixed screens whatever the skin. Their menu takes the same slot as the
    // normal one, so the console opens either in the same way.
    if (IsTutorialGame()) {
        if (p.tutorialMenu.Build(kTutorialMenuScreen)) {
            slots[CONSOLE_SLOT_GAME_MENU] = p.tutorialMenu.GetRecord();
            menuHome = p.tutorialMenu.GetRecord()->home;
        }
        if (p.tutorialComplete.Build(kTutorialCompleteScreen))
            slots[CONSOLE_SLOT_TUTORIAL_COMPLETE] = p.tutorialComplete.GetRecord();
    } else if (p.menu.Build(GameMenuPanel::ScreenOf(skin, gGameOptions.GetGameMode()))) {
        slots[CONSOLE_SLOT_GAME_MENU] = p.menu.GetRecord();
        menuHome = p.menu.GetRecord()->home;
    }
    // The menu has to be built before this, as menuHome comes from its record; the restart panel
    // below gets the same position.
    p.quit.SetMenuFramePosition(menuHome);
    if (p.quit.Build(kQuitScreens[i]))
        slots[CONSOLE_SLOT_QUIT] = p.quit.GetRecord();
    if (p.options.Build(kOptionsScreens[i]))
        slots[CONSOLE_SLOT_OPTIONS] = p.options.GetRecord();
    if (p.pause.Build(skin))
        slots[CONSOLE_SLOT_PAUSE] = p.pause.GetRecord();
    if (p.goals.Build(kGoalsScreens[i])) {
        slots[CONSOLE_SLOT_GOALS] = p.goals.GetRecord();
        p.goals.LoadGoals();
    }
    if (p.saved.Build(kSavedScreens[i]))
        slots[CONSOLE_SLOT_GAME_SAVED] = p.saved.GetRecord();
    if (p.music.Build(kMusicScreens[i], skin))
        slots[CONSOLE_SLOT_MUSIC] = p.music.GetRecord();
    p.restart.SetMenuFramePosition(menuHome);
    if (p.restart.Build(kRestartScreens[i]))
        slots[CONSOLE_SLOT_RESTART] = p.restart.GetRecord();
    BuildSaveGamePanels(skin);
    InputBindings::SetPauseHandlers(&PauseKeyClose, &PauseKeyNext, &PauseKeyPrevious);
    TutorialCompletePanel::sQuitFromHere = 0;
}

void OpenPausePanelByKey()
{
    // The 1 marks the pages as opened by key, so closing them does not bring up the game menu.
    if (sPanels != nullptr)
        sPanels->pause.Open(1);
}
