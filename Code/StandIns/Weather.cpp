// Stand-in weather: the per-turn step records its turn-step stamp.
#include "World/Weather.h"
#include "StandIns/TurnStepStamp.h"

namespace {
uint32_t sWeatherStamp = 0, sWeatherTime = 0;
}  // namespace

void Weather::Update()
{
    sWeatherStamp = NextTurnStepStamp();
}

uint32_t Weather::GetStepStamp() { return sWeatherStamp; }
uint32_t Weather::GetStepTime() { return sWeatherTime; }
float Weather::GetActualHumidity() { return 0.0f; }
float Weather::GetDesiredHumidity() { return 0.0f; }
