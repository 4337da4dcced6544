// The direct-address screen (screen 70): host a game, or join one at a typed
// IPv4 address, without a browser (game mode 4). It remembers the last
// address joined ("LastDirectIPAddress") and names hosted games after the
// last game name ("LastGameName").
#pragma once

#include <cstdint>

#include "FrontEnd/MenuScreen.h"

enum : uint32_t {
    DIRECT_IP_BACK = 484,
    DIRECT_IP_HOST = 485,
    DIRECT_IP_PROFILE = 486,
    DIRECT_IP_JOIN = 487,
    DIRECT_IP_PROFILE_COMBO = 488,
    DIRECT_IP_ADDRESS = 490,
    DIRECT_IP_PASSWORD = 492,
    DIRECT_IP_OWN_ADDRESS = 1,
    DIRECT_IP_OUTSIDE_LOBBY = 370,
};

// Exits of the screen.
enum : int32_t {
    DIRECT_IP_TO_MENU = 0,
    DIRECT_IP_TO_HOST_ROOM = 1,
    DIRECT_IP_TO_JOIN_ROOM = 2,
    DIRECT_IP_TO_PROFILE = 3,
};

class DirectIpScreen : public MenuScreen
{
public:
    DirectIpScreen() { m_LogName = "direct address"; }
    static DirectIpScreen& Get();
    bool Host();
    void Join();
    void OnEditChanged(Z_Control* control);

protected:
    void OnOpen() override;
    void OnClick(uint32_t id) override;
    void OnCancel() override;
    void OnAction(int32_t action) override;
    void OnComboChanged(Z_Control* combo) override;
};

// Loads screen 70 and installs its handlers; 1 when it loaded.
int32_t CreateDirectIpScreen();
