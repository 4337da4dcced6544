// The saved games' panels over the game: the load panel, the save panel and
// the question before a saved game is overwritten. They follow the sliding-
// panel pattern; the console shows them from the game menu's Load and Save
// buttons. The lists show the files of the saved-game folder, newest first:
// list 347 selects, the name, date and time columns (495, 496, 493) scroll
// with it.
#pragma once

#include <cstdint>

#include "Interface/SlidingPanel.h"
#include "z_standard/Z_String.h"

class Z_EditBox;

// The rows and the scroll coupling both list panels share.
class SavedGamesListPanel : public SlidingPanel
{
public:
    static constexpr uint32_t SELECTION = 347;
    static constexpr uint32_t NAMES = 495;
    static constexpr uint32_t DATES = 496;
    static constexpr uint32_t TIMES = 493;
    static constexpr uint32_t DELETE = 371;
    static constexpr uint32_t BACK = 334;

    void OnFrame(uint32_t now) override;
    // The answer to the question before a delete (2: yes).
    void OnDeleteAnswer(int32_t answer);
    uint32_t GetRowCount() const;
    // The name of the selected row; false when none is selected.
    bool SelectedName(Z_String& name) const;

protected:
    // The four lists emptied and filled from the saved-game folder.
    void FillLists();
    void AskDelete();
    // After a delete: the buttons that need a selected row.
    virtual void EnableRowButtons() {}

    float m_LastScroll = 0.0f;
};

class LoadGamePanel : public SavedGamesListPanel
{
public:
    static constexpr uint32_t LOAD = 337;
    // Loads the selected saved game; a double-click closes the panel at
    // once when the load has started.
    void LoadSelected(bool closeAtOnce);
    int32_t HasLoadStarted() const { return m_Loading; }
    void OnListDoubleClick(Z_Control* control) override;

protected:
    void OnOpened() override;
    void OnSlidIn() override;
    void OnButton(uint32_t id) override;
    void OnEscape() override { Close(0); }
    void AfterClose(int32_t result) override;
    void EnableRowButtons() override;
    const char* LogName() const override { return "load game"; }

private:
    int32_t m_Loading = 0;
};

class SaveGamePanel : public SavedGamesListPanel
{
public:
    static constexpr uint32_t SAVE = 344;
    static constexpr uint32_t NAME = 346;
    enum Result : int32_t { RESULT_MENU = 0, RESULT_OVERWRITE = 1, RESULT_SAVED = 2 };

    // Saves under the typed name: asks first when a saved game of that name
    // exists; stays open when the save fails.
    void SaveTyped();
    // The edit text cleaned to a file name, the caret moved back by the
    // characters removed.
    void CleanTypedName(Z_EditBox* box);
    void OnListSelection(Z_Control* control) override;
    void OnListDoubleClick(Z_Control* control) override;
    // Installs the edit-changed handler on the built screen.
    bool BuildSavePanel(int32_t screenId);

protected:
    void OnOpened() override;
    void OnSlidIn() override;
    void OnButton(uint32_t id) override;
    void OnEscape() override { Close(RESULT_MENU); }
    void OnEnter() override { SaveTyped(); }
    void AfterClose(int32_t result) override;
    const char* LogName() const override { return "save game"; }

private:
    // A row's name into the edit box; false for an empty row.
    bool TakeRowName(Z_Control* control);
};

class OverwriteSavePanel : public SlidingPanel
{
public:
    static constexpr uint32_t YES = 345;
    static constexpr uint32_t NO = 334;
    static constexpr uint32_t NAME_LABEL = 1;

protected:
    void OnOpened() override;
    void OnButton(uint32_t id) override;
    void OnEscape() override { Close(0); }
    void AfterClose(int32_t result) override;
    const char* LogName() const override { return "overwrite save"; }

private:
    void Answer(int32_t result);
};

// The cleaning of a typed saved-game name: the file-name sanitiser, then at
// most SAVED_GAME_NAME_CHARS characters. The count of characters the
// sanitiser removed.
int32_t CleanSavedGameName(Z_String& name);

// The name typed in the save panel that the overwrite question is about.
const Z_String& GetNameToOverwrite();

// Builds the three panels of the skin and puts them into the console's load,
// save and overwrite slots; a panel whose screen is missing leaves its slot
// empty (the game menu then disables its button).
void BuildSaveGamePanels(int32_t skin);
void ReleaseSaveGamePanels();
LoadGamePanel* GetLoadGamePanel();
SaveGamePanel* GetSaveGamePanel();
OverwriteSavePanel* GetOverwriteSavePanel();
