// Stand-in for the saved-game sections of players, turns, computer players,
// buildings and the rest: none is written or read yet.
#include "SaveGame/SaveGameSections.h"

const SaveSectionOps* RestSectionOps(int32_t)
{
    return nullptr;
}
