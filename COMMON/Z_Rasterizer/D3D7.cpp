// Device set-up of the back end: finds the drivers and 3-D devices, offers the
// display choices they support, picks a device and a display mode for the
// requested settings, creates the device for the game window, presents frames
// and survives lost surfaces, device resets and window-mode switches.
#include "Z_Rasterizer/D3D7.h"
#include "Z_Rasterizer/Z_RastTexture.h"

#include "Platform/PlatWindow.h"
#include "Z_Rasterizer/Z_Rasterizer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Value-initialised apart from gamma, which starts at the neutral 1.0.
Z_RastBackEnd gRastBackEnd = [] {
    Z_RastBackEnd b{};
    b.gamma = 1.0f;
    return b;
}();

namespace {

Z_RastBackEnd& B = gRastBackEnd;

// OT_WINDOWED keeps every mode in a plain window of the mode's size.
void ApplyWindowedOverride(Z_DisplaySettings& settings)
{
    if (PlatWindowedRequested())
        settings.fullscreen = 0;
}

// Turns a colour depth into the flag that EnumerateDevices tests against a device's
// renderBitDepths. Any other depth, such as 8, gives 0, and modes of that depth are dropped.
uint32_t DepthBit(uint32_t bits)
{
    switch (bits) {
    case 32: return PLAT_DDBD_32;
    case 24: return PLAT_DDBD_24;
    case 16: return PLAT_DDBD_16;
    default: return 0;
    }
}

// Sorted ascending by depth, then height, then width; a new mode goes before
// the first entry that is not smaller than it.
bool ModeLess(const PlatDisplayMode& a, const PlatDisplayMode& b)
{
    // For example 640x480x16 sorts before 800x600x16, and both sort before 640x480x32, because
    // depth is compared first.
    if (a.bitsPerPixel != b.bitsPerPixel)
        return a.bitsPerPixel < b.bitsPerPixel;
    if (a.height != b.height)
        return a.height < b.height;
    return a.width < b.width;
}

// Either pointer may be null. The choice follows B.fullscreen, the state in force, and not
// B.settings.fullscreen, the state asked for; the two can differ after ChooseDevice falls back to
// a window.
void GetScreenSize(uint32_t* width, uint32_t* height)
{
    uint32_t w = 0, h = 0;
    if (B.fullscreen)
        RasterizerDisplayModeToSize(&w, &h, B.settings.modeIndex);
    else {
        w = B.windowedWidth;
        h = B.windowedHeight;
    }
    if (width) *width = w;
    if (height) *height = h;
}

// Builds B.devices from scratch. Each driver's modes are sorted once, then every device of that
// driver takes the ones whose depth it can render. GetScreenSize must already give the wanted size
// if a current mode is to be marked.
int32_t EnumerateDevices()
{
    static PlatDriverInfo drivers[8];
    uint32_t driverCount = RastDevice()->EnumDrivers(drivers, 8);
    uint32_t seen = 0;
    B.deviceCount = 0;
    uint32_t screenW = 0, screenH = 0;
    GetScreenSize(&screenW, &screenH);
    for (uint32_t d = 0; d < driverCount; ++d) {
        const PlatDriverInfo& driver = drivers[d];
        B.primaryGamma = driver.primaryGamma ? 1 : 0;
        // Only the primary driver can qualify for drawing into a window, whatever another driver
        // reports.
        const uint32_t windowedCapable = (driver.canRenderWindowed && driver.primary) ? 1 : 0;
        PlatDisplayMode sorted[100];
        uint32_t sortedCount = 0;
        for (uint32_t m = 0; m < driver.modeCount && m < PlatDriverInfo::MAX_MODES; ++m) {
            // Stops while the array is full, so the shift below never writes past the last of the
            // 100 entries.
            if (sortedCount == 100)
                break;
            const PlatDisplayMode& mode = driver.modes[m];
            uint32_t at = 0;
            while (at < sortedCount && ModeLess(sorted[at], mode))
                ++at;
            // The ranges overlap, hence memmove. When the new mode belongs at the end, at equals
            // sortedCount and nothing is moved. Equal modes are both kept.
            memmove(&sorted[at + 1], &sorted[at], (sortedCount - at) * sizeof sorted[0]);
            sorted[at] = mode;
            ++sortedCount;
        }
        for (uint32_t k = 0; k < driver.deviceCount && k < PlatDriverInfo::MAX_DEVICES; ++k) {
            // Counts devices that are later rejected too, so that the end can tell "no 3-D device
            // at all" from "devices, but no usable mode".
            ++seen;
            if (B.deviceCount == 6)
                continue;
            const PlatDevice3DInfo& desc = driver.devices[k];
            // The entry is filled in place but belongs to the list only once deviceCount is raised
            // below. A rejected device leaves its slot to be cleared and reused by the next one.
            Z_RastDeviceInfo& info = B.devices[B.deviceCount];
            info = Z_RastDeviceInfo{};
            info.description = desc;
            info.hwRasterization = desc.hwRasterization;
            info.hwTransform = desc.hwTransformAndLight;
            info.driver = d;
            info.device = k;
            info.hasIdentity = driver.primary ? 0 : 1;
            // Devices of the primary driver go by their own name, those of other drivers by the
            // driver's description, cut to 39 characters.
            const char* source = driver.primary ? desc.name : driver.description;
            snprintf(info.name, sizeof info.name, "%.39s", source);
            info.windowedCapable = windowedCapable;
            // Software devices are accepted from the primary driver only.
            if (!driver.primary && !desc.hwRasterization)
                continue;
            for (uint32_t m = 0; m < sortedCount; ++m) {
                const PlatDisplayMode& mode = sorted[m];
                uint32_t bit = DepthBit(mode.bitsPerPixel);
                if (!bit || !(desc.renderBitDepths & bit))
                    continue;
                if (mode.width == screenW && mode.height == screenH && mode.bitsPerPixel == B.settings.bitDepth) {
                    info.currentMode = mode;
                    // Taken before modeCount goes up, so it is the index at which this mode is
                    // about to be stored.
                    info.currentModeIndex = info.modeCount;
                }
                info.modes[info.modeCount++] = mode;
            }
            if (info.modeCount > 0) {
                info.windowedCapableCopy = windowedCapable;
                ++B.deviceCount;
            }
        }
    }
    if (seen == 0)
        return RAST_ERR_NO3DDEVICE;
    if (B.deviceCount == 0)
        return RAST_ERR_NOMODE;
    // Set on success only, so a failed enumeration is tried again on the next request.
    B.enumerated = 1;
    return 0;
}

// Tries the device list in falling order of preference and takes the first match of the first pass
// that has one: hardware rasterization with hardware transform, then hardware rasterization alone.
// A windowed request also demands windowedCapable in both passes. It sets B.fullscreen, which
// ChooseMode depends on through GetScreenSize.
int32_t ChooseDevice()
{
    int found = -1;
    if (B.settings.fullscreen) {
        B.fullscreen = 1;
        for (uint32_t i = 0; i < B.deviceCount && found < 0; ++i)
            if (B.devices[i].hwRasterization && B.devices[i].hwTransform)
                found = (int)i;
        for (uint32_t i = 0; i < B.deviceCount && found < 0; ++i)
            if (B.devices[i].hwRasterization)
                found = (int)i;
    } else {
        B.fullscreen = 0;
        for (uint32_t i = 0; i < B.deviceCount && found < 0; ++i)
            if (B.devices[i].hwRasterization && B.devices[i].windowedCapable && B.devices[i].hwTransform)
                found = (int)i;
        for (uint32_t i = 0; i < B.deviceCount && found < 0; ++i)
            if (B.devices[i].hwRasterization && B.devices[i].windowedCapable)
                found = (int)i;
    }
    // A fullscreen request gets here too when no device has hardware rasterization. That is no
    // longer required now, so a software device of the primary driver can be picked.
    if (found < 0) {
        // Run windowed on whatever can draw into a window.
        B.fullscreen = 0;
        for (uint32_t i = 0; i < B.deviceCount && found < 0; ++i)
            if (B.devices[i].windowedCapable) {
                found = (int)i;
                B.devices[i].windowedCapableCopy = 1;
            }
    }
    if (found < 0)
        return RAST_ERR_NOFIT;
    B.chosenDevice = (uint32_t)found;
    return 0;
}

// Looks for an exact match of size and depth on the device picked by ChooseDevice, in windowed
// mode as well. If 640x480x32 is asked for and the device lists that size in 16 bits only, the
// first pass fails, bitDepth becomes 16 and the second pass finds it.
int32_t ChooseMode()
{
    Z_RastDeviceInfo& info = B.devices[B.chosenDevice];
    uint32_t w = 0, h = 0;
    GetScreenSize(&w, &h);
    for (int attempt = 0; attempt < 2; ++attempt) {
        for (uint32_t m = 0; m < info.modeCount; ++m) {
            const PlatDisplayMode& mode = info.modes[m];
            if (mode.width == w && mode.height == h && mode.bitsPerPixel == B.settings.bitDepth) {
                if (B.settings.fullscreen) {
                    info.currentMode = mode;
                    info.currentModeIndex = m;
                }
                B.chosenMode = m;
                return 0;
            }
        }
        // Ends the search at once for a 16-bit request, and after the second pass for a 32-bit
        // one, as bitDepth is 16 by then.
        if (B.settings.bitDepth != 32)
            break;
        B.settings.bitDepth = 16;
    }
    return RAST_ERR_NOFIT;
}

// Builds the device from the choices already stored in B, so it can run again after a release
// without choosing anew. It may change B.settings.bitDepth, and it refreshes the client and
// present rectangles from the window's real state.
int32_t CreateDevice()
{
    PlatDevice* dev = RastDevice();
    const Z_RastDeviceInfo& info = B.devices[B.chosenDevice];
    PlatDisplayMode desktop{0, 0, 0};
    PlatResult r = dev->GetDesktopMode(&desktop);
    if (r < 0)
        return r;
    // A window shares the desktop's pixel format, so the desktop's depth replaces the one
    // ChooseMode settled on. This must come before the depth format search, which compares against
    // it.
    if (!B.fullscreen && desktop.bitsPerPixel != B.settings.bitDepth)
        B.settings.bitDepth = desktop.bitsPerPixel;

    B.description[0] = info.description;
    B.description[1] = info.description;
    B.depthInVideoMemory = info.description.tnlHal ? 1 : 0;

    // Depth format: the asked flags must match exactly; a format whose depth
    // equals the colour depth ends the search.
    const bool askStencil = B.settings.stencil != 0 || B.settings.bitDepth == 32;
    // If no format equals the colour depth, the last one with the right stencil flag stays. With
    // 16-bit colour, no stencil asked and stencil-free formats of 24, 16 and 32 bits in that
    // order, the 24 is taken first, then replaced by the 16, which ends the loop.
    PlatZBufferFormat formats[32];
    uint32_t formatCount = dev->EnumZBufferFormats(info.driver, info.device, formats, 32);
    bool taken = false;
    for (uint32_t i = 0; i < formatCount; ++i) {
        if ((formats[i].stencilBits != 0) != askStencil)
            continue;
        B.depthFormat = formats[i];
        taken = true;
        if (formats[i].depthBits == B.settings.bitDepth)
            break;
    }
    if (!taken)
        return -1;

    uint32_t width = 0, height = 0;
    if (B.fullscreen) {
        RasterizerDisplayModeToSize(&width, &height, B.settings.modeIndex);
        B.clientRect = {0, 0, (int32_t)width, (int32_t)height};
        B.presentRect = B.clientRect;
    } else {
        PlatWindowGetClientSize(B.window, &width, &height);
        int32_t left = 0, top = 0;
        PlatWindowGetPosition(B.window, &left, &top);
        B.clientRect = {0, 0, (int32_t)width, (int32_t)height};
        // Screen coordinates, unlike clientRect, which starts at 0,0. A 640x480 client area at
        // 100,50 gives 100,50,740,530.
        B.presentRect = {left, top, left + (int32_t)width, top + (int32_t)height};
        // Remembers the real client size, so that GetScreenSize and D3D7_SetWindowPosition agree
        // with the device about to be made.
        B.windowedWidth = width;
        B.windowedHeight = height;
    }
    // Desktops of 8 bits or fewer are refused, for fullscreen requests as well.
    if (desktop.bitsPerPixel <= 8)
        return -1;

    PlatDeviceCreate create{};
    create.window = B.window;
    create.driver = info.driver;
    create.device = info.device;
    create.fullscreen = B.fullscreen;
    create.width = width;
    create.height = height;
    create.bitsPerPixel = B.settings.bitDepth;
    // A device that removes hidden surfaces without a z-buffer keeps the zeroed depth format from
    // the initialiser.
    if (!info.description.zBufferLessHSR)
        create.depth = B.depthFormat;
    r = dev->CreateDevice(create);
    if (r < 0)
        return r;
    // Set before the remaining steps, which can still fail: D3D7_InitDevice reads it to know that
    // there is a device to release.
    B.created = 1;
    B.loaded = 1;

    RastFillDeviceCaps();
    Z_RastViewport viewport{0, 0, width, height, 0.0f, 1.0f};
    r = RastSetViewport(&viewport);
    if (r >= 0) {
        // Refills what D3D7_ReleaseDevice dropped from the previous device. It is skipped if the
        // viewport could not be set, as the device is then given up.
        RastRestoreTextures();
        RastRestoreVertexBuffers();
    }
    return r;
}

// With no window stored, this runs the whole selection: settings, enumeration, device, mode. With
// one stored, both arguments are ignored and only the device is rebuilt from the choices in B.
int32_t D3D7_InitDevice(Z_DisplaySettings* settings, PlatWindow* window)
{
    if (!B.window) {
        // A stored window marks the selection as done, so each failure in this block clears it
        // again to make the next call start over.
        B.window = window;
        // Null settings leave the ones already in B in force.
        if (settings)
            B.settings = *settings;
        ApplyWindowedOverride(B.settings);
        // Must precede enumeration and ChooseMode, since both ask GetScreenSize, which returns
        // this size while windowed.
        RasterizerDisplayModeToSize(&B.windowedWidth, &B.windowedHeight, B.settings.modeIndex);
        if (!B.enumerated) {
            int32_t r = EnumerateDevices();
            if (r < 0) {
                B.window = nullptr;
                return r;
            }
        }
        int32_t r = ChooseDevice();
        if (r >= 0)
            r = ChooseMode();
        if (r < 0) {
            B.window = nullptr;
            return r;
        }
    }
    int32_t r = CreateDevice();
    if (r < 0) {
        if (B.created) {
            RastDevice()->ReleaseDevice();
            B.created = 0;
        }
        return r;
    }
    RastSetDefaultStates();
    B.ready = 1;
    return 0;
}

// Surfaces and vertex buffers go before the device they belong to. The window, settings and chosen
// device stay in B, which lets D3D7_InitDeviceKeepWindow rebuild. The check on B.created covers
// calls made with no device.
void D3D7_ReleaseDevice()
{
    B.ready = 0;
    RastSetRenderSurface(nullptr);
    RastReleaseTextureSurfaces();
    RastReleaseDeviceVertexBuffers();
    if (B.created)
        RastDevice()->ReleaseDevice();
    B.created = 0;
    B.gammaControl = 0;
    B.loaded = 0;
}

int32_t D3D7_InitDeviceKeepWindow()
{
    return D3D7_InitDevice(&B.settings, B.window);
}

int32_t D3D7_ResetDevice(const Z_RastRect* rect)
{
    D3D7_ReleaseDevice();
    // The window is moved while no device exists, so CreateDevice then reads the new client size.
    // In fullscreen, or without a rectangle, it stays where it is.
    if (!B.fullscreen && rect && B.window)
        PlatWindowSetPlacement(B.window, rect->left, rect->top, (uint32_t)(rect->right - rect->left),
                               (uint32_t)(rect->bottom - rect->top));
    return D3D7_InitDeviceKeepWindow();
}

// Switches between window and fullscreen by releasing the device, changing settings and window,
// and creating it again on the same chosen device. The view and perspective are copied first and
// applied again only if creation succeeds.
int32_t D3D7_SetWindowMode(const Z_DisplaySettings* settings, const Z_RastRect* rect)
{
    Z_RastView view = gRastView;
    Z_RastPerspective perspective = gRastPerspective;
    D3D7_ReleaseDevice();
    // Kept to detect below that fullscreen is being left, when the saved window style has to come
    // back.
    Z_DisplaySettings old = B.settings;
    if (settings)
        B.settings = *settings;
    ApplyWindowedOverride(B.settings);
    if (B.settings.fullscreen) {
        B.fullscreen = 1;
        if (B.window)
            B.savedStyle = B.window->style;
    } else if (rect) {
        B.fullscreen = 0;
        if (old.fullscreen && B.window) {
            B.window->style = B.savedStyle;
            PlatWindowSetFullscreen(B.window, 0);
        }
        PlatDisplayMode desktop{0, 0, 0};
        RastDevice()->GetDesktopMode(&desktop);
        const int32_t sw = (int32_t)desktop.width, sh = (int32_t)desktop.height;
        int32_t rw = rect->right - rect->left, rh = rect->bottom - rect->top;
        // Only the rectangle's size counts; its position is replaced by the centre of the desktop.
        // On a 1024x768 desktop, 640x480 lands at 192,144.
        int32_t x = (sw - rw) / 2, y = (sh - rh) / 2;
        if (B.window)
            PlatWindowSetPlacement(B.window, x, y, (uint32_t)rw, (uint32_t)rh);
    }
    int32_t r = D3D7_InitDeviceKeepWindow();
    if (r >= 0) {
        Z_Matrix m;
        RasterizerSetView(m, &view.eye, &view.target, &view.up);
        uint32_t w = 0, h = 0;
        GetScreenSize(&w, &h);
        // The aspect ratio is worked out anew from the new screen size, such as 800/600 = 1.33. A
        // near plane below 1 means the perspective is not reapplied, and h > 0 guards the
        // division.
        if (perspective.nearZ >= 1.0f && h > 0)
            RasterizerSetPerspective(m, perspective.fov, (float)w / (float)h, perspective.nearZ, perspective.farZ);
    }
    return r;
}

void D3D7_RestoreSurfaces(uint32_t flag)
{
    if (!flag || !B.created)
        return;
    PlatDevice* dev = RastDevice();
    if (dev->IsSurfaceLost()) {
        // The textures' surfaces lost their pixels with the rest: they go,
        // so that the textures' restore fills new ones from their sources.
        RastReleaseTextureSurfaces();
        dev->RestoreSurfaces();
    }
}

int32_t D3D7_RepaintWindow(uint32_t)
{
    // The menu bar and window frame have no counterpart here; only the
    // switch to the desktop's surface remains.
    if (!B.fullscreen || !B.created)
        return 0;
    // Brings the surface that GDI draws on to the front, so that ordinary windows and dialogs can
    // be seen over a fullscreen game.
    return RastDevice()->FlipToGDISurface();
}

void D3D7_SetWindowPosition(int32_t left, int32_t top)
{
    if (B.fullscreen)
        return;
    // Keeps the target of D3D7_Present in step with a moved window; the size is the one stored at
    // the last windowed creation.
    B.presentRect = {left, top, left + (int32_t)B.windowedWidth, top + (int32_t)B.windowedHeight};
}

uint32_t D3D7_IsDeviceReady() { return B.ready; }
uint32_t D3D7_IsFullscreen() { return B.fullscreen; }
uint32_t D3D7_GetBitDepth() { return B.settings.bitDepth; }
uint32_t D3D7_GetSettingsExtra() { return B.settings.extra; }
// Comes from the description copied in CreateDevice, so it reflects the last device set up there.
uint32_t D3D7_GetMaxLights() { return B.description[0].maxActiveLights; }

int32_t D3D7_BeginScene()
{
    if (!B.created)
        return PLATERR_GENERIC;
    RastDevice()->TestCooperativeLevel();
    return RastDevice()->BeginScene();
}

int32_t D3D7_EndScene()
{
    if (!B.created)
        return PLATERR_GENERIC;
    return RastDevice()->EndScene();
}

int32_t D3D7_Clear(uint32_t flags, const Z_Color& color)
{
    if (!B.created)
        return PLATERR_GENERIC;
    // Depth is cleared to 1.0, the far end of the range given to the viewport in CreateDevice, and
    // stencil to 0.
    return RastDevice()->Clear(flags, color.packed, 1.0f, 0);
}

// On a lost surface the restore is started here, but the frame is not presented again and the
// caller still gets the error. Having no device is reported with the same code.
int32_t D3D7_Present()
{
    if (!B.created)
        return PLATERR_SURFACELOST;
    int32_t r = RastDevice()->Present(B.presentRect.left, B.presentRect.top);
    if (r == PLATERR_SURFACELOST)
        RastRestoreSurfaces(1);
    return r;
}

int32_t D3D7_GetDC(void** dc)
{
    if (!B.created) {
        *dc = nullptr;
        return PLATERR_CANTCREATEDC;
    }
    return RastDevice()->GetDC(dc);
}

int32_t D3D7_ReleaseDC(void* dc)
{
    if (!B.created)
        return PLATERR_UNSUPPORTED;
    return RastDevice()->ReleaseDC(dc);
}

}  // namespace

