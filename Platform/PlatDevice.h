// The graphics device as the renderer's back end sees it: a small set of calls
// shaped like the Direct3D 7 device calls (render states, texture stage
// states, transforms, viewport, lights, material, draw calls, vertex buffers,
// device enumeration and caps). Two implementations exist: the OpenGL one
// (PlatDeviceGL.cpp, fixed function through an SDL2 window) and a recording
// fake for unit tests (PlatDeviceRecorder.h).
//
// Numbers (render-state types, texture-stage-state types, blend factors,
// primitive kinds, vertex-format codes) are the Direct3D 7 values, passed
// through unchanged.
#pragma once
#include <cstdint>

struct PlatWindow;

typedef int32_t PlatResult;  // zero or positive: success; negative: failure

constexpr PlatResult PLAT_OK = 0;
constexpr PlatResult PLATERR_GENERIC = (PlatResult)0x80004005;      // E_FAIL, DDERR_GENERIC
constexpr PlatResult PLATERR_UNSUPPORTED = (PlatResult)0x80004001;  // E_NOTIMPL, DDERR_UNSUPPORTED
constexpr PlatResult PLATERR_INVALIDARG = (PlatResult)0x80070057;   // E_INVALIDARG, DDERR_INVALIDPARAMS
constexpr PlatResult PLATERR_OUTOFMEMORY = (PlatResult)0x8007000E;  // E_OUTOFMEMORY
constexpr PlatResult PLATERR_SURFACELOST = (PlatResult)0x887601C2;  // DDERR_SURFACELOST
constexpr PlatResult PLATERR_NOTFOUND = (PlatResult)0x887600FF;     // DDERR_NOTFOUND
constexpr PlatResult PLATERR_CANTCREATEDC = (PlatResult)0x88760249; // DDERR_CANTCREATEDC
constexpr PlatResult PLATERR_VBOPTIMIZED = (PlatResult)0x8876080C;  // D3DERR_VERTEXBUFFEROPTIMIZED
constexpr PlatResult PLATERR_VBLOCKED = (PlatResult)0x8876080E;     // D3DERR_VERTEXBUFFERLOCKED
constexpr PlatResult PLATERR_VBCREATE = (PlatResult)0x8876080D;     // D3DERR_VBUF_CREATE_FAILED
constexpr PlatResult PLATERR_NOTINBEGIN = (PlatResult)0x88760303;   // D3DERR_NOTINBEGIN
constexpr PlatResult PLATERR_INBEGIN = (PlatResult)0x88760302;      // D3DERR_INBEGIN
constexpr PlatResult PLATERR_INVALIDVERTEXTYPE = (PlatResult)0x887602E1;  // D3DERR_INVALIDVERTEXTYPE

// Render-state numbers (D3DRENDERSTATETYPE).
enum : uint32_t {
    PLAT_RS_ZENABLE = 7,
    PLAT_RS_FILLMODE = 8,
    PLAT_RS_SHADEMODE = 9,
    PLAT_RS_ZWRITEENABLE = 14,
    PLAT_RS_ALPHATESTENABLE = 15,
    PLAT_RS_LASTPIXEL = 16,  // lines end on their last pixel (default on)
    PLAT_RS_SRCBLEND = 19,
    PLAT_RS_DESTBLEND = 20,
    PLAT_RS_CULLMODE = 22,
    PLAT_RS_ZFUNC = 23,
    PLAT_RS_ALPHAREF = 24,
    PLAT_RS_ALPHAFUNC = 25,
    PLAT_RS_DITHERENABLE = 26,
    PLAT_RS_ALPHABLENDENABLE = 27,
    PLAT_RS_FOGENABLE = 28,
    PLAT_RS_SPECULARENABLE = 29,
    PLAT_RS_FOGCOLOR = 34,
    PLAT_RS_FOGTABLEMODE = 35,
    PLAT_RS_FOGSTART = 36,
    PLAT_RS_FOGEND = 37,
    PLAT_RS_FOGDENSITY = 38,
    PLAT_RS_ZBIAS = 47,
    PLAT_RS_TEXTUREFACTOR = 60,
    PLAT_RS_CLIPPING = 136,
    PLAT_RS_LIGHTING = 137,
    PLAT_RS_EXTENTS = 138,
    PLAT_RS_AMBIENT = 139,
    PLAT_RS_FOGVERTEXMODE = 140,
    PLAT_RS_COLORVERTEX = 141,
    PLAT_RS_LOCALVIEWER = 142,
    PLAT_RS_NORMALIZENORMALS = 143,
    PLAT_RS_DIFFUSEMATERIALSOURCE = 145,
    PLAT_RS_SPECULARMATERIALSOURCE = 146,
    PLAT_RS_AMBIENTMATERIALSOURCE = 147,
    PLAT_RS_EMISSIVEMATERIALSOURCE = 148,
    PLAT_RS_COUNT = 256
};

