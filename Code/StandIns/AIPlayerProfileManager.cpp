// Stand-in for the computer players' profiles as the game options call them.
#include "AI/AIPlayerProfileManager.h"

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

int32_t AIPlayerProfileManager::Init()
{
    return 1;
}

void AIPlayerProfileManager::Shutdown() {}

namespace {
constexpr uint32_t kProfiles = 64;
float sIntelligence[kProfiles] = {};
}  // namespace

float AIPlayerProfileManager::GetIntelligence(uint32_t profileIndex)
{
    return profileIndex < kProfiles ? sIntelligence[profileIndex] : 0.0f;
}

void AIPlayerProfileManager::SetIntelligence(uint32_t profileIndex, float value)
{
    if (profileIndex < kProfiles)
        sIntelligence[profileIndex] = value;
}
