#include "Shell/MainLoop.h"

#include "Audio/MusicPlayer.h"
#include "FrontEnd/GameResult.h"
#include "FrontEnd/MainMenu.h"
#include "FrontEnd/CreditsScreen.h"
#include "FrontEnd/EndGameScreens.h"
#include "Interface/InterfaceManager.h"
#include "Interface/MeterGraphic.h"
#include "Interface/MouseCursor.h"
#include "Interface/SelectionManager.h"
#include "NetGame/NetGameManager.h"
#include "NetGame/TurnManager.h"
#include "Platform/PlatMessage.h"
#include "Platform/PlatSystem.h"
#include "Platform/PlatTime.h"
#include "Platform/PlatWindow.h"
#include "ScriptHost/BattleScriptManager.h"
#include "ScriptHost/BattleScriptScheduler.h"
#include "Shell/FramePacer.h"
#include "Shell/GameApp.h"
#include "Game/GlobalObjects.h"
#include "Game/GameOptions.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Game/GlobalObjects.h"
#include "GameFlow/LevelStart.h"
#include "Shell/RenderPasses.h"
#include "Shell/VideoState.h"
#include "Z_Input/Z_Input.h"
#include "Z_Rasterizer/Z_LightMgr.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "z_standard/Z_RunningAverage.h"

MainLoop gMainLoop;

Z_RateCounter gFrameRate;
Z_RateCounter gNetTurnRate;
Z_RateCounter gGameTurnRate;

namespace {

// The front end's frames: at the display's rate, or 60 per second.
FramePacer sFrontEndPacer;

Z_RunningAverage sNetworkStepTime;
Z_RunningAverage sGameTurnTime;
Z_RunningAverage sRenderTime;

// Milliseconds since a performance-counter reading.
float MillisecondsSince(uint64_t start)
{
    return Z_SecondsSince(start) * 1000.0f;
}

bool IsInGameState(int32_t state)
{
    return state == APP_STATE_IN_GAME || state == APP_STATE_IN_GAME_MENU;
}

// Device lights for the light manager: every light the device offers.
uint32_t DeviceLightCount()
{
    if (RasterizerIsReady() && RastGetMaxLights != nullptr)
        return RastGetMaxLights();
    return 0;
}

}  // namespace

void ClearFrameStatistics()
{
    sNetworkStepTime.Clear();
    sGameTurnTime.Clear();
    sRenderTime.Clear();
}

uint32_t GetRealTime()
{
    return static_cast<uint32_t>(gRealTimer.GetTime());
}

void MainLoop::RunFrame()
{
    const int32_t state = gGameApp.GetState();
    if (static_cast<uint32_t>(state) > APP_STATE_CLOSE)
        return;
    const bool active = gGameApp.IsActive() != 0;
    switch (state) {
    case APP_STATE_FRONT_END: FrontEndFrame(); break;
    case APP_STATE_IN_GAME:
    case APP_STATE_IN_GAME_MENU:
        if (active)
            InGameFrame();
        break;
    case APP_STATE_LOAD_LEVEL: LoadLevelFrame(); break;
    case APP_STATE_ENTER_FRONT_END:
        if (active)
            EnterFrontEndFrame();
        break;
    case APP_STATE_RELOAD: ReloadFrame(); break;
    case APP_STATE_RELOAD_RESET_SCRIPT: ReloadResetScriptFrame(); break;
    case APP_STATE_GAME_OVER: GameOverFrame(0); break;
    case APP_STATE_GAME_OVER_MENU: GameOverFrame(1); break;
    case APP_STATE_ROLL_CREDITS:
        if (active)
            RollCreditsFrame();
        break;
    case APP_STATE_CLOSE:
        if (active)
            CloseFrame();
        break;
    default: break;
    }
}

void MainLoop::CloseFrame()
{
    if (m_bCloseSent != 0)
        return;
    // Sent, not posted: the close sequence runs inside this frame.
    PlatMessage close;
    close.kind = PLAT_MSG_CLOSE;
    close.window = gGameApp.GetWindow();
    m_bCloseSent = 1;
    MainWindowProc(gGameApp.GetWindow(), close);
}

