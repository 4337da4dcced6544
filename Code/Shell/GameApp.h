// The application object: the main window, the start-up paths, the language,
// the activation state and the application state that every subsystem asks
// for; the program entry and the main window with its window procedure.
#pragma once

#include <cstdint>

#include "Game/AppState.h"
#include "Game/ProgramLog.h"
#include "z_standard/Z_String.h"

struct PlatWindow;
struct PlatMessage;

// The module instance of the program; there is one per process.
typedef void* AppInstance;

class GameApp
{
public:
    GameApp();
    ~GameApp();
    GameApp(const GameApp&) = delete;
    GameApp& operator=(const GameApp&) = delete;

    // Stores both handles and captures the start-up directory and the
    // executable's name. Returns 1.
    int32_t SetHandles(AppInstance instance, PlatWindow* window);
    // Whether the main loop runs frames (1) or waits for messages (0).
    int32_t IsActive() const { return m_bRunFrames; }
    // 1 after activation, 0 after deactivation.
    int32_t HasFocus() const { return m_bActive; }
    int32_t GetState() const { return GetAppState(); }
    void SetState(int32_t state);
    PlatWindow* GetWindow() const { return m_hWnd; }
    AppInstance GetInstance() const { return m_hInstance; }
    void SetLanguageId(uint16_t id) { m_LanguageId = id; }
    uint16_t GetLanguageId() const { return m_LanguageId; }
    void SetLanguageString(const Z_String& text) { m_LanguageString = text; }
    const Z_String& GetLanguageString() const { return m_LanguageString; }
    const Z_String& GetStartupDirectory() const { return m_StartupDirectory; }
    const Z_String& GetExecutableName() const { return m_ExecutableName; }
    // Activation change (window procedure).
    void SetActive(int32_t active);
    void Clear();

private:
    AppInstance m_hInstance;
    PlatWindow* m_hWnd;
    Z_String m_StartupDirectory;
    Z_String m_ExecutableName;
    int32_t m_bRunFrames;
    int32_t m_LastActivation;
    int32_t m_bWasPausedOnDeactivate;
    int32_t m_bActive;
    uint16_t m_LanguageId;
    Z_String m_LanguageString;
};

// The one application object.
extern GameApp gGameApp;

// The program entry: single-instance check, main window, start-up, the main
// loop, the error report and shut-down. The command line is the process's
// (CommandLine::SetProcessCommandLine). Returns the process's exit code: 0
// after a normal close and for a second copy that leaves at once, 1 when the
// start-up failed (what failed is on standard error and in the log).
int32_t GameMain(AppInstance instance);

// Creates the main window at the video state's size; null on failure.
PlatWindow* CreateMainWindow(AppInstance instance);
// One step of the main loop: one message or one frame.
void RunMessagePump();
// The main window's procedure; the result is the message's result.
int64_t MainWindowProc(PlatWindow* window, const PlatMessage& message);

// The name of the single-instance lock and of the window.
extern const char* const GAME_MUTEX_NAME;   // "Orvane Tessel Mutex"
extern const char* const GAME_WINDOW_NAME;  // "Orvane Tessel Demo"

// Takes the single-instance lock: 1, 0 when another copy holds it, -1 when
// the lock file cannot be created.
int32_t AcquireInstanceLock();
// Releases it; nothing when it is not held.
void ReleaseInstanceLock();

