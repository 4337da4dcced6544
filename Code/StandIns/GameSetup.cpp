/*
 * Holds the one global game set-up record, reset on construction.
 */
#include "StandIns/GameSetup.h"

GameSetup gGameSetup;
