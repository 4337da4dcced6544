/*
 * Connects the lobby's view interface to the front end. The methods are thin forwards: room and
 * slot events go to Lobby, server-list reporting to QueryReporter, the game list and pings to
 * GameBrowser, and message boxes to MessageBoxScreen. The only member of their own object that
 * they use is m_Loader, so a change in behaviour mostly belongs in the class called.
 */
#include "FrontEnd/FrontEndLobbyView.h"

#include "FrontEnd/GameBrowser.h"
#include "Interface/LevelText.h"
#include "FrontEnd/Lobby.h"
#include "FrontEnd/MessageBoxScreen.h"
#include "FrontEnd/QueryReporter.h"
#include "Interface/InterfaceManager.h"
#include "Interface/PlayerProfileManager.h"

// --- The lobby's pages -------------------------------------------------------------------

void FrontEndLobbyView::ChatLine(int32_t sender, const Z_String& text)
{
    Lobby::OnChatMessage(sender, text);
}

void FrontEndLobbyView::SlotChanged(int32_t slot)
{
    Lobby::RefreshPlayerSlot(slot);
}

void FrontEndLobbyView::OptionChanged(uint32_t recordId)
{
    Lobby::RefreshOption(recordId);
}

void FrontEndLobbyView::EnableRoomButtons(int32_t on)
{
    Lobby::EnableRoomButtons(on);
}

// The slot, value and kind go on in the same order; all three are int32_t, so the compiler would
// not notice a swap.
void FrontEndLobbyView::SlotSetting(int32_t slot, int32_t value, int32_t kind)
{
    Lobby::OnSettingChanged(slot, value, kind);
}

bool FrontEndLobbyView::HasStagingRoom()
{
    return Lobby::HasStagingRoom();
}

void FrontEndLobbyView::MapChanged()
{
    Lobby::OnMapChanged();
}

void FrontEndLobbyView::SetMapPresent(int32_t present)
{
    Lobby::SetMapPresent(present);
}

void FrontEndLobbyView::FirstPlayerSynced()
{
    Lobby::OnFirstPlayerSynced();
}

void FrontEndLobbyView::LocalPlayerJoined(int32_t player)
{
    Lobby::OnLocalPlayerJoined(player);
}

void FrontEndLobbyView::PlayerEnteredSlot(int32_t slot)
{
    Lobby::OnPlayerEnteredSlot(slot);
}

void FrontEndLobbyView::PlayerLeftSlot(int32_t slot)
{
    Lobby::OnPlayerLeftSlot(slot);
}

Z_String FrontEndLobbyView::PlayerName()
{
    // The profile manager fills a string by reference, while this method returns the name by
    // value.
    Z_String name;
    PlayerProfileManager::GetPlayerName(name);
    return name;
}

int32_t FrontEndLobbyView::LocalReady()
{
    return Lobby::GetLocalReady();
}

Z_String FrontEndLobbyView::MapDisplayName(const Z_String& file)
{
    return LevelText::GetLevelName(file);
}

void FrontEndLobbyView::CloseTopScreen()
{
    InterfaceManager::CloseTopScreen();
}

int32_t FrontEndLobbyView::LoadLevel()
{
    // The loader is a callable held by the view; without one the result is 0 and nothing is
    // loaded.
    return m_Loader != nullptr ? m_Loader() : 0;
}

// --- The server-list report ------------------------------------------------------------------

void FrontEndLobbyView::StartReporting()
{
    StartQueryReporting();
}

bool FrontEndLobbyView::IsReporting()
{
    return QueryReporter::IsActive();
}

void FrontEndLobbyView::ReportStateChanged()
{
    QueryReporter::NotifyStateChanged();
}

void FrontEndLobbyView::StopReporting()
{
    QueryReporter::Stop();
}

// Makes one Think call each time; nothing here repeats it, so the caller has to keep calling.
void FrontEndLobbyView::ReportingStep()
{
    QueryReporter::Think();
}

// --- The game browser ------------------------------------------------------------------------

void FrontEndLobbyView::BrowserStep()
{
    GameBrowser::Update();
}

// Pings take two calls: an address comes out through the reference here, and the measured time in
// seconds goes back through PingResult together with the address it belongs to.
bool FrontEndLobbyView::NextPingAddress(NetAddress& address)
{
    return GameBrowser::NextPingAddress(address);
}

void FrontEndLobbyView::PingResult(const NetAddress& address, float seconds)
{
    GameBrowser::OnPingResult(address, seconds);
}

// --- The message box ---------------------------------------------------------------------

bool FrontEndLobbyView::MessageBoxUp()
{
    return MessageBoxScreen::IsUp();
}

bool FrontEndLobbyView::SetMessageBoxKind(int32_t kind, int32_t mode)
{
    return MessageBoxScreen::SetKind(kind, mode);
}

void FrontEndLobbyView::SetMessageBoxText(const Z_String& text)
{
    MessageBoxScreen::SetText(text);
}

void FrontEndLobbyView::SetMessageBoxButton(int32_t button, int32_t textId, bool enabled)
{
    MessageBoxScreen::SetButton(button, textId, enabled);
}

// The user pointer is passed on untouched with the callback; nothing here owns or frees it.
void FrontEndLobbyView::SetMessageBoxCallback(LobbyBoxCallback callback, void* user)
{
    MessageBoxScreen::SetCallback(callback, user);
}

void FrontEndLobbyView::ShowMessageBox()
{
    MessageBoxScreen::Show();
}

void FrontEndLobbyView::CloseMessageBox()
{
    MessageBoxScreen::Close();
}

void FrontEndLobbyView::WithdrawMessageBox()
{
    // Kept apart from CloseMessageBox, as MessageBoxScreen has separate Close and Withdraw
    // operations.
    MessageBoxScreen::Withdraw();
}