void MainLoop::InGameFrame()
{
    Z_Input::Update();
    if (!IsInGameState(gGameApp.GetState()))
        return;
    const uint32_t now = GetRealTime();
    NetworkStep(now);
    if (gTurnManager.IsTurnDue(now))
        TurnAndRender(now);
    else
        RenderWithoutTurn(now);
}

void MainLoop::NetworkStep(uint32_t now)
{
    const uint64_t start = Z_ReadPerformanceCounter();
    if (gTurnManager.SyncNetwork(now)) {
        gNetTurnRate.Update(1.0f);
        sNetworkStepTime.Add(MillisecondsSince(start));
    } else {
        gNetTurnRate.Update(0.0f);
    }
}

float MainLoop::RenderPass(uint32_t now)
{
    const uint64_t start = Z_ReadPerformanceCounter();
    gFrameRate.Update(1.0f);
    if (gGameApp.GetState() == APP_STATE_IN_GAME && InterfaceManager::GetDisplayMode() != 2)
        RenderWorld(now);
    else
        RenderInterface(now);
    return MillisecondsSince(start);
}

void MainLoop::TurnAndRender(uint32_t now)
{
    const uint64_t start = Z_ReadPerformanceCounter();
    const bool first = gFirstTurnPending != 0;
    gTurnManager.DoGameTurn(now);
    sGameTurnTime.Add(MillisecondsSince(start));
    // Every 50 game turns: the game time the turns have carried against the
    // real time they took, which is how fast the game plays.
    const uint32_t turn = gTurnManager.GetGameTurn();
    if (turn % 50 == 0 && turn != 0)
        ShellLog(Z_String("Game turn %u: %u ms of game time at %u ms of real time", turn, gTurnManager.GetGameTime(),
                          now));
    gGameTurnRate.Update(1.0f);
    RenderPass(now);
    // The first turn of a level is on the screen: from here on the player's
    // orders reach the game.
    if (first) {
        ShellLog(Z_String("First game turn drawn (turn %u)", gTurnManager.GetGameTurn()));
        // Whose colour is whose: each player's colour index, the local one
        // named.
        uint32_t cursor = 0;
        for (const Player* p = PlayerManager::FirstActive(&cursor); p != nullptr;
             p = PlayerManager::NextActive(&cursor))
            if (p->GetIndex() != NEUTRAL_PLAYER)
                ShellLog(Z_String("Player %d in colour %d%s", p->GetIndex(), p->GetColour(),
                                  p->GetIndex() == PlayerManager::GetLocalPlayer() ? " (the local player)" : ""));
    }
}

void MainLoop::RenderWithoutTurn(uint32_t now)
{
    const int32_t render = gTurnManager.ShouldRender(now);
    if (gFirstTurnPending)
        return;
    if (render == 0) {
        gFrameRate.Update(0.0f);
        return;
    }
    sRenderTime.Add(RenderPass(now));
}

void MainLoop::RenderWorld(uint32_t now)
{
    RenderPasses::RenderWorld(now);
}

void MainLoop::RenderInterface(uint32_t now)
{
    RenderPasses::RenderInterface(now);
}

