/*
 * Shows the saved games as four parallel list boxes in which one row index stands for the same
 * game in each, and loads or deletes the game of the selected row. The selection list is the one
 * that counts: its selected text is the name handed to the load and delete calls, and its row
 * count decides whether the buttons work. Opening the screen fills the lists from the saved games
 * found at that moment. A delete goes through a question box whose answer comes back to the single
 * screen object.
 */
#include "FrontEnd/LoadGameScreen.h"

#include "FrontEnd/FrontEndScreens.h"
#include "FrontEnd/MenuControls.h"
#include "FrontEnd/EndGameScreens.h"
#include "Interface/InterfaceManager.h"
#include "NetGame/LobbyCommands.h"
#include "SaveGame/SavedGameFiles.h"
#include "SaveGame/SavedGameList.h"
#include "gui/Z_ListBox.h"
#include "z_standard/Z_File.h"

namespace {

// FillLists pairs this order with its four texts by index, so the two must change together. The
// selection list comes first and gets the name, as the names list does.
constexpr uint32_t kListedLists[4] = {LOAD_GAME_SELECTION, LOAD_GAME_NAMES, LOAD_GAME_DATES, LOAD_GAME_TIMES};

void OnDeleteBox(int32_t result, void*)
{
    // The box calls a plain function, so the answer is passed on through the singleton.
    LoadGameScreen::Get().OnDeleteAnswer(result);
}

}  // namespace

LoadGameScreen& LoadGameScreen::Get()
{
    // Never destroyed: the screen cache it refers to may be gone at exit.
    static LoadGameScreen* screen = new LoadGameScreen;
    return *screen;
}

void LoadGameScreen::EnableButtons()
{
    Z_Screen* screen = GetScreen();
    Z_ListBox* list = FindListBox(screen, LOAD_GAME_SELECTION);
    const bool any = list != nullptr && list->GetRowCount() > 0;
    for (uint32_t id : {LOAD_GAME_LOAD, LOAD_GAME_DELETE}) {
        if (any)
            screen->EnableControl(Find(id));
        else
            screen->DisableControl(Find(id));
    }
}

void LoadGameScreen::FillLists()
{
    Z_Screen* screen = GetScreen();
    for (uint32_t id : kListedLists)
        if (Z_ListBox* l = FindListBox(screen, id))
            l->Clear();
    std::vector<SavedGameEntry> games;
    ListSavedGames(games);
    for (const SavedGameEntry& g : games) {
        const Z_String* texts[4] = {&g.name, &g.name, &g.date, &g.clock};
        for (uint32_t i = 0; i < 4; ++i)
            if (Z_ListBox* l = FindListBox(screen, kListedLists[i]))
                l->AddItem(*texts[i], 0);
    }
    Z_ListBox* selection = FindListBox(screen, LOAD_GAME_SELECTION);
    if (selection != nullptr && selection->GetRowCount() > 0)
        selection->SetSelection(0);
    m_LastScroll = 0.0f;
    EnableButtons();
}

bool LoadGameScreen::SelectedName(Z_String& name) const
{
    Z_ListBox* list = FindListBox(GetScreen(), LOAD_GAME_SELECTION);
    // The selection can be negative, which means no row, so it is tested before the text is read.
    return list != nullptr && list->GetSelection() >= 0 && list->GetSelectedText(name) != 0;
}

void LoadGameScreen::LoadSelected()
{
    Z_String name;
    // A double click comes here without passing OnClick, so the check for a screen that is opening
    // or closing has to be repeated.
    if (IsOpening() || IsClosing() || !SelectedName(name))
        return;
    if (OpenSavedGame(name))
        return;
    GetScreen()->SetFocus(nullptr);
    ShowMenuBox(MENU_BOX_PLAIN, 1, LobbyText(LOAD_FAILED_TEXT), nullptr);
}

void LoadGameScreen::OnDeleteAnswer(int32_t result)
{
    Z_String name;
    // The name is read again from the selection when the answer arrives; nothing is kept from the
    // moment the question was asked.
    if (result != MENU_BOX_YES || !SelectedName(name))
        return;
    if (DeleteSavedGame(name)) {
        Z_ListBox* selection = FindListBox(GetScreen(), LOAD_GAME_SELECTION);
        // Taken before any row is removed, because the same index must be removed from all four
        // lists to keep them in step.
        const uint32_t row = static_cast<uint32_t>(selection->GetSelection());
        for (uint32_t id : kListedLists)
            if (Z_ListBox* l = FindListBox(GetScreen(), id))
                l->RemoveItem(row);
        const uint32_t left = selection->GetRowCount();
        // The selection stays at the same row, or moves to the new last one. With 5 games,
        // deleting row 1 selects row 1 again, while deleting row 4 leaves 4 rows and selects row
        // 3.
        if (left > 0)
            selection->SetSelection(static_cast<int32_t>(row < left ? row : left - 1));
    }
    // Deleting the last game leaves an empty list, which must disable Load and Delete.
    EnableButtons();
}

void LoadGameScreen::OnOpen()
{
    FillLists();
}

void LoadGameScreen::OnInputLive()
{
    EnableButtons();
}

void LoadGameScreen::OnFrame(uint32_t)
{
    FollowListScroll(GetScreen(), LOAD_GAME_SELECTION, {LOAD_GAME_NAMES, LOAD_GAME_DATES, LOAD_GAME_TIMES},
                     &m_LastScroll);
}

void LoadGameScreen::OnClick(uint32_t id)
{
    if (IsOpening() || IsClosing())
        return;
    switch (id) {
    case LOAD_GAME_LOAD:
        LoadSelected();
        break;
    case LOAD_GAME_DELETE: {
        Z_String name;
        if (SelectedName(name)) {
            GetScreen()->SetFocus(nullptr);
            ShowMenuBox(MENU_BOX_QUESTION, 1, LobbyText(DELETE_SAVED_GAME_TEXT), OnDeleteBox);
        }
        break;
    }
    case LOAD_GAME_BACK:
        // After the end of a mission, Back takes two screens off the menu stack and shows the
        // end-of-game screens. The flag is cleared first, so the next Back takes the usual way to
        // the main menu unless it is set again.
        if (m_CameFromEndOfMission) {
            m_CameFromEndOfMission = false;
            ScreenStack& menus = InterfaceManager::GetStack(INTERFACE_MODE_MENU);
            menus.Pop();
            menus.Pop();
            ShowEndGameScreens();
        } else {
            RequestClose(MENU_CLOSE_TO_MAIN);
        }
        break;
    default:
        break;
    }
}

void LoadGameScreen::OnCancel()
{
    RequestClose(MENU_CLOSE_TO_MAIN);
}

void LoadGameScreen::OnAction(int32_t)
{
    ReturnToMainMenu(LOAD_GAME_ITEM);
}

void LoadGameScreen::OnClosed()
{
    if (Z_Screen* screen = GetScreen())
        screen->StopEffects();
}

int32_t CreateLoadGameScreen()
{
    LoadGameScreen& screen = LoadGameScreen::Get();
    if (!screen.LoadById(SCREEN_LOAD_GAME))
        return 0;
    // The list's double click does the same as the Load button. Other lists are ignored by their
    // id.
    screen.GetScreen()->m_Callbacks.listDoubleClick = [](Z_Control* c, Z_Screen*) -> int {
        if (c != nullptr && c->GetId() == LOAD_GAME_SELECTION)
            LoadGameScreen::Get().LoadSelected();
        return 0;
    };
    FrontEndScreens::Register(SCREEN_LOAD_GAME, &screen);
    return 1;
}
