/*
 * Stands in for a display device without drawing anything: many calls append one formatted text
 * line to the calls list, and setters also keep the value they were given so it can be inspected
 * afterwards. Surfaces and vertex buffers are real objects in system memory, handled by the shared
 * PlatSurface and PlatVertexBuffer helpers, so locking and converting them works on actual bytes.
 * Fields such as createResult, vbCreateResult, lost and presentLost steer what the calls return,
 * which lets failure paths be exercised. CreateDevice resets the state arrays and sets the size
 * that BltFromBackBuffer later uses to read frame. Textures and surfaces draw their ids from one
 * counter, while liveSurfaces and liveVertexBuffers go up on creation and down on release.
 */
#include "Platform/PlatDeviceRecorder.h"

#include "Platform/PlatDeviceObjects.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

PlatDeviceRecorder::PlatDeviceRecorder()
{
    drivers.push_back(DefaultDriver());
    zFormats = {{16, 0}, {24, 0}, {32, 0}, {24, 8}};
}

PlatDeviceRecorder::~PlatDeviceRecorder() = default;

PlatDriverInfo PlatDeviceRecorder::DefaultDriver()
{
    // Each of the 19 sizes is listed once at 32 bits and then once at 16, so modeCount ends at 38.
    // The fill loop has no bound of its own, so the modes array must have room for twice the
    // number of sizes here.
    static const uint32_t kSizes[][2] = {{320, 200}, {320, 240}, {320, 400}, {400, 256}, {400, 300},
                                         {480, 360}, {512, 384}, {640, 350}, {640, 400}, {640, 480},
                                         {800, 600}, {856, 480}, {960, 720}, {1024, 768}, {1152, 864},
                                         {1280, 960}, {1280, 1024}, {1600, 900}, {1600, 1200}};
    PlatDriverInfo d;
    // Zeroing first matters: modeCount is used as the running index below, and every capability
    // not set explicitly has to read as 0.
    memset(&d, 0, sizeof d);
    snprintf(d.description, sizeof d.description, "Recording display");
    d.primary = 1;
    d.canRenderWindowed = 1;
    d.primaryGamma = 1;
    for (uint32_t bits : {32u, 16u})
        for (auto& s : kSizes)
            d.modes[d.modeCount++] = {s[0], s[1], bits};
    d.deviceCount = 1;
    PlatDevice3DInfo& dev = d.devices[0];
    snprintf(dev.name, sizeof dev.name, "Recording T&L device");
    snprintf(dev.description, sizeof dev.description, "Recording T&L device");
    dev.hwRasterization = 1;
    dev.hwTransformAndLight = 1;
    dev.renderBitDepths = PLAT_DDBD_16 | PLAT_DDBD_32;
    dev.maxActiveLights = 8;
    dev.triangleZBias = 1;
    dev.lineZBias = 1;
    dev.cubeMaps = 1;
    dev.tnlHal = 1;
    return d;
}

void PlatDeviceRecorder::Log(const char* format, ...)
{
    // An entry holds at most 255 characters; vsnprintf cuts off anything longer and still
    // terminates the string.
    char line[256];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    calls.emplace_back(line);
}

// Compares only the start of each entry, so "SetTexture" also counts the "SetTextureStageState"
// lines; "SetTexture " with a trailing space does not. An entry shorter than the prefix never
// matches, and an empty prefix counts everything.
size_t PlatDeviceRecorder::Count(const std::string& prefix) const
{
    size_t n = 0;
    for (auto& c : calls)
        if (c.compare(0, prefix.size(), prefix) == 0)
            ++n;
    return n;
}

std::vector<std::string> PlatDeviceRecorder::Matching(const std::string& prefix) const
{
    std::vector<std::string> out;
    for (auto& c : calls)
        if (c.compare(0, prefix.size(), prefix) == 0)
            out.push_back(c);
    return out;
}

// Returns a copy, so later writes to the buffer do not change it. A null buffer or one without
// data gives an empty vector. The count is widened to size_t before the multiplication so that the
// product is not cut to 32 bits.
std::vector<uint8_t> PlatDeviceRecorder::BufferBytes(PlatVertexBuffer* buffer) const
{
    if (!buffer || !buffer->data)
        return {};
    return std::vector<uint8_t>(buffer->data, buffer->data + (size_t)buffer->count * buffer->stride);
}

