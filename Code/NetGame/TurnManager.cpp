/*
 * Paces the lockstep game by turning network turns into game turns. SyncNetwork takes a net turn
 * when it is due, adapts the timing to the reported lag, sends this machine's turns ahead and adds
 * credit for game turns. IsTurnDue then asks for a whole credit and an elapsed interval, and
 * DoGameTurn spends that credit, advances the game clock and updates the simulation in a fixed
 * order. ShouldRender and IdleTick fit drawing and interface work around the turns. Start must run
 * before a new game's first turn, while a loaded game gets its pacing from RestoreSavedState.
 */
#include "NetGame/TurnManager.h"

#include <cmath>

#include "AI/AIManager.h"
#include "UnitsAndBuildings/BattleGearManager.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/CrypManager.h"
#include "UnitsAndBuildings/KeepManager.h"
#include "UnitsAndBuildings/MagicAbilityManager.h"
#include "UnitsAndBuildings/MagicObjectManager.h"
#include "UnitsAndBuildings/ProjectileManager.h"
#include "UnitsAndBuildings/SerpentManager.h"
#include "Game/AppState.h"
#include "Game/GlobalObjects.h"
#include "Game/GameClock.h"
#include "Game/GameFeedback.h"
#include "Game/GameSetup.h"
#include "Game/PlayerManager.h"
#include "Game/ProgramLog.h"
#include "NetGame/GameLog.h"
#include "NetGame/LobbyView.h"
#include "NetGame/NetCommandBuffer.h"
#include "NetGame/NetGameManager.h"
#include "Platform/PlatFloat.h"
#include "Platform/PlatTime.h"
#include "ScriptHost/BattleScriptManager.h"
#include "UnitsAndBuildings/DockingManager.h"
#include "UnitsAndBuildings/HorseSpawner.h"
#include "UnitsAndBuildings/PathingGroupManager.h"
#include "UnitsAndBuildings/PeasantManager.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/DecalManager.h"
#include "World/FogOfWar.h"
#include "World/GameBeams.h"
#include "World/LightningManager.h"
#include "World/ObjectManager.h"
#include "World/StaticObjectManager.h"
#include "World/TerrainAnimation.h"
#include "World/Weather.h"
#include "Z_Input/Z_Input.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "z_standard/Z_Fixed.h"

namespace {

// Milliseconds of game time in a turn, by speed index. A higher index means shorter turns, and so
// more of them for each net turn.
constexpr uint32_t kTurnLengths[TURN_SPEED_COUNT] = {150, 140, 130, 120, 110, 100, 94, 88, 82, 76, 70};

// The in-game menu counts as playing, so opening it does not stop the turns.
bool InGameState()
{
    const int32_t state = GetAppState();
    return state == APP_STATE_IN_GAME || state == APP_STATE_IN_GAME_MENU;
}

// Net turn a lies before net turn b (wrap-aware).
bool TurnBefore(uint32_t a, uint32_t b)
{
    // The signed difference survives the wrap: for a = 0xFFFFFFFE and b = 1 it is 3, so a lies
    // before b. Equal values give false. It holds while the two are less than 2^31 apart, and
    // SyncNetwork also uses it for millisecond times.
    return static_cast<int32_t>(b - a) > 0;
}

}  // namespace

TurnManager::TurnManager()
{
    for (uint32_t i = 0; i < TURN_SPEED_COUNT; ++i) {
        m_TurnLengthMs[i] = kTurnLengths[i];
        // The credit a net turn earns, often a fraction: length 150 gives about 1.33 game turns,
        // 100 gives 2 and 70 about 2.86.
        m_TurnsPerNetTurn[i] = 200.0f / static_cast<float>(kTurnLengths[i]);
    }
    m_bCheckForEndGame = 1;
    m_pIngameMessages = nullptr;
    Reset();
}

// Reads the constant table, not the member copy, which a loaded game may have replaced. An index
// out of range gets the last entry.
uint32_t TurnManager::GetTurnLengthForSpeed(uint32_t index)
{
    return kTurnLengths[index < TURN_SPEED_COUNT ? index : TURN_SPEED_COUNT - 1];
}

