// Shared by the simulation stand-ins: one counter that every per-turn step
// advances, so that each stand-in can tell when in the game turn it ran.
#pragma once

#include <cstdint>

uint32_t NextTurnStepStamp();
