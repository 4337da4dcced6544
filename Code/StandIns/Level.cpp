#include "StandIns/Level.h"

namespace {
LevelStateSetter sSetState = nullptr;
uint32_t sEnds = 0;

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
    SetState(1);
    return 1;
}

void EndLevel() { ++sEnds; }
uint32_t Level_GetEndCount() { return sEnds; }
