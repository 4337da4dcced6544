/*
 * Defines the flag, constant-initialised to 1 before any constructor runs.
 */
#include "Game/FirstTurn.h"

int32_t gFirstTurnPending = 1;
