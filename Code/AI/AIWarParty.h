// A computer player's war party: the damage hooks that units call.
//
// Until this subsystem is built its stand-in only records the notices it is
// given (tests read them through its computer player).
#pragma once

#include <cstdint>

class AIWarParty
{
public:
    // A unit of the party was hit by a unit of the player (never counted for
    // player 9).
    void CountHitFrom(int32_t attackingPlayer);
    // A unit of the party dealt damage (health points).
    void AddDamageDealt(float amount);

    int32_t m_Player = -1;
    int32_t m_Id = -1;
};
