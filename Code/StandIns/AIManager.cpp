// Stand-in for the computer players' per-turn step: no objects yet, so each step only
// records its turn-step stamp and game time.
#include "AI/AIManager.h"
#include "StandIns/TurnStepStamp.h"

namespace {
uint32_t sAIManagerStamp = 0, sAIManagerTime = 0;
}  // namespace

void AIManager::Update(uint32_t gameTime)
{
    sAIManagerStamp = NextTurnStepStamp();
    sAIManagerTime = gameTime;
}

uint32_t AIManager::GetStepStamp() { return sAIManagerStamp; }
uint32_t AIManager::GetStepTime() { return sAIManagerTime; }
void AIManager::LogSyncData() {}

// The computer players of the game: one per slot given a profile.
#include "AI/AIPlayerProfileManager.h"

namespace {
constexpr int32_t kSlots = 10;
int32_t sProfile[kSlots] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
}  // namespace

void AIManager::Start()
{
    for (int32_t& p : sProfile)
        p = -1;
}

void AIManager::SetPlayerProfile(int32_t player, uint32_t profileIndex)
{
    if (player >= 0 && player < kSlots)
        sProfile[player] = static_cast<int32_t>(profileIndex);
}

float AIManager::GetIntelligence(int32_t player)
{
    if (player < 0 || player >= kSlots || sProfile[player] < 0)
        return 0.0f;
    return AIPlayerProfileManager::GetIntelligence(static_cast<uint32_t>(sProfile[player]));
}

void AIManager::DestroyAIs() { Start(); }

uint32_t AIManager::GetAICount()
{
    uint32_t n = 0;
    for (int32_t p : sProfile)
        n += p >= 0 ? 1u : 0u;
    return n;
}

void AIManager::BeginTick() {}
void AIManager::ObserveUnit(Unit*) {}