// Returns how many entries were written, not how many exist: with three drivers and max 2 the
// result is 2. The list order is the driver numbering a caller sees.
uint32_t PlatDeviceRecorder::EnumDrivers(PlatDriverInfo* out, uint32_t max)
{
    uint32_t n = 0;
    for (auto& d : drivers) {
        if (n == max)
            break;
        out[n++] = d;
    }
    Log("EnumDrivers %u", n);
    return n;
}

PlatResult PlatDeviceRecorder::GetDesktopMode(PlatDisplayMode* out)
{
    *out = desktop;
    return PLAT_OK;
}

uint32_t PlatDeviceRecorder::EnumZBufferFormats(uint32_t, uint32_t, PlatZBufferFormat* out, uint32_t max)
{
    uint32_t n = 0;
    for (auto& f : zFormats) {
        if (n == max)
            break;
        out[n++] = f;
    }
    return n;
}

PlatResult PlatDeviceRecorder::CreateDevice(const PlatDeviceCreate& create)
{
    // Logged before the result is decided, so a refused creation still leaves an entry.
    Log("CreateDevice %u %u %u %ux%ux%u z%u s%u", create.driver, create.device, create.fullscreen, create.width,
        create.height, create.bitsPerPixel, create.depth.depthBits, create.depth.stencilBits);
    // A negative createResult is handed back as it is, leaving created, hasDevice and all the
    // state from before untouched.
    if (createResult < 0)
        return createResult;
    created = create;
    hasDevice = true;
    // Render and stage states start at zero here, not at the defaults a real device would have.
    // Transforms, lights and the material are not reset and carry over from an earlier device.
    memset(renderStates, 0, sizeof renderStates);
    memset(stageStates, 0, sizeof stageStates);
    memset(boundTextures, 0, sizeof boundTextures);
    // The viewport starts out covering the whole requested size with the full 0 to 1 depth range.
    viewport = {0, 0, create.width, create.height, 0.0f, 1.0f};
    return PLAT_OK;
}

// Only the flag changes. Textures, surfaces and vertex buffers stay allocated and must be released
// through their own calls.
void PlatDeviceRecorder::ReleaseDevice()
{
    Log("ReleaseDevice");
    hasDevice = false;
}

PlatResult PlatDeviceRecorder::GetDeviceIdentifier(uint32_t* vendor, uint32_t* device, char* description,
                                                   uint32_t size)
{
    *vendor = vendorId;
    *device = deviceId;
    // The description is optional: a null pointer or a zero size skips it, and snprintf shortens
    // it to fit. The two id pointers are written unconditionally and must be valid.
    if (description && size)
        snprintf(description, size, "Recording adapter");
    return PLAT_OK;
}

bool PlatDeviceRecorder::IsSurfaceLost()
{
    return lost != 0;
}

// Together with a presentLost failure this forms the loss cycle: lost stays set, and
// TestCooperativeLevel keeps reporting it, until this call clears it.
PlatResult PlatDeviceRecorder::RestoreSurfaces()
{
    Log("RestoreSurfaces");
    lost = 0;
    return PLAT_OK;
}

PlatResult PlatDeviceRecorder::TestCooperativeLevel()
{
    return lost ? PLATERR_SURFACELOST : PLAT_OK;
}

PlatResult PlatDeviceRecorder::BeginScene()
{
    Log("BeginScene");
    return PLAT_OK;
}

PlatResult PlatDeviceRecorder::EndScene()
{
    Log("EndScene");
    return PLAT_OK;
}

PlatResult PlatDeviceRecorder::Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil)
{
    Log("Clear %u 0x%08x %g %u", flags, color, z, stencil);
    return PLAT_OK;
}

PlatResult PlatDeviceRecorder::Present(int32_t left, int32_t top)
{
    Log("Present %d %d", left, top);
    // presentLost is a countdown of failing presents. With 2, the next two calls return
    // PLATERR_SURFACELOST and the third succeeds, though lost remains 1 until RestoreSurfaces is
    // called.
    if (presentLost) {
        --presentLost;
        lost = 1;
        return PLATERR_SURFACELOST;
    }
    return PLAT_OK;
}

