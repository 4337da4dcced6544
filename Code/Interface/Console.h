// The in-game console as the level start sets it up: its diplomacy controls
// and its network flag (read by the script interface), and the alerts it
// marks on the minimap.
#pragma once

#include <cstdint>
#include <string>

#include "z_standard/Z_Vector.h"

class Console
{
public:
    static void ShowDiplomacyControls(int32_t show);
    static int32_t AreDiplomacyControlsShown();
    // The player's chat lines are filtered out (the console's mute list).
    static bool IsChatFiltered(int32_t player);
    static void SetChatFiltered(int32_t player, bool filtered);
    static void SetNetworkFlag(int32_t flag);
    static int32_t GetNetworkFlag();
    // Marks a point where wildlife was disturbed near the local player's
    // units (the caller plays its own sound).
    static void AddDisturbanceAlert(const Z_Vector& position);
    // Marks the point where one of the local player's units was attacked.
    static void AddAttackAlert(const Z_Vector& position);
    // Marks the hut where the local player got a new peasant.
    static void ShowMinimapAlert(float x, float y);
    // Stand-in: the attack alerts asked for since the last call, one line
    // each (tests).
    static std::string TakeAlerts();
};
