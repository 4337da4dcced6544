// The turn manager couples the two clocks of the lockstep: net turns (at
// least 200 ms apart, each carrying every player's commands) and game turns
// (one fixed, speed-dependent length of game time each). Once per frame it
// decides whether the next net turn may be processed, keeps the send window
// of net turns filled, grants game-turn credit for every net turn past the
// game's start net turn, adapts the real-time pacing to the lag between the
// machines, and runs one game turn when it is due: the simulation managers
// are updated in one fixed order, then the turn's sync checksum is queued.
//
// Times are real milliseconds from gRealTimer, cut to 32 bits, passed in by
// the caller. Nothing here allocates per frame or per turn.
#pragma once

#include <cstdint>

#include "Game/TurnClock.h"

struct Z_TextTable;


// Why the pending or past end of the game was set by the end-of-game checks.
enum GameEndReason : int32_t {
    GAME_END_NONE = 0,      // not set by them (no end, or one set directly)
    GAME_END_VICTORY,       // the players left are all allies
    GAME_END_TIME_LIMIT,    // the set-up's time limit ran out
    GAME_END_ALL_DEFEATED,  // every player was removed in one pass
};
constexpr uint32_t NET_TURN_INTERVAL_MS = 200;

class TurnManager : public TurnClock
{
public:
    TurnManager();

    // Every counter, time, flag and float back to zero, both turn delays 3;
    // the end-of-game check flag stays.
    void Reset();
    // A new game (every player of the session is present): speed from the
    // game set-up, turn delay 1 in single player else 3, that many empty net
    // turns sent at once, the real-time timer and the game clock restarted.
    void Start();
    // Once per frame: 1 when a net turn was processed.
    int32_t SyncNetwork(uint32_t now);
    // 1 when a game turn may run now.
    int32_t IsTurnDue(uint32_t now);
    // Runs one game turn; 0 when the game ended with it, else 1.
    int32_t DoGameTurn(uint32_t now);
    // Asked on frames without a game turn: 1 when the frame is to be drawn.
    int32_t ShouldRender(uint32_t now);
    // The front end's tick (at most every 10 ms); 1 when it ran.
    int32_t IdleTick(uint32_t now);
    // The staging room's latency probe: once a second one human player's
    // slot, each probed once until its answer clears the mark.
    void PollLatency(uint32_t now);
    void ClearProbeSent(uint32_t slot);
    // Adds the turn's sync checksum to the desync ring while sync checks are
    // armed: units on turns = 0 mod 3, buildings on 1, 0 on 2.
    void QueueSyncChecksum();

    // The pacing step of a processed net turn (not the first): the lag (own
    // net turn minus the slowest other player's, clamped to the turn delay)
    // moves the smoothed lag factor, the base of the next net turn and the
    // real time between game turns (51 to 399 ms). A lag that repeats above 1
    // grows with the square root of its repeat count.
    void AdaptPacing(int32_t lag, uint32_t now, uint32_t late, bool inGame);

    // Stores min(index, 10); applied at the next game turn.
    void SetSpeed(uint32_t index) override;
    uint32_t GetSpeed() const { return m_Speed; }
    // The index that the next game turn applies.
    uint32_t GetRequestedSpeed() const override { return m_PendingSpeed; }
    uint32_t GetTurnLength() const override { return m_TurnLengthMs[m_Speed]; }
    // The turn length in seconds, 16.16 fixed point (length x 66).
    int32_t GetTurnSeconds() const override;
    uint32_t GetGameTurn() const override { return m_GameTurn; }
    // Ends the game when this game turn is reached (0: none).
    void SetEndTurn(uint32_t turn) override { m_EndTurn = turn; }
    uint32_t GetEndTurn() const { return m_EndTurn; }
    void SetCheckForEndGame(int32_t on) override { m_bCheckForEndGame = on; }
    // After every processed net turn: removes the players that no longer
    // hold what the start mode asks for, announcing each loss (shown from
    // game turn 11 on; the message's random draw is made either way).
    void CheckDefeats();
    // The time limit, then the winner: when every player still in the game
    // is allied with every other, the game is won and ends 25 net turns of
    // game turns later. Nothing while an end is pending.
    void CheckVictory();
    int32_t IsGameWon() const { return m_bGameWon; }
    GameEndReason GetEndReason() const { return m_EndReason; }
    // After a victory: the lowest slot still playing, and its team when the
    // game was won by a team (0 when by that one player).
    int32_t GetWinner() const { return m_Winner; }
    uint32_t GetWinningTeam() const { return m_WinningTeam; }
    int32_t GetCheckForEndGame() const { return m_bCheckForEndGame; }

    // Read by tests, diagnostics and the harness.
    static uint32_t GetTurnLengthForSpeed(uint32_t index);
    static float GetTurnsPerNetTurn(uint32_t index);
    float GetCredit() const { return m_Credit; }
    float GetLagFactor() const { return m_LagFactor; }
    uint32_t GetTurnInterval() const { return m_TurnIntervalMs; }
    uint32_t GetTurnDelay() const { return m_TurnDelay; }
    uint32_t GetNetTurnBase() const { return m_NetTurnBase; }
    uint32_t GetNetTurnOverdue() const { return m_NetTurnOverdue; }
    uint32_t GetGameTime() const { return m_GameTime; }
    uint32_t GetLastTurnTime() const override { return m_LastTurnTime; }
    int32_t IsBehindSchedule() const { return m_BehindSchedule; }
    int32_t IsBackToBack() const { return m_BackToBack; }
    // The checksum the last game turn queued (also when sync checks were off).
    uint32_t GetLastSyncChecksum() const { return m_LastSyncChecksum; }

    // --- Saved games ---------------------------------------------------------------
    void CaptureSavedState(TurnClockSavedState& out) const override;
    // Takes the counters over; the time of the last turn, the net-turn base
    // and the pacing words start afresh.
    void RestoreSavedState(const TurnClockSavedState& in) override;

private:
    uint32_t m_TurnLengthMs[TURN_SPEED_COUNT];
    float m_TurnsPerNetTurn[TURN_SPEED_COUNT];
    uint32_t m_Speed;
    uint32_t m_PendingSpeed;
    float m_LagFactor;
    uint32_t m_TurnIntervalMs;
    uint32_t m_GameTurn;
    uint32_t m_LastTurnTime;
    float m_Credit;
    uint32_t m_FramesWithoutTurn;
    uint32_t m_GameTime;
    uint32_t m_EndTurn;
    uint32_t m_NetTurn;
    uint32_t m_NetTurnBase;
    uint32_t m_TurnDelay;
    uint32_t m_PendingTurnDelay;
    uint32_t m_LastIdleTick;
    uint32_t m_NetTurnOverdue;
    int32_t m_BackToBack;
    int32_t m_BehindSchedule;
    uint16_t m_PollSlot;
    uint32_t m_LastPollTime;
    int32_t m_SlotNoticeSent[10];
    int32_t m_LastLag;
    uint32_t m_LagRepeat;
    int32_t m_bCheckForEndGame;
    int32_t m_bGameWon;
    GameEndReason m_EndReason = GAME_END_NONE;
    int32_t m_Winner = -1;
    uint32_t m_WinningTeam = 0;
    uint32_t m_LastSyncChecksum;
    Z_TextTable* m_pIngameMessages;  // loaded by the first check, kept for the run

    bool EndGameChecksApply() const;
    void LoadIngameMessages();
};

extern TurnManager gTurnManager;
