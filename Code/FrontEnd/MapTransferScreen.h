// The map transfer screen: the map files the session is sending to or
// receiving from players, one row each (id, player, state, file, kilobytes
// done / total, progress), refreshed every frame. The host may cancel one;
// cancelling the transfer of the game's current map drops that player. It is
// reached from the staging room and returns to the lobby's current room.
#pragma once

#include <cstdint>
#include <vector>

#include "FrontEnd/MenuScreen.h"
#include "Z_Network/SessionPTP.h"

enum : uint32_t {
    TRANSFER_IDS = 497,
    TRANSFER_PLAYERS = 495,
    TRANSFER_STATES = 499,
    TRANSFER_FILES = 496,
    TRANSFER_SIZES = 494,
    TRANSFER_PROGRESS = 498,
    TRANSFER_CANCEL = 371,
    TRANSFER_BACK = 368,
};

// Where the screen reads the running transfers (the network manager's, unless
// a test sets its own; null restores it).
typedef void (*TransferSource)(SessionTransferCallback callback, void* user);

class MapTransferScreen : public MenuScreen
{
public:
    static MapTransferScreen& Get();
    static void SetTransferSource(TransferSource source);
    // A transfer's state: 0 waiting (nothing moved), 1 sending, 2 done.
    static uint32_t StateOf(const SessionTransfer& transfer);

    // Rebuilds the lists from the running transfers, keeping the selected
    // one selected while it still runs.
    void Refresh();
    // Cancel (after the question): the selected row's transfer.
    void CancelSelected();
    // Cancel pressed (or a row activated): the question, when a row is
    // selected.
    void AskCancel();
    uint32_t GetCachedCount() const { return static_cast<uint32_t>(m_Cache.size()); }

protected:
    void OnOpen() override;
    void OnFrame(uint32_t now) override;
    void OnClick(uint32_t id) override;
    void OnCancel() override;
    void OnAction(int32_t action) override;
    void OnListSelected(Z_Control* list) override;
    void OnClosed() override;

private:
    MapTransferScreen() { m_LogName = "map transfer"; }

    std::vector<SessionTransfer> m_Cache;
    float m_ScrollPosition = 0.0f;
};

// Loads the screen (once): 1 when its file loaded.
int32_t CreateMapTransferScreen();