// Texture-stage-state numbers (D3DTEXTURESTAGESTATETYPE).
enum : uint32_t {
    PLAT_TSS_COLOROP = 1,
    PLAT_TSS_COLORARG1 = 2,
    PLAT_TSS_COLORARG2 = 3,
    PLAT_TSS_ALPHAOP = 4,
    PLAT_TSS_ALPHAARG1 = 5,
    PLAT_TSS_ALPHAARG2 = 6,
    PLAT_TSS_TEXCOORDINDEX = 11,
    PLAT_TSS_ADDRESS = 12,
    PLAT_TSS_MAGFILTER = 16,
    PLAT_TSS_MINFILTER = 17,
    PLAT_TSS_MIPFILTER = 18,
    PLAT_TSS_COUNT = 32
};

// Texture operations, arguments, filters and address modes.
enum : uint32_t {
    PLAT_TOP_DISABLE = 1, PLAT_TOP_SELECTARG1 = 2, PLAT_TOP_SELECTARG2 = 3,
    PLAT_TOP_MODULATE = 4, PLAT_TOP_MODULATE2X = 5, PLAT_TOP_MODULATE4X = 6,
    PLAT_TOP_ADD = 7, PLAT_TOP_ADDSIGNED = 8, PLAT_TOP_ADDSIGNED2X = 9,
    PLAT_TOP_SUBTRACT = 10,
    PLAT_TA_DIFFUSE = 0, PLAT_TA_CURRENT = 1, PLAT_TA_TEXTURE = 2, PLAT_TA_TFACTOR = 3,
    PLAT_TA_SPECULAR = 4, PLAT_TA_COMPLEMENT = 0x10, PLAT_TA_ALPHAREPLICATE = 0x20,
    PLAT_TADDRESS_WRAP = 1, PLAT_TADDRESS_MIRROR = 2, PLAT_TADDRESS_CLAMP = 3,
    PLAT_TFILTER_POINT = 1, PLAT_TFILTER_LINEAR = 2, PLAT_TFP_NONE = 1,
    PLAT_TSS_TCI_CAMERASPACENORMAL = 0x10000,
    PLAT_TSS_TCI_CAMERASPACEPOSITION = 0x20000,
    PLAT_TSS_TCI_CAMERASPACEREFLECTIONVECTOR = 0x30000,
};

// Primitive kinds (D3DPRIMITIVETYPE).
enum : uint32_t {
    PLAT_PT_POINTLIST = 1, PLAT_PT_LINELIST = 2, PLAT_PT_LINESTRIP = 3,
    PLAT_PT_TRIANGLELIST = 4, PLAT_PT_TRIANGLESTRIP = 5, PLAT_PT_TRIANGLEFAN = 6
};

// Transform kinds (D3DTRANSFORMSTATETYPE).
enum : uint32_t { PLAT_TS_WORLD = 1, PLAT_TS_VIEW = 2, PLAT_TS_PROJECTION = 3 };

