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
