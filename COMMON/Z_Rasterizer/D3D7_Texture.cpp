// The texture code of the back end: texture files and in-memory pixel blocks
// become device texture surfaces; textures of one name are shared; a surface
// pixel format is chosen among those the device offers; pixels are uploaded
// and read back; every surface is rebuilt after a device creation.
#include "Platform/PlatDeviceObjects.h"
#include "Z_Rasterizer/D3D7.h"
#include "Z_Rasterizer/Z_RastTexture.h"
#include "Z_Rasterizer/Z_TextureMgr.h"
#include "z_standard/Z_File.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The sign bit alone, so a caller's test for a result below zero catches it, while 1 (a new
// texture) and 2 (a shared one) stay positive.
constexpr int32_t kCreateFailed = (int32_t)0x80000000;
constexpr int32_t kFail = PLATERR_GENERIC;  // E_FAIL
constexpr uint32_t kMaxFormats = 64;
// The largest DDS file read: the header and a 4096 x 4096 32-bit image.
constexpr uint32_t kMaxDdsBytes = 128 + 4096u * 4096u * 4u;

// One entry for each texture object, however many holders share it. The create functions add an
// object only once its surface is made, and the final release takes it out before deleting it, so
// the restore and release walks never meet a dead pointer.
std::vector<Z_RastTexture*> sTextures;  // in creation order
// Only the first sFormatCount entries count, and an index into them holds only until the next
// enumeration, which may reorder or replace them.
PlatPixelFormat sFormats[kMaxFormats];
uint32_t sFormatCount = 0;

bool Installed()
{
    if (!RasterizerIsReady()) {
        RastFatal("Rasterizer Not Installed.", "D3D7_Texture");
        return false;
    }
    return true;
}

// Each pass clears the lowest set bit, so the loop runs once per set bit: the mask 0x07E0 gives 6.
// This equals the channel's width as long as the bits of a mask are adjacent.
uint32_t ChannelWidth(uint32_t mask)
{
    uint32_t n = 0;
    for (; mask; mask &= mask - 1)
        ++n;
    return n;
}

