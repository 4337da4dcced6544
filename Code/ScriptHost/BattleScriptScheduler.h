// The scheduler that runs mission-script code: its lifecycle.
#pragma once

#include <cstdint>

class BattleScriptScheduler
{
public:
    static int32_t Init();
    static void Shutdown();
};
