/*
 * Keeps the application-wide state: window handles, start-up paths, language and whether the main
 * loop draws frames. MainWindowProc reports focus changes to SetActive, which pauses or resumes
 * the game clock and sets the flag that RunMessagePump reads to choose between polling and waiting
 * for messages. The single-instance lock is wrapped here too, for GameMain to take before it opens
 * the log.
 */
#include "Shell/GameApp.h"

#include <cstdio>

#include "Platform/PlatInstance.h"
#include "Platform/PlatMessage.h"
#include "Platform/PlatWindow.h"
#include "Game/GameClock.h"
#include "Game/GlobalObjects.h"
#include "ScriptHost/BattleScriptInterface.h"
#include "Interface/InterfaceManager.h"
#include "Interface/InterfaceMouse.h"
#include "Audio/SfxPlayer.h"
#include "Audio/SoundManager.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_Log.h"

// The placeholder of the application object's texts; defined before the
// object so that it is constructed first.
static const Z_String sPlaceholderText(u"000");

// At exit this is destroyed before sPlaceholderText, which Clear, called from the destructor,
// still copies from.
GameApp gGameApp;

const char* const GAME_MUTEX_NAME = "Orvane Tessel Mutex";
const char* const GAME_WINDOW_NAME = "Orvane Tessel Demo";

namespace {



}  // namespace

GameApp::GameApp()
    : m_hInstance(nullptr),
      m_hWnd(nullptr),
      m_StartupDirectory(sPlaceholderText),
      m_ExecutableName(sPlaceholderText),
      m_bRunFrames(0),
      m_LastActivation(0),
      m_bWasPausedOnDeactivate(0),
      m_bActive(0),
      m_LanguageId(0),
      m_LanguageString(sPlaceholderText)
{
}

GameApp::~GameApp()
{
    Clear();
}

int32_t GameApp::SetHandles(AppInstance instance, PlatWindow* window)
{
    m_hInstance = instance;
    m_hWnd = window;
    m_StartupDirectory.AssignStartupDirectory();
    Z_String path;
    path.AssignExecutablePath();
    path.GetFileName(m_ExecutableName, true);
    return 1;
}

void GameApp::SetState(int32_t state)
{
    SetAppState(state);
}

// A game that was already paused when focus was lost stays paused when it returns: clock, script
// interface, mouse and voices are left alone, and only the frames run again.
void GameApp::SetActive(int32_t active)
{
    if (active == m_LastActivation)
        return;
    // The toggle matches `active` only for 0 and 1, the two values MainWindowProc passes.
    m_LastActivation = m_LastActivation == 0 ? 1 : 0;
    const int32_t state = GetAppState();
    const uint32_t now = static_cast<uint32_t>(gRealTimer.GetTime());

    if (m_LastActivation != 0) {
        SoundManager::ReapplyMute();
        if (m_bWasPausedOnDeactivate == 0) {
            gGameClock.Resume(now);
            BattleScriptInterface::SetInterfaceEnabled(1);
            InterfaceMouse::Enable(1);
            SfxPlayer::ResumeVoices(0.0f, 0);
        }
        m_bRunFrames = 1;
        m_bActive = 1;
        ShellLog("Window activated");
        return;
    }

    // Read before the switch below pauses anything; otherwise this pause would look like the
    // player's own and activation would not resume the game.
    m_bWasPausedOnDeactivate = gGameClock.IsPaused() ? 1 : 0;
    switch (state) {
    case APP_STATE_FRONT_END:
    case APP_STATE_IN_GAME:
    case APP_STATE_IN_GAME_MENU:
    case APP_STATE_LOAD_LEVEL:
    case APP_STATE_GAME_OVER_MENU:
        // The pause toggle pauses a game that may pause; outside a game, or in
        // a game that cannot pause, the frames keep running.
        if (!gGameClock.IsPaused())
            InterfaceManager::TogglePause();
        break;
    default:
        gGameClock.Pause(now);
        break;
    }
    m_bActive = 0;
    // Read after the switch: if the toggle left the clock running, the loop keeps drawing in the
    // background.
    m_bRunFrames = gGameClock.IsPaused() ? 0 : 1;
    ShellLog("Window deactivated");
}

void GameApp::Clear()
{
    m_hInstance = nullptr;
    m_hWnd = nullptr;
    m_StartupDirectory.Empty();
    m_ExecutableName.Empty();
    ResetAppState();
    m_bRunFrames = 0;
    m_bActive = 0;
    m_LanguageId = 0;
    m_LanguageString = sPlaceholderText;
}

// `exists` separates the two failures: GameMain prints a notice for 0 and reports a start-up
// failure for -1.
int32_t AcquireInstanceLock()
{
    bool exists = false;
    if (PlatInstanceLockAcquire(GAME_MUTEX_NAME, &exists))
        return 1;
    return exists ? 0 : -1;
}

// A normal close gets here twice, from RunCloseSequence and from the end of GameMain.
void ReleaseInstanceLock()
{
    PlatInstanceLockRelease();
}

