// The game result as the game shell reports it to the score screens.
#pragma once

#include <cstdint>

// Game end: the players' statistics are read for the statistics screen.
void RecordGameResult();

// The winners the statistics screen marks: the winning team (0: the winning
// player alone, -1: none) and the winning player's slot (-1 for none).
void SetGameWinners(int32_t team, int32_t winner);
int32_t GetWinningTeam();
int32_t GetWinningSlot();
// Game start: no winner, and the statistics rows made from the set-up.
void ResetScoreRecords();
