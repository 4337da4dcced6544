// A top-level window that can carry an OpenGL context. The game shell's
// message pump will extend this; for now it is enough for the renderer.
#pragma once
#include <cstdint>

struct SDL_Window;

struct PlatWindow {
    SDL_Window* sdl = nullptr;
    uint32_t width = 0, height = 0;  // client size
    uint32_t fullscreen = 0;
    uint32_t style = 0;              // opaque style word kept for the window-mode switch
    // The drawing area the device presents into the window (0: the client
    // size) and whether it is scaled to fit the window (full screen).
    uint32_t areaWidth = 0, areaHeight = 0;
    uint32_t areaScaled = 0;
};

enum : uint32_t {
    PLAT_WINDOW_HIDDEN = 1,      // not shown (off-screen rendering, tests)
    PLAT_WINDOW_FULLSCREEN = 2,  // desktop-sized full screen
};

// Starts SDL's video subsystem once per process; 1 on success. A driver that
// shows nothing (off-screen, dummy) is refused unless SDL_VIDEODRIVER names
// it: without a usable display the start fails instead of running unseen.
int PlatVideoInit();
// Why the last video start or window creation failed, for the user.
const char* PlatWindowLastError();
// Whether OT_WINDOWED asks for a plain window of the mode's size instead of
// full screen: set, not empty and not "0". The one reader of the variable.
int PlatWindowedRequested();
// The desktop's size and colour depth; 0 when no display is available.
int PlatGetDesktopSize(uint32_t* width, uint32_t* height, uint32_t* bitsPerPixel);

// A window with an OpenGL-capable surface of the given client size, or null.
// The refresh rate of the display the window is on, in frames per second;
// 0 when the display gives none (a virtual display, no window).
uint32_t PlatWindowGetRefreshRate(PlatWindow* window);
// 1 when the window's display takes a gamma ramp (0 without a window, or on
// a display such as a virtual frame buffer that has none).
int PlatWindowHasGammaRamp(PlatWindow* window);

// Keeps the system's OpenGL driver libraries now mapped loaded for the life
// of the process. Quitting the video would unload them, leaving behind the
// blocks the driver allocates once and never frees and the thread-local
// blocks of its threads, which the leak checker then reports as lost or
// crashes on when it scans them at exit. Window and context creation call it.
void PlatKeepGraphicsDriverLoaded();

PlatWindow* PlatWindowCreate(const char* title, uint32_t width, uint32_t height, uint32_t flags);
void PlatWindowDestroy(PlatWindow* window);
// The client size in pixels.
void PlatWindowGetClientSize(PlatWindow* window, uint32_t* width, uint32_t* height);
// The client area's top-left corner on the desktop.
void PlatWindowGetPosition(PlatWindow* window, int32_t* left, int32_t* top);
// Moves and sizes the window (client size).
void PlatWindowSetPlacement(PlatWindow* window, int32_t left, int32_t top, uint32_t width, uint32_t height);
// Turns client coordinates of the window into pixels of its drawing area:
// unchanged unless the area is scaled to fit the window, where the area is
// centred at the largest scale that fits (as the device presents it).
void PlatWindowClientToArea(const PlatWindow* window, int32_t* x, int32_t* y);
// The reverse: area pixels to client coordinates.
void PlatWindowAreaToClient(const PlatWindow* window, int32_t* x, int32_t* y);
// Desktop-sized full screen on or off.
int PlatWindowSetFullscreen(PlatWindow* window, uint32_t on);
// Sets the window's icon from 32-bit ARGB pixels (rows top to bottom); 1 on
// success.
int PlatWindowSetIcon(PlatWindow* window, const uint32_t* argb, uint32_t width, uint32_t height);