PlatResult PlatDeviceRecorder::SetGammaRamp(const uint16_t* red, const uint16_t* green, const uint16_t* blue)
{
    // Each ramp must supply a full row of gamma, and red at least 256 entries, because its last
    // one is what the log line shows.
    memcpy(gamma[0], red, sizeof gamma[0]);
    memcpy(gamma[1], green, sizeof gamma[1]);
    memcpy(gamma[2], blue, sizeof gamma[2]);
    ++gammaSet;
    Log("SetGammaRamp %u", (unsigned)red[255]);
    return PLAT_OK;
}

// There is no GDI surface behind this device, so the output is nulled and the call always fails;
// ReleaseDC accordingly has nothing to give back.
PlatResult PlatDeviceRecorder::GetDC(void** dc)
{
    *dc = nullptr;
    return PLATERR_CANTCREATEDC;
}

PlatResult PlatDeviceRecorder::ReleaseDC(void*)
{
    return PLATERR_UNSUPPORTED;
}

PlatResult PlatDeviceRecorder::FlipToGDISurface()
{
    Log("FlipToGDISurface");
    return PLAT_OK;
}

PlatResult PlatDeviceRecorder::ReadPixels(uint32_t* out, uint32_t width, uint32_t height)
{
    // Always yields zeroed pixels at four bytes each, whatever was drawn; the frame field is not
    // consulted here.
    memset(out, 0, (size_t)width * height * 4);
    return PLAT_OK;
}

PlatResult PlatDeviceRecorder::SetRenderState(uint32_t state, uint32_t value)
{
    // The index is checked before the array is touched, and a refused call leaves no log entry.
    if (state >= PLAT_RS_COUNT)
        return PLATERR_INVALIDARG;
    renderStates[state] = value;
    Log("SetRenderState %u %u", state, value);
    return PLAT_OK;
}

PlatResult PlatDeviceRecorder::GetRenderState(uint32_t state, uint32_t* value)
{
    if (state >= PLAT_RS_COUNT)
        return PLATERR_INVALIDARG;
    *value = renderStates[state];
    return PLAT_OK;
}

PlatResult PlatDeviceRecorder::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value)
{
    if (stage >= 8 || type >= PLAT_TSS_COUNT)
        return PLATERR_INVALIDARG;
    stageStates[stage][type] = value;
    // The value is stored either way; the switch only keeps these calls from filling the log.
    if (recordTextureStages)
        Log("SetTextureStageState %u %u %u", stage, type, value);
    return PLAT_OK;
}

PlatResult PlatDeviceRecorder::SetTransform(uint32_t kind, const float* matrix16)
{
    // The kind is used directly as the array index, so valid matrices sit in slots 1 to 3 and slot
    // 0 is never written here.
    if (kind < 1 || kind > 3)
        return PLATERR_INVALIDARG;
    memcpy(transforms[kind], matrix16, sizeof transforms[kind]);
    Log("SetTransform %u", kind);
    return PLAT_OK;
}

PlatResult PlatDeviceRecorder::SetViewport(const PlatViewport& v)
{
    viewport = v;
    Log("SetViewport %u %u %u %u %g %g", v.x, v.y, v.width, v.height, v.minZ, v.maxZ);
    return PLAT_OK;
}

PlatResult PlatDeviceRecorder::GetViewport(PlatViewport* v)
{
    *v = viewport;
    return PLAT_OK;
}

PlatResult PlatDeviceRecorder::SetLight(uint32_t index, const PlatLight& light)
{
    // Only the first 16 lights are remembered. A higher index is still logged and reported as a
    // success, but its data is not kept.
    if (index < 16)
        lights[index] = light;
    Log("SetLight %u %u", index, light.type);
    return PLAT_OK;
}

PlatResult PlatDeviceRecorder::LightEnable(uint32_t index, bool enable)
{
    if (index < 16)
        lightEnabled[index] = enable;
    Log("LightEnable %u %u", index, enable ? 1u : 0u);
    return PLAT_OK;
}

PlatResult PlatDeviceRecorder::SetMaterial(const PlatMaterial& m)
{
    material = m;
    Log("SetMaterial");
    return PLAT_OK;
}

PlatResult PlatDeviceRecorder::GetMaterial(PlatMaterial* m)
{
    *m = material;
    return PLAT_OK;
}

