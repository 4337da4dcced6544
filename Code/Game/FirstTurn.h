// The first game turn of a level: until it has run, no frame of the world is
// drawn and the console opens no panel. Set at program start and when a level
// starts, cleared by the turn manager's first game turn; the application's
// frames and the console read it.
#pragma once

#include <cstdint>

extern int32_t gFirstTurnPending;