// Clear flags.
enum : uint32_t { PLAT_CLEAR_TARGET = 1, PLAT_CLEAR_ZBUFFER = 2, PLAT_CLEAR_STENCIL = 4 };

// Flexible-vertex-format bits.
enum : uint32_t {
    PLAT_FVF_XYZ = 0x002, PLAT_FVF_XYZRHW = 0x004, PLAT_FVF_POSITION_MASK = 0x00E,
    PLAT_FVF_NORMAL = 0x010, PLAT_FVF_DIFFUSE = 0x040, PLAT_FVF_SPECULAR = 0x080,
    PLAT_FVF_TEXCOUNT_MASK = 0xF00, PLAT_FVF_TEXCOUNT_SHIFT = 8
};

// Depth capabilities (DDBD_*) in PlatDevice3DInfo::renderBitDepths.
enum : uint32_t { PLAT_DDBD_16 = 0x400, PLAT_DDBD_24 = 0x200, PLAT_DDBD_32 = 0x100 };

struct PlatColorValue {
    float r, g, b, a;
};

// D3DVIEWPORT7.
struct PlatViewport {
    uint32_t x, y, width, height;
    float minZ, maxZ;
};

// D3DLIGHT7.
struct PlatLight {
    uint32_t type;  // 1 point, 2 spot, 3 directional
    PlatColorValue diffuse, specular, ambient;
    float position[3];
    float direction[3];
    float range, falloff, attenuation0, attenuation1, attenuation2, theta, phi;
};

// D3DMATERIAL7.
struct PlatMaterial {
    PlatColorValue diffuse, ambient, specular, emissive;
    float power;
};

struct PlatDisplayMode {
    uint32_t width, height, bitsPerPixel;
};

// One 3-D device of a driver (the parts of D3DDEVICEDESC7 the back end reads).
struct PlatDevice3DInfo {
    char name[40];
    char description[40];
    uint32_t hwRasterization;     // D3DDEVCAPS_HWRASTERIZATION
    uint32_t hwTransformAndLight; // D3DDEVCAPS_HWTRANSFORMANDLIGHT
    uint32_t renderBitDepths;     // PLAT_DDBD_* bits
    uint32_t maxActiveLights;
    uint32_t triangleZBias, lineZBias, cubeMaps, zBufferLessHSR;
    uint32_t tnlHal;              // the device is the transform-and-lighting HAL
};

// One display driver with its display modes and 3-D devices.
struct PlatDriverInfo {
    enum { MAX_MODES = 160, MAX_DEVICES = 4 };
    char description[40];
    uint32_t primary;          // 1: the primary display driver (no driver identity)
    uint32_t canRenderWindowed;
    uint32_t primaryGamma;
    uint32_t modeCount;
    PlatDisplayMode modes[MAX_MODES];  // as the driver lists them, unsorted
    uint32_t deviceCount;
    PlatDevice3DInfo devices[MAX_DEVICES];
};

struct PlatZBufferFormat {
    uint32_t depthBits, stencilBits;
};

struct PlatDeviceCreate {
    PlatWindow* window;
    uint32_t driver, device;       // indices into the enumeration
    uint32_t fullscreen;
    uint32_t width, height;        // drawing area (the mode's size fullscreen, client size windowed)
    uint32_t bitsPerPixel;
    PlatZBufferFormat depth;       // depthBits 0: no depth buffer
};

// Vertex buffers live in the facade; the back end holds an opaque pointer.
struct PlatVertexBuffer;
struct PlatTexture;

// Pixel-format flags (DDPF_*).
enum : uint32_t {
    PLAT_PF_ALPHAPIXELS = 0x1, PLAT_PF_FOURCC = 0x4, PLAT_PF_RGB = 0x40, PLAT_PF_BUMPDUDV = 0x80000
};
// Block-compressed formats by their four-character codes.
constexpr uint32_t PLAT_FOURCC_DXT1 = 0x31545844u;
constexpr uint32_t PLAT_FOURCC_DXT2 = 0x32545844u;
constexpr uint32_t PLAT_FOURCC_DXT3 = 0x33545844u;
constexpr uint32_t PLAT_FOURCC_DXT4 = 0x34545844u;
constexpr uint32_t PLAT_FOURCC_DXT5 = 0x35545844u;

