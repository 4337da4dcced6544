/*
 * Loads cursor files into a list of shared records and draws one of them at the pointer. A handle
 * is the address of a record in that list, and the sprite checks it against the list again before
 * each use that moves the element, since FreeAll may have emptied it. The usual order is Load,
 * SetImage, SetPosition, then Update and Draw each frame.
 */
#include "gui/Z_Cursor.h"

#include <list>
#include <new>
#include <vector>

#include "gui/Z_TextElement.h"
#include "z_standard/Z_TableReader.h"

namespace {

// A std::list keeps its elements in place while others are added, so the addresses handed out as
// handles stay valid until FreeAll.
std::list<Z_CursorImage>& Images()
{
    static std::list<Z_CursorImage> images;
    return images;
}

}  // namespace

int Z_ParseCursorFile(const uint8_t* data, size_t size, Z_CursorFileData& out)
{
    out = Z_CursorFileData();
    Z_DataCursor c(data, size);
    if (!c.Get(out.version) || !c.Get(out.width) || !c.Get(out.height) || !c.Get(out.hotspotX) ||
        !c.Get(out.hotspotY) || !c.Get(out.animation)) {
        out = Z_CursorFileData();
        return 0;
    }
    return 1;
}

UVAnimationCache& Z_CursorImage::GetAnimationCache()
{
    static UVAnimationCache cache;
    return cache;
}

Z_CursorHandle Z_CursorImage::Load(const Z_String& path)
{
    // Only a repeated load raises the count: it is 0 after the first load of a path and 1 after
    // the second.
    for (Z_CursorImage& image : Images())
        if (image.m_Path == path) {
            ++image.m_Uses;
            return &image;
        }
    std::vector<uint8_t> bytes;
    if (!Z_ReadWholeFile(path, bytes, Z_CURSOR_MAX_FILE_BYTES))
        return nullptr;
    Z_CursorFileData file;
    if (!Z_ParseCursorFile(bytes.data(), bytes.size(), file))
        return nullptr;
    Z_CursorImage image;
    image.m_Width = file.width;
    image.m_Height = file.height;
    image.m_HotspotX = file.hotspotX;
    image.m_HotspotY = file.hotspotY;
    if (!file.animation.IsEmpty()) {
        Z_String name;
        path.GetDirectory(name, true);
        name += file.animation;
        image.m_Animation = UVAnimation::Load(GetAnimationCache(), name);
    }
    image.m_Path = path;
    // The list stores a copy, so the handle must be the address of that copy and not of the local
    // record.
    Images().push_back(image);
    return &Images().back();
}

Z_CursorImage* Z_CursorImage::FromHandle(Z_CursorHandle handle)
{
    if (handle == nullptr)
        return nullptr;
    // The handle is only compared, not dereferenced, so one left over from before FreeAll can be
    // passed in.
    for (Z_CursorImage& image : Images())
        if (&image == handle)
            return &image;
    return nullptr;
}

void Z_CursorImage::FreeAll()
{
    Images().clear();
    GetAnimationCache().ReleaseAll();
}

uint32_t Z_CursorImage::GetLoadedCount()
{
    return static_cast<uint32_t>(Images().size());
}

Z_CursorSprite::Z_CursorSprite() : m_Hidden(1), m_Image(nullptr), m_PosX(0.0f), m_PosY(0.0f)
{
    SetBlend(1);
    SetDepth(CURSOR_DEPTH);
}

Z_CursorSprite::~Z_CursorSprite()
{
    Z_ImageElement::SetAnimation(nullptr, nullptr);
}

void Z_CursorSprite::SetImage(Z_CursorHandle handle)
{
    m_Image = nullptr;
    m_PosX = 0.0f;
    m_PosY = 0.0f;
    const Z_CursorImage* image = Z_CursorImage::FromHandle(handle);
    if (image == nullptr)
        return;
    m_Image = image;
    Z_ImageElement::SetAnimation(&Z_CursorImage::GetAnimationCache(), image->GetAnimation());
    SetSize(image->GetWidth(), image->GetHeight());
}

// With x 0.5, a width of 0.04 and a hotspot of 0.25, the left edge goes to 0.49.
void Z_CursorSprite::SetPosition(float x, float y)
{
    m_PosX = x;
    m_PosY = y;
    // A sprite whose image was freed with the others shows nothing new.
    if (m_Image == nullptr || Z_CursorImage::FromHandle(const_cast<Z_CursorImage*>(m_Image)) == nullptr)
        return;
    Z_ImageElement::SetPosition(x - m_Image->GetHotspotX() * m_Image->GetWidth(),
                                y - m_Image->GetHotspotY() * m_Image->GetHeight());
}

void Z_CursorSprite::SetPositionPixels(int32_t px, int32_t py)
{
    uint32_t w = 0, h = 0;
    Z_GetScreenSize(&w, &h);
    // A screen size of zero would make the divisions below meaningless, so the last position is
    // kept.
    if (w == 0 || h == 0)
        return;
    SetPosition(static_cast<float>(px) / static_cast<float>(w), static_cast<float>(py) / static_cast<float>(h));
}

void Z_CursorSprite::Update(uint32_t timeMs)
{
    GetAnimator().Update(timeMs);
}

void Z_CursorSprite::Draw()
{
    if (m_Hidden)
        return;
    Z_ImageList::Add(this);
    Z_ImageList::Flush();
}
