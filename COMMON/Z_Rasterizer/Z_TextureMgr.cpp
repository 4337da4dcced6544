/*
 * Hands out integer handles for textures, each naming a holder that points to the back end's
 * object, and converts TGA images to 32-bit words for upload. A load or creation first asks the
 * registry hook for an existing texture, then registers a new holder and lets the back end fill
 * it; the holder is dropped again if the back end fails or finds a duplicate. Init must run before
 * textures are made, and Shutdown releases them all. Z_TextureRef builds on the manager to own one
 * square texture together with its pixels.
 */
#include "Z_Rasterizer/Z_TextureMgr.h"

#include "Z_Rasterizer/Z_RastTexture.h"
#include "z_standard/Z_File.h"

#include <map>
#include <new>
#include <vector>

Z_String gTextureFolder;

namespace {

bool sRunning = false;
// The texture list: holders by handle, in creation order (handles only grow).
std::map<uint32_t, Z_TextureHolder*> sList;
// Starts at 1 so that 0 can mean no texture. Init and Shutdown do not reset it, so an old handle
// does not come to name a newer texture.
uint32_t sNextHandle = 1;
uint32_t sUseDDS = 0;
uint32_t sTag = 0;
// Optional hooks to an outside registry: the first looks a name up, the second reports a new
// texture, the third reports one that has gone.
Z_TextureLoadHook sLoadHook = nullptr;
Z_TextureLoadedHook sLoadedHook = nullptr;
Z_TextureReleaseHook sReleaseHook = nullptr;
// The conversion buffer: its side and the converted words. It grows to the
// words an image needs (never more than the file can fill) and gives the
// growth back once the image is uploaded (TrimBuffers).
uint32_t sBufferSize = 0;
uint32_t sInitSize = 0;
std::vector<uint32_t> sConverted;

constexpr int32_t kFail = PLATERR_GENERIC;  // E_FAIL
// The largest TGA file read: header, image ID and a 4096 x 4096 32-bit image.
constexpr uint64_t kMaxTgaBytes = 18 + 255 + 4096ull * 4096ull * 4ull;

Z_TextureHolder* HolderOf(uint32_t handle)
{
    auto it = sList.find(handle);
    return it == sList.end() ? nullptr : it->second;
}

// Lists the holder before the back end has filled it, so its texture is still null; a caller whose
// creation fails must call FreeHolder.
uint32_t NewHolder(Z_TextureHolder** holder)
{
    *holder = new Z_TextureHolder;
    const uint32_t handle = sNextHandle++;
    sList[handle] = *holder;
    return handle;
}

// Deletes only the holder and its entry; the texture object must have been released through the
// back end already.
void FreeHolder(uint32_t handle)
{
    auto it = sList.find(handle);
    if (it == sList.end())
        return;
    delete it->second;
    sList.erase(it);
}

Z_String WithoutExtension(const Z_String& name)
{
    Z_String s = name;
    s.RemoveExtension();
    return s;
}

// The folder a relative texture name is read from.
Z_String FolderFor(const Z_String& name, bool* none)
{
    *none = false;
    // An absolute or slash-led name is used as it stands, which the caller is told through none.
    if (name.IsAbsolutePath() || (name.GetLength() > 0 && name[0] == u'/')) {
        *none = true;
        return Z_String();
    }
    // With no texture folder set, the start-up directory serves; a relative texture folder is
    // appended to it.
    Z_String startup(Z_GetStartupDirectory());
    if (gTextureFolder.IsEmpty())
        return startup;
    if (gTextureFolder.IsAbsolutePath() || gTextureFolder[0] == u'/')
        return gTextureFolder;
    startup.AddBackslash();
    startup += gTextureFolder;
    return startup;
}

// Grows the buffer's side to n and makes room for `words` words in it;
// false when the memory is not there.
bool Grow(uint32_t n, size_t words)
{
    if (n > sBufferSize)
        sBufferSize = n;
    // An allocation failure becomes a false return, so an oversized image fails to load instead of
    // ending the program. The vector only grows here.
    try {
        if (sConverted.size() < words)
            sConverted.resize(words);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace

// Shuts down first, so calling it again drops the textures of the earlier run. The buffer is sized
// for a square image: a side of 256 gives 65536 words.
void Z_TextureMgr::Init(uint32_t bufferSize)
{
    Shutdown();
    sRunning = true;
    gTextureFolder.Empty();
    sBufferSize = 0;
    sInitSize = bufferSize;
    Grow(bufferSize, (size_t)bufferSize * bufferSize);
}

void Z_TextureMgr::TrimBuffers()
{
    const size_t words = (size_t)sInitSize * sInitSize;
    sBufferSize = sInitSize;
    if (sConverted.size() <= words)
        return;
    // Swapping in a fresh vector gives the memory back, which a smaller resize would not do. The
    // old contents are lost, so the upload must be finished.
    std::vector<uint32_t> kept(words);
    sConverted.swap(kept);
}

void Z_TextureMgr::Shutdown()
{
    // Every texture goes, whatever its count of users.
    while (!sList.empty()) {
        auto it = sList.begin();
        const uint32_t handle = it->first;
        Z_TextureHolder* holder = it->second;
        if (sReleaseHook)
            sReleaseHook(handle, 0);
        int guard = 0;
        // A result of 0 means users remain, so the release is repeated until the object goes. The
        // guard ends the loop after 1048576 tries should the count never run out.
        while (holder->texture && RastReleaseTexture && RastReleaseTexture(holder) == 0 && ++guard < 1 << 20) {
        }
        FreeHolder(handle);
    }
    sRunning = false;
    sBufferSize = 0;
    sInitSize = 0;
    std::vector<uint32_t>().swap(sConverted);
}

bool Z_TextureMgr::IsRunning()
{
    return sRunning;
}

// Returns a handle, or 0 on failure. The registry is asked under the name without its extension,
// so the switch to .dds does not change the key.
uint32_t Z_TextureMgr::LoadTexture(const Z_String& name, uint32_t flags)
{
    if (name.IsEmpty() || !sRunning || !RastCreateTextureFromFile)
        return 0;
    Z_String working = name;
    if (sUseDDS) {
        working.RemoveExtension();
        working += ".dds";
    }
    if (sLoadHook) {
        const uint32_t found = sLoadHook(WithoutExtension(working));
        Z_TextureHolder* h = found ? HolderOf(found) : nullptr;
        // A handle that is no longer live is not an answer.
        if (h && h->texture) {
            // The caller becomes one more user of the registry's texture, so
            // its release does not free what others still hold.
            ++h->texture->shareCount;
            return found;
        }
    }
    Z_TextureHolder* holder = nullptr;
    uint32_t handle = NewHolder(&holder);
    bool noFolder = false;
    const Z_String folder = FolderFor(working, &noFolder);
    uint32_t result = handle;
    const int32_t r = RastCreateTextureFromFile(holder, &result, working, noFolder ? nullptr : &folder, flags);
    // The back end already had this texture: result now holds the existing handle, and the new
    // holder is not needed.
    if (r == 2) {
        FreeHolder(handle);
        return result;
    }
    // A newly made texture is reported to the registry under the same extensionless name that the
    // lookup used.
    if (r == 1) {
        if (sLoadedHook)
            sLoadedHook(WithoutExtension(working), handle, 0);
        return handle;
    }
    FreeHolder(handle);
    return 0;
}

// Works like LoadTexture, but the pixels come from the callback, which is handed word. An unnamed
// texture skips the registry lookup, since there is no key to find it by.
uint32_t Z_TextureMgr::CreateTexture(const Z_String& name, Z_TextureSourceCallback callback, uintptr_t word,
                                     uint32_t flags)
{
    if (!sRunning || !RastCreateTexture)
        return 0;
    if (sLoadHook && !name.IsEmpty()) {
        const uint32_t found = sLoadHook(WithoutExtension(name));
        Z_TextureHolder* h = found ? HolderOf(found) : nullptr;
        if (h && h->texture) {
            ++h->texture->shareCount;
            return found;
        }
    }
    Z_TextureHolder* holder = nullptr;
    uint32_t handle = NewHolder(&holder);
    uint32_t result = handle;
    const int32_t r = RastCreateTexture(holder, &result, name, callback, word, flags);
    if (r == 2) {
        FreeHolder(handle);
        return result;
    }
    if (r == 1) {
        if (sLoadedHook)
            sLoadedHook(name, handle, 0);
        return handle;
    }
    FreeHolder(handle);
    return 0;
}

// Drops one user. A return of 0 means others still hold the texture; anything else means it is
// gone or there was nothing to release, so a loop that runs while the result is 0 ends.
int32_t Z_TextureMgr::ReleaseTexture(uint32_t handle)
{
    Z_TextureHolder* holder = HolderOf(handle);
    if (sList.empty() || !handle || !holder || !holder->texture || !RastReleaseTexture)
        return 1;
    const int32_t r = RastReleaseTexture(holder);
    if (r == 0)
        return 0;
    // Only the last user's release makes the registry forget the texture.
    if (sReleaseHook)
        sReleaseHook(handle, 0);
    FreeHolder(handle);
    return r;
}

void Z_TextureMgr::ReleaseById(uint32_t tag)
{
    // The handles are gathered first because ReleaseTexture erases entries from the list, which
    // would invalidate the iterator of a loop over it. Each tagged texture loses one user.
    std::vector<uint32_t> tagged;
    for (auto& [handle, holder] : sList)
        if (holder->texture && RastGetTextureTag && RastGetTextureTag(holder->texture) == tag)
            tagged.push_back(handle);
    for (uint32_t handle : tagged)
        ReleaseTexture(handle);
}

// Null for handle 0, for an unknown handle and for a holder not yet filled.
Z_RastTexture* Z_TextureMgr::GetTexture(uint32_t handle)
{
    if (!handle || sList.empty())
        return nullptr;
    Z_TextureHolder* holder = HolderOf(handle);
    return holder ? holder->texture : nullptr;
}

void* Z_TextureMgr::GetHolder(uint32_t handle)
{
    return HolderOf(handle);
}

uint32_t Z_TextureMgr::GetCount()
{
    return (uint32_t)sList.size();
}

// Returns the old setting so that a caller can restore it; SetResourceTag works the same way.
uint32_t Z_TextureMgr::SetUseDDS(uint32_t flag)
{
    const uint32_t previous = sUseDDS;
    sUseDDS = flag;
    return previous;
}

uint32_t Z_TextureMgr::GetUseDDS()
{
    return sUseDDS;
}

uint32_t Z_TextureMgr::SetResourceTag(uint32_t tag)
{
    const uint32_t previous = sTag;
    sTag = tag;
    return previous;
}

uint32_t Z_TextureMgr::GetResourceTag()
{
    return sTag;
}

void Z_TextureMgr::SetTextureFolder(const Z_String& folder)
{
    // A relative folder is stored as given and joined to the start-up directory only when a
    // texture is loaded.
    gTextureFolder = folder;
}

const Z_String& Z_TextureMgr::GetTextureFolder()
{
    return gTextureFolder;
}

void Z_TextureMgr::SetHooks(Z_TextureLoadHook load, Z_TextureLoadedHook loaded, Z_TextureReleaseHook release)
{
    sLoadHook = load;
    sLoadedHook = loaded;
    sReleaseHook = release;
}

bool Z_TextureMgr::HasLoadHook()
{
    return sLoadHook != nullptr;
}

uint32_t Z_TextureMgr::GetBufferSize()
{
    return sBufferSize;
}

// Converts an uncompressed true-colour image without a colour map into the shared buffer. All
// checks come before the first write to source, so a rejected image leaves the record unchanged.
int32_t Z_TextureMgr::ReadTGAMemory(const uint8_t* data, uint32_t size, Z_TextureSource* source)
{
    if (!source || !data || size < 18)
        return kFail;
    const uint32_t idLength = data[0];
    if (data[1] != 0 || data[2] != 2)
        return kFail;
    // The header stores its 16-bit numbers low byte first: bytes 0x00 and 0x01 give 256.
    const uint32_t width = (uint32_t)data[12] | ((uint32_t)data[13] << 8);
    const uint32_t height = (uint32_t)data[14] | ((uint32_t)data[15] << 8);
    const uint32_t depth = data[16];
    const uint32_t descriptor = data[17];
    const uint32_t bytes = depth == 16 ? 2 : depth == 24 ? 3 : depth == 32 ? 4 : 0;
    if (!bytes || width == 0 || height == 0 || width > TEXTURE_MAX_SIDE || height > TEXTURE_MAX_SIDE)
        return kFail;
    const uint64_t start = 18 + idLength;
    const uint64_t need = (uint64_t)width * height * bytes;
    // The start is compared first so that the subtraction cannot wrap below zero. The 64-bit
    // product keeps the size check exact.
    if (size < start || size - start < need)
        return kFail;
    const size_t words = (size_t)width * height;
    if (!Grow(width > height ? width : height, words))
        return kFail;
    uint32_t* out = sConverted.data();
    std::fill(out, out + words, 0u);
    const uint8_t* raw = data + start;
    source->width = width;
    source->height = height;
    source->bitsPerPixel = depth;
    source->alpha = 0;
    for (uint32_t r = 0; r < height; ++r) {
        // Rows run bottom first unless descriptor bit 4 says top first.
        const uint32_t row = (descriptor & 0x10) ? r : height - 1 - r;
        // Input rows are read in file order and only the output row is flipped: in a bottom-first
        // image of height 4, file row 0 goes to row 3.
        const uint8_t* in = raw + (size_t)r * width * bytes;
        uint32_t* o = out + (size_t)row * width;
        for (uint32_t x = 0; x < width; ++x, in += bytes) {
            if (bytes == 3) {
                // The file holds blue, green, red; the word holds red in the top byte and alpha in
                // the lowest. Bytes 10 20 30 in hex become 0x302010FF.
                o[x] = ((uint32_t)in[2] << 24) | ((uint32_t)in[1] << 16) | ((uint32_t)in[0] << 8) | 0xFFu;
            } else if (bytes == 4) {
                o[x] = ((uint32_t)in[2] << 24) | ((uint32_t)in[1] << 16) | ((uint32_t)in[0] << 8) | in[3];
                source->alpha = 1;
            } else {
                const uint32_t v = (uint32_t)in[0] | ((uint32_t)in[1] << 8);
                // Each five-bit channel moves to the top of its byte and the low three bits stay
                // zero, so 0x7FFF becomes 0xF8F8F880. The file's top bit is ignored and the alpha
                // byte is fixed.
                o[x] = (((v >> 10) & 31u) << 27) | (((v >> 5) & 31u) << 19) | ((v & 31u) << 11) | 0x80u;
            }
        }
    }
    if (bytes == 4)
        source->alpha = 1;
    source->format = source->alpha ? TEXFMT_ALPHA32 : bytes == 3 ? TEXFMT_RGB : TEXFMT_RGB565;
    // Points into the shared buffer, not a copy: the pixels hold only until the next conversion,
    // TrimBuffers or Shutdown.
    source->pixels = out;
    return 0;
}

// Reads the named file into a temporary and converts it. The temporary can go at return because
// source->pixels refers to the conversion buffer.
int32_t Z_TextureMgr::ReadTGA(Z_TextureSource* source)
{
    if (!source)
        return kFail;
    Z_File file;
    if (!file.OpenRead(source->name))
        return kFail;
    // The size is taken in 64 bits and limited before the casts to 32 bits, so a huge file cannot
    // pass as a small one.
    uint64_t size = 0;
    if (!file.GetSize64(size) || size < 18 || size > kMaxTgaBytes)
        return kFail;
    std::vector<uint8_t> data;
    try {
        data.resize((size_t)size);
    } catch (const std::bad_alloc&) {
        return kFail;
    }
    if (!file.Read(data.data(), (uint32_t)size, 1))
        return kFail;
    file.Close();
    return ReadTGAMemory(data.data(), (uint32_t)size, source);
}

// Z_TextureRef.

Z_TextureRef::~Z_TextureRef()
{
    Release();
}

// The creation callback: word carries the Z_TextureRef itself, so the object must stay at its
// address for as long as the back end may call this. The pixels are lent, not handed over.
int32_t Z_TextureRef::Fill(Z_TextureSource* source, uintptr_t word)
{
    Z_TextureRef* self = reinterpret_cast<Z_TextureRef*>(word);
    source->width = source->height = self->size_;
    source->format = self->format_;
    source->bitsPerPixel = self->bits_;
    source->pixels = self->pixels_;
    source->alpha = 0;
    source->name.Empty();
    return 1;
}

// Starts from a released state, so one object can be reused. The low byte of flags is the format,
// with 0 meaning plain RGB.
uint32_t Z_TextureRef::Create(const Z_String& name, uint32_t size, uint32_t flags)
{
    Release();
    // The side must be a power of two: 64 & 63 is 0, while 96 & 95 is 64 and is refused.
    if (size == 0 || (size & (size - 1)) != 0 || size > TEXTURE_MAX_SIDE)
        return 0;
    size_ = size;
    name_ = name;
    format_ = flags & 0xFFu;
    if (format_ == 0)
        format_ = TEXFMT_RGB;
    bits_ = format_ == 1 ? 32 : (format_ == 4 || format_ == 8 || format_ == 16 || format_ == 32) ? 16 : 24;
    // Allocated zeroed and before CreateTexture, because Fill passes this pointer on. If creation
    // fails, the pixels stay until the next Release.
    pixels_ = new uint32_t[(size_t)size * size]();
    handle_ = Z_TextureMgr::CreateTexture(name, Fill, reinterpret_cast<uintptr_t>(this), flags);
    return handle_;
}

// Sends the object's own pixels to the texture again, for use after they have been changed.
bool Z_TextureRef::Upload()
{
    Z_RastTexture* t = Z_TextureMgr::GetTexture(handle_);
    if (!t || !RastUploadTexture)
        return false;
    return RastUploadTexture(t, pixels_) >= 0;
}

// Copies from the back buffer into pixels_. The result 1 says the call was made, not that the grab
// succeeded.
int32_t Z_TextureRef::Grab(const Z_RastRect* rect)
{
    Z_RastTexture* t = Z_TextureMgr::GetTexture(handle_);
    if (!t || !RastGrabBackBuffer)
        return 0;
    RastGrabBackBuffer(t, pixels_, rect);
    return 1;
}

// Frees the pixels and releases the handle until no user is left, including users gained through
// the registry. Clearing the members lets the destructor run it again without effect.
void Z_TextureRef::Release()
{
    delete[] pixels_;
    pixels_ = nullptr;
    if (handle_) {
        int guard = 0;
        while (Z_TextureMgr::ReleaseTexture(handle_) == 0 && ++guard < 1 << 20) {
        }
    }
    handle_ = 0;
    name_.Empty();
    size_ = format_ = bits_ = 0;
}
