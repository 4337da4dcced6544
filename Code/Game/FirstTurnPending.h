// While set no frame of the world is drawn: set at program start and when a
// level starts, cleared by the first game turn.
#pragma once

#include <cstdint>

extern int32_t gFirstTurnPending;
