// LobbyRecorder: the lobby view with no screens. It keeps a line for each
// call ("ChatLine -1 Ann joined"), so that tests see what the network game
// told the lobby and in which order, and answers as a program without a
// front end would: no player name, not ready, no staging room, no report, no
// server to ping, a map shown by its file name, no level loaded. The message
// box keeps its state as the real box does without its screen: a kind set
// while it is down, shown, up until closed or withdrawn, and a close gives
// the callback its answer (-1: no button was pressed).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "Game/CallLog.h"
#include "NetGame/LobbyView.h"

class LobbyRecorder : public LobbyView, public CallLog
{
public:
    // (The lines and counts are the CallLog's.)
    // The message box's text, as last set.
    const Z_String& MessageBoxText() const { return m_BoxText; }

    void ChatLine(int32_t sender, const Z_String& text) override;
    void SlotChanged(int32_t slot) override;
    void OptionChanged(uint32_t recordId) override;
    void EnableRoomButtons(int32_t on) override;
    void SlotSetting(int32_t slot, int32_t value, int32_t kind) override;
    bool HasStagingRoom() override { return false; }
    void MapChanged() override;
    void SetMapPresent(int32_t present) override;
    void FirstPlayerSynced() override;
    void LocalPlayerJoined(int32_t player) override;
    void PlayerEnteredSlot(int32_t slot) override;
    void PlayerLeftSlot(int32_t slot) override;
    Z_String PlayerName() override { return Z_String(); }
    int32_t LocalReady() override { return 0; }
    Z_String MapDisplayName(const Z_String& file) override { return file; }
    void CloseTopScreen() override;
    int32_t LoadLevel() override;

    void StartReporting() override;
    bool IsReporting() override { return false; }
    void ReportStateChanged() override;
    void StopReporting() override;
    void ReportingStep() override {}

    void BrowserStep() override {}
    bool NextPingAddress(NetAddress&) override { return false; }
    void PingResult(const NetAddress& address, float seconds) override;

    bool MessageBoxUp() override { return m_BoxUp; }
    bool SetMessageBoxKind(int32_t kind, int32_t mode) override;
    void SetMessageBoxText(const Z_String& text) override;
    void SetMessageBoxButton(int32_t button, int32_t textId, bool enabled) override;
    void SetMessageBoxCallback(LobbyBoxCallback callback, void* user) override;
    void ShowMessageBox() override;
    void CloseMessageBox() override;
    void WithdrawMessageBox() override;

private:
    bool m_BoxUp = false;
    int32_t m_BoxKind = -1;
    Z_String m_BoxText;
    LobbyBoxCallback m_BoxCallback = nullptr;
    void* m_BoxUser = nullptr;
};
