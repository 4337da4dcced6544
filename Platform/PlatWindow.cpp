/*
 * Wraps an SDL window in a small record and handles its creation, placement, full-screen state and
 * icon. Creating a window or asking for the desktop size first starts the video subsystem, and the
 * reason for a failed start or creation is kept in one process-wide text buffer. A record may have
 * no SDL window; its size then comes from the stored fields. The two coordinate conversions share
 * one placement calculation, so both use the same scale and offsets.
 */
#include "Platform/PlatWindow.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cmath>
#include <fstream>
#include <string>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

char sWindowError[256] = "";

void SetLastError(const char* text)
{
    // Passing the text through "%s" keeps percent signs in an SDL message from being read as
    // formats. Longer text is cut to 255 characters, and null clears the message.
    std::snprintf(sWindowError, sizeof sWindowError, "%s", text != nullptr ? text : "");
}

// Drivers that draw nowhere a player can see: taken only when asked for by
// name through SDL_VIDEODRIVER (tests, tools), never as a fall-back.
bool IsInvisibleDriver(const char* name)
{
    return name != nullptr && (std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0 ||
                               std::strcmp(name, "evdev") == 0);
}

}  // namespace

// Reads the process's own memory map and takes the part of a line from its first slash as the
// library path. RTLD_NOLOAD finds only libraries that are already loaded, and RTLD_NODELETE then
// pins them, so the returned handle is not needed. Drivers loaded after the call are not covered.
void PlatKeepGraphicsDriverLoaded()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const size_t path = line.find('/');
        if (path == std::string::npos)
            continue;
        const std::string file = line.substr(path);
        if (file.find("_dri.so") != std::string::npos || file.find("libgallium") != std::string::npos ||
            file.find("libLLVM") != std::string::npos || file.find("libGLX_mesa") != std::string::npos)
            dlopen(file.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

int PlatVideoInit()
{
    // Returning early avoids raising SDL's reference count for the subsystem on repeated calls.
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return 1;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        char text[256];
        std::snprintf(text, sizeof text, "no usable display (%s)", SDL_GetError());
        SetLastError(text);
        return 0;
    }
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const char* driver = SDL_GetCurrentVideoDriver();
    // An empty variable counts as not set, so an invisible driver is refused in that case too.
    if ((asked == nullptr || asked[0] == 0) && IsInvisibleDriver(driver)) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "no usable display (only the \"%s\" video driver could start; set DISPLAY or "
                      "WAYLAND_DISPLAY, or choose a driver with SDL_VIDEODRIVER)",
                      driver);
        SetLastError(text);
        // Without this the next call would find the subsystem running and report success with the
        // refused driver.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return 0;
    }
    return 1;
}

const char* PlatWindowLastError()
{
    return sWindowError[0] != 0 ? sWindowError : "unknown error";
}

int PlatWindowedRequested()
{
    const char* v = std::getenv("OT_WINDOWED");
    // Only the exact text "0" switches it off; "00" or "no" still ask for a window.
    return v != nullptr && v[0] != 0 && std::strcmp(v, "0") != 0 ? 1 : 0;
}

int PlatGetDesktopSize(uint32_t* width, uint32_t* height, uint32_t* bitsPerPixel)
{
    if (!PlatVideoInit())
        return 0;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return 0;
    if (width) *width = (uint32_t)mode.w;
    if (height) *height = (uint32_t)mode.h;
    if (bitsPerPixel) {
        // Depths up to 16, such as 15, are reported as 16, and an unknown depth of 0 as 32.
        uint32_t bits = SDL_BITSPERPIXEL(mode.format);
        // A 24-bit desktop renders through 32-bit pixels.
        *bitsPerPixel = bits > 16 ? 32 : (bits == 0 ? 32 : 16);
    }
    return 1;
}

uint32_t PlatWindowGetRefreshRate(PlatWindow* window)
{
    if (window == nullptr || window->sdl == nullptr)
        return 0;
    SDL_DisplayMode mode;
    if (SDL_GetWindowDisplayMode(window->sdl, &mode) != 0 || mode.refresh_rate <= 0)
        return 0;
    return static_cast<uint32_t>(mode.refresh_rate);
}

int PlatWindowHasGammaRamp(PlatWindow* window)
{
    if (window == nullptr || window->sdl == nullptr)
        return 0;
    // The ramps are read only to see whether the call succeeds; their contents are dropped.
    Uint16 red[256], green[256], blue[256];
    return SDL_GetWindowGammaRamp(window->sdl, red, green, blue) == 0 ? 1 : 0;
}

PlatWindow* PlatWindowCreate(const char* title, uint32_t width, uint32_t height, uint32_t flags)
{
    if (!PlatVideoInit() || width == 0 || height == 0)
        return nullptr;
    // These attributes must be set before SDL_CreateWindow, which uses them to choose the window's
    // pixel format.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 sdlFlags = SDL_WINDOW_OPENGL;
    sdlFlags |= (flags & PLAT_WINDOW_HIDDEN) ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (flags & PLAT_WINDOW_FULLSCREEN)
        sdlFlags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* w = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     (int)width, (int)height, sdlFlags);
    if (!w) {
        SetLastError(SDL_GetError());
        return nullptr;
    }
    PlatWindow* window = new PlatWindow;
    window->sdl = w;
    window->fullscreen = (flags & PLAT_WINDOW_FULLSCREEN) ? 1 : 0;
    // The size is read back because a desktop-sized full-screen window need not have the requested
    // size.
    PlatWindowGetClientSize(window, &window->width, &window->height);
    // Events name their SDL window; this finds the record again.
    SDL_SetWindowData(w, "PlatWindow", window);
    PlatKeepGraphicsDriverLoaded();
    return window;
}

