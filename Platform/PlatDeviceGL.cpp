// The graphics device on OpenGL 2.1 (compatibility profile, fixed function).
//
// Frames are drawn into an off-screen buffer of the drawing-area size and
// copied (scaled when full screen, with the gamma scale applied) to the window
// when presented. Direct3D conventions are mapped here:
// - clip-space z runs over [0, w] on the device; OpenGL wants [-w, w], so the
//   projection is preceded by z' = 2z - w;
// - pre-transformed vertices address pixel centres at integer coordinates:
//   half a pixel is added;
// - flat shading takes the colour of the first vertex of a primitive;
// - with no fog formula chosen, the fog factor is the specular colour's alpha
//   (sent as the fog coordinate 1 - alpha over a linear 0..1 range);
// - texture stage DISABLE turns that stage and every higher one off.
#include "Platform/PlatDevice.h"
#include "Platform/PlatDeviceObjects.h"
#include "Platform/PlatWindow.h"

#define GL_GLEXT_PROTOTYPES 0
#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// OpenGL entry points fetched by name at run time. CreateDevice loads them after making its
// context current, because on some platforms the addresses depend on the context.
struct GLFuncs {
    PFNGLACTIVETEXTUREPROC ActiveTexture = nullptr;
    void(APIENTRY* ClientActiveTexture)(GLenum) = nullptr;
    PFNGLFOGCOORDPOINTERPROC FogCoordPointer = nullptr;
    PFNGLSECONDARYCOLORPOINTERPROC SecondaryColorPointer = nullptr;
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D = nullptr;
    PFNGLGENRENDERBUFFERSPROC GenRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC BindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;
    // Optional: Load does not ask for it, so callers test it first. Without it OpenGL keeps its
    // own rule and flat shading takes the last vertex of a primitive.
    PFNGLPROVOKINGVERTEXPROC ProvokingVertex = nullptr;
    // Buffer objects for streaming each draw's vertices (optional).
    PFNGLGENBUFFERSPROC GenBuffers = nullptr;
    PFNGLDELETEBUFFERSPROC DeleteBuffers = nullptr;
    PFNGLBINDBUFFERPROC BindBuffer = nullptr;
    PFNGLBUFFERDATAPROC BufferData = nullptr;
    PFNGLMAPBUFFERRANGEPROC MapBufferRange = nullptr;
    PFNGLUNMAPBUFFERPROC UnmapBuffer = nullptr;
    PFNGLFENCESYNCPROC FenceSync = nullptr;
    PFNGLCLIENTWAITSYNCPROC ClientWaitSync = nullptr;
    PFNGLDELETESYNCPROC DeleteSync = nullptr;

    // Looks up every entry point and succeeds when the ones without an alternative are there. The
    // provoking-vertex and buffer functions are left out of the check, since drawing works without
    // them.
    bool Load()
    {
// The member name is pasted behind "gl" to form the name looked up, so ActiveTexture asks for
// glActiveTexture. A member must therefore be spelled exactly as OpenGL spells the function.
#define LOADGL(name) name = (decltype(name))SDL_GL_GetProcAddress("gl" #name)
        LOADGL(ActiveTexture);
        LOADGL(ClientActiveTexture);
        LOADGL(FogCoordPointer);
        LOADGL(SecondaryColorPointer);
        LOADGL(GenFramebuffers);
        LOADGL(DeleteFramebuffers);
        LOADGL(BindFramebuffer);
        LOADGL(FramebufferTexture2D);
        LOADGL(GenRenderbuffers);
        LOADGL(DeleteRenderbuffers);
        LOADGL(BindRenderbuffer);
        LOADGL(RenderbufferStorage);
        LOADGL(FramebufferRenderbuffer);
        LOADGL(CheckFramebufferStatus);
        LOADGL(ProvokingVertex);
        LOADGL(GenBuffers);
        LOADGL(DeleteBuffers);
        LOADGL(BindBuffer);
        LOADGL(BufferData);
        LOADGL(MapBufferRange);
        LOADGL(UnmapBuffer);
        LOADGL(FenceSync);
        LOADGL(ClientWaitSync);
        LOADGL(DeleteSync);
#undef LOADGL
        return ActiveTexture && ClientActiveTexture && FogCoordPointer && SecondaryColorPointer &&
               GenFramebuffers && DeleteFramebuffers && BindFramebuffer && FramebufferTexture2D &&
               GenRenderbuffers && DeleteRenderbuffers && BindRenderbuffer && RenderbufferStorage &&
               FramebufferRenderbuffer && CheckFramebufferStatus;
    }

    // Streaming needs all nine functions together. When one is missing, CreateDevice leaves
    // stream_ at 0 and Draw converts into scratch_ instead.
    bool CanStream() const
    {
        return GenBuffers && DeleteBuffers && BindBuffer && BufferData && MapBufferRange && UnmapBuffer &&
               FenceSync && ClientWaitSync && DeleteSync;
    }
};

// One vertex as the draw calls hand it to OpenGL: only the texture
// coordinate sets the format carries follow the fixed part, so a vertex
// takes kVertexFixed + 8 bytes a set.
struct GLVertex {
    // Four components, because pre-transformed vertices bring their own w for perspective-correct
    // interpolation. Other vertices get w = 1.
    float pos[4];
    float normal[3];
    // Red, green, blue, alpha in memory order, as glColorPointer reads bytes; Convert reorders the
    // packed colour words into this.
    uint8_t color[4];
    uint8_t specular[4];
    // The fog coordinate: 0 leaves the vertex unfogged and 1 fogs it fully.
    float fog;
    float tex[8][2];
};
// 16 bytes of position, 12 of normal, 4 + 4 of colours and 4 of fog make 40, so a vertex with two
// texture sets takes 56 bytes.
const uint32_t kVertexFixed = offsetof(GLVertex, tex);

// The stream buffer the vertices and indices of every draw are written into,
// in turn through its segments: a draw that finds too little room left in
// its segment moves on to the next one, once the draws that last read that
// one have finished (a fence is set as each segment is left). Storage is
// never given up and allocated again, which costs a software driver a fresh
// clearing of every byte written.
const size_t kStreamBytes = 8u << 20;
const uint32_t kStreamSegments = 4;
// 8 MiB over 4 segments gives 2 MiB each, which is also the largest draw that can be streamed.
const size_t kSegmentBytes = kStreamBytes / kStreamSegments;

// The limit for a vertex buffer and for a single draw, 1,048,576 vertices. It also keeps the
// 32-bit byte size reported by a buffer lock from overflowing.
const uint32_t kMaxVertices = 1u << 20;
const uint32_t kStages = 8;
const uint32_t kLights = 8;

// Float-valued render states travel as the raw bits of the float, so 0x3F800000 comes back as 1.0.
// The copy through memcpy avoids the undefined behaviour of a pointer cast.
float FloatBits(uint32_t v)
{
    float f;
    memcpy(&f, &v, 4);
    return f;
}

// The reverse of FloatBits, used to store float defaults in the integer state table.
uint32_t Bits(float f)
{
    uint32_t v;
    memcpy(&v, &f, 4);
    return v;
}

// Reorders a packed 0xAARRGGBB colour into the red, green, blue, alpha floats OpenGL takes:
// 0x80FF0000 becomes 1, 0, 0 and about 0.502.
void ArgbToFloats(uint32_t argb, float* out)
{
    out[0] = ((argb >> 16) & 255) / 255.0f;
    out[1] = ((argb >> 8) & 255) / 255.0f;
    out[2] = (argb & 255) / 255.0f;
    out[3] = ((argb >> 24) & 255) / 255.0f;
}