float TurnManager::GetTurnsPerNetTurn(uint32_t index)
{
    return 200.0f / static_cast<float>(GetTurnLengthForSpeed(index));
}

// Leaves the two speed tables, m_bCheckForEndGame and m_pIngameMessages as they are; the
// constructor sets those.
void TurnManager::Reset()
{
    m_Speed = 0;
    m_PendingSpeed = 0;
    m_LagFactor = 0.0f;
    m_TurnIntervalMs = 0;
    m_GameTurn = 0;
    m_LastTurnTime = 0;
    m_Credit = 0.0f;
    m_FramesWithoutTurn = 0;
    m_GameTime = 0;
    m_EndTurn = 0;
    m_NetTurn = 0;
    m_NetTurnBase = 0;
    m_TurnDelay = 3;
    m_PendingTurnDelay = 3;
    m_LastIdleTick = 0;
    m_NetTurnOverdue = 0;
    m_BackToBack = 0;
    m_BehindSchedule = 0;
    m_PollSlot = 0;
    m_LastPollTime = 0;
    for (int32_t& sent : m_SlotNoticeSent)
        sent = 0;
    m_LastLag = 0;
    m_LagRepeat = 0;
    m_bGameWon = 0;
    m_EndReason = GAME_END_NONE;
    m_Winner = -1;
    m_WinningTeam = 0;
    m_LastSyncChecksum = 0;
}

void TurnManager::Start()
{
    Reset();
    const uint32_t speed = gGameSetup.m_GameSpeed < TURN_SPEED_COUNT ? gGameSetup.m_GameSpeed : TURN_SPEED_COUNT - 1;
    m_Speed = m_PendingSpeed = speed;
    ShellLog(Z_String("Game speed %u at the start: %u ms of game time a turn", speed, m_TurnLengthMs[speed]));
    m_GameTurn = 0;
    m_NetTurn = gNetGameManager.GetNetTurn();
    // Zero marks that no net turn has been timed yet: SyncNetwork then sets the base to the
    // current time instead of adapting the pace.
    m_NetTurnBase = 0;
    m_TurnIntervalMs = 100;
    m_TurnDelay = m_PendingTurnDelay = gGameSetup.GameType == GAME_TYPE_SINGLE_PLAYER ? 1 : 3;
    // Fills the command delay in advance, with one turn in single player and three otherwise, so
    // the first net turns already have this machine's turns.
    for (uint32_t i = 0; i < m_TurnDelay; ++i)
        gNetGameManager.SendTurn();
    gRealTimer.Restart();
    gGameClock.Start(static_cast<uint32_t>(gRealTimer.GetTime()), 100);
    Feedback().ClearFrameStatistics();
    for (int32_t& sent : m_SlotNoticeSent)
        sent = 0;
    // The pointer starts in the middle of the screen (nothing without a
    // renderer or a mouse).
    uint32_t width = 0, height = 0;
    if (RasterizerIsReady() && RastGetScreenSize != nullptr)
        RastGetScreenSize(&width, &height);
    if (width && height)
        Z_Input::SetMousePosition(static_cast<int32_t>(width / 2), static_cast<int32_t>(height / 2));
}