void PlatWindowDestroy(PlatWindow* window)
{
    if (!window)
        return;
    if (window->sdl)
        SDL_DestroyWindow(window->sdl);
    delete window;
}

void PlatWindowGetClientSize(PlatWindow* window, uint32_t* width, uint32_t* height)
{
    int w = 0, h = 0;
    if (window && window->sdl)
        SDL_GL_GetDrawableSize(window->sdl, &w, &h);
    else if (window) {
        // A window record without a system window (tests): its stored size.
        w = (int)window->width;
        h = (int)window->height;
    }
    if (width) *width = (uint32_t)(w < 0 ? 0 : w);
    if (height) *height = (uint32_t)(h < 0 ? 0 : h);
}

void PlatWindowGetPosition(PlatWindow* window, int32_t* left, int32_t* top)
{
    int x = 0, y = 0;
    if (window && window->sdl)
        SDL_GetWindowPosition(window->sdl, &x, &y);
    if (left) *left = x;
    if (top) *top = y;
}

void PlatWindowSetPlacement(PlatWindow* window, int32_t left, int32_t top, uint32_t width, uint32_t height)
{
    if (!window)
        return;
    if (window->sdl) {
        SDL_SetWindowSize(window->sdl, (int)width, (int)height);
        SDL_SetWindowPosition(window->sdl, left, top);
        // The window system resizes the window when it gets to it; the size
        // that the caller (a display mode switch) reads back next must be the
        // new one. The events pumped meanwhile stay queued for the message
        // loop; a window system that never reports the size is given a second.
        const Uint32 start = SDL_GetTicks();
        for (;;) {
            int w = 0, h = 0;
            SDL_GL_GetDrawableSize(window->sdl, &w, &h);
            // The size is tested before the first delay, so a window that already fits costs no
            // wait. The unsigned difference stays right when the tick count wraps.
            if ((w == (int)width && h == (int)height) || SDL_GetTicks() - start > 1000)
                break;
            SDL_PumpEvents();
            SDL_Delay(5);
        }
    }
    // The requested size is stored even when the wait ran out. For a record without an SDL window
    // this is the size reported from now on.
    window->width = width;
    window->height = height;
}

namespace {

// The scale and offset at which a scaled area is presented; false when the
// area is shown 1:1.
bool AreaPlacement(const PlatWindow* window, double* s, double* dx, double* dy)
{
    // Zero area sizes are turned away here because the scale divides by them.
    if (!window || !window->areaScaled || window->areaWidth == 0 || window->areaHeight == 0)
        return false;
    // A 640x480 area in a 1920x1080 window gets the smaller of 3.0 and 2.25 as its scale. It then
    // covers 1440x1080, which leaves dx = (1920 - 1440) / 2 = 240 and dy = 0.
    uint32_t ww = 0, wh = 0;
    PlatWindowGetClientSize(const_cast<PlatWindow*>(window), &ww, &wh);
    if (ww == 0 || wh == 0)
        return false;
    *s = std::fmin((double)ww / window->areaWidth, (double)wh / window->areaHeight);
    if (!(*s > 0.0))
        return false;
    *dx = (double)((int32_t)(ww - (uint32_t)(window->areaWidth * *s)) / 2);
    *dy = (double)((int32_t)(wh - (uint32_t)(window->areaHeight * *s)) / 2);
    return true;
}

}  // namespace

void PlatWindowClientToArea(const PlatWindow* window, int32_t* x, int32_t* y)
{
    double s = 1.0, dx = 0.0, dy = 0.0;
    if (!AreaPlacement(window, &s, &dx, &dy))
        return;
    // Rounding down keeps points in the border outside the area. With scale 2.25 and dx 240,
    // client x 239 gives -1, where truncation would give 0, the first column. Results are not
    // clamped, so callers can get negative values or values past the area's size.
    if (x)
        *x = (int32_t)std::floor((*x - dx) / s);
    if (y)
        *y = (int32_t)std::floor((*y - dy) / s);
}

void PlatWindowAreaToClient(const PlatWindow* window, int32_t* x, int32_t* y)
{
    double s = 1.0, dx = 0.0, dy = 0.0;
    if (!AreaPlacement(window, &s, &dx, &dy))
        return;
    // Adding 0.5 before floor rounds to the nearest client pixel: with the same numbers, area x
    // 100 becomes 225 + 240 = 465.
    if (x)
        *x = (int32_t)std::floor(*x * s + dx + 0.5);
    if (y)
        *y = (int32_t)std::floor(*y * s + dy + 0.5);
}

int PlatWindowSetFullscreen(PlatWindow* window, uint32_t on)
{
    if (!window)
        return 0;
    // If SDL refuses the switch, the stored flag keeps its old value. Without an SDL window only
    // the flag changes.
    if (window->sdl && SDL_SetWindowFullscreen(window->sdl, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        return 0;
    window->fullscreen = on ? 1 : 0;
    return 1;
}

int PlatWindowSetIcon(PlatWindow* window, const uint32_t* argb, uint32_t width, uint32_t height)
{
    if (window == nullptr || window->sdl == nullptr || argb == nullptr || width == 0 || height == 0)
        return 0;
    // The surface borrows the caller's pixels, with rows packed at width * 4 bytes, so argb must
    // stay valid until it is freed below.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), (int)width, (int)height, 32,
                                                           (int)(width * 4), SDL_PIXELFORMAT_ARGB8888);
    if (icon == nullptr)
        return 0;
    SDL_SetWindowIcon(window->sdl, icon);
    // SDL keeps its own copy of the icon, so the surface can go now and the caller may release its
    // pixels after the return.
    SDL_FreeSurface(icon);
    return 1;
}
