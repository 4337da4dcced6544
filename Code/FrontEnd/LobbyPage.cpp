/*
 * Gives the lobby's pages typed access to their controls by id, and the chat, match-type and
 * way-back behaviour they share. The typed finders return null for an id that is missing or
 * belongs to another kind of control, and the chat helpers return early on that null. Chat is not
 * stored here: a sent line goes out through the network command buffer, and the list is rebuilt
 * from the lines the lobby holds.
 */
#include "FrontEnd/LobbyPage.h"

#include "FrontEnd/FrontEndScreens.h"
#include "FrontEnd/Lobby.h"
#include "FrontEnd/SettingsTexts.h"
#include "NetGame/NetCommandBuffer.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "gui/Z_CheckBox.h"
#include "gui/Z_ComboBox.h"
#include "gui/Z_EditBox.h"
#include "gui/Z_Label.h"
#include "gui/Z_ListBox.h"
#include "gui/Z_StateButton.h"

namespace {

// "System" as the speaker of the lobby's own lines.
constexpr uint32_t kLobbyTextSystem = 218;
// The resources row that match type 3 does not offer.
constexpr uint32_t kLobbyTextScarce = 292;

template <typename T>
T* OfType(const MenuScreen& page, uint32_t id, int32_t type)
{
    // The type code is compared before the cast because static_cast checks nothing at run time; T
    // has to be the class that belongs to the code passed in.
    Z_Control* c = page.Find(id);
    return c != nullptr && static_cast<int32_t>(c->GetType()) == type ? static_cast<T*>(c) : nullptr;
}

}  // namespace

Z_ComboBox* LobbyPage::Combo(uint32_t id) const
{
    return OfType<Z_ComboBox>(*this, id, ZCT_COMBOBOX);
}
Z_Label* LobbyPage::Label(uint32_t id) const
{
    return OfType<Z_Label>(*this, id, ZCT_LABEL);
}
Z_CheckBox* LobbyPage::Check(uint32_t id) const
{
    return OfType<Z_CheckBox>(*this, id, ZCT_CHECKBOX);
}
Z_EditBox* LobbyPage::Edit(uint32_t id) const
{
    return OfType<Z_EditBox>(*this, id, ZCT_EDITBOX);
}
Z_ListBox* LobbyPage::List(uint32_t id) const
{
    return OfType<Z_ListBox>(*this, id, ZCT_LISTBOX);
}
Z_StateButton* LobbyPage::State(uint32_t id) const
{
    return OfType<Z_StateButton>(*this, id, ZCT_STATEBUTTON);
}

void LobbyPage::SetLive(Z_Control* control, bool on)
{
    Z_Screen* screen = GetScreen();
    if (screen == nullptr || control == nullptr)
        return;
    if (on) {
        screen->ShowControl(control);
        if (!IsOpening() && !IsClosing())
            screen->ActivateControl(control);
    } else {
        screen->HideControl(control);
        screen->DeactivateControl(control);
    }
}

void LobbyPage::SetEnabled(Z_Control* control, bool on)
{
    Z_Screen* screen = GetScreen();
    if (screen == nullptr || control == nullptr)
        return;
    if (on)
        screen->EnableControl(control);
    else
        screen->DisableControl(control);
}

Z_String LobbyPage::ChatLine(int32_t sender, const Z_String& text)
{
    Z_String line = sender >= 0 && static_cast<uint32_t>(sender) < GAME_SETUP_SLOTS
                        ? gGameSetup.m_Slots[sender].m_Name
                        : SettingsTexts::Text(kLobbyTextSystem);
    line += ": ";
    line += text;
    return line;
}

void LobbyPage::ShowChat(uint32_t listId) const
{
    Z_ListBox* list = List(listId);
    if (list == nullptr)
        return;
    list->Clear();
    for (uint32_t i = 0; i < Lobby::GetChatCount(); ++i)
        if (!Lobby::GetChatLine(i).IsEmpty())
            list->AddItem(ChatLine(Lobby::GetChatSender(i), Lobby::GetChatLine(i)), 0);
}

void LobbyPage::SendChatEntry(uint32_t editId)
{
    Z_EditBox* entry = Edit(editId);
    if (entry == nullptr)
        return;
    Z_String text = entry->GetText();
    if (!text.IsEmpty())
        gNetCommandBuffer.SendLobbyChat(text);
    entry->Clear();
}

void LobbyPage::ApplyMatchTypeRows(uint32_t resourcesId, uint32_t riceId, int32_t matchType)
{
    Z_ComboBox* resources = Combo(resourcesId);
    Z_ComboBox* rice = Combo(riceId);
    const Z_String scarce = SettingsTexts::Text(kLobbyTextScarce);
    if (resources != nullptr) {
        // The choice is kept as text because inserting or removing row 0 shifts the rows after it:
        // a choice at index 2 is at index 3 once the scarce row is in.
        const Z_String shown = resources->GetShownText().GetText();
        Z_String first;
        // The text of row 0 tells whether the scarce row is present, so a repeated call with the
        // same match type neither adds it twice nor removes another row.
        const bool hasScarce =
            resources->GetList().GetRowCount() > 0 && (resources->GetList().GetItemText(0, first), first == scarce);
        if (matchType != 3 && !hasScarce) {
            resources->InsertItem(0, scarce, 0);
            resources->SelectByText(shown);
        } else if (matchType == 3 && hasScarce) {
            resources->RemoveItem(0);
            resources->SelectByText(shown);
            // If the removed row was the chosen one, its text is no longer in the list; when that
            // leaves nothing chosen, the new top row is taken.
            if (resources->GetChosenIndex() < 0)
                resources->SetSelection(0);
        }
    }
    if (matchType == 3) {
        SettingsTexts::SelectInCombo(SETTING_RICE_REGROW, rice, 0);
        SetEnabled(rice, false);
    } else {
        SetEnabled(rice, true);
    }
}

void LobbyPage::OpenEntryScreen(bool skirmishToo)
{
    switch (gGameOptions.GetGameMode()) {
    case GAME_MODE_SKIRMISH:
        if (skirmishToo)
            FrontEndScreens::Open(SCREEN_SKIRMISH_SETUP);
        break;
    case GAME_MODE_LAN:
    case GAME_MODE_INTERNET:
        FrontEndScreens::Open(SCREEN_GAME_BROWSER);
        break;
    case GAME_MODE_DIRECT:
        FrontEndScreens::Open(SCREEN_DIRECT_IP);
        break;
    default:
        break;
    }
}
