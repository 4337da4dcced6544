/*
 * Runs the load panel, the save panel and the overwrite question, which live together in one set
 * built for the current skin. A panel's buttons, keys and list clicks end in Close with a result,
 * and AfterClose turns that result into the next console panel. The save panel hands the typed
 * name to the overwrite question through a shared string, because one panel is closed before the
 * other opens. Delete questions are answered through a callback that finds the asking panel in a
 * shared pointer. The panel getters give null until a set has been built.
 */
#include "Interface/SaveGamePanels.h"

#include <vector>

#include "Interface/GameMenu.h"
#include "Interface/MenuView.h"
#include "Interface/ScreenControls.h"
#include "SaveGame/SavedGameFiles.h"
#include "SaveGame/SavedGameList.h"
#include "Game/FileNameSanitizer.h"
#include "Game/FrontEndText.h"
#include "gui/Z_EditBox.h"
#include "gui/Z_Label.h"
#include "gui/Z_ListBox.h"
#include "gui/Z_Screen.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_TextTable.h"

namespace {

constexpr uint32_t kLoadFailedText = 307;
constexpr uint32_t kDeleteQuestionText = 309;
// The order must match the texts array in FillLists, which pairs each list with its column by
// index.
constexpr uint32_t kRowLists[4] = {SavedGamesListPanel::SELECTION, SavedGamesListPanel::NAMES,
                                   SavedGamesListPanel::DATES, SavedGamesListPanel::TIMES};

// The panels' screens by skin (Dragon, Serpent, Lotus, Wolf).
constexpr int32_t kLoadScreens[4] = {11, 97, 37, 121};
constexpr int32_t kSaveScreens[4] = {18, 104, 44, 128};
constexpr int32_t kOverwriteScreens[4] = {14, 100, 40, 124};

// The panels are created and deleted as one, so a skin change replaces all three together.
struct SaveGamePanelSet
{
    LoadGamePanel load;
    SaveGamePanel save;
    OverwriteSavePanel overwrite;
};

// Owned here: created by BuildSaveGamePanels, deleted by ReleaseSaveGamePanels, null in between.
SaveGamePanelSet* sSet = nullptr;
// The panel whose delete question is up.
SavedGamesListPanel* sAsking = nullptr;
// Set by SaveTyped on every attempt to save and read by the overwrite panel for its label and its
// save.
Z_String sNameToOverwrite;

// Gives an empty string while no front-end text is loaded.
Z_String FrontEndText(uint32_t id)
{
    Z_String text;
    if (gFrontEndText != nullptr)
        Z_GetText(Z_GetTextTable(gFrontEndText), text, id);
    return text;
}

void OnDeleteBox(int32_t answer, void*)
{
    SavedGamesListPanel* panel = sAsking;
    // Cleared before the panel handles the answer, so the question counts as finished by then.
    // After ReleaseSaveGamePanels the pointer is null and a late answer is dropped.
    sAsking = nullptr;
    if (panel != nullptr)
        panel->OnDeleteAnswer(answer);
}

bool IsRowList(const Z_Control* control)
{
    if (control == nullptr)
        return false;
    for (uint32_t id : kRowLists)
        if (control->GetId() == id)
            return true;
    return false;
}

// The text of the selected row of a list; empty when none.
Z_String SelectedRowText(Z_Control* control)
{
    Z_String text;
    if (control != nullptr && control->GetType() == ZCT_LISTBOX)
        static_cast<Z_ListBox*>(control)->GetSelectedText(text);
    return text;
}

// A name for which no path can be formed counts as not existing.
bool SavedGameExists(const Z_String& name)
{
    Z_String path;
    return SavedGamePath(name, path) && Z_FileExists(path);
}

}  // namespace

int32_t CleanSavedGameName(Z_String& name)
{
    const int32_t removed = SanitizeFileName(name);
    if (name.GetLength() > SAVED_GAME_NAME_CHARS)
        name.Remove(static_cast<int32_t>(SAVED_GAME_NAME_CHARS),
                    static_cast<int32_t>(name.GetLength() - SAVED_GAME_NAME_CHARS));
    // Characters cut off by the length limit are not in this count; it covers the sanitiser's
    // removals alone.
    return removed;
}

const Z_String& GetNameToOverwrite()
{
    return sNameToOverwrite;
}

// --- The lists both panels share -----------------------------------------------------------

