// The script interface's switches that the shell reads and sets: the
// interface-enabled flag and the user-skip flag.
#pragma once

#include <cstdint>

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
