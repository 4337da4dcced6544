// The multiplayer menu (screen 64): local network, direct address or
// Internet play. While this machine has no network address but the
// loop-back one it says so and offers only Back; the check runs at the open
// and once a second.
#pragma once

#include <cstdint>

#include "FrontEnd/MenuScreen.h"
#include "z_standard/Z_String.h"

enum : uint32_t {
    MULTIPLAYER_BACK = 368,
    MULTIPLAYER_LAN = 438,
    MULTIPLAYER_DIRECT_IP = 436,
    MULTIPLAYER_INTERNET = 437,
    MULTIPLAYER_STATUS = 1,
};

// The first IPv4 address of this machine as dotted text; empty when none can
// be found.
typedef Z_String (*LocalAddressSource)();

class MultiplayerMenu : public MenuScreen
{
public:
    MultiplayerMenu() { m_LogName = "multiplayer menu"; }
    static MultiplayerMenu& Get();
    // The first address of this machine: its first interface address other
    // than the loop-back, else "127.0.0.1" when only that exists.
    static Z_String FirstLocalAddress();
    // Tests put their own machine in place (null: the real one).
    static void SetAddressSource(LocalAddressSource source);
    // The patch-check request flag: the browser was opened for Internet play.
    static bool IsInternetPlay();
    // The entry screen of a network game mode pushed, as this menu's buttons
    // do: the game browser for LAN (3) or the Internet (5), the
    // direct-address screen (4). False for any other mode.
    static bool OpenEntryScreen(int32_t gameMode);
    void CheckNetwork();

protected:
    void OnOpen() override;
    void OnInputLive() override;
    void OnFrame(uint32_t now) override;
    void OnClick(uint32_t id) override;
    void OnCancel() override;
    void OnAction(int32_t action) override;

private:
    uint32_t m_LastCheck = 0;
};

// Loads screen 64 and creates the screens it leads to (the game browser, the
// direct-address screen); 1 when the menu loaded.
int32_t CreateMultiplayerMenu();
