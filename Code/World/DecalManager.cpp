/*
 * Runs ground decals from a fixed pool. A free record is started from a table row or a bare
 * material, joins the active list, is advanced by game time in Update and drawn by Render, and
 * goes back to the free list once its timeline has ended. The pool, both lists and the one terrain
 * mesh, rebuilt for each decal drawn, are shared state in sDecals. Init has to come before
 * spawning; without a pool the spawn calls return null.
 */
#include "World/DecalManager.h"
#include "Game/DetailTargets.h"

#include <bit>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "Data/DatLoader.h"
#include "Models/MaterialManager.h"
#include "Game/GameClock.h"
#include "Game/GameOptions.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "World/FogOfWar.h"
#include "World/Level.h"
#include "World/ObjectGridTree.h"
#include "World/Terrain.h"
#include "World/TerrainPatchMesh.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "z_standard/Z_Matrix.h"
#include "z_standard/Z_Random.h"

namespace {

// Both lists point into pool, and between calls a record is in exactly one of them. They are
// emptied before the pool is freed.
struct DecalState
{
    std::unique_ptr<Decal[]> pool;
    std::vector<Decal*> active;
    std::vector<Decal*> free;
    TerrainPatchMesh mesh;
    uint32_t detail = 100;
    uint32_t drawn = 0;
};
DecalState sDecals;
// Decals appear only where the local player looks, so their variations come
// from a stream of this machine's own that the game turn never reads.
Z_Random sDecalRand;

// Table cells are raw 32-bit words. This takes the bits as a float without converting the number,
// so 0x3F800000 gives 1.0.
float WordFloat(uint32_t bits)
{
    return std::bit_cast<float>(bits);
}
int32_t WordInt(uint32_t bits)
{
    return static_cast<int32_t>(bits);
}

// A random value from -v/2 to v/2.
float Variation(float v)
{
    // A zero range makes no draw, so such a row leaves the random stream where it was.
    return v == 0.0f ? 0.0f : sDecalRand.NextFloat(-v / 2.0f, v / 2.0f);
}

// The decal life and fade factors of the detail row in force (1 where the
// row gives none).
void DetailFactors(float* life, float* fade)
{
    *life = *fade = 1.0f;
    const DatGameLODRow* row =
        static_cast<const DatGameLODRow*>(gDatLoader.FindRow(DAT_GameLOD, gGameOptions.GetGlobalLOD()));
    if (row == nullptr)
        return;
    // Zero, negative, infinite and NaN factors count as 1 too, which keeps them out of the
    // conversions to whole milliseconds in StartFromKind.
    const float l = WordFloat(row->c7), f = WordFloat(row->c8);
    *life = l > 0.0f && std::isfinite(l) ? l : 1.0f;
    *fade = f > 0.0f && std::isfinite(f) ? f : 1.0f;
}

// Erasing in place keeps the remaining decals in spawn order, which is also their drawing order,
// and moves the next one to index k, as Update relies on.
void UnlinkDecal(Decal* d)
{
    for (size_t k = 0; k < sDecals.active.size(); ++k)
        if (sDecals.active[k] == d) {
            sDecals.active.erase(sDecals.active.begin() + static_cast<std::ptrdiff_t>(k));
            return;
        }
}

// Starts a decal from a material alone: permanent until removed.
void StartFromMaterial(Decal* d, Z_Material* material, int32_t fileInGrid)
{
    // Clear sets the whole timeline to 0, and it is the fade-out of 0 that makes the decal
    // permanent in Advance.
    d->Clear();
    d->m_pMaterial = material;
    d->m_StartTime = gGameClock.GetGameTime();
    d->m_Dead = 0;
    d->Activate();
    d->m_Position = Z_Vector(0, 0, 0);
    d->m_Orientation = Z_Quaternion();
    if (fileInGrid && gObjectGridTree.IsBuilt()) {
        gObjectGridTree.AddObject(d);
        d->m_InGridTree = 1;
    }
}

int32_t StartFromKind(Decal* d, int32_t kind, const Z_Matrix* orientation)
{
    const DatDecalsRow* row = static_cast<const DatDecalsRow*>(gDatLoader.FindRow(DAT_Decals, kind));
    if (row == nullptr)
        return 0;
    // c20 is the detail percentage the kind needs: a row with 60 is refused at detail 50. A row
    // with a nonzero c19 is refused when maturity is 0.
    if (static_cast<int32_t>(sDecals.detail) < row->c20 || (gGameOptions.GetMaturity() == 0 && row->c19 != 0))
        return 0;
    StartFromMaterial(d, gMaterialManager.GetMaterialData(static_cast<uint32_t>(WordInt(row->c1)), 0), 1);
    d->m_Kind = kind;
    float life = 1.0f, fade = 1.0f;
    DetailFactors(&life, &fade);
    float sizes[4] = {WordFloat(row->c2), WordFloat(row->c3), WordFloat(row->c4), WordFloat(row->c5)};
    float v = Variation(WordFloat(row->c6));
    // One variation is shared by the four sizes and raised until none goes below 0. Sizes 1, 1,
    // 0.5 and 2 with v = -0.8 give v = -0.5, and so 0.5, 0.5, 0 and 1.5.
    for (float s : sizes)
        if (s + v < 0.0f)
            v = -s;
    for (float& s : sizes)
        s += v;
    d->m_StartWidth = sizes[0];
    d->m_StartHeight = sizes[1];
    d->m_EndWidth = sizes[2];
    d->m_EndHeight = sizes[3];
    d->m_SizeStart = static_cast<uint32_t>(WordFloat(row->c7) * 1000.0f);
    d->m_SizeEnd = static_cast<uint32_t>(WordFloat(row->c8) * 1000.0f);
    float alpha = WordFloat(row->c9) + Variation(WordFloat(row->c10));
    d->m_BaseAlpha = d->m_Alpha = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
    d->m_FadeIn = static_cast<uint32_t>(WordFloat(row->c11) * 1000.0f);
    d->m_FadeOut = static_cast<uint32_t>(WordFloat(row->c12) * fade * 1000.0f);
    float lifetime = WordFloat(row->c13) + Variation(WordFloat(row->c14));
    lifetime = (lifetime < 0.0f ? 0.0f : lifetime) * life;
    // The lifetime includes the fade-out: 10 s with a fade of 2 s holds until 8000 ms and ends at
    // 10000. A fade longer than the lifetime starts at once and still runs its full length. The
    // subtraction is done in float because an unsigned one would wrap.
    const float hold = std::trunc(lifetime * 1000.0f) - static_cast<float>(d->m_FadeOut);
    d->m_HoldEnd = hold > 0.0f ? static_cast<uint32_t>(hold) : 0u;
    d->m_EarlyFade = WordInt(row->c18);
    d->m_DetailLevel = row->c20;
    d->m_AllowWater = row->c21 != 0 ? 1 : 0;
    // Needs m_FadeOut set: with a fade-out of 0, SetSize overwrites the start and end sizes.
    d->SetSize(d->m_StartWidth, d->m_StartHeight);
    // Comes after the kind, the water flag and the times, since SetPosition reads the first two
    // and, on forbidden water, replaces the times.
    if (orientation != nullptr)
        d->SetPosition(orientation->m[12], orientation->m[13]);
    if (WordInt(row->c17) == 0) {
        // The angle is spread evenly around c15, by half of c16 to either side: c15 = 1 and c16 =
        // 0.5 give 0.75 to 1.25.
        d->m_Angle = WordFloat(row->c15) + sDecalRand.NextFloat(-0.5f, 0.5f) * WordFloat(row->c16);
    } else if (orientation != nullptr) {
        d->m_Angle = Decal::AngleFromForward(orientation->m[4], orientation->m[5]);
    }
    return 1;
}

void Recycle(Decal* d)
{
    d->Clear();
    UnlinkDecal(d);
    sDecals.free.push_back(d);
}

}  // namespace

