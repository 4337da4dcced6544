#include "StandIns/AIPlayerProfileManager.h"

namespace {
int32_t sValue = 30;
}

void AIPlayerProfileManager::SetDifficulty(int32_t difficulty)
{
    if (difficulty >= 0 && difficulty <= 2)
        sValue = 15 * (difficulty + 1);
}

int32_t AIPlayerProfileManager::GetDifficultyValue()
{
    return sValue;
}