// Calls back once for each device and mode that fits the flags: 1 asks for 16-bit modes, 2 for
// 32-bit, 8 for fullscreen. With neither depth bit set, both depths are offered. Software devices
// are left out.
void RastEnumDisplayChoices(uint32_t flags, Z_DisplayChoiceCallback callback, uint32_t userWord)
{
    if (!callback)
        return;
    bool want16 = (flags & 1) != 0, want32 = (flags & 2) != 0;
    if (!want16 && !want32)
        want16 = want32 = true;
    const bool fullscreen = (flags & 8) != 0;
    // May run before any window exists. D3D7_InitDevice then finds B.enumerated set and uses the
    // same list.
    if (!B.enumerated && EnumerateDevices() < 0)
        return;
    for (uint32_t i = 0; i < B.deviceCount; ++i) {
        const Z_RastDeviceInfo& info = B.devices[i];
        if (!info.hwRasterization || (!fullscreen && !info.windowedCapable))
            continue;
        for (uint32_t m = 0; m < info.modeCount; ++m) {
            const PlatDisplayMode& mode = info.modes[m];
            uint32_t w = mode.width, h = mode.height;
            // Works on copies of the size, leaving the stored mode untouched. An index of 0 means
            // the size is not offered.
            uint32_t index = RasterizerSizeToDisplayMode(&w, &h);
            if (index == 0)
                continue;
            if (!((mode.bitsPerPixel == 16 && want16) || (mode.bitsPerPixel == 32 && want32)))
                continue;
            Z_DisplaySettings s;
            s.modeIndex = index;
            s.bitDepth = mode.bitsPerPixel;
            s.fullscreen = fullscreen ? 8 : 0;
            s.hwTransform = info.hwTransform ? 1 : 0;
            s.extra = 1;
            s.stencil = 0;
            char caption[96];
            snprintf(caption, sizeof caption, "%s - %ux%ux%u\n", info.name, w, h, mode.bitsPerPixel);
            // The settings live only for this pass of the loop, so a callback must copy what it
            // wants to keep.
            callback(userWord, &s, Z_String(caption));
        }
    }
}