// Maps one blend factor at a time. Values 12 and 13 set both factors at once, so they fall to the
// default here and ApplyFixedStates replaces the pair afterwards.
GLenum BlendFactor(uint32_t d3d)
{
    switch (d3d) {
    case 1: return GL_ZERO;
    case 2: return GL_ONE;
    case 3: return GL_SRC_COLOR;
    case 4: return GL_ONE_MINUS_SRC_COLOR;
    case 5: return GL_SRC_ALPHA;
    case 6: return GL_ONE_MINUS_SRC_ALPHA;
    case 7: return GL_DST_ALPHA;
    case 8: return GL_ONE_MINUS_DST_ALPHA;
    case 9: return GL_DST_COLOR;
    case 10: return GL_ONE_MINUS_DST_COLOR;
    case 11: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

GLenum CompareFunc(uint32_t d3d)
{
    if (d3d < 1 || d3d > 8)
        return GL_LEQUAL;
    // Both APIs list the eight comparisons in the same order, and OpenGL's constants are
    // consecutive. Value 4 gives GL_NEVER + 3, which is GL_LEQUAL; a number outside 1..8 gives
    // GL_LEQUAL as well.
    return GL_NEVER + (d3d - 1);
}

GLenum PrimitiveMode(uint32_t kind)
{
    switch (kind) {
    case PLAT_PT_POINTLIST: return GL_POINTS;
    case PLAT_PT_LINELIST: return GL_LINES;
    case PLAT_PT_LINESTRIP: return GL_LINE_STRIP;
    case PLAT_PT_TRIANGLELIST: return GL_TRIANGLES;
    case PLAT_PT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case PLAT_PT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    // All bits set marks an unknown kind. Zero cannot serve for that, because GL_POINTS is 0.
    default: return (GLenum)~0u;
    }
}

// A texture argument as a combiner source and operand.
void CombinerArg(uint32_t arg, bool alpha, GLenum* source, GLenum* operand)
{
    // The low four bits choose the source and the higher bits modify it. The current colour takes
    // the default branch: GL_PREVIOUS at stage 0 is the primary colour, which matches Direct3D,
    // where the first stage's current colour is the diffuse one.
    switch (arg & 0x0F) {
    case PLAT_TA_DIFFUSE: *source = GL_PRIMARY_COLOR; break;
    case PLAT_TA_TEXTURE: *source = GL_TEXTURE; break;
    case PLAT_TA_TFACTOR: *source = GL_CONSTANT; break;
    case PLAT_TA_SPECULAR: *source = GL_PRIMARY_COLOR; break;  // no combiner source for it
    default: *source = GL_PREVIOUS; break;
    }
    bool complement = (arg & PLAT_TA_COMPLEMENT) != 0;
    // The alpha combiner accepts only alpha operands, so alpha arguments always take this branch.
    // A colour argument takes it when alpha is to be replicated into all three channels.
    if (alpha || (arg & PLAT_TA_ALPHAREPLICATE))
        *operand = complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    else
        *operand = complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
}

// Most setters only record a value in this object and Draw turns the record into OpenGL state.
// Fixed states and lights are sent again only when their dirty flag is set; matrices, material,
// fog and texture stages go out with the draws that use them. Code that changes OpenGL state
// directly must therefore set the matching flag.
class PlatDeviceGL final : public PlatDevice {
public:
    uint32_t EnumDrivers(PlatDriverInfo* out, uint32_t max) override;
    PlatResult GetDesktopMode(PlatDisplayMode* out) override;
    uint32_t EnumZBufferFormats(uint32_t driver, uint32_t device, PlatZBufferFormat* out, uint32_t max) override;
    PlatResult CreateDevice(const PlatDeviceCreate& create) override;
    void ReleaseDevice() override;
    bool HasDevice() const override { return context_ != nullptr; }
    PlatResult GetDeviceIdentifier(uint32_t* vendor, uint32_t* device, char* description, uint32_t size) override;
    bool IsSurfaceLost() override { return false; }
    PlatResult RestoreSurfaces() override { return PLAT_OK; }
    PlatResult TestCooperativeLevel() override { return context_ ? PLAT_OK : PLATERR_GENERIC; }
    PlatResult BeginScene() override;
    PlatResult EndScene() override;
    PlatResult Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) override;
    PlatResult Present(int32_t left, int32_t top) override;
    PlatResult SetGammaRamp(const uint16_t* red, const uint16_t* green, const uint16_t* blue) override;
    PlatResult GetDC(void** dc) override
    {
        *dc = nullptr;
        return PLATERR_CANTCREATEDC;
    }
    PlatResult ReleaseDC(void*) override { return PLATERR_UNSUPPORTED; }
    PlatResult FlipToGDISurface() override { return PLAT_OK; }
    PlatResult ReadPixels(uint32_t* out, uint32_t width, uint32_t height) override;
    PlatResult SetRenderState(uint32_t state, uint32_t value) override;
    void DrawLineEnds(GLenum mode, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount);
    PlatResult GetRenderState(uint32_t state, uint32_t* value) override;
    PlatResult SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
    PlatResult SetTransform(uint32_t kind, const float* matrix16) override;
    PlatResult SetViewport(const PlatViewport& viewport) override;
    PlatResult GetViewport(PlatViewport* viewport) override;
    PlatResult SetLight(uint32_t index, const PlatLight& light) override;
    PlatResult LightEnable(uint32_t index, bool enable) override;
    PlatResult SetMaterial(const PlatMaterial& material) override;
    PlatResult GetMaterial(PlatMaterial* material) override;
    PlatResult ValidateDevice(uint32_t* passes) override;
    PlatTexture* CreateTexture(uint32_t width, uint32_t height, const uint32_t* texels) override;
    void ReleaseTexture(PlatTexture* texture) override;
    PlatResult SetTexture(uint32_t stage, PlatTexture* texture) override;
    uint32_t EnumTextureFormats(PlatPixelFormat* out, uint32_t max) override
    {
        return PlatStandardTextureFormats(out, max);
    }
    void GetBackBufferFormat(PlatPixelFormat* out) override
    {
        *out = {PLAT_PF_RGB, 0, 32, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0};
    }
    PlatTexture* CreateSurface(uint32_t width, uint32_t height, const PlatPixelFormat& format,
                               uint32_t flags) override;
    PlatTexture* GetCubeFace(PlatTexture* cube, uint32_t face) override
    {
        // CreateSurface fills the face table for cube maps, with the cube itself as face 0, so
        // index 0 returns the pointer that was passed in.
        return cube && face < PLAT_CUBE_FACES ? cube->faces[face] : nullptr;
    }
    PlatResult LockSurface(PlatTexture* surface, void** bits, uint32_t* pitch, uint32_t* size) override
    {
        // The caller writes to the system-memory pixels. OpenGL sees the change when UnlockSurface
        // uploads them.
        return PlatSurfaceLock(surface, bits, pitch, size);
    }
    PlatResult UnlockSurface(PlatTexture* surface) override;
    PlatResult BltSurface(PlatTexture* destination, PlatTexture* source) override;
    PlatResult BltFromBackBuffer(PlatTexture* destination, int32_t x, int32_t y, uint32_t width,
                                 uint32_t height) override;
    PlatResult SetRenderTarget(PlatTexture* surface) override;
    PlatResult DrawPrimitive(uint32_t kind, uint32_t format, const void* vertices, uint32_t vertexCount,
                             uint32_t flags) override;
    PlatResult DrawIndexedPrimitive(uint32_t kind, uint32_t format, const void* vertices, uint32_t vertexCount,
                                    const uint16_t* indices, uint32_t indexCount, uint32_t flags) override;
    PlatResult CreateVertexBuffer(uint32_t caps, uint32_t format, uint32_t vertexCount,
                                  PlatVertexBuffer** out) override;
    void ReleaseVertexBuffer(PlatVertexBuffer* buffer) override;
    PlatResult LockVertexBuffer(PlatVertexBuffer* buffer, uint32_t flags, void** data, uint32_t* size) override;
    PlatResult UnlockVertexBuffer(PlatVertexBuffer* buffer) override;
    PlatResult OptimizeVertexBuffer(PlatVertexBuffer* buffer) override;
    PlatResult DrawPrimitiveVB(uint32_t kind, PlatVertexBuffer* buffer, uint32_t first, uint32_t count,
                               uint32_t flags) override;
    PlatResult DrawIndexedPrimitiveVB(uint32_t kind, PlatVertexBuffer* buffer, uint32_t first, uint32_t count,
                                      const uint16_t* indices, uint32_t indexCount, uint32_t flags) override;

private:
    void SetDefaults();
    PlatResult Draw(uint32_t kind, uint32_t format, const uint8_t* vertices, uint32_t vertexCount,
                    const uint16_t* indices, uint32_t indexCount);
    void Convert(uint32_t format, const uint8_t* src, uint32_t count, uint8_t* dst);
    void NextStreamSegment();
    void ApplyFixedStates();
    void ApplyLights();
    void ApplyStages(uint32_t format);
    // Texture names belong to one context. A texture made under an earlier generation holds a
    // number that may now name something else, so it must be neither bound nor deleted by that
    // number.
    bool Live(const PlatTexture* t) const { return t && t->generation == generation_; }
    void Upload(PlatTexture* t);
    void DeleteOne(PlatTexture* t);

    GLFuncs gl_;
    SDL_GLContext context_ = nullptr;
    PlatWindow* window_ = nullptr;
    uint32_t width_ = 0, height_ = 0, fullscreen_ = 0;
    // Zero means not created, which is what ReleaseDevice tests before deleting each of them.
    GLuint fbo_ = 0, colorTex_ = 0, depthRb_ = 0, white_ = 0;
    // The current draw target: the frame's buffer, or a render-target
    // surface (drawn upside down in OpenGL terms so that its rows read top
    // first, as every texture's do).
    GLuint curFbo_ = 0, rtFbo_ = 0, rtDepth_ = 0;
    uint32_t targetW_ = 0, targetH_ = 0, rtDepthW_ = 0, rtDepthH_ = 0;
    bool flipY_ = false;
    PlatTexture* target_ = nullptr;
    // Raised whenever a context is made or released; every texture keeps the number it was created
    // under for Live to compare.
    uint32_t generation_ = 1;
    bool inScene_ = false;
    // Set when the values behind ApplyFixedStates change, or when Clear or Present has altered
    // OpenGL state that the table does not know about.
    bool statesDirty_ = true;
    bool lightsDirty_ = true;
    bool hasStencil_ = false;
    float gammaScale_[3] = {1, 1, 1};

    // Indexed directly by the Direct3D state number, so numbers must be checked against
    // PLAT_RS_COUNT before use.
    uint32_t rs_[PLAT_RS_COUNT] = {};
    uint32_t tss_[kStages][PLAT_TSS_COUNT] = {};
    // Borrowed pointers, one per stage. DeleteOne clears matching entries so that no stage keeps a
    // deleted texture.
    PlatTexture* bound_[kStages] = {};
    // Kept in the caller's layout. Direct3D's row-major matrices for row vectors have the same
    // memory order as OpenGL's column-major ones for column vectors, so they are loaded without
    // transposing.
    float world_[16], view_[16], proj_[16];
    PlatViewport viewport_{};
    PlatMaterial material_{};
    PlatLight lights_[kLights] = {};
    bool lightOn_[kLights] = {};
    // The converted vertices of the current draw: in the stream buffer
    // (stream_ bound, vbase_ an offset into it) or in scratch_.
    std::vector<uint8_t> scratch_;
    const uint8_t* vbase_ = nullptr;
    // A field of the current draw's vertices, `offset` bytes in: an address
    // in scratch_ or an offset into the bound stream buffer (worked out as
    // a number: the buffer's offsets start at 0, no object's address).
    const void* VertexAt(size_t offset) const { return (const void*)((uintptr_t)vbase_ + offset); }
    uint32_t vstride_ = sizeof(GLVertex);
    GLuint stream_ = 0;
    // The next free byte counted from the start of the whole buffer, not from the start of the
    // segment.
    size_t streamPos_ = 0;
    uint32_t streamSeg_ = 0;
    // One fence per segment, null until the segment has been left for the first time or once its
    // fence has been waited for.
    GLsync segmentDone_[kStreamSegments] = {};
    // A copy of the renderer string, since OpenGL's own string belongs to the context.
    char renderer_[64] = {};
};

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Reports at most one driver with one device, and none when the desktop size cannot be read or
// there is no room for the entry.
uint32_t PlatDeviceGL::EnumDrivers(PlatDriverInfo* out, uint32_t max)
{
    static const uint32_t kSizes[][2] = {{320, 200}, {320, 240}, {320, 400}, {400, 256}, {400, 300},
                                         {480, 360}, {512, 384}, {640, 350}, {640, 400}, {640, 480},
                                         {800, 600}, {856, 480}, {960, 720}, {1024, 768}, {1152, 864},
                                         {1280, 960}, {1280, 1024}, {1600, 900}, {1600, 1200}};
    uint32_t dw = 0, dh = 0, bits = 0;
    if (max == 0 || !PlatGetDesktopSize(&dw, &dh, &bits))
        return 0;
    PlatDriverInfo& d = out[0];
    // Clearing the entry first starts modeCount at 0 for the loop below. The 19 sizes in two
    // depths make 38 modes, well under MAX_MODES.
    memset(&d, 0, sizeof d);
    snprintf(d.description, sizeof d.description, "OpenGL display");
    d.primary = 1;
    d.canRenderWindowed = 1;
    d.primaryGamma = 1;
    // Every mode is offered whatever the desktop's size: full screen draws the
    // mode off-screen and scales it to the desktop.
    for (uint32_t depth : {16u, 32u})
        for (auto& s : kSizes)
            if (d.modeCount < PlatDriverInfo::MAX_MODES)
                d.modes[d.modeCount++] = {s[0], s[1], depth};
    d.deviceCount = 1;
    PlatDevice3DInfo& dev = d.devices[0];
    snprintf(dev.name, sizeof dev.name, "OpenGL T&L device");
    snprintf(dev.description, sizeof dev.description, "OpenGL fixed function");
    dev.hwRasterization = 1;
    dev.hwTransformAndLight = 1;
    dev.renderBitDepths = PLAT_DDBD_16 | PLAT_DDBD_32;
    // The same constant bounds the index in SetLight and LightEnable, so every light a caller may
    // count on has a slot.
    dev.maxActiveLights = kLights;
    dev.triangleZBias = 1;
    dev.lineZBias = 1;
    dev.cubeMaps = 1;
    dev.zBufferLessHSR = 0;
    dev.tnlHal = 1;
    return 1;
}

PlatResult PlatDeviceGL::GetDesktopMode(PlatDisplayMode* out)
{
    uint32_t w = 0, h = 0, bits = 0;
    if (!PlatGetDesktopSize(&w, &h, &bits))
        return PLATERR_GENERIC;
    *out = {w, h, bits};
    return PLAT_OK;
}

// The list is the same for every driver and device. It is cut off at max, and the return value is
// the number of entries written.
uint32_t PlatDeviceGL::EnumZBufferFormats(uint32_t, uint32_t, PlatZBufferFormat* out, uint32_t max)
{
    static const PlatZBufferFormat kFormats[] = {{16, 0}, {24, 0}, {32, 0}, {24, 8}};
    uint32_t n = 0;
    for (auto& f : kFormats)
        if (n < max)
            out[n++] = f;
    return n;
}

PlatResult PlatDeviceGL::CreateDevice(const PlatDeviceCreate& create)
{
    // The old device goes before the arguments are checked, so a refused call also leaves no
    // device behind.
    ReleaseDevice();
    if (!create.window || !create.window->sdl || create.width == 0 || create.height == 0 ||
        create.width > 8192 || create.height > 8192)
        return PLATERR_INVALIDARG;
    window_ = create.window;
    PlatWindowSetFullscreen(window_, create.fullscreen);
    context_ = SDL_GL_CreateContext(window_->sdl);
    if (!context_)
        return PLATERR_GENERIC;
    // Loading functions and every OpenGL call below act on the current context, so this has to
    // come first.
    SDL_GL_MakeCurrent(window_->sdl, context_);
    PlatKeepGraphicsDriverLoaded();
    // Interval 0 makes the swap in Present return without waiting for the display's refresh.
    SDL_GL_SetSwapInterval(0);
    // When loading fails, the object names are all still 0, so ReleaseDevice calls none of the
    // missing functions and only drops the context.
    if (!gl_.Load()) {
        ReleaseDevice();
        return PLATERR_UNSUPPORTED;
    }
    const char* r = (const char*)glGetString(GL_RENDERER);
    snprintf(renderer_, sizeof renderer_, "%s", r ? r : "OpenGL");
    width_ = create.width;
    height_ = create.height;
    fullscreen_ = create.fullscreen;
    if (window_) {
        // Pointer positions are mapped into the area as Present scales it.
        window_->areaWidth = width_;
        window_->areaHeight = height_;
        window_->areaScaled = fullscreen_;
    }
    ++generation_;

    // The drawing area: an off-screen colour texture and depth buffer.
    glGenTextures(1, &colorTex_);
    glBindTexture(GL_TEXTURE_2D, colorTex_);
    // The default minifying filter expects mipmaps. With only level 0 defined the texture would be
    // incomplete and Present would sample nothing from it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Scaling with a linear filter would otherwise blend the opposite edge into the frame's border
    // pixels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, (GLsizei)width_, (GLsizei)height_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    gl_.GenFramebuffers(1, &fbo_);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTex_, 0);
    hasStencil_ = false;
    if (create.depth.depthBits) {
        // A request for stencil wins over the depth size, because the packed format holds both.
        // Without stencil, 16 and 32 pick their own formats and any other size gets 24 bits.
        GLenum format = GL_DEPTH_COMPONENT24;
        if (create.depth.stencilBits) {
            format = GL_DEPTH24_STENCIL8;
            hasStencil_ = true;
        } else if (create.depth.depthBits == 16) {
            format = GL_DEPTH_COMPONENT16;
        } else if (create.depth.depthBits == 32) {
            format = GL_DEPTH_COMPONENT32;
        }
        gl_.GenRenderbuffers(1, &depthRb_);
        gl_.BindRenderbuffer(GL_RENDERBUFFER, depthRb_);
        gl_.RenderbufferStorage(GL_RENDERBUFFER, format, (GLsizei)width_, (GLsizei)height_);
        // The colour and depth parts must have the same size as the drawing area; both take it
        // from width_ and height_.
        gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
        // The packed format keeps depth and stencil in one renderbuffer, so the same object is
        // attached a second time.
        if (hasStencil_)
            gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
    }
    // A driver may refuse a combination of formats. The context and everything made so far are
    // then given up, so HasDevice answers false.
    if (gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        ReleaseDevice();
        return PLATERR_GENERIC;
    }

    curFbo_ = fbo_;
    targetW_ = width_;
    targetH_ = height_;
    flipY_ = false;
    target_ = nullptr;

    // A white texel for stages that combine without a texture of their own.
    const uint32_t white = 0xFFFFFFFFu;
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    // A single texel is a full mipmap chain on its own, so this texture is complete without
    // setting its filters.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8, &white);

    if (gl_.CanStream()) {
        gl_.GenBuffers(1, &stream_);
        gl_.BindBuffer(GL_ARRAY_BUFFER, stream_);
        // Storage is allocated once without contents. Draw later maps the part it needs, and the
        // fences keep reuse in order.
        gl_.BufferData(GL_ARRAY_BUFFER, (GLsizeiptr)kStreamBytes, nullptr, GL_STREAM_DRAW);
        gl_.BindBuffer(GL_ARRAY_BUFFER, 0);
        streamPos_ = 0;
        streamSeg_ = 0;
    }
    if (gl_.ProvokingVertex)
        gl_.ProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // The specular part of lighting is added after texturing, as Direct3D does, so that a dark
    // texture does not dim the highlights.
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Comes after width_ and height_ are set, because the default viewport covers the drawing
    // area.
    SetDefaults();
    return PLAT_OK;
}

// Fills the tables with the device's starting state. It writes them directly and then sets both
// dirty flags, so the first draw sends everything whatever state the context was in.
void PlatDeviceGL::SetDefaults()
{
    memset(rs_, 0, sizeof rs_);
    rs_[PLAT_RS_ZENABLE] = 1;
    rs_[PLAT_RS_FILLMODE] = 3;
    rs_[PLAT_RS_SHADEMODE] = 2;
    rs_[PLAT_RS_ZWRITEENABLE] = 1;
    rs_[PLAT_RS_LASTPIXEL] = 1;
    // Source factor one with destination factor zero: blending that is switched on without
    // choosing factors simply replaces the pixel.
    rs_[PLAT_RS_SRCBLEND] = 2;
    rs_[PLAT_RS_DESTBLEND] = 1;
    // Drops triangles that run counter-clockwise on the screen; see the default case in
    // ApplyFixedStates.
    rs_[PLAT_RS_CULLMODE] = 3;
    rs_[PLAT_RS_ZFUNC] = 4;
    rs_[PLAT_RS_ALPHAFUNC] = 8;
    // Float states must be stored as bits. A plain 1 would be read back by FloatBits as a tiny
    // number close to zero.
    rs_[PLAT_RS_FOGEND] = Bits(1.0f);
    rs_[PLAT_RS_FOGDENSITY] = Bits(1.0f);
    rs_[PLAT_RS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    rs_[PLAT_RS_CLIPPING] = 1;
    rs_[PLAT_RS_LIGHTING] = 1;
    rs_[PLAT_RS_COLORVERTEX] = 1;
    rs_[PLAT_RS_LOCALVIEWER] = 1;
    rs_[PLAT_RS_DIFFUSEMATERIALSOURCE] = 1;
    rs_[PLAT_RS_SPECULARMATERIALSOURCE] = 2;
    memset(tss_, 0, sizeof tss_);
    for (uint32_t s = 0; s < kStages; ++s) {
        // Only stage 0 starts out active: its colour is texture times current and its alpha comes
        // from the texture. The disabled stage 1 ends the cascade there.
        tss_[s][PLAT_TSS_COLOROP] = s == 0 ? PLAT_TOP_MODULATE : PLAT_TOP_DISABLE;
        tss_[s][PLAT_TSS_ALPHAOP] = s == 0 ? PLAT_TOP_SELECTARG1 : PLAT_TOP_DISABLE;
        tss_[s][PLAT_TSS_COLORARG1] = PLAT_TA_TEXTURE;
        tss_[s][PLAT_TSS_COLORARG2] = PLAT_TA_CURRENT;
        tss_[s][PLAT_TSS_ALPHAARG1] = PLAT_TA_TEXTURE;
        tss_[s][PLAT_TSS_ALPHAARG2] = PLAT_TA_CURRENT;
        // Each stage starts with the texture-coordinate set of its own number.
        tss_[s][PLAT_TSS_TEXCOORDINDEX] = s;
        tss_[s][PLAT_TSS_ADDRESS] = PLAT_TADDRESS_WRAP;
        tss_[s][PLAT_TSS_MAGFILTER] = PLAT_TFILTER_POINT;
        tss_[s][PLAT_TSS_MINFILTER] = PLAT_TFILTER_POINT;
        tss_[s][PLAT_TSS_MIPFILTER] = PLAT_TFP_NONE;
        bound_[s] = nullptr;
    }
    memcpy(world_, kIdentity, sizeof world_);
    memcpy(view_, kIdentity, sizeof view_);
    memcpy(proj_, kIdentity, sizeof proj_);
    viewport_ = {0, 0, width_, height_, 0.0f, 1.0f};
    memset(&material_, 0, sizeof material_);
    memset(lights_, 0, sizeof lights_);
    memset(lightOn_, 0, sizeof lightOn_);
    gammaScale_[0] = gammaScale_[1] = gammaScale_[2] = 1.0f;
    statesDirty_ = true;
    lightsDirty_ = true;
    inScene_ = false;
}

// Frees what exists and resets the rest, so it works on a half-built device and does nothing
// harmful when there is none. Textures and surfaces stay allocated for their owners to release,
// but they are no longer live.
void PlatDeviceGL::ReleaseDevice()
{
    if (context_) {
        // Deletion acts on the current context, so ours has to be current while the objects are
        // removed.
        if (window_ && window_->sdl)
            SDL_GL_MakeCurrent(window_->sdl, context_);
        if (fbo_)
            gl_.DeleteFramebuffers(1, &fbo_);
        if (rtFbo_)
            gl_.DeleteFramebuffers(1, &rtFbo_);
        if (rtDepth_)
            gl_.DeleteRenderbuffers(1, &rtDepth_);
        if (depthRb_)
            gl_.DeleteRenderbuffers(1, &depthRb_);
        if (colorTex_)
            glDeleteTextures(1, &colorTex_);
        if (white_)
            glDeleteTextures(1, &white_);
        if (stream_)
            gl_.DeleteBuffers(1, &stream_);
        for (GLsync& f : segmentDone_)
            if (f)
                gl_.DeleteSync(f);
        // The context is detached from the thread before it is deleted.
        SDL_GL_MakeCurrent(window_ ? window_->sdl : nullptr, nullptr);
        SDL_GL_DeleteContext(context_);
    }
    context_ = nullptr;
    // With the names at 0, a second release skips the deletions and the next CreateDevice starts
    // from nothing.
    fbo_ = colorTex_ = depthRb_ = white_ = stream_ = 0;
    streamPos_ = 0;
    streamSeg_ = 0;
    for (GLsync& f : segmentDone_)
        f = nullptr;
    curFbo_ = rtFbo_ = rtDepth_ = 0;
    rtDepthW_ = rtDepthH_ = 0;
    flipY_ = false;
    target_ = nullptr;
    // Textures of the old context are gone with it.
    ++generation_;
    inScene_ = false;
}

PlatResult PlatDeviceGL::GetDeviceIdentifier(uint32_t* vendor, uint32_t* device, char* description, uint32_t size)
{
    // OpenGL does not name the adapter's PCI ids.
    *vendor = 0;
    *device = 0;
    if (description && size)
        snprintf(description, size, "%s", renderer_[0] ? renderer_ : "OpenGL");
    return PLAT_OK;
}

// The scene flag checks that begin and end calls pair up. Draw does not look at it.
PlatResult PlatDeviceGL::BeginScene()
{
    if (!context_)
        return PLATERR_GENERIC;
    if (inScene_)
        return PLATERR_INBEGIN;
    inScene_ = true;
    return PLAT_OK;
}

PlatResult PlatDeviceGL::EndScene()
{
    if (!inScene_)
        return PLATERR_NOTINBEGIN;
    inScene_ = false;
    return PLAT_OK;
}

// Clears the current target, which is the frame or a render-target surface. Parts the target lacks
// are left out of the mask.
PlatResult PlatDeviceGL::Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil)
{
    if (!context_)
        return PLATERR_GENERIC;
    gl_.BindFramebuffer(GL_FRAMEBUFFER, curFbo_);
    GLbitfield mask = 0;
    if (flags & PLAT_CLEAR_TARGET) {
        float c[4];
        ArgbToFloats(color, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        // glClear obeys the write masks, so a mask left off would keep the old contents.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    // Each kind of target has its own depth buffer: the surfaces share rtDepth_, and the frame has
    // one only if it was asked for.
    if ((flags & PLAT_CLEAR_ZBUFFER) && (target_ ? rtDepth_ : depthRb_)) {
        glClearDepth(z);
        glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
        // Depth writing was just forced on, whatever the state table says. The flag makes the next
        // draw put the caller's setting back.
        statesDirty_ = true;
    }
    if ((flags & PLAT_CLEAR_STENCIL) && hasStencil_) {
        glClearStencil((GLint)stencil);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    // A scissor rectangle would limit the clear to part of the target.
    glDisable(GL_SCISSOR_TEST);
    glClear(mask);
    return PLAT_OK;
}

// Draws the finished frame as one textured quad onto the window and swaps. Both position arguments
// are ignored. The quad uses the same fixed-function state as the scene, so everything it touches
// is marked for sending again at the end.
PlatResult PlatDeviceGL::Present(int32_t, int32_t)
{
    if (!context_)
        return PLATERR_SURFACELOST;
    uint32_t ww = 0, wh = 0;
    PlatWindowGetClientSize(window_, &ww, &wh);
    // A window without client area, for example a minimised one, would give a scale of 0; the
    // drawing area's own size is used instead.
    if (ww == 0 || wh == 0) {
        ww = width_;
        wh = height_;
    }
    // Windowed: 1:1 at the top left. Full screen: scaled to fit, centred.
    uint32_t dw = width_, dh = height_;
    // OpenGL counts from the bottom, so the top edge is reached by subtraction: a 480-row frame in
    // a 600-row window starts at 120. In a 400-row window it starts at -80 and the lowest rows are
    // cut off.
    int32_t dx = 0, dy = (int32_t)wh - (int32_t)height_;
    if (fullscreen_) {
        // The smaller ratio keeps the whole frame visible. A 640 x 480 mode on a 1920 x 1080
        // window gives min(3, 2.25), so it is drawn 1440 x 1080 with 240 columns free on either
        // side.
        double s = std::fmin((double)ww / width_, (double)wh / height_);
        dw = (uint32_t)(width_ * s);
        dh = (uint32_t)(height_ * s);
        dx = (int32_t)(ww - dw) / 2;
        dy = (int32_t)(wh - dh) / 2;
    }
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, (GLsizei)ww, (GLsizei)wh);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Blacks out the whole window first, so the bars beside a scaled frame hold no old pixels.
    glClear(GL_COLOR_BUFFER_BIT);
    glViewport(dx, dy, (GLsizei)dw, (GLsizei)dh);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The last draw's states are still set and would light, fog, cull or blend the quad.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_FOG);
    glDisable(GL_CULL_FACE);
    glDisable(GL_COLOR_SUM);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // A higher stage left on by the scene would be combined into the frame's colours.
    for (uint32_t s = 1; s < kStages; ++s) {
        gl_.ActiveTexture(GL_TEXTURE0 + s);
        glDisable(GL_TEXTURE_2D);
    }
    gl_.ActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, colorTex_);
    // The gamma ramp is linear: a brightness scale of up to 4 per channel.
    float scale = 1.0f;
    float g[3];
    for (int c = 0; c < 3; ++c)
        g[c] = std::fmin(gammaScale_[c], 4.0f);
    // The constant colour is limited to 0..1 and the combiner's scale can only be 1, 2 or 4. The
    // gain is therefore split: 1.5, 1.2 and 1.0 become scale 2 with a colour of 0.75, 0.6 and 0.5.
    float top = std::fmax(g[0], std::fmax(g[1], g[2]));
    if (top > 2.0f)
        scale = 4.0f;
    else if (top > 1.0f)
        scale = 2.0f;
    float color[4] = {g[0] / scale, g[1] / scale, g[2] / scale, 1.0f};
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_CONSTANT);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_CONSTANT);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, scale);
    glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1.0f);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, color);
    glBegin(GL_TRIANGLE_STRIP);
    // The frame's texture has its bottom row first, as OpenGL drew it, so coordinate (0, 0)
    // belongs at the lower left and no flip is needed.
    glTexCoord2f(0, 0); glVertex2f(-1, -1);
    glTexCoord2f(1, 0); glVertex2f(1, -1);
    glTexCoord2f(0, 1); glVertex2f(-1, 1);
    glTexCoord2f(1, 1); glVertex2f(1, 1);
    glEnd();
    SDL_GL_SwapWindow(window_->sdl);
    // The window's buffer was bound for the copy; drawing goes on in the target chosen before.
    gl_.BindFramebuffer(GL_FRAMEBUFFER, curFbo_);
    statesDirty_ = true;
    lightsDirty_ = true;
    return PLAT_OK;
}