// --- Decal ----------------------------------------------------------------------------

void Decal::Clear()
{
    // The tree entry is removed first, while m_InGridTree and m_GridCell still describe it.
    // Clearing a record that is already free skips both this and Release.
    if (m_InGridTree && gObjectGridTree.IsBuilt() && m_GridCell >= 0)
        gObjectGridTree.RemoveObject(m_GridCell, this);
    if (!IsFree())
        Release();
    m_pMaterial = nullptr;
    m_StartTime = 0;
    m_Dead = 1;
    m_Kind = -1;
    m_Alpha = m_BaseAlpha = 1.0f;
    m_Width = m_Height = m_Angle = 0.0f;
    m_FadeIn = m_HoldEnd = m_FadeOut = m_SizeStart = m_SizeEnd = 0;
    m_StartWidth = m_StartHeight = m_EndWidth = m_EndHeight = 0.0f;
    m_Color = Z_Color(1.0f, 1.0f, 1.0f, 1.0f);
    m_EarlyFade = m_DetailLevel = m_InGridTree = 0;
    m_AllowWater = 1;
}

void Decal::SetPosition(float x, float y)
{
    const Terrain* t = gLevel.GetTerrain();
    m_Position = Z_Vector(x, y, t != nullptr ? t->GetHeight(x, y) : 0.0f);
    if (m_InGridTree && gObjectGridTree.IsBuilt())
        gObjectGridTree.MoveObject(this);
    // Start 0, hold 0 and a fade of 1 ms put the end at game time 1, so Advance finds the decal
    // dead at any later time.
    if (m_Kind >= 0 && !m_AllowWater && t != nullptr && t->IsWaterAt(x, y, false)) {
        // Ends at the next update.
        m_StartTime = 0;
        m_FadeIn = 0;
        m_HoldEnd = 0;
        m_FadeOut = 1;
    }
}

