#include "FrontEnd/LoadGameScreen.h"

#include <algorithm>

#include "FrontEnd/FrontEndScreens.h"
#include "Interface/InterfaceManager.h"
#include "NetGame/LobbyCommands.h"
#include "SaveGame/SavedGameFiles.h"
#include "Shell/GlobalObjects.h"
#include "gui/Z_ListBox.h"
#include "z_standard/Z_File.h"

namespace {

constexpr int32_t kLoadGameItem = 423;
constexpr uint32_t kListedLists[4] = {LOAD_GAME_SELECTION, LOAD_GAME_NAMES, LOAD_GAME_DATES, LOAD_GAME_TIMES};

struct LoadGameState
{
    Z_ScreenHandle handle = nullptr;
    MenuScreenFlow flow;
    bool cameFromEndOfMission = false;
    uint32_t lastTop = 0;
};

LoadGameState sLoad;

Z_Screen* LoadScreen()
{
    return Z_Screen::FromHandle(sLoad.handle);
}

int AddSavedGame(const Z_String& path, void* user, uint32_t attributes)
{
    if (attributes & Z_FILE_ATTRIBUTE_DIRECTORY)
        return 1;
    Z_String extension;
    path.GetExtension(extension);
    if (extension.Compare(Z_String("ot1")) != 0)
        return 1;
    SavedGameEntry e;
    path.GetFileName(e.name, false);
    e.time = Z_GetFileTime(path);
    Z_GetFileDateText(path, 0, e.date);
    Z_GetFileTimeText(path, 0, e.clock);
    static_cast<std::vector<SavedGameEntry>*>(user)->push_back(e);
    return 1;
}

void EnableButtons(Z_Screen* screen)
{
    Z_ListBox* list = FindListBox(screen, LOAD_GAME_SELECTION);
    const bool any = list != nullptr && list->GetRowCount() > 0;
    for (uint32_t id : {LOAD_GAME_LOAD, LOAD_GAME_DELETE}) {
        if (any)
            screen->EnableControl(screen->FindControl(id));
        else
            screen->DisableControl(screen->FindControl(id));
    }
}

void FillLists(Z_Screen* screen)
{
    for (uint32_t id : kListedLists)
        if (Z_ListBox* l = FindListBox(screen, id))
            l->Clear();
    std::vector<SavedGameEntry> games;
    LoadGameScreen::ListSavedGames(games);
    Z_ListBox* selection = FindListBox(screen, LOAD_GAME_SELECTION);
    for (const SavedGameEntry& g : games) {
        const Z_String* texts[4] = {&g.name, &g.name, &g.date, &g.clock};
        for (uint32_t i = 0; i < 4; ++i)
            if (Z_ListBox* l = FindListBox(screen, kListedLists[i]))
                l->AddItem(*texts[i], 0);
    }
    if (selection != nullptr && selection->GetRowCount() > 0)
        selection->SetSelection(0);
    sLoad.lastTop = 0;
    EnableButtons(screen);
}

bool SelectedName(Z_Screen* screen, Z_String& name)
{
    Z_ListBox* list = FindListBox(screen, LOAD_GAME_SELECTION);
    return list != nullptr && list->GetSelection() >= 0 && list->GetSelectedText(name) != 0;
}

void LoadSelected(Z_Screen* screen)
{
    Z_String name;
    if (!SelectedName(screen, name))
        return;
    if (OpenSavedGame(name))
        return;
    screen->SetFocus(nullptr);
    ShowMenuBox(MENU_BOX_PLAIN, 1, LobbyText(LOAD_FAILED_TEXT), nullptr);
}

void OnDeleteAnswer(int32_t result, void*)
{
    Z_Screen* screen = LoadScreen();
    Z_String name;
    if (result != MENU_BOX_YES || screen == nullptr || !SelectedName(screen, name))
        return;
    if (DeleteSavedGame(name)) {
        Z_ListBox* selection = FindListBox(screen, LOAD_GAME_SELECTION);
        const uint32_t row = static_cast<uint32_t>(selection->GetSelection());
        for (uint32_t id : kListedLists)
            if (Z_ListBox* l = FindListBox(screen, id))
                l->RemoveItem(row);
        const uint32_t left = selection->GetRowCount();
        if (left > 0)
            selection->SetSelection(static_cast<int32_t>(row < left ? row : left - 1));
    }
    EnableButtons(screen);
}

int OnLoadGameOpened(Z_Screen* screen)
{
    sLoad.flow.Open(screen, MenuNow());
    FillLists(screen);
    return 1;
}

int OnLoadGameFrame(uint32_t now, Z_Screen* screen)
{
    if (sLoad.flow.OpeningEnds(now)) {
        screen->ActivateAll();
        EnableButtons(screen);
    }
    int32_t action = -1;
    if (sLoad.flow.ClosingEnds(now, &action) && action == MENU_CLOSE_TO_MAIN) {
        ReturnToMainMenu(kLoadGameItem);
        return 1;
    }
    Z_ListBox* selection = FindListBox(screen, LOAD_GAME_SELECTION);
    if (selection != nullptr && selection->GetTopRow() != sLoad.lastTop) {
        sLoad.lastTop = selection->GetTopRow();
        for (uint32_t id : {LOAD_GAME_NAMES, LOAD_GAME_DATES, LOAD_GAME_TIMES})
            if (Z_ListBox* l = FindListBox(screen, id)) {
                l->GetVerticalBar().SetPosition(static_cast<float>(sLoad.lastTop));
                l->Refresh();
            }
    }
    return 1;
}

int OnLoadGameClick(Z_Control* control, Z_Screen* screen)
{
    PlayMenuClick();
    if (control == nullptr || sLoad.flow.IsOpening() || sLoad.flow.IsClosing())
        return 1;
    switch (control->GetId()) {
    case LOAD_GAME_LOAD:
        LoadSelected(screen);
        break;
    case LOAD_GAME_DELETE: {
        Z_String name;
        if (SelectedName(screen, name)) {
            screen->SetFocus(nullptr);
            ShowMenuBox(MENU_BOX_QUESTION, 1, LobbyText(DELETE_SAVED_GAME_TEXT), OnDeleteAnswer);
        }
        break;
    }
    case LOAD_GAME_BACK:
        if (sLoad.cameFromEndOfMission) {
            sLoad.cameFromEndOfMission = false;
            InterfaceManager::CloseScreen();
            InterfaceManager::CloseScreen();
            InterfaceManager::ShowEndGameScreens();
        } else {
            sLoad.flow.RequestClose(screen, MENU_CLOSE_TO_MAIN, MenuNow());
        }
        break;
    default:
        break;
    }
    return 1;
}

int OnLoadGameActivate(Z_Control* control, Z_Screen* screen)
{
    if (control != nullptr && control->GetId() == LOAD_GAME_SELECTION && !sLoad.flow.IsOpening() &&
        !sLoad.flow.IsClosing())
        LoadSelected(screen);
    return 1;
}

int OnLoadGameEscape(Z_Screen* screen)
{
    sLoad.flow.RequestClose(screen, MENU_CLOSE_TO_MAIN, MenuNow());
    return 1;
}

int OnLoadGameClosed(Z_Screen* screen)
{
    screen->StopEffects();
    return 1;
}

}  // namespace