// Only entry 1 of each channel is read: a value of 384 gives a scale of 1.5. The new scale shows
// from the next Present on, and the stored frame itself is not changed.
PlatResult PlatDeviceGL::SetGammaRamp(const uint16_t* red, const uint16_t* green, const uint16_t* blue)
{
    // Entry 1 of a linear ramp is 256 x the brightness scale.
    gammaScale_[0] = red[1] / 256.0f;
    gammaScale_[1] = green[1] / 256.0f;
    gammaScale_[2] = blue[1] / 256.0f;
    return PLAT_OK;
}

// Reads the frame's own buffer even while a render-target surface is selected, and before any
// gamma scale. The size must match the drawing area exactly. The frame stays bound afterwards,
// which is fine because Clear and Draw bind their target themselves.
PlatResult PlatDeviceGL::ReadPixels(uint32_t* out, uint32_t width, uint32_t height)
{
    if (!context_ || width != width_ || height != height_)
        return PLATERR_INVALIDARG;
    gl_.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    std::vector<uint8_t> rgba((size_t)width * height * 4);
    glReadPixels(0, 0, (GLsizei)width, (GLsizei)height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    for (uint32_t y = 0; y < height; ++y) {
        // OpenGL returns the bottom row first. For 480 rows, output row 0 is taken from row 479.
        const uint8_t* row = &rgba[(size_t)(height - 1 - y) * width * 4];
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = row + x * 4;
            out[(size_t)y * width + x] = ((uint32_t)p[3] << 24) | ((uint32_t)p[0] << 16) | ((uint32_t)p[1] << 8) | p[2];
        }
    }
    return PLAT_OK;
}