// Releases the device while its state is still known, then clears the window and the enumerated
// flag, so the next D3D7_InitDevice goes through the full selection with a fresh device list.
void RastForgetWindow()
{
    if (B.created)
        D3D7_ReleaseDevice();
    B.window = nullptr;
    B.enumerated = 0;
    B.fullscreen = 0;
    B.settings = Z_DisplaySettings();
    B.windowedWidth = B.windowedHeight = 0;
}

// Points the back end's function slots at this implementation. It must run before the first
// D3D7_InitDevice, because the code above itself calls through slots such as RastRestoreTextures
// and RastRestoreSurfaces.
void RastInstallDeviceGroup()
{
    RastInitDevice = D3D7_InitDevice;
    RastReleaseDevice = D3D7_ReleaseDevice;
    RastResetDevice = D3D7_ResetDevice;
    RastSetWindowMode = D3D7_SetWindowMode;
    RastRestoreSurfaces = D3D7_RestoreSurfaces;
    RastRestoreTextures = D3D7_RestoreTextures;
    RastRepaintWindow = D3D7_RepaintWindow;
    RastSetWindowPosition = D3D7_SetWindowPosition;
    RastIsDeviceReady = D3D7_IsDeviceReady;
    RastIsFullscreen = D3D7_IsFullscreen;
    RastGetBitDepth = D3D7_GetBitDepth;
    RastGetSettingsExtra = D3D7_GetSettingsExtra;
    RastGetMaxLights = D3D7_GetMaxLights;
    RastBeginScene = D3D7_BeginScene;
    RastEndScene = D3D7_EndScene;
    RastClear = D3D7_Clear;
    RastPresent = D3D7_Present;
    RastGetDC = D3D7_GetDC;
    RastReleaseDC = D3D7_ReleaseDC;
    RastGetScreenSize = GetScreenSize;
    RastGetErrorText = RastErrorText;
    RastIsSphereVisible = RasterizerIsSphereVisible;
    RastInstallTransformSlots();
    RastInstallStateSlots();
    RastInstallDrawSlots();
}