// Returns 1 only when a net turn was processed in this call.
int32_t TurnManager::SyncNetwork(uint32_t now)
{
    GetLobbyView().ReportingStep();
    GetLobbyView().BrowserStep();
    if (!gNetGameManager.IsTurnSyncOn())
        return 0;
    gNetGameManager.Update();
    const bool inGame = InGameState();
    // While a whole game turn is still unspent, no further net turn is taken, so the simulation
    // cannot fall ever further behind the network.
    if (m_Credit >= 1.0f && inGame)
        return 0;
    // AdaptPacing can put the base ahead of now. That counts as no time elapsed, where a plain
    // unsigned difference would be huge.
    const uint32_t elapsed = TurnBefore(m_NetTurnBase, now) ? now - m_NetTurnBase : 0;
    if (elapsed < NET_TURN_INTERVAL_MS)
        return 0;
    // The base stays where it is, so the next call tries again and the overdue time keeps growing.
    if (!gNetGameManager.ProcessTurns()) {
        m_NetTurnOverdue = elapsed - NET_TURN_INTERVAL_MS;
        return 0;
    }
    const uint32_t late = elapsed - NET_TURN_INTERVAL_MS;
    m_NetTurnOverdue = 0;
    if (m_NetTurnBase == 0) {
        m_NetTurnBase = now;
    } else {
        AdaptPacing(gNetGameManager.GetMaxLag(), now, late, inGame);
    }
    // Set when the following net turn is already due as well; ShouldRender then skips drawing.
    m_BehindSchedule = TurnBefore(m_NetTurnBase + NET_TURN_INTERVAL_MS, now) ? 1 : 0;

    m_TurnDelay = m_PendingTurnDelay;
    m_NetTurn = gNetGameManager.GetNetTurn();
    // With net turn 40 and a delay of 3, turns are sent until 43 has gone out. If the delay has
    // shrunk, the target may be reached already and nothing is sent.
    const uint32_t target = m_NetTurn + m_TurnDelay;
    const uint32_t sentBefore = gNetGameManager.GetSentNetTurn();
    uint32_t sent = 0;
    while (TurnBefore(gNetGameManager.GetSentNetTurn(), target) || gNetGameManager.GetSentNetTurn() == NET_TURN_NONE) {
        if (gNetGameManager.SendTurn()) {
            ++sent;
            continue;
        }
        // The send window is full: pump until a send goes through, re-checking
        // the target every 10 s. A session that is gone ends the wait.
        const uint32_t waitStart = PlatTime_GetTickCount();
        while (PlatTime_GetTickCount() - waitStart < 10000) {
            if (!gNetGameManager.IsTurnSyncOn() || !gNetGameManager.GetSession().IsActive())
                break;
            gNetGameManager.Update();
            if (gNetGameManager.SendTurn()) {
                ++sent;
                break;
            }
            PlatTime_Sleep(1);
        }
        // The break in the wait leaves only the inner loop, so the same test is needed here to end
        // the outer one.
        if (!gNetGameManager.IsTurnSyncOn() || !gNetGameManager.GetSession().IsActive())
            break;
    }

    if (!inGame) {
        gNetGameManager.SendSettingsToNewPlayers();
    } else {
        // Fractions carry over: at 1.33 a net turn, one game turn is played and 0.33 stays, and
        // the next net turn brings the credit to about 1.67. No credit is given when nothing was
        // sent or while the sent turns have not passed the game's start turn.
        if (sent > 0 && sentBefore != NET_TURN_NONE && sentBefore > gGameSetup.m_StartNetTurn)
            m_Credit += m_TurnsPerNetTurn[m_Speed];
        // The minimap's own count decides which of these calls refresh it.
        Feedback().MinimapChanged(0);
    }
    PollLatency(now);
    CheckDefeats();
    CheckVictory();
    return 1;
}

// Once a second while a staging room is open: the next human player's slot
// that the session reports connected gets its one-time latency probe (not the
// local player's own: a round trip to oneself says nothing of the link).
void TurnManager::PollLatency(uint32_t now)
{
    if (now - m_LastPollTime <= 1000 || !GetLobbyView().HasStagingRoom())
        return;
    m_LastPollTime = now;
    uint16_t slot = m_PollSlot;
    for (uint32_t tries = 0; tries < 10; ++tries) {
        const GameSetupSlot& s = gGameSetup.m_Slots[slot];
        if (s.m_bUsed && s.m_SlotState == SLOT_STATE_HUMAN && gNetGameManager.IsPlayerPresent(slot) &&
            slot != gNetGameManager.GetLocalPlayerId())
            break;
        slot = static_cast<uint16_t>((slot + 1) % 10);
    }
    // The mark is set only after a successful send, so a failed ping is tried again on a later
    // poll.
    if (slot != gNetGameManager.GetLocalPlayerId() && !m_SlotNoticeSent[slot] && gNetCommandBuffer.SendPing(slot))
        m_SlotNoticeSent[slot] = 1;
    // The start moves on by one, not to the slot after the one found. With eligible players in 1
    // and 5, starts 2 to 5 all pick 5, and the mark holds back repeats until the answer comes.
    m_PollSlot = static_cast<uint16_t>((m_PollSlot + 1) % 10);
}

