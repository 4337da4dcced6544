// The game result that the score screens show.
#pragma once

#include <cstdint>

// Records the game's result for the score screens.
void RecordGameResult();