void SavedGamesListPanel::FillLists()
{
    Z_Screen* s = GetScreen();
    if (s == nullptr)
        return;
    for (uint32_t id : kRowLists)
        if (Z_ListBox* l = FindListBox(s, id))
            l->Clear();
    // The remembered scroll position starts over together with the emptied lists.
    m_LastScroll = 0.0f;
    std::vector<SavedGameEntry> games;
    ListSavedGames(games);
    // Each game adds one row to each list present, so a row index means the same game in all four.
    // OnDeleteAnswer relies on this when it removes one index everywhere.
    for (const SavedGameEntry& g : games) {
        const Z_String* texts[4] = {&g.name, &g.name, &g.date, &g.clock};
        for (uint32_t i = 0; i < 4; ++i)
            if (Z_ListBox* l = FindListBox(s, kRowLists[i]))
                l->AddItem(*texts[i], 0);
    }
}

uint32_t SavedGamesListPanel::GetRowCount() const
{
    const Z_ListBox* l = FindListBox(GetScreen(), SELECTION);
    return l != nullptr ? l->GetRowCount() : 0;
}

bool SavedGamesListPanel::SelectedName(Z_String& name) const
{
    const Z_ListBox* l = FindListBox(GetScreen(), SELECTION);
    // An empty row text counts as no selection, so callers that get true have a non-empty name.
    return l != nullptr && l->GetSelection() >= 0 && l->GetSelectedText(name) != 0 && name.GetLength() > 0;
}

void SavedGamesListPanel::OnFrame(uint32_t)
{
    // The columns are not coupled while the panel slides in or out.
    if (IsOpening() || IsClosing())
        return;
    FollowListScroll(GetScreen(), SELECTION, {NAMES, DATES, TIMES}, &m_LastScroll);
}

void SavedGamesListPanel::AskDelete()
{
    Z_String name;
    if (IsOpening() || IsClosing() || !SelectedName(name))
        return;
    GetScreen()->SetFocus(nullptr);
    // Set before the box is shown, because the callback gets no panel of its own and reads it from
    // here. If the box cannot be shown, no answer will come and the pointer is taken back.
    sAsking = this;
    if (!Menus().ShowMessageBox(MENU_BOX_QUESTION, 0, FrontEndText(kDeleteQuestionText), OnDeleteBox, nullptr))
        sAsking = nullptr;
}

void SavedGamesListPanel::OnDeleteAnswer(int32_t answer)
{
    Z_String name;
    // The lists stay untouched unless the answer was yes and the file was really deleted.
    if (answer != MENU_BOX_YES || !SelectedName(name) || !DeleteSavedGame(name)) {
        EnableRowButtons();
        return;
    }
    Z_Screen* s = GetScreen();
    Z_ListBox* selection = FindListBox(s, SELECTION);
    // Read before the rows are removed, while the selection still points at the deleted game. The
    // list cannot be null here, since SelectedName succeeded on it.
    const uint32_t row = static_cast<uint32_t>(selection->GetSelection());
    for (uint32_t id : kRowLists)
        if (Z_ListBox* l = FindListBox(s, id))
            l->RemoveItem(row);
    // The row after the deleted one takes its place; after the last row,
    // the new last row is selected.
    const uint32_t left = selection->GetRowCount();
    // With 5 rows, deleting row 1 selects row 1 again, now the following game; deleting row 4
    // leaves 4 rows and selects row 3. An emptied list gets no selection.
    if (left > 0)
        selection->SetSelection(static_cast<int32_t>(row < left ? row : left - 1));
    EnableRowButtons();
}

// --- Load panel ----------------------------------------------------------------------------

void LoadGamePanel::OnOpened()
{
    // The panel object is used again for each opening, so the flag of an earlier load must not
    // carry over into AfterClose.
    m_Loading = 0;
    FillLists();
    if (Z_ListBox* l = FindListBox(GetScreen(), SELECTION))
        if (l->GetRowCount() > 0)
            l->SetSelection(0);
    EnableRowButtons();
}

void LoadGamePanel::OnSlidIn()
{
    EnableRowButtons();
}

void LoadGamePanel::EnableRowButtons()
{
    // Depends on the number of rows, not on the selection; OnOpened and OnDeleteAnswer keep a row
    // selected while there are any.
    const bool any = GetRowCount() > 0;
    Enable(Find(LOAD), any);
    Enable(Find(DELETE), any);
}