// Called when a ping's answer arrives. A slot that never answers keeps its mark, and gets no
// further probe, until the marks are cleared by a start or a load.
void TurnManager::ClearProbeSent(uint32_t slot)
{
    if (slot < 10)
        m_SlotNoticeSent[slot] = 0;
}

// Turns the lag into a relative correction: a positive lag lengthens the turn interval and moves
// the next net turn later, a negative one does the opposite.
void TurnManager::AdaptPacing(int32_t lag, uint32_t now, uint32_t late, bool inGame)
{
    const int32_t delay = static_cast<int32_t>(m_TurnDelay);
    // Limited to the delay on both sides, so that the ratio below starts between -1 and 1.
    if (lag < -delay)
        lag = -delay;
    if (lag > delay)
        lag = delay;
    if (lag == m_LastLag) {
        ++m_LagRepeat;
    } else {
        m_LagRepeat = 0;
        m_LastLag = lag;
    }
    float g = delay != 0 ? static_cast<float>(lag) / static_cast<float>(delay) : 0.0f;
    // A lag of two or more turns that persists weighs more each time. With delay 3, lag 2 seen for
    // the fifth time running has m_LagRepeat 4, so 0.67 becomes 1.33. A lag of one turn is never
    // raised.
    if (m_LagRepeat > 0 && (lag > 1 || lag < -1))
        g = g * std::sqrt(static_cast<float>(m_LagRepeat));
    // These limits keep the turn interval between roughly 51 and 399 ms.
    if (g < -0.49f)
        g = -0.49f;
    if (g > 2.99f)
        g = 2.99f;
    // A new value counts for only a quarter, which damps jumps: from 0, a g of 1.33 gives 0.33 and
    // an adjustment of 66 ms.
    m_LagFactor = (3.0f * m_LagFactor + g) / 4.0f;
    const int32_t adjust = static_cast<int32_t>(m_LagFactor * 200.0f);
    // In game the base is set 199 ms back, so without lag that much of the interval has already
    // passed and the unspent credit does the holding back. Outside the game only the actual
    // lateness, up to 199 ms, is carried over. A negative adjustment works through unsigned
    // wrap-around.
    if (inGame)
        m_NetTurnBase = now + static_cast<uint32_t>(adjust) - 199u;
    else
        m_NetTurnBase = now + static_cast<uint32_t>(adjust) - (late < 199u ? late : 199u);
    // Uses the unsmoothed g, so game turns react to a lag at once while the net turn base follows
    // gradually.
    m_TurnIntervalMs = static_cast<uint32_t>((g + 1.0f) * 100.0f);
}

int32_t TurnManager::IsTurnDue(uint32_t now)
{
    if (!InGameState())
        return 0;
    if (now - m_LastTurnTime < m_TurnIntervalMs || m_Credit < 1.0f) {
        m_BackToBack = 0;
        // DoGameTurn reads this count to see whether a turn followed the last one without a
        // waiting frame between. Paused frames are not counted.
        ++m_FramesWithoutTurn;
        return 0;
    }
    if (gGameClock.IsPaused()) {
        m_BackToBack = 0;
        return 0;
    }
    return 1;
}

