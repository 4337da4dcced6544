// Stand-in for the computer players' profiles as the game options call them.
#include "AI/AIPlayerProfileManager.h"

namespace {
// Starts at 30, the value difficulty 1 gives, so a read before any SetDifficulty call sees that
// level.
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

void AIPlayerProfileManager::Shutdown()
{}

namespace {
constexpr uint32_t kProfiles = 64;
float sIntelligence[kProfiles] = {};
}  // namespace

// The bound is the table size, not the registered count, so an index nobody registered reads its
// stored value, 0 unless SetIntelligence changed it.
float AIPlayerProfileManager::GetIntelligence(uint32_t profileIndex)
{
    return profileIndex < kProfiles ? sIntelligence[profileIndex] : 0.0f;
}

void AIPlayerProfileManager::SetIntelligence(uint32_t profileIndex, float value)
{
    if (profileIndex < kProfiles)
        sIntelligence[profileIndex] = value;
}

namespace {
Z_String sProfileNames[kProfiles];
float sTraits[kProfiles][AIPlayerProfileManager::TRAIT_COUNT] = {};
uint32_t sRegistered = 0;
}  // namespace

// Indices run from 1 to 63; once 63 profiles are held the next call returns 0 and stores nothing.
// The caller's traits array must hold TRAIT_COUNT floats.
uint32_t AIPlayerProfileManager::RegisterProfile(const Z_String& name, const float* traits)
{
    // Index 0 means no profile; registered profiles follow the loaded ones.
    if (sRegistered + 1 >= kProfiles)
        return 0;
    const uint32_t index = ++sRegistered;
    sProfileNames[index] = name;
    for (uint32_t i = 0; i < TRAIT_COUNT; ++i)
        sTraits[index][i] = traits[i];
    // The first trait doubles as the intelligence. A later SetIntelligence changes only this copy,
    // so GetProfile still returns the registered trait.
    sIntelligence[index] = traits[0];
    return index;
}

// On false, name and traits are left untouched.
bool AIPlayerProfileManager::GetProfile(uint32_t profileIndex, Z_String* name, float* traits)
{
    if (profileIndex == 0 || profileIndex > sRegistered)
        return false;
    *name = sProfileNames[profileIndex];
    for (uint32_t i = 0; i < TRAIT_COUNT; ++i)
        traits[i] = sTraits[profileIndex][i];
    return true;
}