// Only records the value. ApplyFixedStates sends the whole table before the next draw, and Draw
// reads lighting, fog and material-source states itself.
PlatResult PlatDeviceGL::SetRenderState(uint32_t state, uint32_t value)
{
    if (state >= PLAT_RS_COUNT)
        return PLATERR_INVALIDARG;
    if (!context_)
        return PLATERR_GENERIC;
    // The same value again changes nothing: the fixed states are not
    // re-applied at the next draw for it.
    if (rs_[state] == value)
        return PLAT_OK;
    rs_[state] = value;
    statesDirty_ = true;
    if (state == PLAT_RS_AMBIENT)
        lightsDirty_ = true;
    return PLAT_OK;
}

PlatResult PlatDeviceGL::GetRenderState(uint32_t state, uint32_t* value)
{
    if (state >= PLAT_RS_COUNT)
        return PLATERR_INVALIDARG;
    *value = rs_[state];
    return PLAT_OK;
}

PlatResult PlatDeviceGL::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value)
{
    if (stage >= kStages || type >= PLAT_TSS_COUNT)
        return PLATERR_INVALIDARG;
    // No dirty flag is needed, since ApplyStages sends the stages with every draw.
    tss_[stage][type] = value;
    return PLAT_OK;
}

PlatResult PlatDeviceGL::SetTransform(uint32_t kind, const float* m)
{
    switch (kind) {
    case PLAT_TS_WORLD: memcpy(world_, m, sizeof world_); break;
    case PLAT_TS_VIEW:
        memcpy(view_, m, sizeof view_);
        // OpenGL multiplies a light's position by the modelview matrix when the light is set, so
        // lights sent under the old view would stay where they were. The matrices themselves are
        // loaded at every draw.
        lightsDirty_ = true;
        break;
    case PLAT_TS_PROJECTION: memcpy(proj_, m, sizeof proj_); break;
    default: return PLATERR_INVALIDARG;
    }
    return PLAT_OK;
}

PlatResult PlatDeviceGL::SetViewport(const PlatViewport& v)
{
    // The rectangle must lie inside the current target. The sums are made in 64 bits, because a
    // large x plus width could wrap around in 32 bits and pass the test.
    if (v.width == 0 || v.height == 0 || (uint64_t)v.x + v.width > targetW_ || (uint64_t)v.y + v.height > targetH_)
        return PLATERR_INVALIDARG;
    viewport_ = v;
    return PLAT_OK;
}

PlatResult PlatDeviceGL::GetViewport(PlatViewport* v)
{
    *v = viewport_;
    return PLAT_OK;
}

PlatResult PlatDeviceGL::SetLight(uint32_t index, const PlatLight& light)
{
    if (index >= kLights)
        return PLATERR_INVALIDARG;
    // Stored whether or not the light is on; ApplyLights sends the values of enabled lights only.
    lights_[index] = light;
    lightsDirty_ = true;
    return PLAT_OK;
}

PlatResult PlatDeviceGL::LightEnable(uint32_t index, bool enable)
{
    if (index >= kLights)
        return PLATERR_INVALIDARG;
    lightOn_[index] = enable;
    lightsDirty_ = true;
    return PLAT_OK;
}

PlatResult PlatDeviceGL::SetMaterial(const PlatMaterial& m)
{
    material_ = m;
    statesDirty_ = true;
    return PLAT_OK;
}

PlatResult PlatDeviceGL::GetMaterial(PlatMaterial* m)
{
    *m = material_;
    return PLAT_OK;
}

PlatResult PlatDeviceGL::ValidateDevice(uint32_t* passes)
{
    *passes = 1;
    return context_ ? PLAT_OK : PLATERR_GENERIC;
}

