// The game browser (screen 81): the games of the local network (game mode 3)
// or of the list server (game mode 5) in eight parallel lists sorted by host
// address, the selected game's settings, and the ways on: host a game under
// a name and an optional password, join the selected game, edit the player
// profile, or go back to the multiplayer menu. Opened for Internet play it
// covers itself with a progress box until the first list arrives and checks
// once for a newer program version.
#pragma once

#include <cstdint>

#include "FrontEnd/GameList.h"
#include "FrontEnd/MenuScreen.h"
#include "Z_Network/NetAddress.h"

class MasterServerList;

// Controls of screen 81.
enum : uint32_t {
    BROWSER_TITLE = 1,
    BROWSER_NAMES = 497,
    BROWSER_PLAYERS = 499,
    BROWSER_MAPS = 496,
    BROWSER_MATCH_TYPES = 494,
    BROWSER_PINGS = 612,
    BROWSER_VERSIONS = 500,
    BROWSER_PASSWORDS = 498,
    BROWSER_NAMES_2 = 495,
    BROWSER_BACK = 484,
    BROWSER_HOST = 485,
    BROWSER_PROFILE = 486,
    BROWSER_JOIN = 487,
    BROWSER_PROFILE_COMBO = 488,
    BROWSER_GAME_NAME = 490,
    BROWSER_PASSWORD = 492,
    BROWSER_THUMBNAIL = 445,
    BROWSER_INTERNET_ONLY = 370,
    BROWSER_SPEED = 164,
};

// Transitions of the browser.
enum : int32_t {
    BROWSER_TO_MENU = 0,
    BROWSER_TO_HOST_ROOM = 1,
    BROWSER_TO_JOIN_ROOM = 2,
    BROWSER_TO_PROFILE = 3,
};

class GameBrowser : public MenuScreen
{
public:
    GameBrowser() { m_LogName = "game browser"; }
    static GameBrowser& Get();
    // Loads screen 81 and installs its handlers; false when it did not load.
    static bool Create();

    // The per-frame list step by game mode (3 local network, 5 Internet).
    static void Update();
    // The menu stack was emptied under the browser: it no longer works.
    static void Withdrawn();
    // The server to ping next and an answer's round trip (the network's
    // Internet pings).
    static bool NextPingAddress(NetAddress& address);
    static void OnPingResult(const NetAddress& address, float seconds);

    // Rebuilds the rows from the incoming entries (keeps the selection by
    // address).
    void RefreshGameList();
    // The set-up of a hosted game or of a join; true when the transition may
    // start.
    bool HostGame();
    bool JoinSelectedGame();
    // The selected game's version is the own one; else message 278.
    bool CheckServerVersion();
    void StartTransition(int32_t target) { RequestClose(target); }

    // The list server's object (created at the first Internet step).
    static MasterServerList* GetServerList();
    // The port games are joined at (tests and tools run hosts elsewhere).
    static void SetGamePort(uint16_t port);
    static uint16_t GetGamePort();
    const GameListEntry& GetSelectedGame() const { return m_Selected; }
    bool HasFailed() const { return m_Failed; }

    void OnEnterKey();
    void OnEditChanged(Z_Control* control);
    void OnListDoubleClick(Z_Control* list);

protected:
    void OnOpen() override;
    void OnInputLive() override;
    void OnFrame(uint32_t now) override;
    void OnClick(uint32_t id) override;
    void OnCancel() override;
    void OnAction(int32_t action) override;
    void OnClosed() override;
    void OnListSelected(Z_Control* list) override;
    void OnComboChanged(Z_Control* combo) override;

private:
    // The names list with the row of a click on any column selected there
    // (the columns are one table; the columns' lists overlap the names list,
    // so a click lands in whichever is found first); null for other lists.
    class Z_ListBox* RowSelectionOf(Z_Control* list);
    void LanStep();
    void InternetStep();
    void ShowSelectedGame(int32_t row);
    void HideDetails();
    void ServerListFailed();
    friend void OnServerListEvent(MasterServerList*, int, int, class ListedServer*, int);

    bool m_Ready = false;
    // The rows shown at the last refresh (-1: none yet since opening).
    int32_t m_ShownCount = -1;
    bool m_JustOpened = false;
    bool m_Failed = false;
    float m_Scroll = 0.0f;
    GameListEntry m_Selected;
};