// A surface pixel format (the parts of DDPIXELFORMAT the back end reads).
struct PlatPixelFormat {
    uint32_t flags;     // PLAT_PF_*
    uint32_t fourCC;    // with PLAT_PF_FOURCC
    uint32_t bitCount;  // 16, 24 or 32 for RGB formats
    uint32_t rMask, gMask, bMask, aMask;
};

// Surface creation flags.
enum : uint32_t {
    PLAT_SURFACE_CUBEMAP = 1,       // six faces; the result is the positive-x face
    PLAT_SURFACE_RENDERTARGET = 2,  // the surface (each face) can be drawn into
};
// Cube faces in the order they are fetched: +x, -x, +y, -y, +z, -z.
constexpr uint32_t PLAT_CUBE_FACES = 6;
// The largest side of a surface.
constexpr uint32_t PLAT_MAX_SURFACE_SIDE = 4096;

class PlatDevice {
public:
    virtual ~PlatDevice() = default;

    // Enumeration and set-up.
    virtual uint32_t EnumDrivers(PlatDriverInfo* out, uint32_t max) = 0;
    virtual PlatResult GetDesktopMode(PlatDisplayMode* out) = 0;
    virtual uint32_t EnumZBufferFormats(uint32_t driver, uint32_t device, PlatZBufferFormat* out, uint32_t max) = 0;
    virtual PlatResult CreateDevice(const PlatDeviceCreate& create) = 0;
    virtual void ReleaseDevice() = 0;
    virtual bool HasDevice() const = 0;
    virtual PlatResult GetDeviceIdentifier(uint32_t* vendor, uint32_t* device, char* description, uint32_t size) = 0;

