// Stand-in for the player manager: no objects yet, so each step only
// records its turn-step stamp and game time.
#include "Shell/PlayerManager.h"
#include "StandIns/TurnStepStamp.h"

namespace {
uint32_t sPlayerManagerStamp = 0, sPlayerManagerTime = 0;
int32_t sInGame[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
}  // namespace

void PlayerManager::Update(uint32_t gameTime)
{
    sPlayerManagerStamp = NextTurnStepStamp();
    sPlayerManagerTime = gameTime;
}

uint32_t PlayerManager::GetStepStamp() { return sPlayerManagerStamp; }
uint32_t PlayerManager::GetStepTime() { return sPlayerManagerTime; }

int32_t PlayerManager::IsPlayerInGame(uint32_t player)
{
    return player < 10 ? sInGame[player] : 0;
}

void PlayerManager::SetPlayerInGame(uint32_t player, int32_t inGame)
{
    if (player < 10)
        sInGame[player] = inGame ? 1 : 0;
}

void PlayerManager::RemovePlayer(uint32_t player)
{
    SetPlayerInGame(player, 0);
}