// Makes a plain texture owned by the caller until ReleaseTexture. It answers null without a
// context or when a side is 0 or over 4096.
PlatTexture* PlatDeviceGL::CreateTexture(uint32_t width, uint32_t height, const uint32_t* texels)
{
    if (!context_ || width == 0 || height == 0 || width > 4096 || height > 4096)
        return nullptr;
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // The packed type reads red from the highest byte of each word on any byte order, so
    // 0xFF000080 is red with an alpha of 128.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, (GLsizei)width, (GLsizei)height, 0, GL_RGBA,
                 GL_UNSIGNED_INT_8_8_8_8, texels);
    PlatTexture* t = new PlatTexture;
    t->id = id;
    t->width = width;
    t->height = height;
    t->generation = generation_;
    return t;
}

// Removes every reference the device holds before it frees the texture, so later draws find no
// dangling pointer in the stages or the target.
void PlatDeviceGL::DeleteOne(PlatTexture* texture)
{
    for (auto& b : bound_)
        if (b == texture)
            b = nullptr;
    // Goes back to the frame while the texture still exists, so drawing does not continue into a
    // deleted attachment.
    if (target_ == texture)
        SetRenderTarget(nullptr);
    // A texture from an earlier context has only its own memory to free. Its number may by now
    // belong to a texture of the present context.
    if (context_ && Live(texture)) {
        GLuint id = texture->id;
        glDeleteTextures(1, &id);
    }
    delete texture;
}

void PlatDeviceGL::ReleaseTexture(PlatTexture* texture)
{
    if (!texture || texture->cube)
        return;  // faces go with their cube
    // Runs from face 5 down to face 1. Face 0 is the cube itself and goes last, because its table
    // is read in this loop.
    for (uint32_t f = PLAT_CUBE_FACES; f-- > 1;)
        if (texture->faces[f])
            DeleteOne(texture->faces[f]);
    DeleteOne(texture);
}

// Sends the system-memory pixels to OpenGL. They are expanded to 32-bit texels first, so one
// upload path serves every surface format. For a texture that is not live the call does nothing,
// and the pixels stay in system memory only.
void PlatDeviceGL::Upload(PlatTexture* t)
{
    if (!context_ || !Live(t))
        return;
    std::vector<uint32_t> rgba;
    PlatSurfaceToRGBA(t, rgba);
    glBindTexture(GL_TEXTURE_2D, t->id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, (GLsizei)t->width, (GLsizei)t->height, 0, GL_RGBA,
                 GL_UNSIGNED_INT_8_8_8_8, rgba.data());
}

// Builds one surface, or six for a cube map. Each face is an ordinary 2D texture of its own; the
// first one carries the table of faces and the others point back to it.
PlatTexture* PlatDeviceGL::CreateSurface(uint32_t width, uint32_t height, const PlatPixelFormat& format,
                                         uint32_t flags)
{
    if (!context_)
        return nullptr;
    const uint32_t faces = (flags & PLAT_SURFACE_CUBEMAP) ? PLAT_CUBE_FACES : 1;
    PlatTexture* first = nullptr;
    for (uint32_t f = 0; f < faces; ++f) {
        PlatTexture* t = new PlatTexture;
        // The failed face is not linked yet, so it is deleted on its own. Releasing the first face
        // takes along those already finished.
        if (!PlatSurfaceAllocate(t, width, height, format)) {
            delete t;
            if (first)
                ReleaseTexture(first);
            return nullptr;
        }
        GLuint id = 0;
        glGenTextures(1, &id);
        t->id = id;
        t->generation = generation_;
        t->renderTarget = (flags & PLAT_SURFACE_RENDERTARGET) ? 1 : 0;
        // This also gives the OpenGL texture its storage, without which it could not be attached
        // as a render target.
        Upload(t);
        if (!first)
            first = t;
        else
            t->cube = first;
        // Includes the first face itself, so faces[0] leads back to the cube.
        if (faces > 1)
            first->faces[f] = t;
    }
    return first;
}

PlatResult PlatDeviceGL::UnlockSurface(PlatTexture* surface)
{
    PlatResult r = PlatSurfaceUnlock(surface);
    // A refused unlock changed nothing, so there is nothing to send.
    if (r >= 0)
        Upload(surface);
    return r;
}

// Converts between the system-memory copies and then uploads the result. Only the formats may
// differ, as no scaling is done.
PlatResult PlatDeviceGL::BltSurface(PlatTexture* destination, PlatTexture* source)
{
    if (!destination || !source || !destination->isSurface || !source->isSurface ||
        destination->width != source->width || destination->height != source->height)
        return PLATERR_INVALIDARG;
    if (!PlatSurfaceConvertFrom(destination, source->pixels.data(), source->pitch, source->format))
        return PLATERR_UNSUPPORTED;
    Upload(destination);
    return PLAT_OK;
}

// Gathers the rectangle from the frame row by row, then converts it into the surface's own format
// and uploads it. The rectangle may reach outside the frame on any side.
PlatResult PlatDeviceGL::BltFromBackBuffer(PlatTexture* destination, int32_t x, int32_t y, uint32_t width,
                                           uint32_t height)
{
    if (!context_ || !destination || !destination->isSurface || width == 0 || height == 0 ||
        width > PLAT_MAX_SURFACE_SIDE || height > PLAT_MAX_SURFACE_SIDE)
        return PLATERR_INVALIDARG;
    std::vector<uint32_t> rect((size_t)width * height, 0);
    std::vector<uint8_t> row((size_t)width * 4);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    for (uint32_t j = 0; j < height; ++j) {
        const int64_t sy = (int64_t)y + j;
        if (sy < 0 || sy >= (int64_t)height_)
            continue;
        // Rows outside the frame stay zero; OpenGL counts rows from the bottom.
        const int64_t x0 = x < 0 ? 0 : x, x1 = std::min<int64_t>((int64_t)x + width, width_);
        if (x1 <= x0)
            continue;
        glReadPixels((GLint)x0, (GLint)(height_ - 1 - sy), (GLsizei)(x1 - x0), 1, GL_RGBA, GL_UNSIGNED_BYTE,
                     row.data());
        for (int64_t sx = x0; sx < x1; ++sx) {
            const uint8_t* p = &row[(size_t)(sx - x0) * 4];
            // Packs red into the top byte, the same texel layout that Upload sends. ReadPixels
            // uses a different one, with alpha on top.
            rect[(size_t)j * width + (size_t)(sx - x)] =
                ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
        }
    }
    gl_.BindFramebuffer(GL_FRAMEBUFFER, curFbo_);
    PlatSurfaceFromRGBA(destination, rect.data(), width, height);
    Upload(destination);
    return PLAT_OK;
}

// Chooses where Clear and Draw go. The frame has a framebuffer of its own, while all render-target
// surfaces share a second one that gets the chosen texture attached.
PlatResult PlatDeviceGL::SetRenderTarget(PlatTexture* surface)
{
    if (!context_)
        return PLATERR_GENERIC;
    if (!surface) {
        curFbo_ = fbo_;
        targetW_ = width_;
        targetH_ = height_;
        flipY_ = false;
        target_ = nullptr;
    } else {
        if (!surface->isSurface || !surface->renderTarget || !Live(surface))
            return PLATERR_INVALIDARG;
        if (!rtFbo_)
            gl_.GenFramebuffers(1, &rtFbo_);
        gl_.BindFramebuffer(GL_FRAMEBUFFER, rtFbo_);
        // One depth buffer serves all surfaces and is allocated again only when the size changes.
        // Its contents are not kept per surface, so depth left by one is met by the next of the
        // same size.
        if (!rtDepth_ || rtDepthW_ != surface->width || rtDepthH_ != surface->height) {
            if (!rtDepth_)
                gl_.GenRenderbuffers(1, &rtDepth_);
            gl_.BindRenderbuffer(GL_RENDERBUFFER, rtDepth_);
            gl_.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, (GLsizei)surface->width,
                                    (GLsizei)surface->height);
            rtDepthW_ = surface->width;
            rtDepthH_ = surface->height;
        }
        gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface->id, 0);
        gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rtDepth_);
        if (gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            gl_.BindFramebuffer(GL_FRAMEBUFFER, curFbo_);
            return PLATERR_GENERIC;
        }
        curFbo_ = rtFbo_;
        targetW_ = surface->width;
        targetH_ = surface->height;
        // Surface rows must read top first like those of any other texture, so the picture is
        // mirrored while drawing. Viewport, projection, winding and pre-transformed vertices all
        // follow this flag.
        flipY_ = true;
        target_ = surface;
    }
    gl_.BindFramebuffer(GL_FRAMEBUFFER, curFbo_);
    // A new target starts with a viewport over all of it.
    viewport_ = {0, 0, targetW_, targetH_, 0.0f, 1.0f};
    // Winding and the presence of a depth buffer depend on the target, so the fixed states are
    // worked out again.
    statesDirty_ = true;
    return PLAT_OK;
}

PlatResult PlatDeviceGL::SetTexture(uint32_t stage, PlatTexture* texture)
{
    if (stage >= kStages)
        return PLATERR_INVALIDARG;
    // The device does not take ownership. Null is allowed, and ApplyStages then uses the white
    // texel if the stage is active.
    bound_[stage] = texture;
    return PLAT_OK;
}

// Sends the states that depend only on the table and the target, all of them in one go. Those that
// also depend on the vertex format, such as lighting and fog, are handled in Draw.
void PlatDeviceGL::ApplyFixedStates()
{
    const uint32_t* rs = rs_;
    // Testing stays off when the target has no depth buffer, whatever the state says.
    if (rs[PLAT_RS_ZENABLE] && (target_ ? rtDepth_ : depthRb_)) glEnable(GL_DEPTH_TEST); else glDisable(GL_DEPTH_TEST);
    glDepthMask(rs[PLAT_RS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    glDepthFunc(CompareFunc(rs[PLAT_RS_ZFUNC]));
    switch (rs[PLAT_RS_FILLMODE]) {
    case 1: glPolygonMode(GL_FRONT_AND_BACK, GL_POINT); break;
    case 2: glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); break;
    default: glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); break;
    }
    glShadeModel(rs[PLAT_RS_SHADEMODE] == 1 ? GL_FLAT : GL_SMOOTH);
    // Culling is judged by the winding seen on the screen.
    glFrontFace(flipY_ ? GL_CW : GL_CCW);
    switch (rs[PLAT_RS_CULLMODE]) {
    case 1: glDisable(GL_CULL_FACE); break;
    case 2: glEnable(GL_CULL_FACE); glCullFace(GL_BACK); break;   // clockwise triangles go
    default: glEnable(GL_CULL_FACE); glCullFace(GL_FRONT); break; // counter-clockwise triangles go
    }
    if (rs[PLAT_RS_ALPHATESTENABLE]) glEnable(GL_ALPHA_TEST); else glDisable(GL_ALPHA_TEST);
    // The table starts with function 8, always pass, and a stored 0 is treated the same way. Only
    // the low byte of the reference counts, so 128 becomes about 0.502.
    glAlphaFunc(CompareFunc(rs[PLAT_RS_ALPHAFUNC] ? rs[PLAT_RS_ALPHAFUNC] : 8), (rs[PLAT_RS_ALPHAREF] & 255) / 255.0f);
    if (rs[PLAT_RS_ALPHABLENDENABLE]) glEnable(GL_BLEND); else glDisable(GL_BLEND);
    GLenum src = BlendFactor(rs[PLAT_RS_SRCBLEND]), dst = BlendFactor(rs[PLAT_RS_DESTBLEND]);
    // Source values 12 and 13 stand for a pair of factors, so the destination factor chosen
    // separately is overridden.
    if (rs[PLAT_RS_SRCBLEND] == 12) { src = GL_SRC_ALPHA; dst = GL_ONE_MINUS_SRC_ALPHA; }
    if (rs[PLAT_RS_SRCBLEND] == 13) { src = GL_ONE_MINUS_SRC_ALPHA; dst = GL_SRC_ALPHA; }
    glBlendFunc(src, dst);
    if (rs[PLAT_RS_DITHERENABLE]) glEnable(GL_DITHER); else glDisable(GL_DITHER);
    if (rs[PLAT_RS_NORMALIZENORMALS]) glEnable(GL_NORMALIZE); else glDisable(GL_NORMALIZE);
    if (rs[PLAT_RS_ZBIAS]) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glEnable(GL_POLYGON_OFFSET_LINE);
        // A negative offset pulls the surface towards the viewer by that many of the smallest
        // depth steps, so a bias of 8 wins over a coplanar surface drawn with 0.
        glPolygonOffset(0.0f, -(float)rs[PLAT_RS_ZBIAS]);
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_POLYGON_OFFSET_LINE);
    }
    float fogColor[4];
    ArgbToFloats(rs[PLAT_RS_FOGCOLOR], fogColor);
    glFogfv(GL_FOG_COLOR, fogColor);
    float ambient[4];
    ArgbToFloats(rs[PLAT_RS_AMBIENT], ambient);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, rs[PLAT_RS_LOCALVIEWER] ? 1 : 0);
    glDisable(GL_SCISSOR_TEST);
    statesDirty_ = false;
}