void LoadGamePanel::LoadSelected(bool closeAtOnce)
{
    Z_String name;
    // Once a load has started, m_Loading blocks a second one until the panel is opened again.
    if (IsOpening() || IsClosing() || m_Loading || !SelectedName(name))
        return;
    if (OpenSavedGame(name)) {
        m_Loading = 1;
        // The double-click path closes through the console directly and so sets the resume flag
        // itself. The button path leaves the panel open, and AfterClose sets the flag from
        // m_Loading later.
        if (closeAtOnce) {
            Console::m_ResumeGame = 1;
            Console::CloseLoadGame();
        }
        return;
    }
    GetScreen()->SetFocus(nullptr);
    Menus().ShowMessageBox(MENU_BOX_PLAIN, 0, FrontEndText(kLoadFailedText), nullptr, nullptr);
}

void LoadGamePanel::OnListDoubleClick(Z_Control* control)
{
    if (control != nullptr && control->GetId() == SELECTION)
        LoadSelected(true);
}

void LoadGamePanel::OnButton(uint32_t id)
{
    switch (id) {
    case LOAD:
        LoadSelected(false);
        break;
    case DELETE:
        AskDelete();
        break;
    case MENU_COPY:
    case BACK:
        Close(0);
        break;
    default:
        break;
    }
}

void LoadGamePanel::AfterClose(int32_t)
{
    // After a started load the game resumes and no menu is opened; otherwise the player returns to
    // the game menu.
    Console::m_ResumeGame = m_Loading ? 1 : 0;
    Console::CloseLoadGame();
    if (!m_Loading)
        Console::OpenPanel(CONSOLE_PANEL_GAME_MENU, 0);
}

// --- Save panel ----------------------------------------------------------------------------

bool SaveGamePanel::BuildSavePanel(int32_t screenId)
{
    if (!Build(screenId))
        return false;
    // Installed after Build, as it needs the built screen. The handler captures nothing and finds
    // its panel through the screen, and it reacts to the name box alone.
    GetScreen()->m_Callbacks.editChanged = [](Z_Control* c, Z_Screen* screen) -> int {
        auto* panel = static_cast<SaveGamePanel*>(SlidingPanel::Of(screen));
        if (panel != nullptr && c != nullptr && c->GetId() == NAME)
            panel->CleanTypedName(static_cast<Z_EditBox*>(c));
        return 0;
    };
    return true;
}

void SaveGamePanel::CleanTypedName(Z_EditBox* box)
{
    Z_String text = box->GetText();
    const uint32_t length = text.GetLength();
    // Length and caret are taken before the cleaning, since both refer to the text as typed.
    const uint32_t caret = box->GetCaret();
    const int32_t removed = CleanSavedGameName(text);
    if (text.GetLength() == length)
        return;
    box->SetText(text);
    const uint32_t back = static_cast<uint32_t>(removed);
    // With the caret at 5 and one character removed it goes to 4. It stops at 0, and at the end of
    // the text when the length limit cut off the part it stood in.
    const uint32_t at = caret > back ? caret - back : 0;
    box->SetCaret(at < text.GetLength() ? at : text.GetLength());
}

void SaveGamePanel::OnOpened()
{
    // Emptied on each opening, so a name from an earlier visit does not stay in the box.
    if (auto* box = static_cast<Z_EditBox*>(Find(NAME)))
        box->Clear();
    FillLists();
}

void SaveGamePanel::OnSlidIn()
{
    // The name box gets the focus only once the panel has come to rest.
    if (Z_Control* box = Find(NAME))
        GetScreen()->SetFocus(box);
}

bool SaveGamePanel::TakeRowName(Z_Control* control)
{
    if (!IsRowList(control))
        return false;
    const Z_String text = SelectedRowText(control);
    auto* box = static_cast<Z_EditBox*>(Find(NAME));
    if (text.GetLength() == 0 || box == nullptr)
        return false;
    box->SetText(text);
    return true;
}

void SaveGamePanel::OnListSelection(Z_Control* control)
{
    if (TakeRowName(control))
        GetScreen()->SetFocus(Find(NAME));
}

void SaveGamePanel::OnListDoubleClick(Z_Control* control)
{
    if (TakeRowName(control))
        SaveTyped();
}

void SaveGamePanel::SaveTyped()
{
    auto* box = static_cast<Z_EditBox*>(Find(NAME));
    if (IsOpening() || IsClosing() || box == nullptr || box->GetText().GetLength() == 0)
        return;
    // Stored before the check, because the overwrite panel reads it after this panel has closed.
    sNameToOverwrite = box->GetText();
    if (SavedGameExists(sNameToOverwrite)) {
        Close(RESULT_OVERWRITE);
        return;
    }
    // A failed save closes nothing, so the typed name stays for another try.
    if (SaveGameFile(sNameToOverwrite))
        Close(RESULT_SAVED);
}

