// The game's text tables that the rules and the network game name players,
// teams and events from: the "Front_End" table, loaded at start-up and kept
// for the run (null until then: callers fall back to their own words).
#pragma once

#include "z_standard/Z_TextTable.h"

extern Z_TextTableHandle gFrontEndText;
