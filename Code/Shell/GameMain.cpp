// The program entry, the main window with its procedure, and the main loop.
#include "Platform/PlatInstance.h"
#include "Platform/PlatMessage.h"
#include "Platform/PlatWindow.h"
#include "Shell/GameApp.h"
#include "Shell/GameIcon.h"
#include "Shell/MainLoop.h"
#include "Shell/StartUp.h"
#include "Shell/VideoState.h"
#include "GameFlow/LevelStart.h"
#include "Shell/RenderPasses.h"
#include "Audio/MusicPlayer.h"
#include "Audio/SfxPlayer.h"
#include "Audio/SoundManager.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "z_standard/Z_File.h"
#include "Z_Input/Z_Input.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// System commands of the window's system menu.
constexpr int64_t SC_SIZE = 0xF000;
constexpr int64_t SC_MOVE = 0xF010;
constexpr int64_t SC_MAXIMIZE = 0xF030;
constexpr int64_t SC_SCREENSAVE = 0xF140;
constexpr int64_t SC_MONITORPOWER = 0xF170;

void SetStateFromLevel(int32_t state)
{
    gGameApp.SetState(state);
}


// The close message: stop the sounds, end a running game, leave the loop.
void RunCloseSequence()
{
    // The window's close and the platform's quit can both arrive for one
    // close: the sequence runs once.
    if (gGameApp.GetState() == APP_STATE_EXIT)
        return;
    ShellLog("Close requested");
    MusicPlayer::StopAll(1.0f);
    SfxPlayer::StopAll(1.0f);
    const int32_t state = gGameApp.GetState();
    if (state == APP_STATE_IN_GAME || state == APP_STATE_IN_GAME_MENU)
        EndLevel();
    gGameApp.SetState(APP_STATE_EXIT);
    SoundManager::WaitForSilence();
    ReleaseInstanceLock();
    PlatPostQuitMessage(0);
}

}  // namespace

PlatWindow* CreateMainWindow(AppInstance)
{
    uint32_t width = 0, height = 0, fullscreen = 1;
    VideoState::GetWindowParams(&width, &height, &fullscreen);
    // The game runs full screen: a desktop-sized window that the device
    // scales the mode's picture into; OT_WINDOWED gives a plain window of the
    // mode's size.
    const uint32_t flags = PlatWindowedRequested() ? 0u : PLAT_WINDOW_FULLSCREEN;
    PlatWindow* window = PlatWindowCreate(GAME_WINDOW_NAME, width, height, flags);
    if (window == nullptr)
        return nullptr;
    static uint32_t sIcon[GAME_ICON_SIZE * GAME_ICON_SIZE];
    GetGameIcon(sIcon);
    PlatWindowSetIcon(window, sIcon, GAME_ICON_SIZE, GAME_ICON_SIZE);
    if (flags == 0) {
        uint32_t screenWidth = 0, screenHeight = 0;
        if (PlatGetDesktopSize(&screenWidth, &screenHeight, nullptr)) {
            const int32_t left = static_cast<int32_t>(screenWidth / 2) - static_cast<int32_t>(width / 2);
            const int32_t top = static_cast<int32_t>(screenHeight / 2) - static_cast<int32_t>(height / 2);
            PlatWindowSetPlacement(window, left, top, width, height);
        }
    }
    return window;
}

int64_t MainWindowProc(PlatWindow* window, const PlatMessage& message)
{
    if (Z_Input::HandleWindowMessage(message) == 0)
        return 0;

    switch (message.kind) {
    case PLAT_MSG_PAINT:
        if (RasterizerIsReady() && RastRepaintWindow != nullptr)
            RastRepaintWindow(1);
        return 0;
    case PLAT_MSG_CLOSE:
        RunCloseSequence();
        // The window is taken down after shut-down, with the renderer gone.
        PlatWindowShow(window, 0);
        return 0;
    case PLAT_MSG_ACTIVATEAPP: {
        const uint32_t active = message.param1 != 0 ? 1u : 0u;
        gGameApp.SetActive(static_cast<int32_t>(active));
        if (RasterizerIsReady()) {
            if (RastRestoreSurfaces != nullptr)
                RastRestoreSurfaces(active);
            if (active && RastRestoreTextures != nullptr)
                RastRestoreTextures();
            if (active && RastRestoreVertexBuffers != nullptr)
                RastRestoreVertexBuffers();
        }
        gRefreshAfterActivation = 1;
        return 0;
    }
    case PLAT_MSG_SYSCOMMAND: {
        const int64_t command = message.param1 & 0xFFF0;
        if (command == SC_SCREENSAVE || command == SC_MONITORPOWER)
            return 1;
        if ((command == SC_SIZE || command == SC_MOVE || command == SC_MAXIMIZE) && RasterizerIsReady() &&
            RastIsFullscreen != nullptr && RastIsFullscreen())
            return 1;
        return 0;
    }
    default:
        return 0;
    }
}

void RunMessagePump()
{
    PlatMessage message;
    const int got = gGameApp.IsActive() ? PlatPeekMessage(&message) : PlatGetMessage(&message);
    if (got) {
        gMainLoop.NoteMessage();
        MainWindowProc(gGameApp.GetWindow(), message);
    } else
        gMainLoop.RunFrame();
}

int32_t GameMain(AppInstance instance)
{
    Level_SetStateSetter(SetStateFromLevel);

    // The executable's folder is the start-up and working directory.
    Z_String folder;
    Z_String executable;
    executable.AssignExecutablePath();
    executable.GetDirectory(folder, false);
    if (!folder.IsEmpty())
        Z_SetCurrentDirectory(folder);
    Z_RefreshStartupDirectory();

    // One copy at a time: a second copy says so and leaves without touching
    // the first one's log, with a failed start's status (it did not run);
    // a lock that cannot be taken at all is a failed start too.
    const int32_t lock = AcquireInstanceLock();
    if (lock == 0) {
        std::fprintf(stderr, "Orvane Tessel is already running: only one copy runs at a time.\n");
        return 1;
    }
    ShellLogOpen();
    if (lock < 0) {
        ReportStartupFailure(Z_String("the single-instance lock file %s could not be created; the runtime "
                                      "folder (XDG_RUNTIME_DIR) must be writable",
                                      PlatInstanceLockPath(GAME_MUTEX_NAME).c_str()));
        ShellLogClose();
        return 1;
    }

    PlatMessageInstallSignalHandlers();
    PlatWindow* window = CreateMainWindow(instance);
    if (window == nullptr) {
        ReportStartupFailure(Z_String("the main window could not be opened: %s", PlatWindowLastError()));
        PlatMessageRemoveSignalHandlers();
        ShellLogClose();
        ReleaseInstanceLock();
        return 1;
    }

    PlatWindowActivate(window);

    const bool started = InitGame(instance, window) != 0;
    if (started) {
        ShellLog("Start-up complete");
        PlatSetScreenSaver(0);
        EnterFrontEnd();
        while (gGameApp.GetState() != APP_STATE_EXIT)
            RunMessagePump();
    }

    ReportStartupErrors();
    ShutdownGame();

    PlatSetScreenSaver(1);
    PlatWindowDestroy(window);
    PlatMessageRemoveSignalHandlers();
    ReleaseInstanceLock();
    ShellLog("Exit");
    ShellLogClose();
    return started ? 0 : 1;
}