PlatResult PlatDeviceRecorder::ValidateDevice(uint32_t* passes)
{
    *passes = 1;
    return PLAT_OK;
}

// The pixel argument is ignored; just the size and an id are kept. Since isSurface stays 0, such a
// texture is not counted in liveSurfaces and is refused as a render target or blit partner.
PlatTexture* PlatDeviceRecorder::CreateTexture(uint32_t width, uint32_t height, const uint32_t*)
{
    PlatTexture* t = new PlatTexture;
    t->id = nextTextureId_++;
    t->width = width;
    t->height = height;
    Log("CreateTexture %u %ux%u", t->id, width, height);
    return t;
}

void PlatDeviceRecorder::ReleaseTexture(PlatTexture* texture)
{
    // A face points at its cube and is owned by it, so releasing a face on its own does nothing.
    // The first face has a null cube pointer and stands for the whole cube.
    if (!texture || texture->cube)
        return;  // faces go with their cube
    // Runs from the last face down to 0; the decrement inside the condition is what lets an
    // unsigned counter stop after 0. A plain texture has only null faces and passes straight
    // through.
    for (uint32_t f = PLAT_CUBE_FACES; f-- > 0;) {
        PlatTexture* face = texture->faces[f];
        if (!face)
            continue;
        // Bindings are plain pointers, so each one to this face is cleared before the delete;
        // otherwise boundTextures would keep a dangling address.
        for (auto& b : boundTextures)
            if (b == face)
                b = nullptr;
        if (renderTarget == face)
            renderTarget = nullptr;
        // Face 0 is the texture itself, so it is skipped here and deleted once at the end, after
        // the last use of its faces array.
        if (f > 0) {
            Log("ReleaseTexture %u", face->id);
            --liveSurfaces;
            delete face;
        }
    }
    for (auto& b : boundTextures)
        if (b == texture)
            b = nullptr;
    if (renderTarget == texture)
        renderTarget = nullptr;
    // Accounts for the one surface that the loop left out; textures from CreateTexture were never
    // counted.
    if (texture->isSurface)
        --liveSurfaces;
    Log("ReleaseTexture %u", texture->id);
    delete texture;
}

uint32_t PlatDeviceRecorder::EnumTextureFormats(PlatPixelFormat* out, uint32_t max)
{
    // An empty textureFormats list means the standard set; filling it replaces that set entirely
    // rather than adding to it.
    if (textureFormats.empty())
        return PlatStandardTextureFormats(out, max);
    uint32_t n = 0;
    for (auto& f : textureFormats)
        if (n < max)
            out[n++] = f;
    return n;
}

void PlatDeviceRecorder::GetBackBufferFormat(PlatPixelFormat* out)
{
    // A bit count of 0 marks the format as not set, and a 32-bit RGB layout without alpha is
    // reported instead.
    if (backBufferFormat.bitCount)
        *out = backBufferFormat;
    else
        *out = {PLAT_PF_RGB, 0, 32, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0};
}

PlatTexture* PlatDeviceRecorder::CreateSurface(uint32_t width, uint32_t height, const PlatPixelFormat& format,
                                               uint32_t flags)
{
    const uint32_t faces = (flags & PLAT_SURFACE_CUBEMAP) ? PLAT_CUBE_FACES : 1;
    PlatTexture* first = nullptr;
    for (uint32_t f = 0; f < faces; ++f) {
        PlatTexture* t = new PlatTexture;
        // The failed surface has neither an id nor a count yet, so a plain delete is enough. Faces
        // made earlier are already linked into first, and ReleaseTexture frees them and brings
        // liveSurfaces back to its former value.
        if (!PlatSurfaceAllocate(t, width, height, format)) {
            delete t;
            Log("CreateSurface failed %ux%u", width, height);
            if (first)
                ReleaseTexture(first);
            return nullptr;
        }
        t->id = nextTextureId_++;
        t->renderTarget = (flags & PLAT_SURFACE_RENDERTARGET) ? 1 : 0;
        ++liveSurfaces;
        if (!first) {
            first = t;
        } else {
            t->cube = first;
        }
        // Only cubes fill the faces array, face 0 pointing at itself. For a single surface it
        // stays null, so GetCubeFace returns null for every index.
        if (faces > 1)
            first->faces[f] = t;
    }
    // The last field depends on the format: the fourCC code after the word "fourcc" for such
    // formats, otherwise the creation flags. A plain 64 x 64 surface of 16 bits with id 7 and no
    // flags gives "CreateSurface 7 64x64 16 0".
    Log("CreateSurface %u %ux%u %u %s%u", first->id, width, height, format.bitCount,
        (format.flags & PLAT_PF_FOURCC) ? "fourcc " : "", (format.flags & PLAT_PF_FOURCC) ? format.fourCC : flags);
    return first;
}