void Decal::SetSize(float width, float height)
{
    width = width > 0.0f ? width : 0.0f;
    height = height > 0.0f ? height : 0.0f;
    m_Width = width;
    m_Height = height;
    // A permanent decal takes its drawn size from the end size in Advance, so a new size has to be
    // written there as well or the next update would undo it.
    if (m_FadeOut == 0) {
        m_StartWidth = m_EndWidth = width;
        m_StartHeight = m_EndHeight = height;
    }
    m_BoxHalfExtents = Z_Vector(width, height, width > height ? width : height);
    if (m_InGridTree && gObjectGridTree.IsBuilt())
        gObjectGridTree.MoveObject(this);
}

void Decal::Advance(uint32_t t)
{
    // Times since the start, in the game clock's wrapping arithmetic.
    const uint32_t e = t - m_StartTime;
    // The sum is made in 64 bits so that a long hold plus fade can't wrap. With base alpha 0.8,
    // fade-in 500, hold end 8000 and fade-out 2000, alpha is 0.4 at 250 ms and again at 9000 ms,
    // and the decal is dead from 10000 ms.
    if (static_cast<uint64_t>(e) < static_cast<uint64_t>(m_HoldEnd) + m_FadeOut) {
        float a = m_BaseAlpha;
        if (e < m_FadeIn)
            a *= static_cast<float>(e) / static_cast<float>(m_FadeIn);
        else if (e >= m_HoldEnd && m_FadeOut != 0)
            a *= 1.0f - static_cast<float>(e - m_HoldEnd) / static_cast<float>(m_FadeOut);
        m_Alpha = a;
    } else if (m_FadeOut != 0) {
        m_Dead = 1;
    } else {
        m_Alpha = m_BaseAlpha;
    }
    if (e < m_SizeStart) {
        m_Width = m_StartWidth;
        m_Height = m_StartHeight;
    } else if (e < m_SizeEnd) {
        // This branch needs m_SizeStart <= e < m_SizeEnd, so the divisor is at least 1.
        const float f = static_cast<float>(e - m_SizeStart) / static_cast<float>(m_SizeEnd - m_SizeStart);
        m_Width = m_StartWidth + (m_EndWidth - m_StartWidth) * f;
        m_Height = m_StartHeight + (m_EndHeight - m_StartHeight) * f;
    } else {
        m_Width = m_EndWidth;
        m_Height = m_EndHeight;
    }
}

