// FrontEndLobbyView: the front end's side of the network game's lobby view
// (LobbyView): the lobby's pages, the message box, the server-list report and
// the game browser, as the pre-game records and the session's events ask for
// them. The application installs it at start-up and gives it the level load
// that the start record runs.
#pragma once

#include <cstdint>

#include "NetGame/LobbyView.h"

// Loads the game set-up's level; 1 when it started.
typedef int32_t (*LobbyLevelLoader)();

class FrontEndLobbyView : public LobbyView
{
public:
    explicit FrontEndLobbyView(LobbyLevelLoader loader) : m_Loader(loader) {}

    void ChatLine(int32_t sender, const Z_String& text) override;
    void SlotChanged(int32_t slot) override;
    void OptionChanged(uint32_t recordId) override;
    void EnableRoomButtons(int32_t on) override;
    void SlotSetting(int32_t slot, int32_t value, int32_t kind) override;
    bool HasStagingRoom() override;
    void MapChanged() override;
    void SetMapPresent(int32_t present) override;
    void FirstPlayerSynced() override;
    void LocalPlayerJoined(int32_t player) override;
    void PlayerEnteredSlot(int32_t slot) override;
    void PlayerLeftSlot(int32_t slot) override;
    Z_String PlayerName() override;
    int32_t LocalReady() override;
    Z_String MapDisplayName(const Z_String& file) override;
    void CloseTopScreen() override;
    int32_t LoadLevel() override;

    void StartReporting() override;
    bool IsReporting() override;
    void ReportStateChanged() override;
    void StopReporting() override;
    void ReportingStep() override;

    void BrowserStep() override;
    bool NextPingAddress(NetAddress& address) override;
    void PingResult(const NetAddress& address, float seconds) override;

    bool MessageBoxUp() override;
    bool SetMessageBoxKind(int32_t kind, int32_t mode) override;
    void SetMessageBoxText(const Z_String& text) override;
    void SetMessageBoxButton(int32_t button, int32_t textId, bool enabled) override;
    void SetMessageBoxCallback(LobbyBoxCallback callback, void* user) override;
    void ShowMessageBox() override;
    void CloseMessageBox() override;
    void WithdrawMessageBox() override;

private:
    LobbyLevelLoader m_Loader;
};