PlatTexture* PlatDeviceRecorder::GetCubeFace(PlatTexture* cube, uint32_t face)
{
    if (!cube || face >= PLAT_CUBE_FACES)
        return nullptr;
    return cube->faces[face];
}

PlatResult PlatDeviceRecorder::LockSurface(PlatTexture* surface, void** bits, uint32_t* pitch, uint32_t* size)
{
    return PlatSurfaceLock(surface, bits, pitch, size);
}

PlatResult PlatDeviceRecorder::UnlockSurface(PlatTexture* surface)
{
    PlatResult r = PlatSurfaceUnlock(surface);
    // Unlocking is the moment new pixels would reach a device, so a successful unlock is logged as
    // an upload; a failed one leaves no entry.
    if (r >= 0)
        Log("UploadSurface %u", surface->id);
    return r;
}

PlatResult PlatDeviceRecorder::BltSurface(PlatTexture* destination, PlatTexture* source)
{
    // There is no scaling: both sides must be surfaces of equal size, though their formats may
    // differ and are converted.
    if (!destination || !source || !destination->isSurface || !source->isSurface ||
        destination->width != source->width || destination->height != source->height)
        return PLATERR_INVALIDARG;
    if (!PlatSurfaceConvertFrom(destination, source->pixels.data(), source->pitch, source->format))
        return PLATERR_UNSUPPORTED;
    Log("BltSurface %u %u", destination->id, source->id);
    return PLAT_OK;
}

PlatResult PlatDeviceRecorder::BltFromBackBuffer(PlatTexture* destination, int32_t x, int32_t y, uint32_t width,
                                                 uint32_t height)
{
    if (!destination || !destination->isSurface)
        return PLATERR_INVALIDARG;
    const uint32_t fw = created.width, fh = created.height;
    // Pixels that have no source stay 0. That covers everything outside the back buffer, and the
    // whole rectangle when frame does not hold exactly width x height words of the created device.
    std::vector<uint32_t> rect((size_t)width * height, 0);
    for (uint32_t j = 0; j < height; ++j)
        for (uint32_t i = 0; i < width; ++i) {
            // Signed 64-bit coordinates keep a negative origin meaningful. With x = -2, columns 0
            // and 1 of the rectangle give sx -2 and -1 and stay 0, while column 2 reads frame
            // column 0.
            const int64_t sx = (int64_t)x + i, sy = (int64_t)y + j;
            if (sx >= 0 && sy >= 0 && sx < fw && sy < fh && frame.size() == (size_t)fw * fh)
                rect[(size_t)j * width + i] = frame[(size_t)sy * fw + (size_t)sx];
        }
    PlatSurfaceFromRGBA(destination, rect.data(), width, height);
    Log("BltFromBackBuffer %u %d %d %u %u", destination->id, x, y, width, height);
    return PLAT_OK;
}

PlatResult PlatDeviceRecorder::SetRenderTarget(PlatTexture* surface)
{
    // Null is accepted and means no surface target, logged as id 0. Anything else must have been
    // created with PLAT_SURFACE_RENDERTARGET.
    if (surface && (!surface->isSurface || !surface->renderTarget))
        return PLATERR_INVALIDARG;
    renderTarget = surface;
    Log("SetRenderTarget %u", surface ? surface->id : 0u);
    return PLAT_OK;
}

PlatResult PlatDeviceRecorder::SetTexture(uint32_t stage, PlatTexture* texture)
{
    if (stage >= 8)
        return PLATERR_INVALIDARG;
    // Only the pointer is kept, without taking ownership; ReleaseTexture clears it when the
    // texture goes away.
    boundTextures[stage] = texture;
    Log("SetTexture %u %u", stage, texture ? texture->id : 0u);
    return PLAT_OK;
}