float Decal::AngleFromForward(float x, float y)
{
    const float len = std::sqrt(x * x + y * y);
    if (!(len > 0.0f))
        return 0.0f;
    const float fy = y / len;
    // Rounding can push fy just past 1, where acos gives NaN, hence the clamp. acos can't tell
    // left from right, so the sign comes from x: (1, 0) gives -pi/2 and (-1, 0) gives pi/2.
    const float a = std::acos(fy < -1.0f ? -1.0f : (fy > 1.0f ? 1.0f : fy));
    return x < 0.0f ? a : -a;
}

void Decal::ForceFadeOut(uint32_t t)
{
    // Moves the start back so that the elapsed time equals m_HoldEnd. At t = 5000 with start 3000
    // and hold end 8000 the new start wraps below 0, and t minus it is 8000. A decal already
    // fading is left alone.
    if (t - m_StartTime < m_HoldEnd)
        m_StartTime = t - m_HoldEnd;
}

// --- DecalManager ---------------------------------------------------------------------

int32_t DecalManager::Init()
{
    Shutdown();
    sDecals.pool.reset(new (std::nothrow) Decal[DECAL_POOL_SIZE]);
    if (!sDecals.pool)
        return 0;
    sDecals.active.reserve(DECAL_POOL_SIZE);
    sDecals.free.reserve(DECAL_POOL_SIZE);
    for (uint32_t i = 0; i < DECAL_POOL_SIZE; ++i) {
        sDecals.pool[i].SetHandle(i, OBJECT_CLASS_DECAL);
        sDecals.free.push_back(&sDecals.pool[i]);
    }
    sDecals.mesh.CreateLit(20.0f, 0);
    sDecals.detail = 100;
    sDecalRand.Seed(0x5EED0DEC);
    return 1;
}

void DecalManager::Shutdown()
{
    // Clears the active decals while their memory still exists, which takes them out of the grid
    // tree. Recycle would change the list during the loop.
    if (sDecals.pool)
        for (Decal* d : sDecals.active)
            d->Clear();
    sDecals.mesh.Free();
    sDecals.active.clear();
    sDecals.free.clear();
    sDecals.pool.reset();
}

void DecalManager::Reset()
{
    if (!sDecals.pool)
        return;
    while (!sDecals.active.empty())
        RemoveDecal(sDecals.active.back());
    // RemoveDecal returned the records in order of removal, so the free list is built again from
    // index 0.
    sDecals.free.clear();
    for (uint32_t i = 0; i < DECAL_POOL_SIZE; ++i) {
        sDecals.pool[i].SetHandle(i, OBJECT_CLASS_DECAL);
        sDecals.free.push_back(&sDecals.pool[i]);
    }
}

void DecalManager::SetDetail(uint32_t percent)
{
    const uint32_t previous = sDecals.detail;
    sDecals.detail = percent;
    if (percent >= previous)
        return;
    const uint32_t now = gGameClock.GetGameTime();
    for (Decal* d : sDecals.active)
        if (d->m_EarlyFade && d->m_DetailLevel > static_cast<int32_t>(percent))
            d->ForceFadeOut(now);
}

uint32_t DecalManager::GetDetail()
{
    return sDecals.detail;
}

void DecalManager::Update(uint32_t now)
{
    // k stays put after a recycle, because the next decal has moved into that place.
    for (size_t k = 0; k < sDecals.active.size();) {
        Decal* d = sDecals.active[k];
        d->Advance(now);
        if (d->m_Dead)
            Recycle(d);
        else
            ++k;
    }
}

