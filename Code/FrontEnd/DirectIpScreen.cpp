/*
 * Runs the menu page for playing by address and hands the networking to Lobby. OnOpen fills the
 * profile list, the last address and this machine's own address; the edit and combo handlers keep
 * the Join button and the current player name in step. A click on Host or Join enters the lobby
 * first and then requests a close with an exit code, and OnAction acts on that code to open the
 * room page, the profile editor or the main menu.
 */
#include "FrontEnd/DirectIpScreen.h"

#include <vector>

#include "FrontEnd/FrontEndScreens.h"
#include "FrontEnd/GameBrowser.h"
#include "FrontEnd/Lobby.h"
#include "FrontEnd/MainMenu.h"
#include "FrontEnd/MenuControls.h"
#include "FrontEnd/MessageBoxScreen.h"
#include "FrontEnd/MultiplayerMenu.h"
#include "FrontEnd/SettingsTexts.h"
#include "Game/GameSetup.h"
#include "Interface/PlayerProfileManager.h"
#include "gui/Z_ComboBox.h"
#include "gui/Z_EditBox.h"
#include "z_standard/Z_Registry.h"

namespace {

constexpr uint32_t kTextHostFailed = 281;
const Z_String kLastAddress("LastDirectIPAddress");
const Z_String kLastName("LastGameName");

// Null when the control is missing or is not an edit box; the type test has to come before the
// cast. DirectText reads such a control as empty text.
Z_EditBox* DirectEdit(const DirectIpScreen& s, uint32_t id)
{
    Z_Control* c = s.Find(id);
    return c != nullptr && c->GetType() == ZCT_EDITBOX ? static_cast<Z_EditBox*>(c) : nullptr;
}

Z_ComboBox* DirectCombo(const DirectIpScreen& s)
{
    Z_Control* c = s.Find(DIRECT_IP_PROFILE_COMBO);
    return c != nullptr && c->GetType() == ZCT_COMBOBOX ? static_cast<Z_ComboBox*>(c) : nullptr;
}

Z_String DirectText(const DirectIpScreen& s, uint32_t id)
{
    Z_EditBox* e = DirectEdit(s, id);
    return e != nullptr ? e->GetText() : Z_String();
}

}  // namespace

DirectIpScreen& DirectIpScreen::Get()
{
    // Never destroyed: the screen cache it refers to may be gone at exit.
    static DirectIpScreen* screen = new DirectIpScreen;
    return *screen;
}

void DirectIpScreen::OnOpen()
{
    Z_Screen* screen = GetScreen();
    screen->HideControl(Find(DIRECT_IP_OUTSIDE_LOBBY));
    if (Z_ComboBox* profiles = DirectCombo(*this)) {
        profiles->Clear();
        // Collected during the walk and deleted after it, so the profile list does not change
        // under the iteration handle.
        std::vector<PlayerProfile> unnamed;
        PlayerProfile p;
        for (PlayerProfileHandle h = PlayerProfileManager::First(p); h != nullptr;
             h = PlayerProfileManager::Next(h, p)) {
            if (p.GetName().IsEmpty())
                unnamed.push_back(p);
            else
                profiles->AddItem(p.GetName(), 0);
        }
        for (const PlayerProfile& gone : unnamed)
            PlayerProfileManager::DeleteProfile(gone);
        Z_String name;
        PlayerProfileManager::GetPlayerName(name);
        profiles->SelectByText(name);
        // When no entry matches the current player's name, the first profile is taken.
        if (profiles->GetList().GetSelection() < 0)
            profiles->SetSelection(0);
    }
    if (Z_EditBox* password = DirectEdit(*this, DIRECT_IP_PASSWORD))
        password->Clear();
    Z_String address;
    if (!Z_RegReadString(kLastAddress, &address))
        address.Empty();
    if (Z_EditBox* edit = DirectEdit(*this, DIRECT_IP_ADDRESS)) {
        edit->SetText(address);
        screen->SetFocus(edit);
        edit->SetCaret(address.GetLength());
    }
    Z_String own = MultiplayerMenu::FirstLocalAddress();
    SetLabelText(screen, DIRECT_IP_OWN_ADDRESS, own);
    // Brings the Join button in line with the address just filled in: disabled when no address was
    // stored.
    OnEditChanged(Find(DIRECT_IP_ADDRESS));
}

void DirectIpScreen::OnEditChanged(Z_Control* control)
{
    Z_Screen* screen = GetScreen();
    // The callback can report the password box too, but only the address decides about Join.
    if (screen == nullptr || control == nullptr || control != Find(DIRECT_IP_ADDRESS))
        return;
    if (DirectText(*this, DIRECT_IP_ADDRESS).IsEmpty())
        screen->DisableControl(Find(DIRECT_IP_JOIN));
    else
        screen->EnableControl(Find(DIRECT_IP_JOIN));
}

