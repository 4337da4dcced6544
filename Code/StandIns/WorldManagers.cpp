// Stand-ins for managers that start empty and succeed; the object detail
// value is kept as given.
#include "World/VisualObjectManager.h"
#include "World/GameParticles.h"
#include "StandIns/TurnStepStamp.h"
#include "StandIns/StandInMacros.h"



OT_LIFECYCLE_STANDIN(VisualObjectManager)
OT_OBJECT_DETAIL_STANDIN(VisualObjectManager)

// --- Per-turn steps: no objects yet, so each step only records its
// turn-step stamp and game time. ---
namespace {
uint32_t sGameParticlesStamp = 0, sGameParticlesTime = 0;
}  // namespace

void GameParticles::Update(uint32_t gameTime)
{
    sGameParticlesStamp = NextTurnStepStamp();
    sGameParticlesTime = gameTime;
}

uint32_t GameParticles::GetStepStamp() { return sGameParticlesStamp; }
uint32_t GameParticles::GetStepTime() { return sGameParticlesTime; }


