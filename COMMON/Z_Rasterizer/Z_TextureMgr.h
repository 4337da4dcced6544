// The texture manager: the engine's front door for textures. Callers load a
// texture by file name, or create one from pixels in memory, and receive a
// handle, which they release when done. Names are resolved against the
// current texture folder; ".dds" files can be put in place of other names;
// the game's resource registry can answer loads from its own cache through
// three hooks. The manager also owns the reader of uncompressed true-colour
// TGA images and the conversion buffers it reads into.
//
// A handle is a 32-bit word (0 = none) naming one holder of the texture list;
// the holder points to the back end's texture object. Handles stay valid
// across device resets; a released handle is never handed out again.
#pragma once
#include <cstdint>

#include "Z_Rasterizer/Z_RastTable.h"
#include "z_standard/Z_String.h"

struct Z_RastTexture;

// Creation flags (those of RastCreateTextureFromFile).
enum : uint32_t {
    TEXTURE_PREFER16 = 0x40,
    TEXTURE_PREFER32 = 0x80,
    TEXTURE_CUBEMAP = 0x100,
    TEXTURE_WRITEONCE = 0x400,
    TEXTURE_STAGEHINT4 = 0x40000000,
};

// Format codes of texture sources and objects.
enum : uint32_t {
    TEXFMT_UNKNOWN = 0,
    TEXFMT_ALPHA32 = 1,    // 32-bit with alpha
    TEXFMT_RGB = 2,        // 24 or 32-bit without alpha
    TEXFMT_ALPHA1 = 8,     // 16-bit with 1-bit alpha
    TEXFMT_ALPHA4 = 16,    // 16-bit with 4-bit alpha
    TEXFMT_RGB565 = 32,    // 16-bit 5-6-5
};

// The description of a texture's pixels that readers and source callbacks
// fill. Pixel blocks hold one 0xRRGGBBAA word per texel, top row first.
struct Z_TextureSource {
    Z_String name;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t format = 0;
    uint32_t bitsPerPixel = 0;
    uint32_t* pixels = nullptr;
    uint32_t alpha = 0;
};

// The registry's hooks: find a loaded texture by name (without extension),
// record a new one, forget a released one.
typedef uint32_t (*Z_TextureLoadHook)(const Z_String& name);
typedef void (*Z_TextureLoadedHook)(const Z_String& name, uint32_t handle, uint32_t word);
typedef void (*Z_TextureReleaseHook)(uint32_t handle, uint32_t word);

// The largest side of a texture image.
constexpr uint32_t TEXTURE_MAX_SIDE = 4096;

class Z_TextureMgr {
public:
    static void Init(uint32_t bufferSize);
    static void Shutdown();
    static bool IsRunning();

    static uint32_t LoadTexture(const Z_String& name, uint32_t flags);
    static uint32_t CreateTexture(const Z_String& name, Z_TextureSourceCallback callback, uintptr_t word,
                                  uint32_t flags);
    // 1 when the handle is gone (or never was live), 0 while other users of
    // the same texture remain.
    static int32_t ReleaseTexture(uint32_t handle);
    static void ReleaseById(uint32_t tag);
    // The texture object behind a handle, or null.
    static Z_RastTexture* GetTexture(uint32_t handle);
    static bool IsTextureValid(uint32_t handle) { return GetTexture(handle) != nullptr; }
    static bool IsValidHandle(uint32_t handle) { return GetTexture(handle) != nullptr; }
    // The holder behind a handle (what the back end's creators fill), or null.
    static void* GetHolder(uint32_t handle);
    static uint32_t GetCount();

    static uint32_t SetUseDDS(uint32_t flag);
    static uint32_t GetUseDDS();
    static uint32_t SetResourceTag(uint32_t tag);
    static uint32_t GetResourceTag();
    // The folder that relative names are loaded from (empty: the start-up folder).
    static void SetTextureFolder(const Z_String& folder);
    static const Z_String& GetTextureFolder();

    static void SetHooks(Z_TextureLoadHook load, Z_TextureLoadedHook loaded, Z_TextureReleaseHook release);
    static bool HasLoadHook();

    // Reads the uncompressed true-colour TGA named by the source's name into
    // the conversion buffer: 0, or a negative result (E_FAIL) for a
    // file that cannot be read or is not such an image. The source's pixel
    // block stays owned by the manager until the next read.
    static int32_t ReadTGA(Z_TextureSource* source);
    // As ReadTGA, from a file image in memory.
    static int32_t ReadTGAMemory(const uint8_t* data, uint32_t size, Z_TextureSource* source);
    // The side of the conversion buffer.
    static uint32_t GetBufferSize();
    // Gives back what the conversion buffer grew beyond the side given to
    // Init; the back end calls it once an image's pixels are uploaded (any
    // source's pixel block is then gone).
    static void TrimBuffers();
};

// The manager's texture folder, assigned by callers before loading.
extern Z_String gTextureFolder;

// A texture the engine draws into from memory: its own pixel block of
// size x size 0xRRGGBBAA words.
class Z_TextureRef {
public:
    Z_TextureRef() = default;
    ~Z_TextureRef();
    Z_TextureRef(const Z_TextureRef&) = delete;
    Z_TextureRef& operator=(const Z_TextureRef&) = delete;

    // Size must be a power of two (else 0 and nothing is kept); the format
    // code is the low byte of the flags (2 when 0).
    uint32_t Create(const Z_String& name, uint32_t size, uint32_t flags);
    bool Upload();
    // Copies a rectangle of the finished frame (the whole texture when null)
    // into the texture and the pixel block: 1, or 0 without a texture.
    int32_t Grab(const Z_RastRect* rect);
    void Release();

    uint32_t GetHandle() const { return handle_; }
    uint32_t GetSize() const { return size_; }
    uint32_t GetFormat() const { return format_; }
    uint32_t GetBitsPerPixel() const { return bits_; }
    uint32_t* GetPixels() { return pixels_; }
    const Z_String& GetName() const { return name_; }

private:
    static int32_t Fill(Z_TextureSource* source, uintptr_t word);

    Z_String name_;
    uint32_t handle_ = 0;
    uint32_t* pixels_ = nullptr;
    uint32_t size_ = 0;
    uint32_t format_ = 0;
    uint32_t bits_ = 0;
};