void DirectIpScreen::OnComboChanged(Z_Control* combo)
{
    Z_ComboBox* profiles = DirectCombo(*this);
    if (profiles == nullptr || combo != profiles)
        return;
    if (profiles->GetList().GetSelection() < 0)
        profiles->SetSelection(0);
    PlayerProfileManager::SetPlayerName(profiles->GetShownText().GetText());
}

bool DirectIpScreen::Host()
{
    Z_ComboBox* profiles = DirectCombo(*this);
    const Z_String player = profiles != nullptr ? profiles->GetShownText().GetText() : Z_String();
    // On failure the box appears over this screen, and false keeps OnClick from requesting the
    // exit to the room.
    if (!Lobby::EnterAsHost(player, DirectText(*this, DIRECT_IP_PASSWORD))) {
        GetScreen()->SetFocus(nullptr);
        ShowMenuBox(MENU_BOX_PLAIN, 1, SettingsTexts::Text(kTextHostFailed), nullptr);
        return false;
    }
    Z_String name;
    // A stored but empty name counts as missing, and text 1 takes its place.
    if (!Z_RegReadString(kLastName, &name) || name.IsEmpty())
        name = SettingsTexts::Text(1);
    gGameSetup.m_GameName = name;
    return true;
}

void DirectIpScreen::Join()
{
    const Z_String address = DirectText(*this, DIRECT_IP_ADDRESS);
    Lobby::EnterAsJoiner(address, GameBrowser::GetGamePort(), DirectText(*this, DIRECT_IP_PASSWORD));
    // Stored whatever the outcome, so an address that could not be reached is offered again at the
    // next opening.
    Z_RegWriteString(kLastAddress, address);
}

void DirectIpScreen::OnClick(uint32_t id)
{
    // Clicks during the transitions are dropped, so a second click on Host or Join cannot enter
    // the lobby again while the screen closes.
    if (IsOpening() || IsClosing())
        return;
    switch (id) {
    case DIRECT_IP_BACK:
        RequestClose(DIRECT_IP_TO_MENU);
        break;
    case DIRECT_IP_HOST:
        if (Host())
            RequestClose(DIRECT_IP_TO_HOST_ROOM);
        break;
    case DIRECT_IP_PROFILE:
        RequestClose(DIRECT_IP_TO_PROFILE);
        break;
    case DIRECT_IP_JOIN:
        // Repeats the button's own condition, so an empty address neither reaches the lobby nor
        // overwrites the stored one.
        if (DirectText(*this, DIRECT_IP_ADDRESS).IsEmpty())
            break;
        Join();
        RequestClose(DIRECT_IP_TO_JOIN_ROOM);
        break;
    default:
        break;
    }
}

void DirectIpScreen::OnCancel()
{
    RequestClose(DIRECT_IP_TO_MENU);
}

void DirectIpScreen::OnAction(int32_t action)
{
    switch (action) {
    case DIRECT_IP_TO_MENU:
        gGameSetup.Reset();
        ReturnToMainMenu(MAIN_MENU_ITEM_MULTIPLAYER);
        break;
    case DIRECT_IP_TO_HOST_ROOM:
        if (!Lobby::OpenRoomPage())
            Lobby::ReturnFromMissingRoom(SCREEN_DIRECT_IP);
        break;
    case DIRECT_IP_TO_JOIN_ROOM: {
        // An open box is taken down before the room page opens and shown again afterwards, which
        // puts it above the page. If the page cannot open, the box is not shown again here.
        const bool boxUp = MessageBoxScreen::IsUp();
        if (boxUp)
            MessageBoxScreen::Dismiss();
        if (!Lobby::OpenRoomPage()) {
            Lobby::ReturnFromMissingRoom(SCREEN_DIRECT_IP);
            break;
        }
        if (boxUp)
            MessageBoxScreen::Show();
        break;
    }
    case DIRECT_IP_TO_PROFILE:
        FrontEndScreens::Open(SCREEN_PROFILE_EDITOR);
        break;
    default:
        break;
    }
}

int32_t CreateDirectIpScreen()
{
    DirectIpScreen& s = DirectIpScreen::Get();
    if (!s.LoadById(SCREEN_DIRECT_IP))
        return 0;
    FrontEndScreens::Register(SCREEN_DIRECT_IP, &s);
    // The callbacks belong to the loaded screen, so they can be installed only after LoadById has
    // succeeded.
    Z_ScreenCallbacks& cb = s.GetScreen()->m_Callbacks;
    // The Enter key does nothing on this screen.
    cb.enterDown = [](Z_Screen*) -> int { return 1; };
    cb.editChanged = [](Z_Control* c, Z_Screen*) -> int {
        DirectIpScreen::Get().OnEditChanged(c);
        return 1;
    };
    return 1;
}