void SaveGamePanel::OnButton(uint32_t id)
{
    switch (id) {
    case SAVE:
        SaveTyped();
        break;
    case DELETE:
        AskDelete();
        break;
    case MENU_COPY:
    case BACK:
        Close(RESULT_MENU);
        break;
    default:
        break;
    }
}

void SaveGamePanel::AfterClose(int32_t result)
{
    // The save panel is closed in the console before the panel that follows it is opened.
    Console::CloseSaveGame();
    switch (result) {
    case RESULT_OVERWRITE:
        Console::OpenPanel(CONSOLE_PANEL_OVERWRITE_SAVE, 0);
        break;
    case RESULT_SAVED:
        Console::OpenPanel(CONSOLE_PANEL_GAME_SAVED, 0);
        break;
    default:
        Console::OpenPanel(CONSOLE_PANEL_GAME_MENU, 0);
        break;
    }
}

// --- Overwrite question --------------------------------------------------------------------

void OverwriteSavePanel::OnOpened()
{
    // For a game named "Hill" the label reads "Hill?".
    if (Z_Control* c = Find(NAME_LABEL))
        if (c->GetType() == ZCT_LABEL)
            static_cast<Z_Label*>(c)->SetText(sNameToOverwrite + "?");
}

void OverwriteSavePanel::Answer(int32_t result)
{
    if (IsOpening() || IsClosing())
        return;
    // Result 0 slides the panel out, and AfterClose then goes back to the save panel. Any other
    // result skips Close and shows the notice directly.
    if (result == 0) {
        Close(0);
        return;
    }
    // Saved: no slide; the notice stands at once where it rests.
    Console::CloseOverwriteSave();
    if (ConsolePanels* p = GetConsolePanels())
        p->saved.SetOpenAtOnce(1);
    Console::ShowGameSaved();
}

void OverwriteSavePanel::OnButton(uint32_t id)
{
    switch (id) {
    case YES:
        // A failed save gives the same answer as NO and leads back to the save panel.
        Answer(SaveGameFile(sNameToOverwrite) ? 1 : 0);
        break;
    case MENU_COPY:
    case NO:
        Answer(0);
        break;
    default:
        break;
    }
}

void OverwriteSavePanel::AfterClose(int32_t)
{
    Console::CloseOverwriteSave();
    Console::OpenPanel(CONSOLE_PANEL_SAVE_GAME, 0);
}

// --- Building ------------------------------------------------------------------------------

void ReleaseSaveGamePanels()
{
    // The slots hold records that belong to the panels, so they are emptied before the set is
    // deleted.
    for (int32_t slot : {CONSOLE_SLOT_LOAD, CONSOLE_SLOT_SAVE, CONSOLE_SLOT_OVERWRITE})
        Console::m_Panels[slot] = nullptr;
    sAsking = nullptr;
    delete sSet;
    sSet = nullptr;
}

void BuildSaveGamePanels(int32_t skin)
{
    // Runs first even for a skin outside 1 to 4, which leaves the slots empty and the getters
    // returning null.
    ReleaseSaveGamePanels();
    if (skin < 1 || skin > 4)
        return;
    sSet = new SaveGamePanelSet;
    // Skins count from 1, the screen tables from 0: skin 3 uses index 2, screens 37, 44 and 40.
    const int32_t i = skin - 1;
    if (sSet->load.Build(kLoadScreens[i]))
        Console::m_Panels[CONSOLE_SLOT_LOAD] = sSet->load.GetRecord();
    if (sSet->save.BuildSavePanel(kSaveScreens[i]))
        Console::m_Panels[CONSOLE_SLOT_SAVE] = sSet->save.GetRecord();
    if (sSet->overwrite.Build(kOverwriteScreens[i]))
        Console::m_Panels[CONSOLE_SLOT_OVERWRITE] = sSet->overwrite.GetRecord();
}

// The pointer is valid until the next build or release. It is not null even when the panel's own
// Build failed; only the console slot is empty then.
LoadGamePanel* GetLoadGamePanel()
{
    return sSet != nullptr ? &sSet->load : nullptr;
}

SaveGamePanel* GetSaveGamePanel()
{
    return sSet != nullptr ? &sSet->save : nullptr;
}

OverwriteSavePanel* GetOverwriteSavePanel()
{
    return sSet != nullptr ? &sSet->overwrite : nullptr;
}