    // Surfaces and frames.
    virtual bool IsSurfaceLost() = 0;
    virtual PlatResult RestoreSurfaces() = 0;
    virtual PlatResult TestCooperativeLevel() = 0;
    virtual PlatResult BeginScene() = 0;
    virtual PlatResult EndScene() = 0;
    virtual PlatResult Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) = 0;
    virtual PlatResult Present(int32_t left, int32_t top) = 0;
    virtual PlatResult SetGammaRamp(const uint16_t* red, const uint16_t* green, const uint16_t* blue) = 0;
    virtual PlatResult GetDC(void** dc) = 0;
    virtual PlatResult ReleaseDC(void* dc) = 0;
    virtual PlatResult FlipToGDISurface() = 0;
    // The finished frame (before presentation) as 0xAARRGGBB words, top row first.
    virtual PlatResult ReadPixels(uint32_t* out, uint32_t width, uint32_t height) = 0;

    // States.
    virtual PlatResult SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual PlatResult GetRenderState(uint32_t state, uint32_t* value) = 0;
    virtual PlatResult SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
    virtual PlatResult SetTransform(uint32_t kind, const float* matrix16) = 0;
    virtual PlatResult SetViewport(const PlatViewport& viewport) = 0;
    virtual PlatResult GetViewport(PlatViewport* viewport) = 0;
    virtual PlatResult SetLight(uint32_t index, const PlatLight& light) = 0;
    virtual PlatResult LightEnable(uint32_t index, bool enable) = 0;
    virtual PlatResult SetMaterial(const PlatMaterial& material) = 0;
    virtual PlatResult GetMaterial(PlatMaterial* material) = 0;
    virtual PlatResult ValidateDevice(uint32_t* passes) = 0;

    // Textures: 32-bit texels 0xRRGGBBAA, row after row.
    virtual PlatTexture* CreateTexture(uint32_t width, uint32_t height, const uint32_t* texels) = 0;
    // Releases a texture or surface (a cube map with all its faces).
    virtual void ReleaseTexture(PlatTexture* texture) = 0;
    virtual PlatResult SetTexture(uint32_t stage, PlatTexture* texture) = 0;

    // Texture surfaces in a chosen pixel format. The pixels are kept in
    // system memory; the device copy is brought up to date at unlock and
    // after a blit.
    // The texture formats the device offers, in its order of preference.
    virtual uint32_t EnumTextureFormats(PlatPixelFormat* out, uint32_t max) = 0;
    virtual void GetBackBufferFormat(PlatPixelFormat* out) = 0;
    // A surface of 1..4096 x 1..4096 texels, or null.
    virtual PlatTexture* CreateSurface(uint32_t width, uint32_t height, const PlatPixelFormat& format,
                                       uint32_t flags) = 0;
    // Face 0..5 of a cube map (face 0 is the cube itself), or null.
    virtual PlatTexture* GetCubeFace(PlatTexture* cube, uint32_t face) = 0;
    // The pixels: rows of pitch bytes (block rows for compressed formats).
    virtual PlatResult LockSurface(PlatTexture* surface, void** bits, uint32_t* pitch, uint32_t* size) = 0;
    virtual PlatResult UnlockSurface(PlatTexture* surface) = 0;
    // Converts the whole source into the destination (same size).
    virtual PlatResult BltSurface(PlatTexture* destination, PlatTexture* source) = 0;
    // Copies a rectangle of the finished frame into the surface's top left.
    virtual PlatResult BltFromBackBuffer(PlatTexture* destination, int32_t x, int32_t y, uint32_t width,
                                         uint32_t height) = 0;
    // Draws into a render-target surface from now on; null: the frame again.
    virtual PlatResult SetRenderTarget(PlatTexture* surface) = 0;

    // Drawing.
    virtual PlatResult DrawPrimitive(uint32_t kind, uint32_t format, const void* vertices, uint32_t vertexCount,
                                     uint32_t flags) = 0;
    virtual PlatResult DrawIndexedPrimitive(uint32_t kind, uint32_t format, const void* vertices,
                                            uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                            uint32_t flags) = 0;

    // Vertex buffers.
    virtual PlatResult CreateVertexBuffer(uint32_t caps, uint32_t format, uint32_t vertexCount,
                                          PlatVertexBuffer** out) = 0;
    virtual void ReleaseVertexBuffer(PlatVertexBuffer* buffer) = 0;
    virtual PlatResult LockVertexBuffer(PlatVertexBuffer* buffer, uint32_t flags, void** data, uint32_t* size) = 0;
    virtual PlatResult UnlockVertexBuffer(PlatVertexBuffer* buffer) = 0;
    virtual PlatResult OptimizeVertexBuffer(PlatVertexBuffer* buffer) = 0;
    virtual PlatResult DrawPrimitiveVB(uint32_t kind, PlatVertexBuffer* buffer, uint32_t first, uint32_t count,
                                       uint32_t flags) = 0;
    virtual PlatResult DrawIndexedPrimitiveVB(uint32_t kind, PlatVertexBuffer* buffer, uint32_t first,
                                              uint32_t count, const uint16_t* indices, uint32_t indexCount,
                                              uint32_t flags) = 0;
};

// Vertex-buffer capability bits (D3DVBCAPS_*).
enum : uint32_t { PLAT_VBCAPS_SYSTEMMEMORY = 0x800, PLAT_VBCAPS_WRITEONLY = 0x10000 };

// Byte size of one vertex of a vertex format, 0 for a format without position
// or with more than eight texture-coordinate pairs.
uint32_t PlatVertexSize(uint32_t format);

// The device the renderer's back end drives. PlatGetDevice creates the OpenGL
// device on first use unless another one (the recording fake) was installed.
PlatDevice* PlatGetDevice();
// Installs a device (tests); returns the previous one. Null goes back to OpenGL.
PlatDevice* PlatSetDevice(PlatDevice* device);
// The OpenGL device of this process (created on first use).
PlatDevice* PlatGetGLDevice();
