// The mouse cursor: four sets of 53 cursor images and the sprite showing one.
#include "Interface/MouseCursor.h"

#include <string>

#include "Data/DatLoader.h"
#include "Platform/PlatInstance.h"
#include "Game/GlobalObjects.h"
#include "Z_Rasterizer/Z_TextureMgr.h"
#include "gui/Z_Cursor.h"
#include "z_standard/Z_File.h"

namespace {

// All the cursor's state, shared by every method through S(). currentSet starts at -1, which
// matches no set, so the first SetCursorSet loads.
struct CursorState
{
    Z_CursorSprite* sprite = nullptr;
    Z_CursorHandle images[CURSOR_COUNT] = {};
    // Filled only where the image did load, so an empty path means the id has no image.
    std::string paths[CURSOR_COUNT];
    int32_t currentId = 0;
    int32_t initialised = 0;
    int32_t currentSet = -1;
    int32_t hidden = 0;
    int32_t x = 0, y = 0;
    uint32_t setLoads = 0;
};

CursorState& S()
{
    static CursorState state;
    return state;
}

// Makes the sprite on first use, so a call after Release creates a fresh one.
Z_CursorSprite& Sprite()
{
    CursorState& s = S();
    if (s.sprite == nullptr)
        s.sprite = new Z_CursorSprite();
    return *s.sprite;
}

// Set 4 falls to the default; SetCursorSet lets only 1 to 4 through.
const Z_String& CursorFileOf(const DatCursorsRow* row, int32_t set)
{
    switch (set) {
    case 1:
        return row->c1;
    case 2:
        return row->c2;
    case 3:
        return row->c3;
    default:
        return row->c4;
    }
}

// The sprite lets go of its image before FreeAll, so it is not left pointing at a released one.
void DropImages()
{
    CursorState& s = S();
    Sprite().SetImage(nullptr);
    for (int32_t i = 0; i < CURSOR_COUNT; ++i) {
        s.images[i] = nullptr;
        s.paths[i].clear();
    }
    Z_CursorImage::FreeAll();
}

// The set's file of every cursor id, under "\Interface\Cursors\".
void LoadSet(int32_t set)
{
    CursorState& s = S();
    DropImages();
    // Counts attempts: it goes up even when the tables are not loaded and no image follows.
    ++s.setLoads;
    if (!gDatLoader.IsLoaded())
        return;
    Z_String base(Z_GetStartupDirectory());
    base += u"\\Interface\\Cursors\\";
    // The set's textures and animations carry their own tags while loading.
    const int32_t oldTag = UVAnimationCache::SetResourceTag(2);
    const uint32_t oldTextureTag = Z_TextureMgr::SetResourceTag(15);
    for (int32_t id = 0; id < CURSOR_COUNT; ++id) {
        const Z_String& name = CursorFileOf(gDatLoader.GetCursors(id), set);
        if (name.IsEmpty())
            continue;
        Z_String path(base);
        path += name;
        s.images[id] = Z_CursorImage::Load(path);
        if (s.images[id] != nullptr)
            s.paths[id] = path.GetUtf8();
    }
    // The caller's tags come back in reverse order. The early return above lies before the tags
    // change, so it has nothing to restore.
    Z_TextureMgr::SetResourceTag(oldTextureTag);
    UVAnimationCache::SetResourceTag(oldTag);
}

}  // namespace

int32_t MouseCursor::Init()
{
    CursorState& s = S();
    Shutdown();
    PlatShowCursor(0);
    s.initialised = 1;
    SetCursorSet(1);
    // Must follow SetCursorSet: Show binds from the images just loaded, and loading leaves the
    // sprite without one.
    Show(CURSOR_ARROW);
    s.hidden = 0;
    Sprite().m_Hidden = 0;
    return 1;
}

int32_t MouseCursor::IsInitialised()
{
    return S().initialised;
}

void MouseCursor::Shutdown()
{
    S().currentId = 0;
    S().initialised = 0;
}

void MouseCursor::Release()
{
    CursorState& s = S();
    PlatShowCursor(1);
    // Has to come before the delete, because DropImages goes through Sprite() and would otherwise
    // make a new sprite.
    DropImages();
    delete s.sprite;
    s.sprite = nullptr;
    s.currentSet = -1;
    s.currentId = 0;
    s.initialised = 0;
}

// Numbers outside 1 to 4 are ignored. A real change leaves the sprite empty until the next Show.
void MouseCursor::SetCursorSet(int32_t set)
{
    CursorState& s = S();
    if (set == s.currentSet || set < 1 || set > CURSOR_SET_COUNT)
        return;
    s.currentSet = set;
    LoadSet(set);
}

int32_t MouseCursor::GetCursorSet()
{
    return S().currentSet;
}

void MouseCursor::Show(int32_t id)
{
    CursorState& s = S();
    if (id < 0 || id >= CURSOR_COUNT)
        return;
    s.currentId = id;
    Sprite().SetImage(s.images[id]);
    Sprite().SetPositionPixels(s.x, s.y);
}

int32_t MouseCursor::GetCurrentId()
{
    return S().currentId;
}

void MouseCursor::Reload()
{
    CursorState& s = S();
    // Copied first because Init goes back to set 1 and the arrow. With set 3 and cursor 23, Init
    // loads set 1, the -1 below lets set 3 load again, and 23 is shown. Init also unhides the
    // cursor.
    const int32_t set = s.currentSet, id = s.currentId;
    Init();
    s.currentSet = -1;
    SetCursorSet(set >= 1 ? set : 1);
    Show(id);
}

void MouseCursor::SetHidden(int32_t hidden)
{
    S().hidden = hidden != 0 ? 1 : 0;
    Sprite().m_Hidden = static_cast<uint32_t>(S().hidden);
}

int32_t MouseCursor::IsHidden()
{
    return S().hidden;
}

void MouseCursor::MoveImage(int32_t x, int32_t y)
{
    CursorState& s = S();
    s.x = x;
    s.y = y;
    Sprite().SetPositionPixels(x, y);
}

void MouseCursor::UpdateImage(uint32_t now)
{
    Sprite().Update(now);
}

void MouseCursor::GetImagePosition(int32_t* x, int32_t* y)
{
    if (x)
        *x = S().x;
    if (y)
        *y = S().y;
}

void MouseCursor::Draw()
{
    if (S().initialised && !S().hidden)
        Sprite().Draw();
}

void MouseCursor::SetTint(const Z_Color& color)
{
    Sprite().SetColor(color);
}

Z_Color MouseCursor::GetTint()
{
    return Sprite().GetColor();
}

uint32_t MouseCursor::GetSetLoadCount()
{
    return S().setLoads;
}

// The pointer is into the stored path, so it holds only until the images are next dropped.
const char* MouseCursor::GetImagePath(int32_t id)
{
    return id >= 0 && id < CURSOR_COUNT ? S().paths[id].c_str() : "";
}
