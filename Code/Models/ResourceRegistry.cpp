/*
 * Gives each name in three game-data tables a fixed slot that holds the handle of the resource
 * loaded under it. The names are sorted once at start, so a binary search yields a row index that
 * is also the slot index. The texture manager and the texture-animation cache call in through
 * hooks to find, record and clear handles. Terrain mode swaps both the slot array and the key the
 * texture hooks use, so it must match the textures being handled. Lookups find nothing before
 * InitResourceRegistry has run.
 */
#include "Models/ResourceRegistry.h"

#include "Data/DatLoader.h"
#include "Z_Rasterizer/Z_TextureMgr.h"

#include <algorithm>
#include <vector>

namespace {

DatLoader* sData = nullptr;
uint32_t sTextureSlots[REGISTRY_TEXTURE_SLOTS];
uint32_t sTerrainSlots[REGISTRY_TERRAIN_SLOTS];
UVAnimationHandle sUVASlots[REGISTRY_UVA_SLOTS];
int32_t sTerrainMode = 0;
Z_String sTerrainSet;
Z_String sTerrainFolder;
int32_t sClan5 = 0;
uint32_t sTextureTag = 0, sScreenTag = 0, sUVATag = 0;

// Sorts a table's name column and writes it back into the rows in order.
template <class Row>
void SortNames(Row* rows, uint32_t count)
{
    // Only c1 moves; the other columns stay in their rows. The names are copied out first because
    // the rows are overwritten in place.
    std::vector<Z_String> names;
    names.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        names.push_back(rows[i].c1);
    std::sort(names.begin(), names.end(), [](const Z_String& a, const Z_String& b) { return a.Compare(b) < 0; });
    for (uint32_t i = 0; i < count; ++i)
        rows[i].c1 = names[i];
}

// Binary search of a sorted name column, case-insensitive; -1 when absent.
template <class Row>
int32_t Search(const Row* rows, uint32_t count, const Z_String& key)
{
    if (!rows || count == 0)
        return -1;
    // The case setting outlives this call, so the old value is kept and put back. A hit leaves the
    // loop by break, not return, so that the restore still runs.
    const int32_t previous = Z_String::SetCaseSensitive(0);
    int32_t lo = 0, hi = (int32_t)count - 1, found = -1;
    while (lo <= hi) {
        // With 5 rows the first probe is row 2; a smaller name there moves lo to 3, a larger one
        // moves hi to 1.
        const int32_t mid = lo + (hi - lo) / 2;
        const int32_t c = rows[mid].c1.Compare(key);
        if (c == 0) {
            found = mid;
            break;
        }
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    Z_String::SetCaseSensitive(previous);
    return found;
}

Z_String FilePart(const Z_String& name)
{
    Z_String out;
    name.GetFileName(out, true);
    return out;
}

// The slot array the texture hooks work on, with its size.
uint32_t* TextureSlots(uint32_t* count)
{
    if (sTerrainMode) {
        *count = REGISTRY_TERRAIN_SLOTS;
        return sTerrainSlots;
    }
    *count = REGISTRY_TEXTURE_SLOTS;
    return sTextureSlots;
}

// Has to follow the same mode as TextureSlots, since an index into one table means nothing in the
// other's slots.
int32_t TextureIndexFor(const Z_String& name)
{
    return sTerrainMode ? FindTerrainTextureIndex(name) : FindTextureIndex(name);
}

void TextureLoaded(const Z_String& name, uint32_t handle, uint32_t)
{
    RegistryRegisterTexture(name, handle);
}

void TextureReleased(uint32_t handle, uint32_t)
{
    RegistryUnregisterTexture(handle);
}

}  // namespace

void InitResourceRegistry(DatLoader& data)
{
    sData = &data;
    std::fill(std::begin(sTextureSlots), std::end(sTextureSlots), 0u);
    std::fill(std::begin(sTerrainSlots), std::end(sTerrainSlots), 0u);
    std::fill(std::begin(sUVASlots), std::end(sUVASlots), nullptr);
    // The loader keeps its rows for the whole run; only the name fields are
    // rewritten, in sorted order, so that row index = slot index.
    SortNames(const_cast<DatTexturesRow*>(data.GetTexturesRows()), data.GetTexturesCount());
    SortNames(const_cast<DatTerrainTexturesRow*>(data.GetTerrainTexturesRows()), data.GetTerrainTexturesCount());
    SortNames(const_cast<DatUVAsRow*>(data.GetUVAsRows()), data.GetUVAsCount());
    // The hooks go in last, once the slots are empty and the names sorted, because the lookups
    // behind them rely on both.
    SetRegistryTextureHooks(1);
    SetRegistryUVAHooks(1);
}

// The slots, tags and terrain names keep their values; the next InitResourceRegistry empties the
// slots. With sData null, the three index lookups give -1.
void ShutdownResourceRegistry()
{
    SetRegistryTextureHooks(0);
    SetRegistryUVAHooks(0);
    sData = nullptr;
    sTerrainMode = 0;
}

void SetRegistryTextureHooks(int32_t on)
{
    if (on)
        Z_TextureMgr::SetHooks(RegistryFindTexture, TextureLoaded, TextureReleased);
    else
        Z_TextureMgr::SetHooks(nullptr, nullptr, nullptr);
}

namespace {
void UVALoaded(const Z_String& name, UVAnimationHandle handle)
{
    RegistryRegisterUVA(name, handle);
}
}  // namespace

void SetRegistryUVAHooks(int32_t on)
{
    if (on)
        UVAnimationCache::SetHooks(RegistryFindUVA, UVALoaded, RegistryUnregisterUVA);
    else
        UVAnimationCache::SetHooks(nullptr, nullptr, nullptr);
}

uint32_t RegistryFindTexture(const Z_String& name)
{
    uint32_t count = 0;
    uint32_t* slots = TextureSlots(&count);
    const int32_t i = TextureIndexFor(name);
    return i >= 0 && (uint32_t)i < count ? slots[i] : 0;
}

// A name missing from the table gets -1 and is not tracked, so a later find returns 0 for it. A
// handle already in the slot is overwritten without being released.
int32_t RegistryRegisterTexture(const Z_String& name, uint32_t handle)
{
    uint32_t count = 0;
    uint32_t* slots = TextureSlots(&count);
    const int32_t i = TextureIndexFor(name);
    if (i < 0 || (uint32_t)i >= count)
        return -1;
    slots[i] = handle;
    return i;
}

void RegistryUnregisterTexture(uint32_t handle)
{
    if (!handle)
        return;
    uint32_t count = 0;
    uint32_t* slots = TextureSlots(&count);
    // Only the current mode's array is searched, and only the first match is cleared.
    for (uint32_t i = 0; i < count; ++i)
        if (slots[i] == handle) {
            slots[i] = 0;
            return;
        }
}

UVAnimationHandle RegistryFindUVA(const Z_String& name)
{
    const int32_t i = FindUVAIndex(name);
    return i >= 0 && (uint32_t)i < REGISTRY_UVA_SLOTS ? sUVASlots[i] : nullptr;
}

int32_t RegistryRegisterUVA(const Z_String& name, UVAnimationHandle handle)
{
    const int32_t i = FindUVAIndex(name);
    if (i < 0 || (uint32_t)i >= REGISTRY_UVA_SLOTS)
        return -1;
    sUVASlots[i] = handle;
    return i;
}

void RegistryUnregisterUVA(UVAnimationHandle handle)
{
    if (!handle)
        return;
    for (UVAnimationHandle& slot : sUVASlots)
        if (slot == handle) {
            slot = nullptr;
            return;
        }
}

int32_t FindTextureIndex(const Z_String& name)
{
    if (!sData)
        return -1;
    // Rows beyond the slot count are left out, so an index found here has a slot.
    return Search(sData->GetTexturesRows(), std::min(sData->GetTexturesCount(), REGISTRY_TEXTURE_SLOTS),
                  FilePart(name));
}

int32_t FindTerrainTextureIndex(const Z_String& name)
{
    if (!sData)
        return -1;
    // Unlike the other two lookups, this one compares the folder too: folder "Desert" and name
    // "sand.tga" give the key "Desert_Medium\sand.tga".
    Z_String key = sTerrainFolder;
    key += "_Medium\\";
    key += name;
    return Search(sData->GetTerrainTexturesRows(),
                  std::min(sData->GetTerrainTexturesCount(), REGISTRY_TERRAIN_SLOTS), key);
}

int32_t FindUVAIndex(const Z_String& name)
{
    if (!sData)
        return -1;
    return Search(sData->GetUVAsRows(), std::min(sData->GetUVAsCount(), REGISTRY_UVA_SLOTS), FilePart(name));
}

uint32_t SetTextureResourceTag(uint32_t tag)
{
    const uint32_t previous = sTextureTag;
    sTextureTag = tag;
    Z_TextureMgr::SetResourceTag(tag);
    return previous;
}

uint32_t GetTextureResourceTag()
{
    return sTextureTag;
}

uint32_t SetScreenResourceTag(uint32_t tag)
{
    const uint32_t previous = sScreenTag;
    sScreenTag = tag;
    return previous;
}

uint32_t GetScreenResourceTag()
{
    return sScreenTag;
}

uint32_t SetUVAResourceTag(uint32_t tag)
{
    const uint32_t previous = sUVATag;
    sUVATag = tag;
    UVAnimationCache::SetResourceTag((int32_t)tag);
    return previous;
}

uint32_t GetUVAResourceTag()
{
    return sUVATag;
}

void SetRegistryTerrainMode(int32_t on)
{
    sTerrainMode = on;
}

void SetRegistryTerrainFolder(const Z_String& folder)
{
    sTerrainFolder = folder;
}

void SetTerrainTextureSet(const Z_String& name)
{
    if (name == sTerrainSet && name.GetLength() == sTerrainSet.GetLength())
        return;
    sTerrainSet = name;
    // Terrain mode is forced on during the release, so that a release hook called meanwhile clears
    // terrain slots; the former mode returns afterwards.
    const int32_t previous = sTerrainMode;
    sTerrainMode = 1;
    Z_TextureMgr::ReleaseById(TERRAIN_TEXTURE_TAG);
    sTerrainMode = previous;
}

const Z_String& GetTerrainTextureSetName()
{
    return sTerrainSet;
}

void ScanPlayerClans(const RegistryPlayerSlot* slots, uint32_t count)
{
    // Each scan works the flag out afresh: null slots or a count of 0 leave it 0, and at most 10
    // slots are read. TeamColors::Init reads the flag, so the scan has to come first.
    sClan5 = 0;
    for (uint32_t i = 0; slots && i < count && i < 10; ++i)
        if (slots[i].inUse && slots[i].inGame && slots[i].clan == 5)
            sClan5 = 1;
}

int32_t GetClan5Flag()
{
    return sClan5;
}

void ResetRegistryState()
{
    sClan5 = 0;
    // With the name empty, the next non-empty set name counts as different and releases the
    // terrain textures.
    sTerrainSet.Empty();
}