int32_t TurnManager::DoGameTurn(uint32_t now)
{
    // Every machine computes the simulation's floats alike: all exceptions
    // masked, round to nearest, denormals kept.
    PlatFloat_ControlFP(PLAT_MCW_EM | PLAT_PC_53 | PLAT_RC_NEAR, 0xFFFFFu);
    PlatFloat_ControlFP(PLAT_DN_SAVE, PLAT_MCW_DN);
    gFirstTurnPending = 0;
    // Relies on IsTurnDue having returned 1 for the same time; before the interval is over this
    // unsigned difference would wrap.
    const uint32_t overdue = (now - m_LastTurnTime) - m_TurnIntervalMs;

    gGameClock.Tick(now, m_TurnLengthMs[m_Speed]);
    const uint32_t t = gGameClock.GetGameTime();
    m_GameTime = t;
    // Must be read before the count is cleared below.
    m_BackToBack = m_FramesWithoutTurn == 0 ? 1 : 0;
    ++m_GameTurn;
    // Up to 100 ms of lateness is credited to the next turn: a turn run 30 ms late is recorded as
    // now - 30, so the next one comes 30 ms sooner. The first turn has no predecessor and takes
    // now itself.
    const uint32_t catchUp = overdue > 100u ? 100u : overdue;
    m_LastTurnTime = m_LastTurnTime == 0 ? now : now - catchUp;
    m_Credit -= 1.0f;
    m_FramesWithoutTurn = 0;
    // The clock has already ticked with the old length, so a new speed counts from the following
    // turn.
    if (m_PendingSpeed != m_Speed) {
        gGameClock.SetTurnLength(m_TurnLengthMs[m_PendingSpeed]);
        ShellLog(Z_String("Game speed %u from game turn %u: %u ms of game time a turn", m_PendingSpeed, m_GameTurn,
                          m_TurnLengthMs[m_PendingSpeed]));
    }
    m_Speed = m_PendingSpeed;

    // All timed updates of the simulation get the same game time t. Keep their order the same on
    // every machine: they act on shared game state, and a different order could drive the machines
    // apart.
    FogOfWar::Update(t);
    MagicObjectManager::Update(t);
    MagicAbilityManager::Update(t);
    BattleGearManager::Update(t);
    PathingGroupManager::Update();
    UnitManager::Update(t);
    BuildingManager::Update(t);
    StaticObjectManager::Update(t);
    ObjectManager::Update(t);
    PeasantManager::Update(t);
    KeepManager::Update(t);
    CrypManager::Update(t);
    SerpentManager::Update(t);
    DockingManager::Update(t);
    HorseSpawner::Update(t);
    ProjectileManager::Update(t);
    // A loaded game's system countdowns run on from its first turn.
    BattleScriptManager::ResumeSystemTimers(now - m_TurnIntervalMs);
    BattleScriptManager::UpdateScripts();
    GameBeams::Update(t);
    LightningManager::Update(t);
    Weather::Update();
    TerrainAnimation::AnimateTurn(t);
    AIManager::Update(t);
    Feedback().ValidateSelection();
    PlayerManager::Update(t);

    // Taken after the updates, so the checksum describes the state at the end of this turn.
    QueueSyncChecksum();

    // Zero means no end is set. Clearing the credit keeps IsTurnDue from granting another turn.
    if (m_EndTurn != 0 && m_EndTurn <= m_GameTurn) {
        m_Credit = 0.0f;
        SetAppState(APP_STATE_GAME_OVER_MENU);
        return 0;
    }
    return 1;
}

void TurnManager::QueueSyncChecksum()
{
    if (!gNetGameManager.AreSyncChecksArmed())
        return;
    uint32_t value = 0;
    // Units and buildings alternate to spread the cost: turn 6 sums units, turn 7 buildings, and
    // turn 8 queues a plain 0. As 150 is divisible by 3, the line logged below always carries the
    // unit checksum.
    switch (m_GameTurn % 3) {
    case 0: value = UnitManager::LogSyncData(0); break;
    case 1: value = BuildingManager::LogSyncData(0); break;
    default: value = 0; break;
    }
    m_LastSyncChecksum = value;
    gDesyncChecker.AddChecksum(value, m_GameTurn);
    // Every machine of a game logs the same line here unless they went apart.
    if (m_GameTurn % 150 == 0 && m_GameTurn != 0)
        ShellLog(Z_String("Network game turn %u: checksum %08x", m_GameTurn, value));
}

int32_t TurnManager::ShouldRender(uint32_t now)
{
    if (gFirstTurnPending)
        return 0;
    if (m_Credit > 1.0f)
        return 1;
    // An overdue turn wraps to a huge number and so misses the range test. With an interval of 100
    // and 90 ms gone, 10 are left and the frame is skipped, so that drawing does not delay the
    // turn.
    const uint32_t untilDue = m_TurnIntervalMs - (now - m_LastTurnTime);
    if (untilDue >= 1 && untilDue <= 15)
        return 0;
    if (m_BackToBack || m_BehindSchedule)
        return 0;
    return 1;
}

