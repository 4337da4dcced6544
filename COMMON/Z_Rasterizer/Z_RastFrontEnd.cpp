// The rasterizer front end: start-up and shutdown, the display-mode table,
// the display-settings record, adapter identification and the billboard
// matrix.
#include "Z_Rasterizer/Z_Rasterizer.h"

#include "Z_Rasterizer/Z_TextureMgr.h"
#include "Z_Rasterizer/D3D7.h"
#include "Z_Rasterizer/Z_LightMgr.h"
#include "Z_Rasterizer/Z_MaterialPool.h"
#include "Z_Rasterizer/Z_VertexBuffer.h"
#include "z_standard/Z_FatalError.h"

uint32_t gRastHalfScreenWidth = 0, gRastHalfScreenHeight = 0;
uint32_t gRastAdapterVendorId = 0, gRastAdapterDeviceId = 0;
uint32_t gVoodooCard = 0;
Z_Matrix gBillboardMatrix;

namespace {

// Row 0 stands for no mode; valid indices are 1 to 19. The settings' default index 11 is 800 x
// 600.
const uint32_t kModes[20][2] = {{0, 0},      {320, 200},  {320, 240},  {320, 400},   {400, 256},
                                {400, 300},  {480, 360},  {512, 384},  {640, 350},   {640, 400},
                                {640, 480},  {800, 600},  {856, 480},  {960, 720},   {1024, 768},
                                {1152, 864}, {1280, 960}, {1280, 1024}, {1600, 900}, {1600, 1200}};

uint32_t sReady = 0;
Z_String sAdapterDescription;

typedef void (*EnumEntry)(uint32_t, Z_DisplayChoiceCallback, uint32_t);
// Entry i is chosen by flag bit 0x10 << i, so 0x10 selects the first; a null entry is skipped.
const EnumEntry kEnumerators[3] = {RastEnumDisplayChoices, nullptr, nullptr};

void ShutdownCleanup(void*)
{
    RasterizerShutdown();
}

Z_RastFatalHandler sFatalHandler = nullptr;

}  // namespace

Z_DisplaySettings::Z_DisplaySettings()
    : modeIndex(11), bitDepth(32), fullscreen(0), hwTransform(0), extra(6), stencil(0)
{
}

// An index out of range returns 0 and leaves the outputs as they were. Either pointer may be null.
int Z_DisplaySettings::GetSize(uint32_t* width, uint32_t* height) const
{
    if (modeIndex < 1 || modeIndex > 19)
        return 0;
    if (width) *width = kModes[modeIndex][0];
    if (height) *height = kModes[modeIndex][1];
    return 1;
}

// Needs an exact match of both sides; 0 means the size is not in the table.
uint32_t RasterizerSizeToDisplayMode(const uint32_t* width, const uint32_t* height)
{
    for (uint32_t i = 1; i <= 19; ++i)
        if (kModes[i][0] == *width && kModes[i][1] == *height)
            return i;
    return 0;
}

void RasterizerDisplayModeToSize(uint32_t* width, uint32_t* height, uint32_t index)
{
    // Unlike GetSize, a bad index falls back to row 0, so the caller receives 0 x 0.
    if (index < 1 || index > 19)
        index = 0;
    if (width) *width = kModes[index][0];
    if (height) *height = kModes[index][1];
}

uint32_t RasterizerIsReady()
{
    return sReady;
}

// Brings the renderer up in dependency order: the device slots first, then the device, then the
// managers that call through those slots. A failed device start returns its negative code before
// any of the later steps.
int32_t RasterizerInit(uint32_t installArgument, Z_DisplaySettings* settings, PlatWindow* window)
{
    // Starting again over a running renderer first tears the old one down.
    RasterizerShutdown();
    Z_MaterialPool::Init();
    RastInstallDeviceGroup();
    if (RastInitDevice) {
        // Set before the call so that code run during device creation already sees a ready
        // rasterizer; a failure takes it back.
        sReady = 1;
        int32_t r = RastInitDevice(settings, window);
        if (r < 0) {
            sReady = 0;
            return r;
        }
    }
    Z_AddFatalCleanup(ShutdownCleanup, nullptr);
    Z_LightMgr::Init(RastGetMaxLights());
    RastInstallTextureGroup(installArgument);
    Z_TextureMgr::Init(256);
    RastInstallRenderTargetGroup(installArgument);
    RastInstallVertexBufferGroup(installArgument);
    RasterizerInitVertexBuffers();
    RastGetScreenSize(&gRastHalfScreenWidth, &gRastHalfScreenHeight);
    // The slot reports the full size, while the projection code works from the centre, hence the
    // halving.
    gRastHalfScreenWidth >>= 1;
    gRastHalfScreenHeight >>= 1;
    RastClear(3, Z_Color(0.0f, 0.0f, 0.0f, 1.0f));
    Z_LightMgr::Reapply(0, 0);
    int32_t result = RastGetAdapterId(&gRastAdapterVendorId, &gRastAdapterDeviceId, sAdapterDescription);
    // Reads the vendor and device ids, so it must follow RastGetAdapterId.
    RasterizerIdentifyAdapter();
    RastSetGamma(1.0f);
    RasterizerInstallViewProvider();
    return result;
}

