// BattleScriptImpl: the game operations behind a script interface. Each
// interface owns one; the interface's forwarding methods call the operation
// of the same name here. Operations run on a script fiber while the game's
// own code is stopped, so they act on game state directly.
#pragma once

#include <cstdint>

class BattleScriptInterface;

class BattleScriptImpl
{
public:
    explicit BattleScriptImpl(BattleScriptInterface* owner) : m_pOwner(owner) {}

    // Park the calling script on a countdown record (registration id 0) of
    // the millisecond timer or of game time. A wait of 0 seconds still waits
    // for the next check of parked records, at the next game turn.
    void WaitSystemTime(float seconds);
    void WaitGameTime(float seconds);

    BattleScriptInterface* GetOwner() const { return m_pOwner; }

    // The alliances, cease-fires and computer-player switches of players
    // 0..8 that MakeEveryoneNeutral keeps for RestoreAlliances, and whether
    // that neutral state is in force. Alliance changes made in between go
    // into the snapshot and so survive the restore.
    static constexpr int32_t kSnapshotPlayers = 9;
    uint32_t m_AllianceSnapshot[kSnapshotPlayers] = {};
    uint32_t m_CeaseFireSnapshot[kSnapshotPlayers] = {};
    int32_t m_AIBuilding[kSnapshotPlayers] = {};
    int32_t m_AIFighting[kSnapshotPlayers] = {};
    int32_t m_AITraining[kSnapshotPlayers] = {};
    int32_t m_AIHarvesting[kSnapshotPlayers] = {};
    int32_t m_AIPeasantFighting[kSnapshotPlayers] = {};
    int32_t m_NeutralInForce = 0;

private:
    BattleScriptInterface* m_pOwner;
};

// A script time in seconds as whole milliseconds (x 1000, truncated toward
// zero; out-of-range values saturate, NaN gives 0).
uint32_t ScriptSecondsToMilliseconds(float seconds);

// Parks the calling script on a record of the code holding the words pushed
// into the parameter stream (no Event follows; see BattleScriptScheduler).
void ScriptWaitOnRecord(uint32_t code);
// The ground height at x, y of the loaded level (0 without one).
float ScriptGroundHeight(float x, float y);
