/*
 * Hands out use-counted texture handles over two stores: images, the pixel sources registered by
 * name, and textures, the live copies made from them. Loading looks for a live texture first and
 * only then copies an image into a free slot, with a device surface if there is a device. Each
 * texture owns its pixels, so surfaces can be dropped and rebuilt without the images.
 */
#include "StandIns/Z_TextureMgr.h"

#include "Platform/PlatDevice.h"

#include <memory>

namespace {

struct Image {
    Z_String name;
    uint32_t width, height;
    std::vector<uint32_t> pixels;
};

bool sRunning = false;
uint32_t sCapacity = 0;
std::vector<Image> sImages;
std::vector<std::unique_ptr<Z_RastTexture>> sTextures;  // slot i holds handle i + 1

}  // namespace

// Handles from before this call no longer count, but registered images stay, so they may be added
// before it.
void Z_TextureMgr::Init(uint32_t count)
{
    Shutdown();
    sRunning = true;
    sCapacity = count;
}

void Z_TextureMgr::Shutdown()
{
    // Must come before the clear: destroying a texture does not release its surface.
    ReleaseSurfaces();
    sTextures.clear();
    sRunning = false;
}

bool Z_TextureMgr::IsRunning()
{
    return sRunning;
}

uint32_t Z_TextureMgr::LoadTexture(const Z_String& name, uint32_t)
{
    if (!sRunning)
        return 0;
    for (auto& t : sTextures)
        if (t && t->name == name) {
            ++t->uses;
            return t->handle;
        }
    for (auto& image : sImages) {
        if (!(image.name == name))
            continue;
        // The lowest empty slot is reused: with handles 1, 2 and 3 live, releasing 2 makes the
        // next new texture handle 2. The capacity matters only when no slot is empty.
        size_t slot = 0;
        while (slot < sTextures.size() && sTextures[slot])
            ++slot;
        if (slot == sTextures.size()) {
            if (sTextures.size() >= sCapacity)
                return 0;
            sTextures.emplace_back();
        }
        auto t = std::make_unique<Z_RastTexture>();
        t->handle = (uint32_t)slot + 1;
        t->width = image.width;
        t->height = image.height;
        t->pixels = image.pixels;
        t->name = name;
        t->uses = 1;
        PlatDevice* dev = PlatGetDevice();
        if (dev->HasDevice())
            t->surface = dev->CreateTexture(t->width, t->height, t->pixels.data());
        sTextures[slot] = std::move(t);
        return (uint32_t)slot + 1;
    }
    return 0;
}

void Z_TextureMgr::ReleaseTexture(uint32_t handle)
{
    Z_RastTexture* t = GetTexture(handle);
    // Two loads of a name need two releases; the first only lowers the count from 2 to 1.
    if (!t || --t->uses > 0)
        return;
    if (t->surface)
        PlatGetDevice()->ReleaseTexture(t->surface);
    // The slot is emptied, not erased, so the handles after it stay valid.
    sTextures[handle - 1].reset();
}

Z_RastTexture* Z_TextureMgr::GetTexture(uint32_t handle)
{
    if (!sRunning || handle == 0 || handle > sTextures.size())
        return nullptr;
    return sTextures[handle - 1].get();
}

void Z_TextureMgr::AddImage(const Z_String& name, uint32_t width, uint32_t height, const uint32_t* pixels)
{
    // A live texture of this name keeps its old pixels; the new ones appear once its last use is
    // released and it is loaded again.
    for (auto& image : sImages)
        if (image.name == name) {
            image.width = width;
            image.height = height;
            image.pixels.assign(pixels, pixels + (size_t)width * height);
            return;
        }
    sImages.push_back({name, width, height, std::vector<uint32_t>(pixels, pixels + (size_t)width * height)});
}

void Z_TextureMgr::RemoveAllImages()
{
    sImages.clear();
}

void Z_TextureMgr::ReleaseSurfaces()
{
    PlatDevice* dev = PlatGetDevice();
    for (auto& t : sTextures)
        if (t && t->surface) {
            dev->ReleaseTexture(t->surface);
            t->surface = nullptr;
        }
}

void Z_TextureMgr::RestoreSurfaces()
{
    PlatDevice* dev = PlatGetDevice();
    if (!dev->HasDevice())
        return;
    for (auto& t : sTextures)
        if (t) {
            if (t->surface)
                dev->ReleaseTexture(t->surface);
            t->surface = dev->CreateTexture(t->width, t->height, t->pixels.data());
        }
}
