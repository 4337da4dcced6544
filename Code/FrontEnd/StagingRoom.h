// The staging rooms: where the players of a multiplayer game gather before
// it starts. Eight player slots, the chat, a read-only summary of the game
// settings and the map, and the buttons to get ready, leave, change the
// settings (host) and start (host). The host's room (screen 82) and a
// joining player's (screen 83) differ only in what they load and offer.
//
// A room never changes the game set-up itself: every edit goes out as a
// pre-game record, and what the room shows is redrawn when the record's
// executor has applied it on every machine (through the lobby).
#pragma once

#include <cstdint>
#include <vector>

#include "FrontEnd/LobbyPage.h"
#include "z_standard/Z_Random.h"

// Control ids of both rooms (a slot's control is the first id + slot 0..7).
enum : uint32_t {
    ROOM_NAME_LABEL = 603,
    ROOM_PING_LABEL = 612,
    ROOM_LEVEL_LABEL = 621,
    ROOM_CLAN_LABEL = 575,
    ROOM_COLOUR_LABEL = 583,
    ROOM_TEAM_LABEL = 632,
    ROOM_KIND_COMBO = 549,
    ROOM_LEVEL_COMBO = 557,
    ROOM_CLAN_COMBO = 525,
    ROOM_COLOUR_COMBO = 533,
    ROOM_TEAM_COMBO = 565,
    ROOM_READY_MARKER = 502,
    ROOM_LEAVE = 518,
    ROOM_SETUP = 519,
    ROOM_START = 520,
    ROOM_READY = 521,
    ROOM_CHAT_ENTRY = 573,
    ROOM_CHAT_LIST = 574,
    ROOM_SPEED = 164,
    ROOM_MAP_NAME = 594,
    ROOM_MAP_INFO = 593,
    ROOM_MAP_PICTURE = 445,
    ROOM_ARMY_SIZE = 629,
    ROOM_RESOURCES = 630,
    ROOM_HORSES = 592,
    ROOM_PEASANT_CAP = 641,
    ROOM_RICE_REGROW = 620,
    ROOM_YIN_YANG = 642,
    ROOM_MATCH_TYPE = 591,
    ROOM_OUTSIDE_LOBBY = 370,
};

constexpr uint32_t ROOM_SLOTS = 8;
// Longest chat line a room sends.
constexpr uint32_t ROOM_CHAT_SEND_MAX = 200;

class StagingRoom : public LobbyPage
{
public:
    bool IsCurrent() const override;

    // Redraws slot n from the game set-up (name, ping, level, clan, colour,
    // team, ready marker) and applies the slot's control rules.
    void RefreshSlot(int32_t slot);
    void RefreshAllSlots();
    void AddChatLine(int32_t sender, const Z_String& text);
    void ClearChat();
    void SetLocalSlot(int32_t slot)
    {
        if (IsLoaded())
            m_LocalSlot = slot;
    }
    int32_t GetLocalSlot() const { return m_LocalSlot; }
    // Presses the local slot's ready check once when its state differs.
    void SetReadyMarker(int32_t state);
    void RefreshMapInfo();
    // The option record's label (an unknown record: nothing).
    void RefreshOption(uint32_t recordId);
    void RefreshSettings();
    // The slot's ping label (mode 0: the running average of the lobby's
    // figure; 1: "-"; 2: a computer player).
    void UpdatePing(int32_t slot, int32_t value, int32_t mode);
    void SetExitButtonsEnabled(bool on);
    bool IsSlotClosed(int32_t slot) const;
    void OpenSlot(int32_t slot);
    void CloseSlot(int32_t slot);
    void EnableSlot(int32_t slot);
    void DisableSlot(int32_t slot);
    void RemoveOpenRow(int32_t slot);
    void RestoreOpenRow(int32_t slot);

    bool IsActive() const { return m_Active; }
    // The room's screen went with the menu stack it was on (the front end
    // came back): what its close does, without a pop.
    void Withdrawn() { OnClosed(); }
    bool IsHost() const { return m_IsHost; }
    int32_t GetLocalReady() const { return m_LocalReady ? 1 : 0; }
    bool IsStartAllowed() const { return m_StartAllowed; }
    // The start rule: at least two slots in use, all ready, and their teams
    // not all one single non-zero team.
    static bool CanStart();

    // Choosing a row of a slot's combo as the player would (tests and the
    // end-to-end path).
    void ChooseRow(uint32_t control, int32_t row);
    // The kind selector's computer rows, one per offered AI profile.
    const std::vector<Z_String>& GetComputerRows() const { return m_ComputerRows; }

protected:
    StagingRoom(int32_t screenId, bool host);
    bool LoadRoom();

    void OnOpen() override;
    void OnInputLive() override;
    void OnFrame(uint32_t now) override;
    void OnClick(uint32_t id) override;
    void OnCancel() override;
    void OnAction(int32_t action) override;
    void OnComboChanged(Z_Control* combo) override;
    void OnToggled(Z_Control* control) override;
    void OnClosed() override;

private:
    void FillKindSelectors();
    void ApplySlotRules(int32_t slot);
    void UpdateStartButton();
    // The host's start button reads the front-end text.
    void SetStartCaption(uint32_t text);
    void KindChosen(int32_t slot);
    void ClanChosen(int32_t slot);
    void Start();
    void Leave();

    int32_t m_ScreenId;
    bool m_IsHost;
    bool m_Active = false;
    bool m_StartAllowed = false;
    // The map file the room shows (the log names each new one).
    Z_String m_ShownMap;
    bool m_LocalReady = false;
    bool m_TransferPending = false;
    int32_t m_LocalSlot = -1;
    uint32_t m_OpenNetTurn = 0;
    std::vector<Z_String> m_ComputerRows;
    Z_Random m_Random;
};

class HostStagingRoom : public StagingRoom
{
public:
    HostStagingRoom();
    bool LoadPage() override;
    static HostStagingRoom& Get();
};

class ClientStagingRoom : public StagingRoom
{
public:
    ClientStagingRoom();
    bool LoadPage() override;
    static ClientStagingRoom& Get();
};
