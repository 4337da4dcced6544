// Stand-in for level start and end as the game shell calls them: entering the
// front end after start-up, loading the level of the game set-up and ending a
// game. State changes go through the setter that the shell installs.
#include "Shell/LevelStart.h"

namespace {
LevelStateSetter sSetState = nullptr;
uint32_t sEnds = 0;
int32_t sLoadFails = 0;

void SetState(int32_t state)
{
    if (sSetState != nullptr)
        sSetState(state);
}
}  // namespace

void Level_SetStateSetter(LevelStateSetter setter) { sSetState = setter; }
void EnterFrontEnd() { SetState(4); }

int32_t LoadLevel()
{
    if (sLoadFails) {
        // A failed load cleans up after itself.
        EndLevel();
        return 0;
    }
    SetState(1);
    return 1;
}

void EndLevel() { ++sEnds; }
uint32_t Level_GetEndCount() { return sEnds; }
void Level_SetLoadFails(int32_t fails) { sLoadFails = fails; }
