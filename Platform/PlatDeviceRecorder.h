// A recording stand-in for the graphics device: every call is kept as one
// line of text ("SetRenderState 22 2"), states are remembered so that reads
// answer like a device, and the machine it pretends to be (drivers, display
// modes, depth formats, lost surfaces) can be set up by the test.
#pragma once
#include "Platform/PlatDevice.h"

#include <string>
#include <vector>

class PlatDeviceRecorder : public PlatDevice {
public:
    PlatDeviceRecorder();
    ~PlatDeviceRecorder() override;

    // The pretended machine.
    std::vector<PlatDriverInfo> drivers;
    std::vector<PlatZBufferFormat> zFormats;
    PlatDisplayMode desktop{1280, 1024, 32};
    uint32_t vendorId = 0x1AF4, deviceId = 0x0001;
    uint32_t lost = 0;                // surfaces report themselves lost until restored
    uint32_t presentLost = 0;         // the next presents report a lost surface
    PlatResult createResult = PLAT_OK;
    PlatResult vbCreateResult = PLAT_OK;
    uint32_t recordTextureStages = 1;
    // Texture formats offered (the standard five unless a test changes them),
    // the back buffer's format, and the frame that back-buffer blits read
    // (0xRRGGBBAA words, top row first, created.width x created.height; zero
    // when empty).
    std::vector<PlatPixelFormat> textureFormats;
    PlatPixelFormat backBufferFormat{};
    std::vector<uint32_t> frame;
    PlatTexture* renderTarget = nullptr;
    uint32_t liveSurfaces = 0;

    // What was sent.
    std::vector<std::string> calls;
    uint32_t renderStates[PLAT_RS_COUNT] = {};
    uint32_t stageStates[8][PLAT_TSS_COUNT] = {};
    PlatTexture* boundTextures[8] = {};
    float transforms[4][16] = {};
    PlatViewport viewport{};
    PlatMaterial material{};
    PlatLight lights[16] = {};
    bool lightEnabled[16] = {};
    uint16_t gamma[3][256] = {};
    uint32_t gammaSet = 0;
    PlatDeviceCreate created{};
    bool hasDevice = false;
    uint32_t liveVertexBuffers = 0;

    void ClearCalls() { calls.clear(); }
    // Number of recorded lines starting with the prefix.
    size_t Count(const std::string& prefix) const;
    // Recorded lines starting with the prefix, in order.
    std::vector<std::string> Matching(const std::string& prefix) const;
    // The contents of a vertex buffer (for checks after a restore).
    std::vector<uint8_t> BufferBytes(PlatVertexBuffer* buffer) const;

    // A default machine: one primary driver, one hardware device with
    // transform and lighting, every size of the display-mode table at 16 and
    // 32 bits, 8 lights.
    static PlatDriverInfo DefaultDriver();

    uint32_t EnumDrivers(PlatDriverInfo* out, uint32_t max) override;
    PlatResult GetDesktopMode(PlatDisplayMode* out) override;
    uint32_t EnumZBufferFormats(uint32_t driver, uint32_t device, PlatZBufferFormat* out, uint32_t max) override;
    PlatResult CreateDevice(const PlatDeviceCreate& create) override;
    void ReleaseDevice() override;
    bool HasDevice() const override { return hasDevice; }
    PlatResult GetDeviceIdentifier(uint32_t* vendor, uint32_t* device, char* description, uint32_t size) override;
    bool IsSurfaceLost() override;
    PlatResult RestoreSurfaces() override;
    PlatResult TestCooperativeLevel() override;
    PlatResult BeginScene() override;
    PlatResult EndScene() override;
    PlatResult Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) override;
    PlatResult Present(int32_t left, int32_t top) override;
    PlatResult SetGammaRamp(const uint16_t* red, const uint16_t* green, const uint16_t* blue) override;
    PlatResult GetDC(void** dc) override;
    PlatResult ReleaseDC(void* dc) override;
    PlatResult FlipToGDISurface() override;
    PlatResult ReadPixels(uint32_t* out, uint32_t width, uint32_t height) override;
    PlatResult SetRenderState(uint32_t state, uint32_t value) override;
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
    uint32_t EnumTextureFormats(PlatPixelFormat* out, uint32_t max) override;
    void GetBackBufferFormat(PlatPixelFormat* out) override;
    PlatTexture* CreateSurface(uint32_t width, uint32_t height, const PlatPixelFormat& format,
                               uint32_t flags) override;
    PlatTexture* GetCubeFace(PlatTexture* cube, uint32_t face) override;
    PlatResult LockSurface(PlatTexture* surface, void** bits, uint32_t* pitch, uint32_t* size) override;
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
    void Log(const char* format, ...);
    uint32_t nextTextureId_ = 1;
};