// The number of zero bits below the channel: 0xF800 gives 11. A mask of zero must return early,
// because the loop would never find a set bit and would not end.
uint32_t ChannelShift(uint32_t mask)
{
    if (!mask)
        return 0;
    uint32_t s = 0;
    while (!(mask & 1u)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// The first offered format that fits: RGB, the wanted bits and channel widths
// as the format code asks. -1 when none fits; the code is updated.
int ChooseFormat(uint32_t bits, uint32_t alpha, uint32_t* code)
{
    for (uint32_t i = 0; i < sFormatCount; ++i) {
        const PlatPixelFormat& f = sFormats[i];
        // The bit count must match exactly, so a request for 24 bits is met only by the caller's
        // second try at another depth: no branch below accepts 24.
        if (!(f.flags & PLAT_PF_RGB) || f.bitCount != bits)
            continue;
        const uint32_t a = ChannelWidth(f.aMask), r = ChannelWidth(f.rMask), g = ChannelWidth(f.gMask),
                       b = ChannelWidth(f.bMask);
        const bool hasAlpha = (f.flags & PLAT_PF_ALPHAPIXELS) != 0;
        // Request and format must agree on alpha. An image with alpha never lands in an opaque
        // format, nor an opaque one in a format with alpha.
        if (alpha && hasAlpha) {
            // The one-bit alpha code accepts 1-5-5-5 only and does not fall back to 4-4-4-4. Any
            // other code asking for 16 bits with alpha gets 4-4-4-4 and is rewritten to
            // TEXFMT_ALPHA4.
            if (bits == 16 && *code == TEXFMT_ALPHA1) {
                if (a == 1 && r == 5 && g == 5 && b == 5)
                    return (int)i;
            } else if (bits == 16) {
                if (a == 4 && r == 4 && g == 4 && b == 4) {
                    *code = TEXFMT_ALPHA4;
                    return (int)i;
                }
            } else if (bits == 32 && a == 8 && r == 8 && g == 8 && b == 8) {
                return (int)i;
            }
        } else if (!alpha && !hasAlpha) {
            // Opaque 16-bit means 5-6-5 only; an offered 5-5-5 format is passed over. The 32-bit
            // matches leave the code as the caller gave it.
            if (bits == 16 && r == 5 && g == 6 && b == 5) {
                *code = TEXFMT_RGB565;
                return (int)i;
            }
            if (bits == 32 && r == 8 && g == 8 && b == 8)
                return (int)i;
        }
    }
    return -1;
}

bool DeviceOffersFourCC(uint32_t fourCC)
{
    for (uint32_t i = 0; i < sFormatCount; ++i)
        if ((sFormats[i].flags & PLAT_PF_FOURCC) && sFormats[i].fourCC == fourCC)
            return true;
    return false;
}

// Can be called again on the same texture, since the pointer is cleared. The face pointers are
// cleared along with it because they lead into the released cube. The object itself and its place
// in the list are not touched.
void ReleaseSurface(Z_RastTexture* t)
{
    if (t->surface)
        RastDevice()->ReleaseTexture(t->surface);  // a cube goes with all its faces
    t->surface = nullptr;
    for (auto& f : t->faces)
        f = nullptr;
}

bool IsDdsName(const Z_String& name)
{
    if (!name.HasExtension())
        return false;
    // Works on a copy, because Mid cuts the string in place and the texture's name is also the key
    // by which it is shared.
    Z_String ext;
    ext = name;
    int32_t dot = ext.ReverseFind(u'.');
    ext.Mid(dot + 1, (int32_t)ext.GetLength() - 1);
    return ext == Z_String("dds");
}

// The path a file texture is read from: its name below its folder.
Z_String FilePath(const Z_RastTexture* t)
{
    if (t->folder.IsEmpty() || t->name.IsAbsolutePath() || t->name[0] == u'/')
        return t->name;
    Z_String path = t->folder;
    path.AddBackslash();
    path += t->name;
    return path;
}

// Uploads a 0xRRGGBBAA block into the surface, each channel cut to the
// surface's width.
int32_t UploadBlock(Z_RastTexture* t, const uint32_t* block)
{
    // The block carries no length: it must hold as many words as the surface has texels, since the
    // copy takes its extent from the surface and not from the texture's own width and height.
    if (!t->surface)
        return kFail;
    // A DDS image kept in its compressed form carries TEXFMT_UNKNOWN, so it is turned away here
    // before the surface is locked.
    if (t->format != TEXFMT_ALPHA32 && t->format != TEXFMT_RGB && t->format != TEXFMT_ALPHA1 &&
        t->format != TEXFMT_ALPHA4 && t->format != TEXFMT_RGB565) {
        RastFatal("Invalid Texture Format", "D3D7_Texture");
        return RAST_E_INVALIDARG;
    }
    PlatDevice* dev = RastDevice();
    void* bits = nullptr;
    uint32_t pitch = 0, size = 0;
    int32_t r = dev->LockSurface(t->surface, &bits, &pitch, &size);
    if (r < 0)
        return r;
    // Each texel cut to the surface's channel widths (the locked pixels are
    // the surface's own store).
    PlatSurfaceFromRGBA(t->surface, block, t->surface->width, t->surface->height);
    dev->UnlockSurface(t->surface);
    return 0;
}

// Serves two kinds of texture: with t->pixels set it uses the caller's block and the size and
// format already in t; with null it reads the file and fills them in. On every return t->pixels is
// null again, as the buffer behind it may be trimmed on the way out.
int32_t ImagePath(Z_RastTexture* t)
{
    // However this ends, the pixels are used up: the reader's buffer gives
    // back what a large image made it grow.
    struct Trim
    {
        ~Trim() { Z_TextureMgr::TrimBuffers(); }
    } trim;
    Z_TextureSource source;
    if (!t->pixels) {
        source.name = FilePath(t);
        if (Z_TextureMgr::ReadTGA(&source) < 0)
            return kFail;
        t->width = source.width;
        t->height = source.height;
        t->format = source.format;
        t->bits = source.bitsPerPixel;
        t->alpha = source.alpha;
        t->pixels = source.pixels;
    }
    // Checked for both origins, since a source callback can report any size just as a file can.
    if (t->width == 0 || t->height == 0 || t->width > TEXTURE_MAX_SIDE || t->height > TEXTURE_MAX_SIDE) {
        t->pixels = nullptr;
        return kFail;
    }
    uint32_t bits;
    // The flags outrank the image's own format, and 16 bits outrank 32 if both are set. A 32-bit
    // image with TEXTURE_PREFER16 therefore asks for a 16-bit surface.
    if (t->flags & TEXTURE_PREFER16)
        bits = 16;
    else if (t->flags & TEXTURE_PREFER32)
        bits = 32;
    else if (t->format == TEXFMT_ALPHA32 || t->format == TEXFMT_RGB)
        bits = 32;
    else if (t->format == TEXFMT_ALPHA1 || t->format == TEXFMT_RGB565)
        bits = 16;
    else
        bits = t->bits;
    uint32_t code = t->format;
    int index = ChooseFormat(bits, t->alpha, &code);
    // Second try at 16 bits. A TEXFMT_ALPHA32 image on a device offering only 16-bit formats ends
    // in 4-4-4-4, and an opaque one in 5-6-5.
    if (index < 0) {
        code = t->format;
        index = ChooseFormat(16, t->alpha, &code);
    }
    if (index < 0) {
        t->pixels = nullptr;
        return kFail;
    }
    // Must come before the upload, which checks t->format. From here it names the surface's format
    // and no longer the image's, while t->bits keeps the image's count.
    t->format = code;
    t->surface = RastDevice()->CreateSurface(t->width, t->height, sFormats[index], 0);
    if (!t->surface) {
        t->pixels = nullptr;
        return kFail;
    }
    // If this fails, the new surface stays in t. The create functions release it with the object;
    // after a failed restore, the next LoadSurface releases it first.
    int32_t r = UploadBlock(t, t->pixels);
    t->pixels = nullptr;
    return r < 0 ? r : 0;
}

// Builds a little-endian word byte by byte, so neither alignment nor the host's byte order
// matters. It has no bounds check: DdsBytes makes sure of the 128 header bytes before the first
// call.
uint32_t U32(const uint8_t* d, size_t at)
{
    return (uint32_t)d[at] | ((uint32_t)d[at + 1] << 8) | ((uint32_t)d[at + 2] << 16) | ((uint32_t)d[at + 3] << 24);
}

int32_t DdsBytes(Z_RastTexture* t, const uint8_t* data, size_t size);

int32_t DdsPath(Z_RastTexture* t)
{
    Z_File file;
    if (!file.OpenRead(FilePath(t)))
        return kFail;
    uint64_t size = 0;
    // The bounds are tested before anything is allocated. They also keep the size small enough for
    // the 32-bit count passed to Read.
    if (!file.GetSize64(size) || size < 128 || size > kMaxDdsBytes)
        return kFail;
    std::vector<uint8_t> data;
    try {
        // A file within the limit can still ask for some 64 MB, so a failed allocation is turned
        // into an ordinary load failure instead of leaving through the caller.
        data.resize((size_t)size);
    } catch (const std::bad_alloc&) {
        return kFail;
    }
    if (!file.Read(data.data(), (uint32_t)size, 1))
        return kFail;
    file.Close();
    return DdsBytes(t, data.data(), data.size());
}

// The surface is made from the file's bytes directly: in the stored format
// when the device takes it, else converted into the chosen format a few rows
// at a time, so loading costs the file and the one surface.
int32_t DdsBytes(Z_RastTexture* t, const uint8_t* data, size_t size)
{
    // Repeated here because RastLoadDdsMemory arrives without passing through DdsPath.
    if (size < 128 || size > kMaxDdsBytes)
        return kFail;
    // "DDS " and the 124-byte surface description, read by offsets.
    if (U32(data, 0) != 0x20534444u || U32(data, 4) != 124)
        return kFail;
    // The offsets count from the start of the file, with the four magic bytes included, so each
    // lies 4 above its place in the surface description.
    const uint32_t height = U32(data, 12), width = U32(data, 16), linearSize = U32(data, 20);
    const uint32_t alphaDepth = U32(data, 32);
    PlatPixelFormat stored{};
    stored.flags = U32(data, 80);
    stored.fourCC = U32(data, 84);
    stored.bitCount = U32(data, 88);
    stored.rMask = U32(data, 92);
    stored.gMask = U32(data, 96);
    stored.bMask = U32(data, 100);
    stored.aMask = U32(data, 104);
    if (width == 0 || height == 0 || width > TEXTURE_MAX_SIDE || height > TEXTURE_MAX_SIDE)
        return kFail;
    const bool compressed = (stored.flags & PLAT_PF_FOURCC) != 0;
    size_t dataBytes;
    if (compressed) {
        stored.flags = PLAT_PF_FOURCC;
        // Zero means a block format that is not known here, which can be neither sized nor
        // converted.
        const uint32_t block = PlatBlockBytes(stored);
        if (!block)
            return kFail;
        // Blocks cover 4 x 4 texels and partial ones count in full. A 10 x 10 DXT1 image has 3 x 3
        // blocks of 8 bytes, 72 in all, and the header's own size field must say the same.
        dataBytes = (size_t)((width + 3) / 4) * ((height + 3) / 4) * block;
        if (linearSize != dataBytes)
            return kFail;
        // The block code alone describes the pixels, so whatever the header holds in these fields
        // is kept from the surface creation and the conversion.
        stored.bitCount = 0;
        stored.rMask = stored.gMask = stored.bMask = stored.aMask = 0;
    } else {
        if (!(stored.flags & PLAT_PF_RGB) ||
            (stored.bitCount != 16 && stored.bitCount != 24 && stored.bitCount != 32))
            return kFail;
        // Without the flag the mask means nothing; left in place it would make the image count as
        // one with alpha further down.
        if (!(stored.flags & PLAT_PF_ALPHAPIXELS))
            stored.aMask = 0;
        // Rows are taken as tightly packed: 10 texels of 24 bits are 30 bytes, without padding to
        // a multiple of four.
        dataBytes = (size_t)width * (stored.bitCount / 8) * height;
    }
    // Only the first image is needed, so bytes after it, such as smaller mip levels, are ignored.
    // The subtraction cannot wrap, as size is at least 128 here.
    if (size - 128 < dataBytes)
        return kFail;

    // The description in t is written from here on, but t->surface only at the very end. A failure
    // below thus leaves t without a surface, though with the new size and format.
    t->width = width;
    t->height = height;
    t->bits = compressed ? (stored.fourCC == PLAT_FOURCC_DXT1 ? 16 : 32) : stored.bitCount;
    // Every compressed image counts as having alpha, DXT1 included, which decides the formats it
    // can be converted into.
    t->alpha = (alphaDepth != 0 || stored.aMask != 0 || compressed) ? 1 : 0;
    // The format code of the stored pixels.
    if (compressed)
        t->format = TEXFMT_UNKNOWN;
    else if (stored.bitCount != 16)
        t->format = t->alpha ? TEXFMT_ALPHA32 : TEXFMT_RGB;
    else
        t->format = !t->alpha ? TEXFMT_RGB565 : ChannelWidth(stored.aMask) == 1 ? TEXFMT_ALPHA1 : TEXFMT_ALPHA4;

    // A converted format unless the device takes the stored one as it is.
    int converted = -1;
    // Only compressed data can go up unchanged. An uncompressed image always passes through
    // ChooseFormat and the conversion, even if its layout matches an offered format.
    bool keep = compressed && stored.fourCC >= PLAT_FOURCC_DXT1 && stored.fourCC <= PLAT_FOURCC_DXT5 &&
                DeviceOffersFourCC(stored.fourCC);
    if (!keep) {
        uint32_t code = t->format;
        uint32_t bits = (t->format == TEXFMT_ALPHA32 || t->format == TEXFMT_RGB) ? 32 : 16;
        // DXT1 asks for 16 bits. Since its alpha is set and its code is not TEXFMT_ALPHA1, it ends
        // in 4-4-4-4. The other block formats ask for 32 bits. Unlike ImagePath, there is no
        // second try at another depth.
        if (compressed)
            bits = stored.fourCC == PLAT_FOURCC_DXT1 ? 16 : 32;
        converted = ChooseFormat(bits, t->alpha, &code);
        if (converted < 0)
            return kFail;
        t->format = code;
        // A 32-bit match does not change the code, so a converted compressed image would still be
        // marked unknown and later uploads to it would be refused.
        if (t->format == TEXFMT_UNKNOWN)
            t->format = t->alpha ? TEXFMT_ALPHA32 : TEXFMT_RGB;
    }

    PlatDevice* dev = RastDevice();
    PlatTexture* surface = dev->CreateSurface(width, height, converted >= 0 ? sFormats[converted] : stored, 0);
    if (!surface)
        return kFail;
    void* bits = nullptr;
    uint32_t pitch = 0, lockedSize = 0;
    // Until the end the surface belongs to this function and not to t, so each failure from here
    // on has to release it itself.
    if (dev->LockSurface(surface, &bits, &pitch, &lockedSize) < 0) {
        dev->ReleaseTexture(surface);
        return kFail;
    }
    uint8_t* dst = static_cast<uint8_t*>(bits);
    const uint8_t* image = data + 128;
    bool filled = true;
    if (converted >= 0) {
        // For block formats this is the length of one row of blocks, not of texels: a DXT5 image
        // 10 wide has 3 blocks of 16 bytes, 48 in all.
        const uint32_t sourcePitch =
            compressed ? ((width + 3) / 4) * PlatBlockBytes(stored) : width * (stored.bitCount / 8);
        filled = PlatSurfaceConvertFrom(surface, image, sourcePitch, stored);
    } else if (compressed) {
        // The smaller of the two sizes bounds the copy, so a surface store shorter than the image
        // is not overrun.
        memcpy(dst, image, std::min<size_t>(dataBytes, lockedSize));
    } else {
        const size_t row = (size_t)width * (stored.bitCount / 8);
        for (uint32_t y = 0; y < height; ++y)
            memcpy(dst + (size_t)y * pitch, image + y * row, row);
    }
    dev->UnlockSurface(surface);
    // Tested after the unlock, so the surface is never released while locked.
    if (!filled) {
        dev->ReleaseTexture(surface);
        return kFail;
    }
    t->surface = surface;
    return 0;
}

// Drops the old surface first, so a reload does not leak it. ImagePath takes t->pixels if set, so
// a caller must place fresh pixels there or null to have the file read.
int32_t LoadSurface(Z_RastTexture* t)
{
    ReleaseSurface(t);
    if (!RastDevice()->HasDevice())
        return kFail;
    return IsDdsName(t->name) ? DdsPath(t) : ImagePath(t);
}

// A 256 x 256 cube map in the back buffer's bit count, drawable.
int32_t BuildCube(Z_RastTexture* t)
{
    ReleaseSurface(t);
    // Set even when the build fails, so the size can be asked for while the device is gone.
    t->width = t->height = 256;
    PlatDevice* dev = RastDevice();
    if (!dev->HasDevice())
        return kFail;
    PlatPixelFormat back{};
    dev->GetBackBufferFormat(&back);
    int index = -1;
    for (uint32_t i = 0; i < sFormatCount && index < 0; ++i) {
        const PlatPixelFormat& f = sFormats[i];
        // The first format of the back buffer's depth without alpha, bump or block data wins.
        // There is no fallback to another depth: without a match the cube fails.
        if (f.bitCount == back.bitCount && !(f.flags & (PLAT_PF_ALPHAPIXELS | PLAT_PF_BUMPDUDV | PLAT_PF_FOURCC)))
            index = (int)i;
    }
    if (index < 0)
        return kFail;
    t->surface = dev->CreateSurface(256, 256, sFormats[index], PLAT_SURFACE_CUBEMAP | PLAT_SURFACE_RENDERTARGET);
    if (!t->surface)
        return kFail;
    // The faces are views into the cube surface and are not released one by one; ReleaseSurface
    // only forgets them.
    for (uint32_t f = 0; f < 6; ++f)
        t->faces[f] = dev->GetCubeFace(t->surface, f);
    t->format = TEXFMT_RGB;
    t->bits = back.bitCount;
    // Comes last, because it needs the surface and all six faces in place in t.
    RastRedrawCubeFaces(t);
    return 0;
}

// Does nothing for a texture that is not in the list.
void Unlink(Z_RastTexture* t)
{
    auto it = std::find(sTextures.begin(), sTextures.end(), t);
    if (it != sTextures.end())
        sTextures.erase(it);
}

// Looks up by name alone: a second request with another folder or other flags still gets the first
// texture. The holder's pointer is overwritten without a release, so it must not hold a texture of
// its own. While a load hook is set nothing is shared.
Z_RastTexture* Shared(const Z_String& name, void* holder, uint32_t* handle)
{
    if (Z_TextureMgr::HasLoadHook())
        return nullptr;
    for (Z_RastTexture* t : sTextures)
        if (t->name == name) {
            static_cast<Z_TextureHolder*>(holder)->texture = t;
            // Counts the holders beyond the first: three holders give 2.
            ++t->shareCount;
            if (handle)
                *handle = t->handle;
            return t;
        }
    return nullptr;
}

// The object is in no list yet and has no surface, so the caller must either list it or delete it.
// The handle works both ways: it is read here for a new texture, while Shared writes the existing
// texture's handle back.
Z_RastTexture* NewObject(const Z_String& name, uint32_t* handle, uint32_t flags)
{
    Z_RastTexture* t = new Z_RastTexture;
    t->name = name;
    t->flags = flags;
    t->tag = Z_TextureMgr::GetResourceTag();
    t->writeOnce = (flags & TEXTURE_WRITEONCE) ? 1 : 0;
    t->stageHint = (flags & TEXTURE_STAGEHINT4) ? 4 : 0;
    t->cube = (flags & TEXTURE_CUBEMAP) ? 1 : 0;
    t->handle = handle ? *handle : 0;
    return t;
}

// Returns 1 for a new texture, 2 for a shared one and a negative value on failure. The holder and
// the list are changed only after the surface exists, so a failed load leaves both as they were.
int32_t D3D7_CreateTextureFromFile(void* holder, uint32_t* handle, const Z_String& name, const Z_String* folder,
                                   uint32_t flags)
{
    if (!Installed() || !holder)
        return RAST_E_INVALIDARG;
    if (Shared(name, holder, handle))
        return 2;
    Z_RastTexture* t = NewObject(name, handle, flags);
    if (folder)
        t->folder = *folder;
    const int32_t r = t->cube ? BuildCube(t) : LoadSurface(t);
    if (r < 0) {
        ReleaseSurface(t);
        delete t;
        return kCreateFailed;
    }
    static_cast<Z_TextureHolder*>(holder)->texture = t;
    sTextures.push_back(t);
    return 1;
}

// The callback and its word are kept in the texture and called again at a restore, so both must
// stay valid for as long as the texture lives.
int32_t D3D7_CreateTexture(void* holder, uint32_t* handle, const Z_String& name, Z_TextureSourceCallback source,
                           uintptr_t word, uint32_t flags)
{
    if (!Installed() || !holder)
        return RAST_E_INVALIDARG;
    // Comes before the callback is tested or called: a shared name costs no pixel work.
    if (Shared(name, holder, handle))
        return 2;
    if (!source)
        return kCreateFailed;
    Z_TextureSource s;
    if (!source(&s, word) || !s.pixels)
        return kCreateFailed;
    Z_RastTexture* t = NewObject(name, handle, flags);
    t->width = s.width;
    t->height = s.height;
    t->bits = s.bitsPerPixel;
    t->format = s.format;
    t->alpha = s.alpha;
    t->source = source;
    t->word = word;
    t->pixels = s.pixels;
    // Created textures never read a file: the image path takes the pixels.
    const int32_t r = ImagePath(t);
    if (r < 0) {
        ReleaseSurface(t);
        delete t;
        return kCreateFailed;
    }
    static_cast<Z_TextureHolder*>(holder)->texture = t;
    sTextures.push_back(t);
    return 1;
}

// Returns 0 while other holders remain and 1 when the texture is gone or there was none. With
// three holders the count goes 2, 1, 0 over the first two releases, and the third deletes the
// object.
int32_t D3D7_ReleaseTexture(void* holder)
{
    Z_TextureHolder* h = static_cast<Z_TextureHolder*>(holder);
    if (!h || !h->texture)
        return 1;
    Z_RastTexture* t = h->texture;
    if (t->shareCount > 0) {
        --t->shareCount;
        return 0;
    }
    t->pixels = nullptr;
    ReleaseSurface(t);
    Unlink(t);
    delete t;
    h->texture = nullptr;
    return 1;
}

// These getters accept a null texture and answer 0 or null for it.
uint32_t D3D7_GetTextureFormat(Z_RastTexture* t) { return t ? t->format : 0; }
uint32_t D3D7_GetTextureWidth(Z_RastTexture* t) { return t ? t->width : 0; }
uint32_t D3D7_GetTextureHeight(Z_RastTexture* t) { return t ? t->height : 0; }
uint32_t D3D7_GetTextureHandle(Z_RastTexture* t) { return t ? t->handle : 0; }
uint32_t D3D7_GetTextureTag(Z_RastTexture* t) { return t ? t->tag : 0; }
void* D3D7_GetTextureSurface(Z_RastTexture* t) { return t ? t->surface : nullptr; }

void D3D7_SetTextureTag(Z_RastTexture* t, uint32_t tag)
{
    if (t)
        t->tag = tag;
}

void D3D7_GetTextureName(Z_RastTexture* t, Z_String& name)
{
    if (t)
        name = t->name;
    else
        name.Empty();
}

int32_t D3D7_LoadTextureName(Z_File& file, Z_String& name)
{
    return name.Load(file) ? 1 : 0;
}

int32_t D3D7_SaveTextureName(const Z_String& name, Z_File& file)
{
    return name.Save(file) ? 1 : 0;
}

int32_t D3D7_GetTextureDC(Z_RastTexture*, void** dc)
{
    // Surfaces have no GDI device context here.
    if (dc)
        *dc = nullptr;
    return PLATERR_CANTCREATEDC;
}

int32_t D3D7_ReleaseTextureDC(Z_RastTexture*, void*)
{
    return PLATERR_UNSUPPORTED;
}

int32_t D3D7_UploadTexture(Z_RastTexture* t, const uint32_t* block)
{
    if (!t || t->writeOnce || !block)
        return kFail;
    // Keeps the pointer, not the pixels. A restore replaces or clears it and goes back to the file
    // or the callback, so what was uploaded here does not outlive the surface.
    t->pixels = block;
    return UploadBlock(t, block);
}

// Reads a surface into a block: each channel widened by shifting, no fill.
void ReadSurface(PlatTexture* s, uint32_t* block)
{
    PlatDevice* dev = RastDevice();
    void* bits = nullptr;
    uint32_t pitch = 0, size = 0;
    // When the lock fails the block keeps its old contents, and the caller is not told.
    if (dev->LockSurface(s, &bits, &pitch, &size) < 0)
        return;
    const PlatPixelFormat& f = s->format;
    const uint32_t bytes = f.bitCount / 8;
    // In the order red, green, blue, alpha, which the shift below relies on. A surface without
    // alpha reads as alpha 0, not 255.
    const uint32_t masks[4] = {f.rMask, f.gMask, f.bMask, (f.flags & PLAT_PF_ALPHAPIXELS) ? f.aMask : 0u};
    const uint8_t* rows = static_cast<const uint8_t*>(bits);
    for (uint32_t y = 0; y < s->height; ++y)
        for (uint32_t x = 0; x < s->width; ++x) {
            const uint8_t* p = rows + (size_t)y * pitch + (size_t)x * bytes;
            uint32_t v = 0;
            for (uint32_t b = 0; b < bytes; ++b)
                v |= (uint32_t)p[b] << (8 * b);
            uint32_t word = 0;
            for (int c = 0; c < 4; ++c) {
                const uint32_t w = ChannelWidth(masks[c]);
                uint32_t channel = 0;
                // A full 5-bit channel of 31 becomes 248, not 255, because the low bits stay zero.
                // A 10-bit 1023 is shifted down by 2 to 255.
                if (w)
                    channel = w >= 8 ? ((v & masks[c]) >> ChannelShift(masks[c])) >> (w - 8)
                                     : (((v & masks[c]) >> ChannelShift(masks[c])) << (8 - w)) & 0xFFu;
                // The shifts are 24, 16, 8 and 0, which gives the same 0xRRGGBBAA order that
                // UploadBlock takes.
                word |= channel << (24 - 8 * c);
            }
            block[(size_t)y * s->width + x] = word;
        }
    dev->UnlockSurface(s);
}

// The rectangle limits only what is copied from the back buffer. The whole surface is then read
// back, so the block must have room for every texel of the texture.
void D3D7_GrabBackBuffer(Z_RastTexture* t, uint32_t* block, const Z_RastRect* rect)
{
    if (!t || t->writeOnce || !block || !t->surface)
        return;
    int32_t x = 0, y = 0;
    uint32_t w = t->width, h = t->height;
    if (rect) {
        x = rect->left;
        y = rect->top;
        // An empty or reversed rectangle gives 0 here and ends the call below, instead of wrapping
        // to a huge unsigned size.
        w = rect->right > rect->left ? (uint32_t)(rect->right - rect->left) : 0;
        h = rect->bottom > rect->top ? (uint32_t)(rect->bottom - rect->top) : 0;
    }
    w = std::min(w, t->surface->width);
    h = std::min(h, t->surface->height);
    if (w == 0 || h == 0)
        return;
    PlatDevice* dev = RastDevice();
    PlatPixelFormat back{};
    dev->GetBackBufferFormat(&back);
    // At equal depth the copy goes through the texture itself, whose contents change. Otherwise a
    // temporary surface in the back buffer's format takes it, and the texture stays as it was.
    if (t->surface->format.bitCount == back.bitCount) {
        if (dev->BltFromBackBuffer(t->surface, x, y, w, h) >= 0)
            ReadSurface(t->surface, block);
        return;
    }
    PlatTexture* temp = dev->CreateSurface(t->surface->width, t->surface->height, back, 0);
    if (!temp)
        return;
    if (dev->BltFromBackBuffer(temp, x, y, w, h) >= 0)
        ReadSurface(temp, block);
    dev->ReleaseTexture(temp);
}

void D3D7_RestoreTexturesImpl()
{
    for (Z_RastTexture* t : sTextures) {
        // A texture that holds its surface still has its pixels (surfaces
        // that were lost, and those of a device that went, are released
        // first): reading and uploading it again would only cost time, at
        // every activation of the window.
        if (t->surface != nullptr && !t->failed)
            continue;
        // Cleared before the attempt and set again by each failure, so a texture that fails stays
        // in the list and is tried again at the next restore.
        t->failed = 0;
        if (t->cube) {
            if (BuildCube(t) < 0)
                t->failed = 1;
            continue;
        }
        if (t->source) {
            Z_TextureSource s;
            // The pixels are asked for anew since none were kept. Size and format are refilled
            // too, because the earlier load overwrote t->format with the surface's code.
            if (!t->source(&s, t->word) || !s.pixels) {
                ReleaseSurface(t);
                t->failed = 1;
                continue;
            }
            t->pixels = s.pixels;
            t->width = s.width;
            t->height = s.height;
            t->bits = s.bitsPerPixel;
            t->format = s.format;
            t->alpha = s.alpha;
        } else {
            // Null makes ImagePath read the file again; the reset fields are then filled from what
            // it finds, which may differ from the first load.
            t->pixels = nullptr;
            t->width = t->height = 0;
            t->bits = 32;
            t->alpha = 0;
            t->format = 0;
        }
        if (LoadSurface(t) < 0)
            t->failed = 1;
    }
}

}  // namespace

// Reads the bytes only during the call. It does not put the texture into the list, so the caller
// looks after its surface, with RastReleaseTextureObjectSurface to drop it.
int32_t RastLoadDdsMemory(Z_RastTexture* texture, const uint8_t* data, size_t size)
{
    if (!texture || !data)
        return kFail;
    ReleaseSurface(texture);
    if (!RastDevice()->HasDevice())
        return kFail;
    return DdsBytes(texture, data, size);
}

void RastReleaseTextureObjectSurface(Z_RastTexture* texture)
{
    if (texture)
        ReleaseSurface(texture);
}

uint32_t RastTextureFormatCount() { return sFormatCount; }
const PlatPixelFormat* RastTextureFormats() { return sFormats; }
uint32_t RastTextureObjectCount() { return (uint32_t)sTextures.size(); }

// The objects and their holders stay valid; only the surfaces go. The null pointers left behind
// are what makes the next restore rebuild them.
void RastReleaseTextureSurfaces()
{
    for (Z_RastTexture* t : sTextures)
        ReleaseSurface(t);
}

void D3D7_RestoreTextures()
{
    if (!RastDevice()->HasDevice())
        return;
    // The offered formats can differ on the new device.
    sFormatCount = RastDevice()->EnumTextureFormats(sFormats, kMaxFormats);
    D3D7_RestoreTexturesImpl();
}

void RastInstallTextureGroup(uint32_t)
{
    RastCreateTextureFromFile = D3D7_CreateTextureFromFile;
    RastCreateTexture = D3D7_CreateTexture;
    RastReleaseTexture = D3D7_ReleaseTexture;
    RastGetTextureFormat = D3D7_GetTextureFormat;
    RastGetTextureWidth = D3D7_GetTextureWidth;
    RastGetTextureHeight = D3D7_GetTextureHeight;
    RastGetTextureHandle = D3D7_GetTextureHandle;
    RastGetTextureTag = D3D7_GetTextureTag;
    RastGetTextureSurface = D3D7_GetTextureSurface;
    RastSetTextureTag = D3D7_SetTextureTag;
    RastGetTextureName = D3D7_GetTextureName;
    RastLoadTextureName = D3D7_LoadTextureName;
    RastSaveTextureName = D3D7_SaveTextureName;
    RastSetTexture = D3D7_SetTexture;
    RastGetTextureDC = D3D7_GetTextureDC;
    RastReleaseTextureDC = D3D7_ReleaseTextureDC;
    RastUploadTexture = D3D7_UploadTexture;
    RastGrabBackBuffer = D3D7_GrabBackBuffer;
    // With no device yet the list stays empty and no format can be chosen; D3D7_RestoreTextures
    // fills it once a device exists.
    sFormatCount = 0;
    if (RastDevice()->HasDevice())
        sFormatCount = RastDevice()->EnumTextureFormats(sFormats, kMaxFormats);
}

// Only the slots are cleared. Textures still in the list keep their objects and surfaces, so they
// have to be released through RastReleaseTexture before this.
void RastClearTextureGroup()
{
    RastCreateTextureFromFile = nullptr;
    RastCreateTexture = nullptr;
    RastReleaseTexture = nullptr;
    RastGetTextureFormat = nullptr;
    RastGetTextureWidth = nullptr;
    RastGetTextureHeight = nullptr;
    RastGetTextureHandle = nullptr;
    RastGetTextureTag = nullptr;
    RastGetTextureSurface = nullptr;
    RastSetTextureTag = nullptr;
    RastGetTextureName = nullptr;
    RastLoadTextureName = nullptr;
    RastSaveTextureName = nullptr;
    RastSetTexture = nullptr;
    RastGetTextureDC = nullptr;
    RastReleaseTextureDC = nullptr;
    RastUploadTexture = nullptr;
    RastGrabBackBuffer = nullptr;
}
