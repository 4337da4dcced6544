// The game result that the score screens show.
#pragma once

#include <cstdint>

// Records the game's result for the score screens.
void RecordGameResult();

// The winners the score screen marks: the winning team (0 for none) and the
// winning slot (-1 for none).
void SetGameWinners(int32_t team, int32_t winner);
int32_t GetWinningTeam();
int32_t GetWinningSlot();
// The score screen's records back to empty (level start).
void ResetScoreRecords();