void MainLoop::FrontEndFrame()
{
    Z_Input::Update();
    if (gGameApp.GetState() != APP_STATE_FRONT_END)
        return;
    const uint32_t now = GetRealTime();
    NetworkStep(now);
    gTurnManager.IdleTick(now);
    sFrontEndPacer.SetRate(PlatWindowGetRefreshRate(gGameApp.GetWindow()));
    // A frame is drawn at the display's pace while messages come in, and
    // once a second while nothing happens (drawing the same picture again
    // costs a software renderer most of a core at 60 frames a second).
    const bool wanted =
        !m_FrontEndDrawn || m_Messages != m_FrontEndDrawnMessages || now - m_FrontEndDrawnAt >= FRONT_END_REPAINT_MS;
    if (wanted && sFrontEndPacer.TakeFrame(now)) {
        gFrameRate.Update(1.0f);
        const uint64_t start = Z_ReadPerformanceCounter();
        RenderInterface(now);
        sRenderTime.Add(MillisecondsSince(start));
        m_FrontEndDrawn = true;
        m_FrontEndDrawnMessages = m_Messages;
        m_FrontEndDrawnAt = now;
    } else {
        gFrameRate.Update(0.0f);
        if (wanted) {
            // Messages come in: rest until the next frame is due.
            const uint32_t wait = sFrontEndPacer.GetWait(now);
            PlatTime_Sleep(wait > 0 ? wait : 1u);
        } else {
            // Nothing happens: rest until a message comes, the repaint is
            // due, or at most FRONT_END_IDLE_WAIT_MS (music and the network
            // are looked after between rests; while a network session is
            // active, at most FRONT_END_NETWORK_WAIT_MS).
            const uint32_t repaint = FRONT_END_REPAINT_MS - (now - m_FrontEndDrawnAt);
            const uint32_t most =
                gNetGameManager.GetSession().IsActive() ? FRONT_END_NETWORK_WAIT_MS : FRONT_END_IDLE_WAIT_MS;
            const uint32_t wait = repaint < most ? repaint : most;
            PlatWaitMessage(wait > 0 ? wait : 1u);
        }
    }
    MusicPlayer::Update();
}

void MainLoop::EnterFrontEndSteps()
{
    m_FrontEndDrawn = false;
    Z_LightMgr::Init(DeviceLightCount());
    gGameApp.SetState(APP_STATE_FRONT_END);
    InterfaceManager::StartGameFlow();
    if (MusicPlayer::IsMusicOn())
        MusicPlayer::ClearPlaylist();
}

void MainLoop::EnterFrontEndFrame()
{
    EnterFrontEndSteps();
}

void MainLoop::LoadLevelFrame()
{
    if (!LoadLevel())
        gGameApp.SetState(APP_STATE_CLOSE);
}

void MainLoop::ReloadFrame()
{
    EndLevel();
    if (!LoadLevel())
        gGameApp.SetState(APP_STATE_CLOSE);
}

void MainLoop::ReloadResetScriptFrame()
{
    EndLevel();
    BattleScriptManager::RestoreCampaignGlobals();
    if (!LoadLevel())
        gGameApp.SetState(APP_STATE_CLOSE);
}

void MainLoop::GameOverFrame(int32_t withScreens)
{
    RecordGameResult();
    EndLevel();
    EnterFrontEndSteps();
    // What the level freed goes back to the system before the menus run.
    Plat_ReleaseFreeMemory();
    const int32_t mode = gGameOptions.GetGameMode();
    if (mode != 0 && mode != 1) {
        MainMenu::Reset();
        MainMenu::StartAnimation();
        ShowEndGameScreens();
    } else {
        BattleScriptManager::ClearCampaignGlobals();
        if (withScreens)
            ShowEndGameScreens();
    }
}

void MainLoop::RollCreditsFrame()
{
    EndLevel();
    Z_LightMgr::Init(DeviceLightCount());
    gGameApp.SetState(APP_STATE_FRONT_END);
    InterfaceManager::StartGameFlow();
    MusicPlayer::SetCreditsPlaying(1);
    MusicPlayer::ClearPlaylist();
    MusicPlayer::AddTrack(3);
    MusicPlayer::StopAll(1.0f);
    MainMenu::Reset();
    MainMenu::StartAnimation();
    CreditsScreen::Open();
}

void UpdateCursor(uint32_t now)
{
    int32_t x = 0, y = 0;
    if (!Z_Input::GetMousePosition(&x, &y))
        return;
    uint32_t width = 0, height = 0;
    if (RasterizerIsReady() && RastGetScreenSize != nullptr)
        RastGetScreenSize(&width, &height);
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (x > static_cast<int32_t>(width)) x = static_cast<int32_t>(width);
    if (y > static_cast<int32_t>(height)) y = static_cast<int32_t>(height);
    MouseCursor::MoveImage(x, y);
    MouseCursor::UpdateImage(now);
}
