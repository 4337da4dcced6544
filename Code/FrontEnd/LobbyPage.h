// The base of the lobby's pages (the two staging rooms and the host's game
// set-up page): a menu screen that is loaded once when the lobby is entered
// and stays loaded for the whole run; only its screen is pushed and popped.
// A page reacts to its screen's events only while it is the lobby's current
// page. It also gives the pages their small control helpers.
#pragma once

#include <cstdint>

#include "FrontEnd/MenuScreen.h"

class Z_CheckBox;
class Z_ComboBox;
class Z_EditBox;
class Z_Label;
class Z_ListBox;
class Z_StateButton;

class LobbyPage : public MenuScreen
{
public:
    // Loads the page's screen and binds its controls (nothing when loaded
    // already); false when the screen does not load.
    virtual bool LoadPage() = 0;
    bool IsLoaded() const { return GetScreen() != nullptr; }
    // The page receives its screen's events (the lobby's current page).
    virtual bool IsCurrent() const = 0;

protected:
    Z_ComboBox* Combo(uint32_t id) const;
    Z_Label* Label(uint32_t id) const;
    Z_CheckBox* Check(uint32_t id) const;
    Z_EditBox* Edit(uint32_t id) const;
    Z_ListBox* List(uint32_t id) const;
    Z_StateButton* State(uint32_t id) const;
    // Shown and active, or hidden and inactive (a missing control is
    // ignored); activation waits for the inputs to come alive.
    void SetLive(Z_Control* control, bool on);
    void SetEnabled(Z_Control* control, bool on);
    // The chat line "<speaker>: <text>" of a sender (its slot's name; the
    // system's own text for -1).
    static Z_String ChatLine(int32_t sender, const Z_String& text);
    // Fills the list with the lobby's chat lines.
    void ShowChat(uint32_t listId) const;
    // Enter in the chat entry: its text goes out as a chat record (an
    // empty one sends nothing) and the entry is emptied.
    void SendChatEntry(uint32_t editId);
    // The match-type rules on a resources and a rice-regrowth combo: match
    // type 3 has no scarce-resources row and no rice regrowth (value 0, the
    // combo disabled); the others get the row back at the top, keeping the
    // shown choice.
    void ApplyMatchTypeRows(uint32_t resourcesId, uint32_t riceId, int32_t matchType);
    // Pushes the screen a multiplayer page returns to by the game mode: the
    // game browser (local network, Internet), the direct-address screen, or
    // (for the profile page only) the skirmish set-up; nothing for others.
    static void OpenEntryScreen(bool skirmishToo);
};