PlatResult PlatDeviceRecorder::DrawPrimitive(uint32_t kind, uint32_t format, const void*, uint32_t vertexCount,
                                             uint32_t flags)
{
    // The vertices are never read, so the entry carries only the kind, format, count and flags.
    Log("DrawPrimitive %u 0x%x %u %u", kind, format, vertexCount, flags);
    return PLAT_OK;
}

PlatResult PlatDeviceRecorder::DrawIndexedPrimitive(uint32_t kind, uint32_t format, const void*,
                                                    uint32_t vertexCount, const uint16_t*, uint32_t indexCount,
                                                    uint32_t flags)
{
    Log("DrawIndexedPrimitive %u 0x%x %u %u %u", kind, format, vertexCount, indexCount, flags);
    return PLAT_OK;
}

PlatResult PlatDeviceRecorder::CreateVertexBuffer(uint32_t caps, uint32_t format, uint32_t vertexCount,
                                                  PlatVertexBuffer** out)
{
    Log("CreateVertexBuffer 0x%x 0x%x %u", caps, format, vertexCount);
    *out = nullptr;
    // The output is nulled before this point, so a caller that meets the forced failure does not
    // see a stale pointer.
    if (vbCreateResult < 0)
        return vbCreateResult;
    // The limit passed is 16,777,216 vertices. Only a successful creation is counted, which keeps
    // liveVertexBuffers in step with the releases.
    PlatResult result = PlatVertexBufferCreate(caps, format, vertexCount, 1u << 24, out);
    if (result >= 0)
        ++liveVertexBuffers;
    return result;
}

void PlatDeviceRecorder::ReleaseVertexBuffer(PlatVertexBuffer* buffer)
{
    // Releasing null is a silent no-op; logging or counting it would drive liveVertexBuffers below
    // the real number.
    if (!buffer)
        return;
    Log("ReleaseVertexBuffer");
    PlatVertexBufferRelease(buffer);
    --liveVertexBuffers;
}

PlatResult PlatDeviceRecorder::LockVertexBuffer(PlatVertexBuffer* buffer, uint32_t flags, void** data,
                                                uint32_t* size)
{
    // The entry is written before the outcome is known, so refused locks appear too, unlike
    // UnlockSurface, which logs only successes.
    Log("LockVertexBuffer 0x%x", flags);
    return PlatVertexBufferLock(buffer, data, size);
}

PlatResult PlatDeviceRecorder::UnlockVertexBuffer(PlatVertexBuffer* buffer)
{
    Log("UnlockVertexBuffer");
    return PlatVertexBufferUnlock(buffer);
}

PlatResult PlatDeviceRecorder::OptimizeVertexBuffer(PlatVertexBuffer* buffer)
{
    Log("OptimizeVertexBuffer");
    return PlatVertexBufferOptimize(buffer);
}

PlatResult PlatDeviceRecorder::DrawPrimitiveVB(uint32_t kind, PlatVertexBuffer* buffer, uint32_t first,
                                               uint32_t count, uint32_t flags)
{
    Log("DrawPrimitiveVB %u %u %u %u", kind, first, count, flags);
    // The sum is formed in 64 bits so it cannot wrap: first 0xFFFFFFFF with count 2 would become 1
    // in 32 bits and pass. A range ending exactly at the buffer's count is allowed, and a refused
    // draw has already been logged.
    if (!buffer || (uint64_t)first + count > buffer->count)
        return PLATERR_INVALIDARG;
    return PLAT_OK;
}

PlatResult PlatDeviceRecorder::DrawIndexedPrimitiveVB(uint32_t kind, PlatVertexBuffer* buffer, uint32_t first,
                                                      uint32_t count, const uint16_t*, uint32_t indexCount,
                                                      uint32_t flags)
{
    Log("DrawIndexedPrimitiveVB %u %u %u %u %u", kind, first, count, indexCount, flags);
    // Checks the vertex range only; the index values themselves are not read, just their number is
    // logged.
    if (!buffer || (uint64_t)first + count > buffer->count)
        return PLATERR_INVALIDARG;
    return PLAT_OK;
}
