// A computer player's war party: a group of its units sent on one mission,
// and the damage hooks that units call.
#pragma once

#include <cstdint>

class AI;
class Unit;

// Bytes of one war party's record in the AI snapshot.
constexpr uint32_t AI_WAR_PARTY_SNAPSHOT_BYTES = 180;

class AIWarParty
{
public:
    // Takes the party for the player's computer player under the id (0..7,
    // or 27 for the home party).
    void Start(int32_t player, AI* ai, int32_t id);
    // The arguments of the party's next mission.
    void SetMission(int32_t mission, int32_t state, int32_t subMission, int32_t subState, uint32_t target,
                    uint32_t second, int32_t staging);
    // One step of a party 0..7, and of the home party.
    void Update();
    void UpdateHomeGuard();
    // The party has a mission (active) and has set out on it (launched).
    bool IsActive() const;
    bool IsLaunched() const;
    // Living members.
    uint32_t GetMemberCount() const;
    // The player's units or buildings were attacked by the unit.
    void OnOwnerAttacked(Unit* attacker);
    // The record of the party in the AI snapshot.
    void WriteSnapshot(uint8_t* bytes) const;

    // A unit of the party was hit by a unit of the player (never counted for
    // player 9).
    void CountHitFrom(int32_t attackingPlayer);
    // A unit of the party dealt damage (health points).
    void AddDamageDealt(float amount);

    int32_t m_Player = -1;
    int32_t m_Id = -1;
    AI* m_AI = nullptr;
    // The computer player's fighting switch as the party last copied it.
    int32_t m_Fighting = 1;
    int32_t m_Mission = -1;
};