// Sends all eight lights under the view matrix alone, because their positions and directions are
// given in world space and OpenGL transforms them as they are set.
void PlatDeviceGL::ApplyLights()
{
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(view_);
    for (uint32_t i = 0; i < kLights; ++i) {
        GLenum id = GL_LIGHT0 + i;
        if (!lightOn_[i]) {
            glDisable(id);
            continue;
        }
        const PlatLight& l = lights_[i];
        float diffuse[4] = {l.diffuse.r, l.diffuse.g, l.diffuse.b, 1.0f};
        float specular[4] = {l.specular.r, l.specular.g, l.specular.b, 1.0f};
        float ambient[4] = {l.ambient.r, l.ambient.g, l.ambient.b, 1.0f};
        glLightfv(id, GL_DIFFUSE, diffuse);
        glLightfv(id, GL_SPECULAR, specular);
        glLightfv(id, GL_AMBIENT, ambient);
        if (l.type == 3) {
            // The device's direction is where the light travels; OpenGL wants the way to the light.
            float pos[4] = {-l.direction[0], -l.direction[1], -l.direction[2], 0.0f};
            glLightfv(id, GL_POSITION, pos);
            glLightf(id, GL_CONSTANT_ATTENUATION, 1.0f);
            glLightf(id, GL_LINEAR_ATTENUATION, 0.0f);
            glLightf(id, GL_QUADRATIC_ATTENUATION, 0.0f);
            // 180 is OpenGL's special value for a light without a cone. It has to be set because
            // this light number may have been a spot before.
            glLightf(id, GL_SPOT_CUTOFF, 180.0f);
        } else {
            float pos[4] = {l.position[0], l.position[1], l.position[2], 1.0f};
            glLightfv(id, GL_POSITION, pos);
            float a0 = l.attenuation0, a1 = l.attenuation1, a2 = l.attenuation2;
            // OpenGL divides by the sum of the attenuation terms. Three zeros would divide by
            // zero, so they become a constant 1, which means no falloff.
            if (a0 == 0 && a1 == 0 && a2 == 0)
                a0 = 1.0f;
            glLightf(id, GL_CONSTANT_ATTENUATION, a0);
            glLightf(id, GL_LINEAR_ATTENUATION, a1);
            glLightf(id, GL_QUADRATIC_ATTENUATION, a2);
            if (l.type == 2) {
                glLightfv(id, GL_SPOT_DIRECTION, l.direction);
                // The angle covers the full cone in radians, while OpenGL wants half of it in
                // degrees: 1.0472 becomes 30.
                float cutoff = l.phi * 0.5f * 57.29578f;
                // Apart from 180, OpenGL accepts only cutoffs of 0 to 90 and rejects others with
                // an error, which would leave the old cutoff in force.
                glLightf(id, GL_SPOT_CUTOFF, cutoff > 90.0f ? 90.0f : (cutoff < 0.0f ? 0.0f : cutoff));
                glLightf(id, GL_SPOT_EXPONENT, l.falloff > 0 ? l.falloff : 0.0f);
            } else {
                glLightf(id, GL_SPOT_CUTOFF, 180.0f);
            }
        }
        glEnable(id);
    }
    lightsDirty_ = false;
}

// Translates the stage table into one combiner per texture unit, plus the source of its
// coordinates. It must run after the draw's vertices are placed, because the coordinate pointers
// are built from vbase_ and vstride_.
void PlatDeviceGL::ApplyStages(uint32_t format)
{
    uint32_t texSets = (format & PLAT_FVF_TEXCOUNT_MASK) >> PLAT_FVF_TEXCOUNT_SHIFT;
    float factor[4];
    ArgbToFloats(rs_[PLAT_RS_TEXTUREFACTOR], factor);
    bool off = false;
    for (uint32_t s = 0; s < kStages; ++s) {
        gl_.ActiveTexture(GL_TEXTURE0 + s);
        gl_.ClientActiveTexture(GL_TEXTURE0 + s);
        const uint32_t* t = tss_[s];
        if (off || t[PLAT_TSS_COLOROP] == PLAT_TOP_DISABLE) {
            // A disabled stage ends the cascade: it and every higher one are off.
            off = true;
            glDisable(GL_TEXTURE_2D);
            glDisable(GL_TEXTURE_GEN_S);
            glDisable(GL_TEXTURE_GEN_T);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            continue;
        }
        // OpenGL skips the combiner of a unit without an enabled texture, so texturing is on even
        // for stages that only mix colours.
        glEnable(GL_TEXTURE_2D);
        bool live = Live(bound_[s]);
        // White stands in for a missing texture: multiplying by it leaves the other argument
        // unchanged.
        glBindTexture(GL_TEXTURE_2D, live ? bound_[s]->id : white_);
        if (live) {
            // Filters and wrapping belong to the OpenGL texture, not to the unit, so they are set
            // again on each use. Only filters without mipmaps are chosen, as just level 0 is
            // uploaded.
            GLenum mag = t[PLAT_TSS_MAGFILTER] == PLAT_TFILTER_POINT ? GL_NEAREST : GL_LINEAR;
            GLenum min = t[PLAT_TSS_MINFILTER] == PLAT_TFILTER_POINT ? GL_NEAREST : GL_LINEAR;
            GLenum wrap = GL_REPEAT;
            if (t[PLAT_TSS_ADDRESS] == PLAT_TADDRESS_CLAMP) wrap = GL_CLAMP_TO_EDGE;
            else if (t[PLAT_TSS_ADDRESS] == PLAT_TADDRESS_MIRROR) wrap = GL_MIRRORED_REPEAT;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, (GLint)mag);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, (GLint)min);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (GLint)wrap);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, (GLint)wrap);
        }
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
        // The first round sets up the colour combiner and the second one the alpha combiner, each
        // from its own operation and arguments.
        for (int alpha = 0; alpha < 2; ++alpha) {
            uint32_t op = t[alpha ? PLAT_TSS_ALPHAOP : PLAT_TSS_COLOROP];
            uint32_t a1 = t[alpha ? PLAT_TSS_ALPHAARG1 : PLAT_TSS_COLORARG1];
            uint32_t a2 = t[alpha ? PLAT_TSS_ALPHAARG2 : PLAT_TSS_COLORARG2];
            // Modulate serves plain modulation, the two scaled forms and any operation not listed
            // below.
            GLenum combine = GL_MODULATE;
            float scale = 1.0f;
            switch (op) {
            // Only the alpha round gets here, since a disabled colour operation has already ended
            // the cascade. The alpha of the stage before is passed on.
            case PLAT_TOP_DISABLE: combine = GL_REPLACE; a1 = PLAT_TA_CURRENT; break;
            case PLAT_TOP_SELECTARG1: combine = GL_REPLACE; break;
            // Replacing reads argument 0 only, so the second argument is moved into its place.
            case PLAT_TOP_SELECTARG2: combine = GL_REPLACE; a1 = a2; break;
            case PLAT_TOP_MODULATE2X: scale = 2.0f; break;
            case PLAT_TOP_MODULATE4X: scale = 4.0f; break;
            case PLAT_TOP_ADD: combine = GL_ADD; break;
            case PLAT_TOP_ADDSIGNED: combine = GL_ADD_SIGNED; break;
            case PLAT_TOP_ADDSIGNED2X: combine = GL_ADD_SIGNED; scale = 2.0f; break;
            case PLAT_TOP_SUBTRACT: combine = GL_SUBTRACT; break;
            default: break;
            }
            GLenum src0, opd0, src1, opd1;
            CombinerArg(a1, alpha != 0, &src0, &opd0);
            CombinerArg(a2, alpha != 0, &src1, &opd1);
            glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB, (GLint)combine);
            glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_SOURCE0_ALPHA : GL_SOURCE0_RGB, (GLint)src0);
            glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB, (GLint)opd0);
            glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_SOURCE1_ALPHA : GL_SOURCE1_RGB, (GLint)src1);
            glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB, (GLint)opd1);
            // Sent even when it is 1, because a doubled stage from an earlier draw would otherwise
            // stay in force.
            glTexEnvf(GL_TEXTURE_ENV, alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE, scale);
        }
        // Texture coordinates: a set of the vertex or generated in camera space.
        uint32_t index = t[PLAT_TSS_TEXCOORDINDEX];
        // The value holds two things: the low 16 bits pick a coordinate set and the two bits above
        // them ask for generated coordinates. With 0x20001 the coordinates come from the
        // camera-space position and the set number is not used.
        uint32_t gen = index & 0x30000;
        uint32_t set = index & 0xFFFF;
        if (gen) {
            GLint mode = gen == PLAT_TSS_TCI_CAMERASPACENORMAL ? GL_NORMAL_MAP
                         : gen == PLAT_TSS_TCI_CAMERASPACEPOSITION ? GL_EYE_LINEAR
                                                                   : GL_REFLECTION_MAP;
            glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, mode);
            glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, mode);
            glEnable(GL_TEXTURE_GEN_S);
            glEnable(GL_TEXTURE_GEN_T);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        } else {
            glDisable(GL_TEXTURE_GEN_S);
            glDisable(GL_TEXTURE_GEN_T);
            if (set < texSets) {
                glEnableClientState(GL_TEXTURE_COORD_ARRAY);
                // Set 1 starts 40 + 8 = 48 bytes into each vertex.
                glTexCoordPointer(2, GL_FLOAT, (GLsizei)vstride_, VertexAt(kVertexFixed + 8 * set));
            } else {
                glDisableClientState(GL_TEXTURE_COORD_ARRAY);
                // The stage asks for a set the vertices do not have, so every vertex gets the
                // coordinate (0, 0).
                glMultiTexCoord2f(GL_TEXTURE0 + s, 0.0f, 0.0f);
            }
        }
    }
    // Uploads bind to whichever unit is active, so unit 0 is left selected. Its binding is renewed
    // at the next draw.
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.ClientActiveTexture(GL_TEXTURE0);
}