int32_t TurnManager::IdleTick(uint32_t now)
{
    // Interface work runs at most once every 10 ms, however often the main loop calls.
    if (now - m_LastIdleTick < 10)
        return 0;
    gGameClock.GetTime(now);
    m_LastIdleTick = now;
    Feedback().UpdatePointer();
    Feedback().UpdateSounds();
    DecalManager::Update(now);
    Feedback().UpdateInterface(now);
    Feedback().UpdateCursor(now);
    return 1;
}

void TurnManager::SetSpeed(uint32_t index)
{
    m_PendingSpeed = index < TURN_SPEED_COUNT ? index : TURN_SPEED_COUNT - 1;
    // Before the first game turn the speed takes effect at once: a joining
    // machine started its turn manager before the host's settings reached
    // it, and the first turn's length must be the same on every machine.
    if (m_GameTurn == 0)
        m_Speed = m_PendingSpeed;
}

int32_t TurnManager::GetTurnSeconds() const
{
    // 16.16 fixed-point seconds: 66 is about 65536 / 1000, so 150 ms gives 9900, or roughly 0.151
    // s.
    return Z_FixedMul(static_cast<int32_t>(m_TurnLengthMs[m_Speed] << 16), 66);
}

// --- Saved games ---------------------------------------------------------------------------

void TurnManager::CaptureSavedState(TurnClockSavedState& out) const
{
    // The tables are saved along with the speed index, so a loaded game keeps the turn lengths it
    // was played with.
    for (uint32_t i = 0; i < TURN_SPEED_COUNT; ++i) {
        out.lengths[i] = m_TurnLengthMs[i];
        out.rates[i] = m_TurnsPerNetTurn[i];
    }
    out.speed = m_Speed;
    out.pendingSpeed = m_PendingSpeed;
    out.lagFactor = m_LagFactor;
    out.interval = m_TurnIntervalMs;
    out.pollSlot = m_PollSlot;
    out.gameTurn = m_GameTurn;
    out.credit = m_Credit;
    out.framesWithoutTurn = m_FramesWithoutTurn;
    out.gameTime = m_GameTime;
    out.endTurn = m_EndTurn;
    out.netTurn = m_NetTurn;
    out.delay = m_TurnDelay;
    out.pendingDelay = m_PendingTurnDelay;
    out.idleTick = m_LastIdleTick;
    out.checkForEndGame = m_bCheckForEndGame;
}

void TurnManager::RestoreSavedState(const TurnClockSavedState& in)
{
    for (uint32_t i = 0; i < TURN_SPEED_COUNT; ++i) {
        m_TurnLengthMs[i] = in.lengths[i];
        m_TurnsPerNetTurn[i] = in.rates[i];
    }
    m_Speed = in.speed;
    m_PendingSpeed = in.pendingSpeed;
    m_LagFactor = in.lagFactor;
    m_TurnIntervalMs = in.interval;
    m_PollSlot = in.pollSlot;
    m_GameTurn = in.gameTurn;
    m_Credit = in.credit;
    m_FramesWithoutTurn = in.framesWithoutTurn;
    m_GameTime = in.gameTime;
    m_EndTurn = in.endTurn;
    m_NetTurn = in.netTurn;
    m_TurnDelay = in.delay;
    m_PendingTurnDelay = in.pendingDelay;
    m_LastIdleTick = in.idleTick;
    m_bCheckForEndGame = in.checkForEndGame;
    // These times belong to the earlier run and mean nothing now. Zero makes the next DoGameTurn
    // record its own time and the next net turn start a fresh base.
    m_LastTurnTime = 0;
    m_NetTurnBase = 0;
    m_NetTurnOverdue = 0;
    m_BackToBack = 0;
    m_BehindSchedule = 0;
    m_LastPollTime = 0;
    for (int32_t& v : m_SlotNoticeSent)
        v = 0;
    // The count of repeated lags starts afresh, while the smoothed m_LagFactor carries on from the
    // save.
    m_LastLag = 0;
    m_LagRepeat = 0;
}
