// The mission-script manager: its lifecycle, the reset of a restarted mission and
// the campaign globals.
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
    // The scripts' per-turn step; the stand-in records its turn-step stamp.
    static void UpdateScripts();
    static uint32_t GetStepStamp();

    // The per-player value that mission scripts set (0 for none).
    static int32_t GetScriptValue(int32_t player);
    static void SetScriptValue(int32_t player, int32_t value);
};