// Unpacks tightly packed source vertices into the GLVertex layout. The destination may be mapped
// write-only memory, so its fields are written and not read back. A missing normal is left
// unwritten, because Draw then switches the normal array off.
void PlatDeviceGL::Convert(uint32_t format, const uint8_t* src, uint32_t count, uint8_t* dst)
{
    const uint32_t stride = PlatVertexSize(format);
    const uint32_t texSets = (format & PLAT_FVF_TEXCOUNT_MASK) >> PLAT_FVF_TEXCOUNT_SHIFT;
    const bool rhw = (format & PLAT_FVF_POSITION_MASK) == PLAT_FVF_XYZRHW;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = src + (size_t)i * stride;
        GLVertex& v = *(GLVertex*)(dst + (size_t)i * vstride_);
        float f[4];
        if (rhw) {
            memcpy(f, p, 16);
            p += 16;
            // The fourth value is the reciprocal of w. Zero or a negative number cannot be
            // inverted usefully, so w becomes 1.
            float w = f[3] > 0.0f ? 1.0f / f[3] : 1.0f;
            // Pixel centres lie on integer coordinates.
            float nx = (f[0] + 0.5f) * 2.0f / (float)targetW_ - 1.0f;
            // Screen rows count downwards and OpenGL's y upwards, hence the subtraction from 1; a
            // mirrored target turns it round again.
            float ny = 1.0f - (f[1] + 0.5f) * 2.0f / (float)targetH_;
            if (flipY_)
                ny = -ny;
            float nz = f[2] * 2.0f - 1.0f;
            // OpenGL will divide by w, so the position is multiplied by it here. The vertex lands
            // where it was, and textures are still interpolated in perspective.
            v.pos[0] = nx * w;
            v.pos[1] = ny * w;
            v.pos[2] = nz * w;
            v.pos[3] = w;
        } else {
            memcpy(v.pos, p, 12);
            v.pos[3] = 1.0f;
            p += 12;
        }
        if (format & PLAT_FVF_NORMAL) {
            memcpy(v.normal, p, 12);
            p += 12;
        }
        // Values for colours the format lacks: opaque white, and black specular whose alpha of 255
        // means no fog.
        uint32_t c = 0xFFFFFFFFu, s = 0xFF000000u;
        if (format & PLAT_FVF_DIFFUSE) {
            memcpy(&c, p, 4);
            p += 4;
        }
        if (format & PLAT_FVF_SPECULAR) {
            memcpy(&s, p, 4);
            p += 4;
        } else {
            s = 0xFF000000u;
        }
        v.color[0] = (uint8_t)(c >> 16);
        v.color[1] = (uint8_t)(c >> 8);
        v.color[2] = (uint8_t)c;
        v.color[3] = (uint8_t)(c >> 24);
        v.specular[0] = (uint8_t)(s >> 16);
        v.specular[1] = (uint8_t)(s >> 8);
        v.specular[2] = (uint8_t)s;
        v.specular[3] = (uint8_t)(s >> 24);
        // The fog factor is the specular alpha; OpenGL's linear fog over 0..1 takes 1 - factor.
        v.fog = 1.0f - (float)(s >> 24) / 255.0f;
        for (uint32_t t = 0; t < texSets && t < 8; ++t) {
            memcpy(v.tex[t], p, 8);
            p += 8;
        }
    }
}

// Leaves the current segment behind a fence and enters the next one, waiting if the graphics
// processor still reads it. Draw calls this before issuing its own draw, so the fence comes after
// every draw that used the segment.
void PlatDeviceGL::NextStreamSegment()
{
    if (segmentDone_[streamSeg_])
        gl_.DeleteSync(segmentDone_[streamSeg_]);
    segmentDone_[streamSeg_] = gl_.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    streamSeg_ = (streamSeg_ + 1) % kStreamSegments;
    // Positions count over the whole buffer, so segment 3 starts at 6 MiB; after it the count
    // returns to segment 0.
    streamPos_ = streamSeg_ * kSegmentBytes;
    if (GLsync done = segmentDone_[streamSeg_]) {
        GLenum r;
        // Waits in steps of 100 ms until the fence is reached or the wait fails. The flush bit
        // matters: a fence still sitting in the command queue might otherwise not be reached at
        // all.
        do
            r = gl_.ClientWaitSync(done, GL_SYNC_FLUSH_COMMANDS_BIT, 100000000ull);
        while (r == GL_TIMEOUT_EXPIRED);
        gl_.DeleteSync(done);
        segmentDone_[streamSeg_] = nullptr;
    }
}

// The common path of all four draw calls. It checks the input, places the converted vertices in
// the stream or in scratch_, brings OpenGL's state up to date, points the arrays at the vertices
// and draws. The checks come first so that a refused draw changes no state.
PlatResult PlatDeviceGL::Draw(uint32_t kind, uint32_t format, const uint8_t* vertices, uint32_t vertexCount,
                              const uint16_t* indices, uint32_t indexCount)
{
    if (!context_)
        return PLATERR_GENERIC;
    GLenum mode = PrimitiveMode(kind);
    if (mode == (GLenum)~0u)
        return PLATERR_INVALIDARG;
    if (PlatVertexSize(format) == 0)
        return PLATERR_INVALIDVERTEXTYPE;
    // Drawing nothing counts as success, even with a null pointer. A null pointer with vertices to
    // draw, or too many of them, is an error.
    if (!vertices || vertexCount == 0 || vertexCount > kMaxVertices)
        return vertexCount == 0 ? PLAT_OK : PLATERR_INVALIDARG;
    if (indices) {
        if (indexCount == 0)
            return PLAT_OK;
        // An index past the vertices given would read outside them.
        for (uint32_t i = 0; i < indexCount; ++i)
            if (indices[i] >= vertexCount)
                return PLATERR_INVALIDARG;
    }
    gl_.BindFramebuffer(GL_FRAMEBUFFER, curFbo_);
    {
        const uint32_t texSets = (format & PLAT_FVF_TEXCOUNT_MASK) >> PLAT_FVF_TEXCOUNT_SHIFT;
        // Set before Convert and before any array pointer, since both step through the vertices by
        // this width.
        vstride_ = kVertexFixed + 8 * std::min(texSets, 8u);
    }
    // The vertices are converted straight into the stream buffer, the
    // indices written after them; a draw larger than a segment is drawn
    // from client memory.
    const size_t vertexBytes = (size_t)vertexCount * vstride_;
    const size_t indexBytes = indices ? (size_t)indexCount * 2 : 0;
    // The vertex part is rounded up to 16 bytes so that the indices start aligned. Three vertices
    // without texture sets take 120 bytes, rounded to 128, and three indices bring the draw to
    // 134.
    const size_t drawBytes = ((vertexBytes + 15) & ~(size_t)15) + indexBytes;
    const uint8_t* indexBase = (const uint8_t*)indices;
    bool streamed = false;
    if (stream_ && drawBytes <= kSegmentBytes) {
        gl_.BindBuffer(GL_ARRAY_BUFFER, stream_);
        // A draw must not cross into the next segment, because each fence guards one segment only.
        if (streamPos_ + drawBytes > (streamSeg_ + 1) * kSegmentBytes)
            NextStreamSegment();
        // No draw still to run reads the part written now.
        auto* dst = (uint8_t*)gl_.MapBufferRange(GL_ARRAY_BUFFER, (GLintptr)streamPos_, (GLsizeiptr)drawBytes,
                                                 GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
        if (dst) {
            Convert(format, vertices, vertexCount, dst);
            // Gives the rounded end of the vertices again, 134 - 6 = 128 in the example above.
            const size_t indexAt = drawBytes - indexBytes;
            if (indices)
                memcpy(dst + indexAt, indices, indexBytes);
            // The buffer must be unmapped before it is drawn from, and a false result means that
            // its contents are gone.
            if (gl_.UnmapBuffer(GL_ARRAY_BUFFER)) {
                // With a buffer bound, OpenGL takes array pointers as offsets into it, so the
                // position is stored as if it were an address.
                vbase_ = (const uint8_t*)(uintptr_t)streamPos_;
                indexBase = (const uint8_t*)(uintptr_t)(streamPos_ + indexAt);
                gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices ? stream_ : 0);
                // Keeps the next draw's start a multiple of 16.
                streamPos_ += (drawBytes + 15) & ~(size_t)15;
                streamed = true;
            } else {
                // The contents were lost: the draw is made from client memory.
                NextStreamSegment();
            }
        }
        if (!streamed)
            gl_.BindBuffer(GL_ARRAY_BUFFER, 0);
    }
    if (!streamed) {
        if (stream_)
            gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        scratch_.resize(vertexBytes);
        Convert(format, vertices, vertexCount, scratch_.data());
        vbase_ = scratch_.data();
        indexBase = (const uint8_t*)indices;
    }
    if (statesDirty_)
        ApplyFixedStates();

    const bool rhw = (format & PLAT_FVF_POSITION_MASK) == PLAT_FVF_XYZRHW;
    const bool hasNormal = (format & PLAT_FVF_NORMAL) != 0;
    const bool hasDiffuse = (format & PLAT_FVF_DIFFUSE) != 0;
    const bool hasSpecular = (format & PLAT_FVF_SPECULAR) != 0;
    // Pre-transformed vertices bring finished colours, so they are not lit even when the lighting
    // state is on.
    const bool lighting = rs_[PLAT_RS_LIGHTING] && !rhw;

    // Viewport and depth range.
    if (rhw) {
        // Convert has already worked out positions against the whole target, so the caller's
        // viewport must not move them a second time.
        glViewport(0, 0, (GLsizei)targetW_, (GLsizei)targetH_);
        glDepthRange(0.0, 1.0);
    } else {
        // Turns the distance from the top into one from the bottom: 100 rows at the top of a
        // 480-row target start at 380. A mirrored target needs no conversion.
        const GLint vy = flipY_ ? (GLint)viewport_.y : (GLint)(targetH_ - viewport_.y - viewport_.height);
        glViewport((GLint)viewport_.x, vy, (GLsizei)viewport_.width, (GLsizei)viewport_.height);
        glDepthRange(viewport_.minZ, viewport_.maxZ);
    }

    // Lights are placed in world space: loaded under the view matrix.
    if (lighting && lightsDirty_)
        ApplyLights();

    glMatrixMode(GL_PROJECTION);
    if (rhw) {
        glLoadIdentity();
    } else {
        // Device clip z runs over [0, w]; OpenGL's over [-w, w].
        static const float kDepthFix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, -1, 1};
        static const float kFlipY[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // OpenGL applies the matrix multiplied last to the vertex first, so a vertex meets the
        // projection, then the depth change, then the flip.
        glLoadMatrixf(flipY_ ? kFlipY : kIdentity);
        glMultMatrixf(kDepthFix);
        glMultMatrixf(proj_);
    }
    glMatrixMode(GL_MODELVIEW);
    if (rhw) {
        glLoadIdentity();
    } else {
        // In the same way, a vertex is moved by the world matrix first and by the view matrix
        // after it.
        glLoadMatrixf(view_);
        glMultMatrixf(world_);
    }

    // Lighting, material and its colour sources.
    if (lighting) {
        glEnable(GL_LIGHTING);
        // A copy, so that taking out the specular colour does not change what GetMaterial returns.
        PlatMaterial m = material_;
        if (!rs_[PLAT_RS_SPECULARENABLE])
            m.specular = {0, 0, 0, 0};
        float d[4] = {m.diffuse.r, m.diffuse.g, m.diffuse.b, m.diffuse.a};
        float a[4] = {m.ambient.r, m.ambient.g, m.ambient.b, m.ambient.a};
        float s[4] = {m.specular.r, m.specular.g, m.specular.b, m.specular.a};
        float e[4] = {m.emissive.r, m.emissive.g, m.emissive.b, 0.0f};
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, d);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, a);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, s);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, e);
        // OpenGL accepts a shininess of 0 to 128 and raises an error beyond that.
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m.power < 0 ? 0.0f : (m.power > 128 ? 128.0f : m.power));
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
        // A source value of 1 takes the material colour from the vertex's diffuse colour. That
        // needs the vertex-colour state as well as a format that carries the colour.
        bool vertexColor = rs_[PLAT_RS_COLORVERTEX] && hasDiffuse;
        bool diffuseFromVertex = vertexColor && rs_[PLAT_RS_DIFFUSEMATERIALSOURCE] == 1;
        bool ambientFromVertex = vertexColor && rs_[PLAT_RS_AMBIENTMATERIALSOURCE] == 1;
        bool emissiveFromVertex = vertexColor && rs_[PLAT_RS_EMISSIVEMATERIALSOURCE] == 1;
        // OpenGL lets the vertex colour drive one setting at a time, so the cases are tried in
        // order, starting with the combined one. The setting is chosen before enabling, because
        // enabling copies the current colour into it at once.
        if (diffuseFromVertex && ambientFromVertex) {
            glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
            glEnable(GL_COLOR_MATERIAL);
        } else if (diffuseFromVertex) {
            glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
            glEnable(GL_COLOR_MATERIAL);
        } else if (ambientFromVertex) {
            glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT);
            glEnable(GL_COLOR_MATERIAL);
        } else if (emissiveFromVertex) {
            glColorMaterial(GL_FRONT_AND_BACK, GL_EMISSION);
            glEnable(GL_COLOR_MATERIAL);
        } else {
            // The colour array is always on and would overwrite the material if this stayed
            // enabled.
            glDisable(GL_COLOR_MATERIAL);
        }
        glDisable(GL_COLOR_SUM);
    } else {
        glDisable(GL_LIGHTING);
        glDisable(GL_COLOR_MATERIAL);
        // Without lighting, the vertex's specular colour is added after texturing, provided the
        // state asks for it and the format has one.
        if (rs_[PLAT_RS_SPECULARENABLE] && hasSpecular) glEnable(GL_COLOR_SUM); else glDisable(GL_COLOR_SUM);
    }

    // Fog: a distance formula when one is chosen, else the specular alpha.
    if (rs_[PLAT_RS_FOGENABLE]) {
        uint32_t table = rs_[PLAT_RS_FOGTABLEMODE];
        uint32_t vertex = rs_[PLAT_RS_FOGVERTEXMODE];
        // A table formula takes precedence over a vertex formula. Pre-transformed vertices ignore
        // the vertex formula and use their specular alpha.
        uint32_t formula = table ? table : (rhw ? 0 : vertex);
        glEnable(GL_FOG);
        if (formula) {
            glFogi(GL_FOG_COORD_SRC, GL_FRAGMENT_DEPTH);
            glFogi(GL_FOG_MODE, formula == 1 ? GL_EXP : formula == 2 ? GL_EXP2 : GL_LINEAR);
            glFogf(GL_FOG_START, FloatBits(rs_[PLAT_RS_FOGSTART]));
            glFogf(GL_FOG_END, FloatBits(rs_[PLAT_RS_FOGEND]));
            glFogf(GL_FOG_DENSITY, FloatBits(rs_[PLAT_RS_FOGDENSITY]));
        } else {
            // The factor is taken from each vertex. With a linear range of 0 to 1, OpenGL computes
            // 1 minus the coordinate, so an alpha of 64 comes back as a factor of about 0.25.
            glFogi(GL_FOG_COORD_SRC, GL_FOG_COORD);
            glFogi(GL_FOG_MODE, GL_LINEAR);
            glFogf(GL_FOG_START, 0.0f);
            glFogf(GL_FOG_END, 1.0f);
        }
    } else {
        glDisable(GL_FOG);
    }

    // Vertex arrays.
    const GLsizei vs = (GLsizei)vstride_;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(4, GL_FLOAT, vs, VertexAt(offsetof(GLVertex, pos)));
    if (hasNormal) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, vs, VertexAt(offsetof(GLVertex, normal)));
    } else {
        // Without normals only ambient and emissive light reach the vertex.
        glDisableClientState(GL_NORMAL_ARRAY);
        // A zero normal makes every angle term zero, so diffuse light adds nothing.
        glNormal3f(0.0f, 0.0f, 0.0f);
    }
    // On for every draw, since Convert writes white when the format has no diffuse colour.
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, vs, VertexAt(offsetof(GLVertex, color)));
    glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
    gl_.SecondaryColorPointer(3, GL_UNSIGNED_BYTE, vs, VertexAt(offsetof(GLVertex, specular)));
    glEnableClientState(GL_FOG_COORD_ARRAY);
    gl_.FogCoordPointer(GL_FLOAT, vs, VertexAt(offsetof(GLVertex, fog)));
    ApplyStages(format);

    // indexBase is an offset into the bound stream or the caller's own pointer, matching whatever
    // is bound for indices.
    if (indices)
        glDrawElements(mode, (GLsizei)indexCount, GL_UNSIGNED_SHORT, indexBase);
    else
        glDrawArrays(mode, 0, (GLsizei)vertexCount);
    if (mode == GL_LINES || mode == GL_LINE_STRIP) {
        // The line ends' indices are the caller's memory.
        if (streamed)
            gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        DrawLineEnds(mode, vertexCount, indices, indexCount);
    }
    // Array pointers given from client memory elsewhere must not be read as offsets into the
    // stream.
    if (streamed)
        gl_.BindBuffer(GL_ARRAY_BUFFER, 0);
    return PLAT_OK;
}

