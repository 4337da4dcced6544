// Stand-in fog of war: no sight is computed; the per-turn step records its
// turn-step stamp and game time, and the dirty marks are counted.
#include "World/FogOfWar.h"
#include "StandIns/TurnStepStamp.h"

namespace {
uint32_t sFogOfWarStamp = 0, sFogOfWarTime = 0;
}  // namespace

void FogOfWar::Update(uint32_t gameTime)
{
    sFogOfWarStamp = NextTurnStepStamp();
    sFogOfWarTime = gameTime;
}

uint32_t FogOfWar::GetStepStamp() { return sFogOfWarStamp; }
uint32_t FogOfWar::GetStepTime() { return sFogOfWarTime; }

namespace {
uint32_t sFogSightDirty = 0;
}

void FogOfWar::MarkAllUnitSightDirty() { ++sFogSightDirty; }
void FogOfWar::MarkAllBuildingSightDirty() { ++sFogSightDirty; }
uint32_t FogOfWar::GetSightDirtyCount() { return sFogSightDirty; }