void LoadGameScreen::ListSavedGames(std::vector<SavedGameEntry>& out)
{
    out.clear();
    Z_String pattern = SavedGamesFolder();
    pattern += "*";
    Z_EnumFolder(pattern, AddSavedGame, &out, Z_ENUM_FILES);
    std::stable_sort(out.begin(), out.end(),
                     [](const SavedGameEntry& a, const SavedGameEntry& b) { return a.time > b.time; });
}

void LoadGameScreen::SetCameFromEndOfMission(bool on)
{
    sLoad.cameFromEndOfMission = on;
}

bool LoadGameScreen::CameFromEndOfMission()
{
    return sLoad.cameFromEndOfMission;
}

void LoadGameScreen::Open()
{
    if (LoadScreen() == nullptr)
        CreateLoadGameScreen();
    if (LoadScreen() != nullptr)
        InterfaceManager::GetStack(INTERFACE_MODE_MENU).Push(sLoad.handle);
}

Z_ScreenHandle LoadGameScreen::GetHandle()
{
    return sLoad.handle;
}

int32_t CreateLoadGameScreen()
{
    const bool came = sLoad.cameFromEndOfMission;
    sLoad = LoadGameState();
    sLoad.cameFromEndOfMission = came;
    sLoad.handle = LoadScreenById(LOAD_GAME_SCREEN);
    Z_Screen* screen = LoadScreen();
    if (screen == nullptr)
        return 0;
    screen->m_Callbacks = Z_ScreenCallbacks();
    screen->m_Callbacks.opened = OnLoadGameOpened;
    screen->m_Callbacks.stackStep = OnLoadGameFrame;
    screen->m_Callbacks.closed = OnLoadGameClosed;
    screen->m_Callbacks.clicked = OnLoadGameClick;
    screen->m_Callbacks.listDoubleClick = OnLoadGameActivate;
    screen->m_Callbacks.escape = OnLoadGameEscape;
    return 1;
}
