// The in-game console as the level start sets it up: its diplomacy controls
// and its network flag (read by the script interface).
#pragma once

#include <cstdint>

class Console
{
public:
    static void ShowDiplomacyControls(int32_t show);
    static int32_t AreDiplomacyControlsShown();
    static void SetNetworkFlag(int32_t flag);
    static int32_t GetNetworkFlag();
};
