// Stand-in for the mission-script host as the game shell calls it: the script
// manager and scheduler lifecycles, the campaign globals and the
// interface-enabled flag of the script interface.
#pragma once

#include <cstdint>

class BattleScriptManager
{
public:
    static int32_t Init();
    static void Shutdown();
    // Drops the loaded plug-in and the script state (a restarted mission).
    static void Reset();
    static void ClearCampaignGlobals();
};

class BattleScriptScheduler
{
public:
    static int32_t Init();
    static void Shutdown();
};

class BattleScriptInterface
{
public:
    static void SetInterfaceEnabled(int32_t on);
    static int32_t IsInterfaceEnabled();
    // The user-skip flag (the player may skip cinematics).
    static void EnableUserSkip();
    static void DisableUserSkip();
    static int32_t IsUserSkipEnabled();
};
