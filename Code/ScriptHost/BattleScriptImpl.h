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

private:
    BattleScriptInterface* m_pOwner;
};

// A script time in seconds as whole milliseconds (x 1000, truncated toward
// zero; out-of-range values saturate, NaN gives 0).
uint32_t ScriptSecondsToMilliseconds(float seconds);