void DecalManager::Render()
{
    sDecals.drawn = 0;
    const Terrain* terrain = gLevel.GetTerrain();
    if (terrain == nullptr || sDecals.active.empty() || !RasterizerIsReady())
        return;
    // The previous render states are kept and put back after the loop, so the passes that follow
    // see no change.
    const uint32_t lighting = RastSetLighting(0, 0);
    const uint32_t zwrite = RastSetZWrite(0);
    const uint32_t colourVertex = RastSetColorVertex(1);
    TerrainPatchMesh& mesh = sDecals.mesh;
    for (Decal* d : sDecals.active) {
        if (d->m_pMaterial == nullptr)
            continue;
        Z_Color c = d->m_Color;
        // The fade is applied to a copy; applied to m_Color itself it would multiply up frame
        // after frame.
        c.SetAlpha(c.a * d->m_Alpha);
        mesh.SetMaterial(d->m_pMaterial);
        mesh.SetColor(c);
        mesh.SetHeightOffset(0.05f);
        mesh.BuildLit(terrain, d->m_Position, d->m_Width, d->m_Height, d->m_Angle);
        mesh.DrawLit();
        Z_Vector lo, hi;
        mesh.GetBounds(&lo, &hi);
        d->m_BoxHalfExtents = Z_Vector((hi.x - lo.x) / 2.0f, (hi.y - lo.y) / 2.0f, (hi.z - lo.z) / 2.0f);
        if (!mesh.IsEmpty())
            ++sDecals.drawn;
    }
    RastSetColorVertex(colourVertex);
    RastSetZWrite(zwrite);
    RastSetLighting(lighting, 0);
}

Decal* DecalManager::SpawnDecalAt(int32_t kind, const Z_Matrix* orientation)
{
    if (!sDecals.pool || sDecals.free.empty())
        return nullptr;
    if (orientation != nullptr) {
        const float x = orientation->m[12], y = orientation->m[13];
        if (!FogOfWar::IsPointVisible(PlayerManager::GetLocalPlayer(), x, y))
            return nullptr;
    }
    // The record stays in the free list until the kind has been accepted, so a refusal needs no
    // more than a Clear.
    Decal* d = sDecals.free.front();
    if (!StartFromKind(d, kind, orientation)) {
        d->Clear();
        return nullptr;
    }
    sDecals.free.erase(sDecals.free.begin());
    sDecals.active.push_back(d);
    return d;
}

Decal* DecalManager::SpawnDecalOnGround(int32_t kind, float x, float y)
{
    Z_Matrix place;
    place.m[12] = x;
    place.m[13] = y;
    return SpawnDecalAt(kind, &place);
}

Decal* DecalManager::SpawnDecal(int32_t materialId, int32_t fileInGridTree)
{
    if (!sDecals.pool || sDecals.free.empty())
        return nullptr;
    Decal* d = sDecals.free.front();
    sDecals.free.erase(sDecals.free.begin());
    // Starts without the fog, detail and maturity checks that SpawnDecalAt makes.
    StartFromMaterial(d, gMaterialManager.GetMaterialData(static_cast<uint32_t>(materialId), 0), fileInGridTree);
    sDecals.active.push_back(d);
    return d;
}

void DecalManager::RemoveDecal(Decal* decal)
{
    if (decal == nullptr || !sDecals.pool || decal < &sDecals.pool[0] || decal >= &sDecals.pool[DECAL_POOL_SIZE])
        return;
    // The scan of the active list makes removing a decal that is already free do nothing, so a
    // record can't enter the free list twice.
    for (Decal* d : sDecals.active)
        if (d == decal) {
            Recycle(decal);
            return;
        }
}

Decal* DecalManager::GetDecal(uint32_t poolIndex)
{
    return sDecals.pool && poolIndex < DECAL_POOL_SIZE ? &sDecals.pool[poolIndex] : nullptr;
}

uint32_t DecalManager::GetActiveCount()
{
    return static_cast<uint32_t>(sDecals.active.size());
}
uint32_t DecalManager::GetDrawnCount()
{
    return sDecals.drawn;
}

namespace {

// The options' decal detail reaches the decals.
const bool sDecalDetailTarget =
    RegisterDetailTarget(DETAIL_DECALS, 0, [](int32_t value) { DecalManager::SetDetail(static_cast<uint32_t>(value)); });

}  // namespace
