// The rasterizer front end: start-up and shutdown of rendering, the table of
// display modes, the display-settings record, the render camera with its
// projection, view and frustum, and the screen-space conversions.
#pragma once
#include <cstdint>

#include "Z_Rasterizer/Z_RastTable.h"
#include "z_standard/Z_Matrix.h"
#include "z_standard/Z_Plane.h"
#include "z_standard/Z_Vector.h"

struct PlatWindow;

// The six-word record that selects a device configuration.
struct Z_DisplaySettings {
    uint32_t modeIndex;     // 1..19, the display-mode table
    uint32_t bitDepth;      // 16 or 32
    uint32_t fullscreen;    // non-zero: full screen
    uint32_t hwTransform;   // informational
    uint32_t extra;         // returned by RastGetSettingsExtra
    uint32_t stencil;       // non-zero: ask for stencil bits

    Z_DisplaySettings();
    // 0 when the mode index is not in 1..19, else the size and 1.
    int GetSize(uint32_t* width, uint32_t* height) const;
};
static_assert(sizeof(Z_DisplaySettings) == 24, "six words");

// Failure codes of the device set-up.
constexpr int32_t RAST_ERR_NO3DDEVICE = (int32_t)0x81000001;
constexpr int32_t RAST_ERR_NOMODE = (int32_t)0x81000002;
constexpr int32_t RAST_ERR_NOFIT = (int32_t)0x81000003;
constexpr int32_t RAST_E_INVALIDARG = (int32_t)0x80070057;

int32_t RasterizerInit(uint32_t installArgument, Z_DisplaySettings* settings, PlatWindow* window);
void RasterizerShutdown();
uint32_t RasterizerIsReady();
// Installs (at start-up) and removes (at shut-down) the view operations that
// the base library's frustum and bounding boxes read.
void RasterizerInstallViewProvider();
void RasterizerRemoveViewProvider();
typedef void (*Z_DisplayChoiceCallback)(uint32_t userWord, const Z_DisplaySettings* settings, const Z_String& caption);
void RasterizerEnumDisplayChoices(uint32_t flags, Z_DisplayChoiceCallback callback, uint32_t userWord);
int32_t RasterizerSetViewport(const Z_RastViewport* viewport);
int32_t RasterizerGetViewport(Z_RastViewport* viewport);
uint32_t RasterizerSizeToDisplayMode(const uint32_t* width, const uint32_t* height);
void RasterizerDisplayModeToSize(uint32_t* width, uint32_t* height, uint32_t index);
void RasterizerIdentifyAdapter();
void RasterizerBuildBillboardMatrix(const Z_Matrix& view);

extern uint32_t gRastHalfScreenWidth, gRastHalfScreenHeight;
extern uint32_t gRastAdapterVendorId, gRastAdapterDeviceId;
extern uint32_t gVoodooCard;
extern Z_Matrix gBillboardMatrix;

// Render camera, projection and frustum.
struct Z_RastView {
    Z_Vector eye, target, up;
};
struct Z_RastPerspective {
    float fov, aspect, nearZ, farZ;
};
extern Z_RastView gRastView;
extern Z_RastPerspective gRastPerspective;
extern Z_Matrix gRastViewMatrix;
extern Z_Matrix gRastProjectionMatrix;
extern Z_Matrix gRastWorldMatrix;
extern float gRastNearHalfWidth, gRastNearHalfHeight;
extern Z_Plane gRastFrustumPlanes[6];

int32_t RasterizerSetPerspective(Z_Matrix& out, float fov, float aspect, float nearZ, float farZ);
int32_t RasterizerSetPerspectiveFromRecord(Z_Matrix& out, const Z_RastPerspective* record);
int32_t RasterizerSetProjectionMatrix(const Z_Matrix& m);
void RasterizerGetProjectionMatrix(Z_Matrix& out);
int32_t RasterizerSetView(Z_Matrix& out, const Z_Vector* eye, const Z_Vector* target, const Z_Vector* up);
int32_t RasterizerSetViewFromVectors(Z_Matrix& out, const float* nineFloats);
int32_t RasterizerSetWorldMatrix(const Z_Matrix& m);
void RasterizerUpdateFrustum();
float RasterizerGetVerticalFov();
int FrustumTestPoint(const Z_Vector& p, float radius, uint32_t* status);
int FrustumTestSphere(const Z_Vector& centre, float radius, uint32_t* flag);
int FrustumTestEightPoints(const Z_Vector* points, uint32_t* status);
int32_t RasterizerIsSphereVisible(const Z_Vector* centres, const float* radii, uint32_t count, uint32_t* out);
void RasterizerProjectToScreen(const Z_Vector& p, int32_t* x, int32_t* y);
void RasterizerScreenToWorldRay(uint32_t x, uint32_t y, const int32_t* rect, Z_Vector* out);

// An orbit camera: an eye held at a spherical offset from a look-at point.
class Z_Camera : public Z_Spherical {
public:
    Z_Camera();
    virtual ~Z_Camera();
    int32_t SetProjection(float fov, float aspect, float nearZ, float farZ);
    int32_t Update();

    Z_Vector target;
    Z_Vector eye;
    Z_Vector up;
    Z_Matrix view;
    Z_Matrix projection;
    float nearZ;
    float farZ;
};

// Fatal errors of the rasterizer go through the base library's fatal-error
// routine. A handler installed here (tests) receives them instead; the
// operation then returns as it would with a debugger attached.
typedef void (*Z_RastFatalHandler)(const char* message, const char* sourceFile);
Z_RastFatalHandler RastSetFatalHandler(Z_RastFatalHandler handler);
void RastFatal(const char* message, const char* sourceFile);

// Forgets the stored window, settings and device enumeration, so that the
// next start-up begins as for a new window (tools and tests that open more
// than one window). RasterizerShutdown does it too.
void RastForgetWindow();