// Releases the managers' resources while the back-end slots are still filled, then the device, and
// only then empties the slots. Clearing them earlier would leave the texture manager unable to
// release its textures. It also runs at the top of RasterizerInit, when the slots may be empty,
// hence the null test on RastReleaseDevice.
void RasterizerShutdown()
{
    RasterizerRemoveViewProvider();
    Z_TextureMgr::Shutdown();
    RasterizerShutdownVertexBuffers();
    Z_MaterialPool::Shutdown();
    Z_LightMgr::Shutdown();
    if (RastReleaseDevice)
        RastReleaseDevice();
    // The window the device was made on is the caller's to destroy once the
    // renderer is down: a later start-up takes the window and settings it is
    // given, never the stored ones of a window that may be gone.
    RastForgetWindow();
    RastClearDeviceGroup();
    RastClearTextureGroup();
    RastClearRenderTargetGroup();
    RastResetStateCache();
    sReady = 0;
    Z_RemoveFatalCleanup(ShutdownCleanup);
}

void RasterizerEnumDisplayChoices(uint32_t flags, Z_DisplayChoiceCallback callback, uint32_t userWord)
{
    if (!callback)
        return;
    bool called = false;
    for (int i = 0; i < 3; ++i)
        if (kEnumerators[i] && (flags & (0x10u << i))) {
            kEnumerators[i](flags, callback, userWord);
            called = true;
        }
    if (!called && kEnumerators[0] && kEnumerators[1] && kEnumerators[2])
        for (int i = 0; i < 3; ++i)
            kEnumerators[i](flags, callback, userWord);
}

// Moves the centre used by RasterizerProjectToScreen to half the viewport's size; the viewport's
// position is not added. The slot gets a copy, so the caller's record stays unchanged.
int32_t RasterizerSetViewport(const Z_RastViewport* viewport)
{
    gRastHalfScreenWidth = viewport->width >> 1;
    gRastHalfScreenHeight = viewport->height >> 1;
    Z_RastViewport copy = *viewport;
    return RastSetViewport(&copy);
}

int32_t RasterizerGetViewport(Z_RastViewport* viewport)
{
    return RastGetViewport(viewport);
}

// Sets the flag when the vendor and device pair is listed; it does not clear a flag set before.
void RasterizerIdentifyAdapter()
{
    const uint32_t v = gRastAdapterVendorId, d = gRastAdapterDeviceId;
    if ((v == 0x121A && (d == 0x0001 || d == 0x0002 || d == 0x0003 || d == 0x0005 || d == 0x0009)) ||
        (v == 0x10D9 && d == 0x8626) || (v == 0x1142 && d == 0x643D))
        gVoodooCard = 1;
}

// Builds a rotation that turns a model's local X towards the viewer, Y to the side and Z along the
// camera's up. For a camera looking along +Y with Z up, local X becomes (0, -1, 0) and local Y
// becomes (1, 0, 0).
void RasterizerBuildBillboardMatrix(const Z_Matrix& v)
{
    Z_Vector up(v.m[1], v.m[5], v.m[9]);
    Z_Vector f(v.m[2], v.m[6], v.m[10]);
    Z_Vector nf = -f;
    Z_Vector side;
    side.Cross(up, nf);
    Z_Matrix& b = gBillboardMatrix;
    b.m[0] = nf.x; b.m[4] = nf.y; b.m[8] = nf.z;
    b.m[1] = side.x; b.m[5] = side.y; b.m[9] = side.z;
    b.m[2] = up.x; b.m[6] = up.y; b.m[10] = up.z;
    // The axes were written as columns; transposing makes them rows, the layout in which a row
    // vector is multiplied.
    b.Transpose();
}

// Returns the handler it replaces so that the caller can put it back.
Z_RastFatalHandler RastSetFatalHandler(Z_RastFatalHandler handler)
{
    Z_RastFatalHandler previous = sFatalHandler;
    sFatalHandler = handler;
    return previous;
}

// With a handler installed this returns, so the code after a call must cope with going on.
void RastFatal(const char* message, const char* sourceFile)
{
    if (sFatalHandler) {
        sFatalHandler(message, sourceFile);
        return;
    }
    Z_FatalStop(Z_String(message), sourceFile, 0);
}