// The device we stand in for draws the first pixel of every line and, while
// the last-pixel state is on, the last pixel of each line (of a strip: of the
// last line). OpenGL's diamond-exit rule leaves out last pixels and can leave
// out a first pixel that sits on a pixel centre (a strip's corners), so those
// vertices are drawn again as points.
void PlatDeviceGL::DrawLineEnds(GLenum mode, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount)
{
    // Runs while Draw's arrays and states are still set, so the points get the same colours,
    // textures and fog as the lines.
    const uint32_t count = indices ? indexCount : vertexCount;
    if (count < 2)
        return;
    const bool last = rs_[PLAT_RS_LASTPIXEL] != 0;
    std::vector<uint32_t> ends;
    for (uint32_t i = 0; i < count; ++i) {
        // In a line list every odd vertex ends a line. In a strip only the very last vertex counts
        // as an end.
        const bool lineEnd = mode == GL_LINES ? (i & 1) != 0 : i == count - 1;
        // i | 1 is the second vertex of the pair. With 5 vertices, i = 4 looks for vertex 5, which
        // does not exist.
        if (mode == GL_LINES && (i | 1) >= count)
            break;  // an odd vertex out forms no line
        // With the last-pixel state off, a list of 4 vertices gives points 0 and 2, and a strip of
        // 4 gives 0, 1 and 2.
        if (!lineEnd || last)
            ends.push_back(indices ? indices[i] : i);
    }
    // The indices are 32 bits wide because a draw without indices can have more than 65,536
    // vertices.
    glDrawElements(GL_POINTS, (GLsizei)ends.size(), GL_UNSIGNED_INT, ends.data());
}

PlatResult PlatDeviceGL::DrawPrimitive(uint32_t kind, uint32_t format, const void* vertices, uint32_t vertexCount,
                                       uint32_t)
{
    return Draw(kind, format, (const uint8_t*)vertices, vertexCount, nullptr, 0);
}

PlatResult PlatDeviceGL::DrawIndexedPrimitive(uint32_t kind, uint32_t format, const void* vertices,
                                              uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                              uint32_t)
{
    // Draw takes null indices to mean drawing without indices, so a missing list has to be caught
    // here.
    if (!indices)
        return PLATERR_INVALIDARG;
    return Draw(kind, format, (const uint8_t*)vertices, vertexCount, indices, indexCount);
}

PlatResult PlatDeviceGL::CreateVertexBuffer(uint32_t caps, uint32_t format, uint32_t vertexCount,
                                            PlatVertexBuffer** out)
{
    *out = nullptr;
    // The buffer itself is plain memory; a device is required all the same.
    if (!context_)
        return PLATERR_GENERIC;
    return PlatVertexBufferCreate(caps, format, vertexCount, kMaxVertices, out);
}

void PlatDeviceGL::ReleaseVertexBuffer(PlatVertexBuffer* buffer)
{
    // No OpenGL call is involved in releasing, locking, unlocking or optimizing, so these work
    // without a context too.
    PlatVertexBufferRelease(buffer);
}

PlatResult PlatDeviceGL::LockVertexBuffer(PlatVertexBuffer* buffer, uint32_t, void** data, uint32_t* size)
{
    return PlatVertexBufferLock(buffer, data, size);
}

PlatResult PlatDeviceGL::UnlockVertexBuffer(PlatVertexBuffer* buffer)
{
    return PlatVertexBufferUnlock(buffer);
}

PlatResult PlatDeviceGL::OptimizeVertexBuffer(PlatVertexBuffer* buffer)
{
    return PlatVertexBufferOptimize(buffer);
}

PlatResult PlatDeviceGL::DrawPrimitiveVB(uint32_t kind, PlatVertexBuffer* buffer, uint32_t first, uint32_t count,
                                         uint32_t)
{
    // A locked buffer may be half written, so it cannot be drawn. The sum is made in 64 bits to
    // keep a large first value from wrapping past the test.
    if (!buffer || buffer->locked || (uint64_t)first + count > buffer->count)
        return PLATERR_INVALIDARG;
    // The draw starts at a byte offset: vertex 10 of a 32-byte format lies 320 bytes in.
    return Draw(kind, buffer->format, buffer->data + (size_t)first * buffer->stride, count, nullptr, 0);
}

PlatResult PlatDeviceGL::DrawIndexedPrimitiveVB(uint32_t kind, PlatVertexBuffer* buffer, uint32_t first,
                                                uint32_t count, const uint16_t* indices, uint32_t indexCount,
                                                uint32_t)
{
    if (!buffer || !indices || buffer->locked || (uint64_t)first + count > buffer->count)
        return PLATERR_INVALIDARG;
    // The vertex pointer is moved forward, so indices count from first: index 0 means vertex
    // first, and each index must be below count.
    return Draw(kind, buffer->format, buffer->data + (size_t)first * buffer->stride, count, indices, indexCount);
}

}  // namespace

PlatDevice* PlatGetGLDevice()
{
    // Constructed on the first call and kept until the process ends. It holds no context until
    // CreateDevice succeeds.
    static PlatDeviceGL device;
    return &device;
}
