/*
 * Defines the flag, constant-initialised so early readers see 1.
 */
#include "Game/FirstTurnPending.h"

int32_t gFirstTurnPending = 1;
