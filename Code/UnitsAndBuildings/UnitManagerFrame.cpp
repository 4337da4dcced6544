// The unit manager's frame passes, the interface's picking and the console
// icon caches.
#include <cmath>
#include <iterator>

#include "Models/MaterialManager.h"
#include "Game/GameFeedback.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitsAndBuildings/UnitModel.h"
#include "World/FogOfWar.h"
#include "World/Level.h"
#include "World/LightManager.h"
#include "World/ObjectGridTree.h"
#include "World/TerrainPatchMesh.h"
#include "Z_Input/Z_Input.h"
#include "Z_Input/Z_InputKeys.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "models/UVAnimation.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_List.h"

namespace {

// The translucent units of the first pass and the docked units whose ground
// marker is drawn; the pass counts.
Unit* sDeferred[UNIT_POOL_CAPACITY];
uint32_t sDeferredCount = 0;
Unit* sMarkers[UNIT_POOL_CAPACITY];
uint32_t sMarkerCount = 0;
uint32_t sDrawn = 0, sShadows = 0, sMeters = 0;
// The drawing time of the frame being drawn.
uint32_t sFrameTime = 0;

UVAnimationCache sIconCache;
UVAnimation* sKindIcons[116] = {};
UVAnimation* sTechniqueIcons[70] = {};
UVAnimation* sGearIcons[101] = {};

template <class F>
void ForEachVisible(F f)
{
    const Z_List<GameObject*>* seen = gObjectGridTree.GetInViewList(OBJECT_CLASS_UNIT);
    if (seen == nullptr)
        return;
    for (Z_List<GameObject*>::Node* n = seen->GetHead(); n != nullptr; n = n->Next()) {
        Unit* u = static_cast<Unit*>(n->Data());
        if (u->IsInUse())
            f(u);
    }
}

bool SeenByLocal(Unit* u)
{
    return !u->IsHiddenFrom(PlayerManager::GetLocalPlayer());
}

// The ray's entry distance into the unit's hit boxes; a negative answer
// misses.
float RayHitsBox(const Unit* u, const Z_Vector& start, const Z_Vector& dir)
{
    float distance = 0.0f;
    return u->HitByRay(start, dir, &distance) ? distance : -1.0f;
}

bool IsCandidate(Unit* u)
{
    return !u->IsDead() && !u->IsMountedType() && !u->m_IsAmbient && SeenByLocal(u);
}

UVAnimation* LoadIcon(UVAnimation** cache, int32_t id, const Z_String& iconName)
{
    if (cache[id] != nullptr || iconName.IsEmpty())
        return cache[id];
    const int32_t previous = UVAnimationCache::SetResourceTag(1);
    // The console's folder below the start-up folder (a name from the root
    // would be looked for at the root of the file system).
    Z_String path(Z_GetStartupDirectory());
    path += u"\\Interface\\uvas\\Console\\";
    path += iconName;
    UVAnimationHandle h = UVAnimation::Load(sIconCache, path);
    UVAnimationCache::SetResourceTag(previous);
    cache[id] = sIconCache.Get(h);
    return cache[id];
}

}  // namespace

void UnitManager::UpdateFrame(uint32_t now)
{
    sFrameTime = now;
    ForEachVisible([&](Unit* u) { u->UpdateFrame(now); });
}

// At level start, after the fog of war has seen the first sight: every
// unit's opacity from what the local player sees, so the first frame shows
// no unit the fog hides and no seen unit faded out.
void UnitManager::RefreshVisibility()
{
    const int32_t local = PlayerManager::GetLocalPlayer();
    for (uint32_t i = 0; i < UNIT_POOL_CAPACITY; ++i) {
        Unit* u = GetUnit(i);
        if (u == nullptr)
            return;
        if (!u->IsInUse())
            continue;
        if (FogOfWar::IsUnitVisible(local, u))
            u->ComputeAlpha(sFrameTime);
        else
            u->m_Alpha = 0.0f;
    }
}

void UnitManager::DrawUnits()
{
    LightManager::SelectSets({1, 3, 4});
    sDrawn = 0;
    sDeferredCount = 0;
    ForEachVisible([](Unit* u) {
        if (u->m_Alpha <= 0.0f || u->m_InBuilding)
            return;
        if (u->IsTranslucent()) {
            sDeferred[sDeferredCount++] = u;
            return;
        }
        u->Draw(sFrameTime);
        ++sDrawn;
    });
}

void UnitManager::DrawTranslucentUnits()
{
    LightManager::SelectSets({1, 3, 4});
    for (uint32_t i = 0; i < sDeferredCount; ++i) {
        sDeferred[i]->Draw(sFrameTime);
        ++sDrawn;
    }
    sDeferredCount = 0;
}

namespace {

// The ground images of the shadow and marker passes: black at 0.8 alpha on
// the terrain under the image.
TerrainPatchMesh sGroundImage;
int32_t sGroundImageReady = 0;

// 1 when the image was laid on the ground and drawn.
int32_t DrawGroundImage(uint32_t material, const Z_Vector& at, float size, float angle, float alpha)
{
    if (!sGroundImageReady) {
        sGroundImage.Create(5.0f, 0);
        sGroundImageReady = 1;
    }
    sGroundImage.SetMaterial(gMaterialManager.GetMaterialData(material, 0));
    sGroundImage.SetColor(Z_Color(0.0f, 0.0f, 0.0f, 0.8f * alpha));
    sGroundImage.Build(gLevel.GetTerrain(), at, size, size, angle);
    if (sGroundImage.IsEmpty())
        return 0;
    sGroundImage.Draw();
    return 1;
}

float HeadingOf(const Z_Quaternion& q)
{
    return std::atan2(2.0f * (q.w * q.z + q.x * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
}

}  // namespace

void UnitManager::DrawMarkers()
{
    // Ground markers of docked units: black, faded by the docking slide.
    for (uint32_t i = 0; i < sMarkerCount; ++i) {
        Unit* u = sMarkers[i];
        const float fade = u->GetMarkerFade();
        DrawGroundImage(36, u->m_PrevPos, u->GetShadowRadius(), u->m_MarkerAngle,
                        u->m_Alpha < fade ? u->m_Alpha : fade);
    }
    sMarkerCount = 0;
}

void UnitManager::DrawShadows()
{
    sShadows = 0;
    if (GetObjectDetail() < 2)
        return;
    ForEachVisible([](Unit* u) {
        if (!SeenByLocal(u))
            return;
        if (u->m_InBuilding) {
            if (u->m_DrawMarkerInBuilding)
                sMarkers[sMarkerCount++] = u;
            return;
        }
        int32_t drawn = 0;
        if (u->m_Kind == KIND_WARHORSE || u->m_Kind == KIND_WILD_HORSE)
            drawn = DrawGroundImage(37, u->m_PrevPos, 4.375f, HeadingOf(u->m_DrawOrient), u->m_Alpha);
        else if (u->m_Kind == KIND_HERD_HORSE)
            drawn = DrawGroundImage(37, u->m_PrevPos, 3.5f, HeadingOf(u->m_DrawOrient), u->m_Alpha);
        else if (!(u->m_Riding && u->m_pMount != nullptr))
            drawn = DrawGroundImage(36, u->m_PrevPos, u->GetShadowRadius(), 0.0f, u->m_Alpha);
        sShadows += static_cast<uint32_t>(drawn);
    });
}

void UnitManager::DrawMeters()
{
    sMeters = 0;
    const int32_t local = PlayerManager::GetLocalPlayer();
    Feedback().BeginMeters();
    ForEachVisible([&](Unit* u) {
        if (!(u->m_Selected || u->m_Highlighted) || u->m_InBuilding || !SeenByLocal(u))
            return;
        // Above the drawing box, lowered by 1 (by 2 for a horse with a rider).
        const float lowered = (u->m_Kind == KIND_WARHORSE && u->m_pRider != nullptr) ? 2.0f : 1.0f;
        const Z_Vector at(u->m_PrevPos.x, u->m_PrevPos.y, u->m_PrevPos.z + 2.0f * u->m_BoxHalfExtents.z - lowered);
        float bars[3];
        uint32_t count = 0;
        const int32_t maxHealth = u->GetMaxHealth();
        bars[count++] =
            maxHealth > 0 ? static_cast<float>(u->m_Health) / 65536.0f / static_cast<float>(maxHealth) : 0.0f;
        if (u->GetOwner() == local) {
            const int32_t maxStamina = u->GetMaxStamina();
            bars[count++] =
                maxStamina > 0 ? static_cast<float>(u->m_Stamina) / 65536.0f / static_cast<float>(maxStamina) : 0.0f;
            if (IsPeasantKind(u->m_Kind) || u->IsLedByPeasant()) {
                const uint32_t rice = u->GetRiceCapacity(), water = u->GetWaterCapacity();
                bars[count++] =
                    u->GetRice() > 0
                        ? (rice > 0 ? static_cast<float>(u->GetRice()) / static_cast<float>(rice) : 0.0f)
                        : (water > 0 ? static_cast<float>(u->GetWater()) / static_cast<float>(water) : 0.0f);
            }
        }
        for (float& f : bars)
            f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
        Feedback().MeterBars(at, count, bars, u->m_DotActive ? 1 : 0);
        ++sMeters;
        if (u->m_Selected) {
            int32_t x0, y0, x1, y1;
            RasterizerProjectToScreen(u->m_PrevPos, &x0, &y0);
            RasterizerProjectToScreen(
                Z_Vector(u->m_PrevPos.x, u->m_PrevPos.y, u->m_PrevPos.z + 2.0f * u->m_BoxHalfExtents.z), &x1, &y1);
            const int32_t half = (y0 - y1) / 2 > 4 ? (y0 - y1) / 2 : 4;
            Feedback().SelectionBracket(x0 - half, y1, x0 + half, y0);
            if (u->m_GroupLabel != -1)
                Feedback().GroupLabel(x0 + half, y1, u->m_GroupLabel);
        }
    });
    Feedback().FlushMeters();
}

uint32_t UnitManager::GetDrawnCount()
{
    return sDrawn;
}
uint32_t UnitManager::GetShadowCount()
{
    return sShadows;
}
uint32_t UnitManager::GetMeterCount()
{
    return sMeters;
}

void UnitManager::HighlightUnderCursor(const Z_Vector& start, const Z_Vector& dir)
{
    ForEachVisible([&](Unit* u) { u->m_Highlighted = (IsCandidate(u) && RayHitsBox(u, start, dir) >= 0.0f) ? 1 : 0; });
}

Unit* UnitManager::PickUnit(const Z_Vector& start, const Z_Vector& dir, int32_t livingOnly)
{
    // The unit whose box the ray meets first: of units standing close
    // together the one in front is under the cursor, whatever their order
    // in the list.
    Unit* picked = nullptr;
    float nearest = 0.0f;
    ForEachVisible([&](Unit* u) {
        if (u->m_InBuilding)
            return;
        if ((u->m_Kind == KIND_WARHORSE || u->m_Kind == KIND_WILD_HORSE) && u->m_pRider != nullptr)
            return;
        if (livingOnly && u->IsDead())
            return;
        const float t = RayHitsBox(u, start, dir);
        if (t >= 0.0f && (picked == nullptr || t < nearest)) {
            picked = u;
            nearest = t;
        }
    });
    return picked;
}

namespace {

bool InRect(Unit* u, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    return u->InScreenRect(x0, y0, x1, y1) != 0;
}

// 0 own, 1 enemy, 2 ally, as the local player sees the unit.
int32_t RelationOf(const Unit* u)
{
    const int32_t local = PlayerManager::GetLocalPlayer();
    if (u->GetOwner() == local)
        return 0;
    return PlayerManager::AreAllies(local, u->GetOwner()) ? 2 : 1;
}

}  // namespace

namespace {

bool ShiftHeld()
{
    uint32_t left = 0, right = 0;
    Z_Input::GetKeyState(DIK_LSHIFT, &left, nullptr);
    Z_Input::GetKeyState(DIK_RSHIFT, &right, nullptr);
    return left != 0 || right != 0;
}

// A unit the click selections may take.
bool IsSelectable(Unit* u)
{
    return IsCandidate(u) && !u->m_InBuilding && !IsHorseKind(u->m_Kind);
}

void DeselectEverything()
{
    uint32_t cursor = 0;
    while (Unit* u = UnitManager::NextUnit(&cursor))
        u->m_Selected = 0;
    Feedback().DeselectBuilding();
}

// The relation of the first selected unit; -1 when none is selected.
int32_t SelectedRelation()
{
    uint32_t cursor = 0;
    while (Unit* u = UnitManager::NextUnit(&cursor))
        if (u->m_Selected)
            return RelationOf(u);
    return -1;
}

// The click's pick: without shift the selection is emptied and the nearest
// selectable unit under the ray is taken; with shift (and no building
// selected) the nearest one whose relation matches the selection's. Null when
// nothing is picked; toggled says the shift pick was already selected.
Unit* PickForClick(const Z_Vector& start, const Z_Vector& dir, bool shift)
{
    int32_t relation = -1;
    if (shift) {
        if ((Feedback().SelectedBuilding() != nullptr))
            return nullptr;
        relation = SelectedRelation();
    } else {
        DeselectEverything();
    }
    Unit* picked = nullptr;
    float nearest = 0.0f;
    ForEachVisible([&](Unit* u) {
        if (!IsSelectable(u) || (relation >= 0 && RelationOf(u) != relation))
            return;
        const float t = RayHitsBox(u, start, dir);
        if (t >= 0.0f && (picked == nullptr || t < nearest)) {
            picked = u;
            nearest = t;
        }
    });
    return picked;
}

}  // namespace

void UnitManager::ClickSelect(const Z_Vector& start, const Z_Vector& dir)
{
    const bool shift = ShiftHeld();
    Unit* picked = PickForClick(start, dir, shift);
    if (picked != nullptr)
        picked->m_Selected = shift ? !picked->m_Selected : 1;
}

void UnitManager::SelectAllOfKind(const Z_Vector& start, const Z_Vector& dir)
{
    Unit* picked = PickForClick(start, dir, ShiftHeld());
    if (picked == nullptr)
        return;
    const int32_t relation = RelationOf(picked);
    const int32_t local = PlayerManager::GetLocalPlayer();
    ForEachVisible([&](Unit* u) {
        if (!IsSelectable(u) || (u->m_pRider != nullptr && u->m_Riding) || RelationOf(u) != relation)
            return;
        if (relation == 0 && u->m_Kind != picked->m_Kind)
            return;
        if (relation == 2 && u->GetOwner() == local)
            return;
        u->m_Selected = 1;
    });
    picked->m_Selected = 1;
}

void UnitManager::HighlightInRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    ForEachVisible([&](Unit* u) {
        u->m_Highlighted =
            (IsCandidate(u) && !(u->m_pRider != nullptr && u->m_Riding) && InRect(u, x0, y0, x1, y1)) ? 1 : 0;
    });
}

void UnitManager::SelectInRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t replace, int32_t shift)
{
    int32_t wanted = -1;
    if (!shift || replace) {
        uint32_t cursor = 0;
        while (Unit* u = NextUnit(&cursor))
            u->m_Selected = 0;
    } else {
        uint32_t cursor = 0;
        while (Unit* u = NextUnit(&cursor))
            if (u->m_Selected) {
                wanted = RelationOf(u);
                break;
            }
    }
    Unit* found[UNIT_POOL_CAPACITY];
    uint32_t count = 0;
    bool own = false, enemy = false;
    ForEachVisible([&](Unit* u) {
        if (!IsCandidate(u) || u->m_InBuilding || IsHorseKind(u->m_Kind) || !InRect(u, x0, y0, x1, y1))
            return;
        found[count++] = u;
        own = own || RelationOf(u) == 0;
        enemy = enemy || RelationOf(u) == 1;
    });
    if (wanted < 0)
        wanted = own ? 0 : (enemy ? 1 : 2);
    for (uint32_t i = 0; i < count; ++i)
        if (RelationOf(found[i]) == wanted)
            found[i]->m_Selected = 1;
}

UVAnimation* UnitManager::GetKindIcon(int32_t kind)
{
    if (kind < 0 || kind >= static_cast<int32_t>(std::size(sKindIcons)))
        return nullptr;
    const void* row = gDatLoader.FindRow(DAT_Units, kind);
    return row ? LoadIcon(sKindIcons, kind, UnitKindData::GetIconName(static_cast<const DatUnitsRow*>(row))) : nullptr;
}

UVAnimation* UnitManager::GetTechniqueIcon(int32_t technique)
{
    if (technique < 0 || technique >= static_cast<int32_t>(std::size(sTechniqueIcons)))
        return nullptr;
    const void* row = gDatLoader.FindRow(DAT_Techniques, technique);
    return row ? LoadIcon(sTechniqueIcons, technique, static_cast<const DatTechniquesRow*>(row)->c10) : nullptr;
}

UVAnimation* UnitManager::GetBattleGearIcon(int32_t gear)
{
    if (gear < 0 || gear >= static_cast<int32_t>(std::size(sGearIcons)))
        return nullptr;
    const void* row = gDatLoader.FindRow(DAT_BattleGear, gear);
    return row ? LoadIcon(sGearIcons, gear, static_cast<const DatBattleGearRow*>(row)->c5) : nullptr;
}

UVAnimationCache& UnitManager::GetIconCache()
{
    return sIconCache;
}

UVAnimation* UnitManager::LoadConsoleIcon(UVAnimation*& slot, const Z_String& iconName)
{
    return LoadIcon(&slot, 0, iconName);
}

void UnitManager::ClearIconCaches()
{
    for (UVAnimation*& p : sKindIcons)
        p = nullptr;
    for (UVAnimation*& p : sTechniqueIcons)
        p = nullptr;
    for (UVAnimation*& p : sGearIcons)
        p = nullptr;
    // The building kinds' icons live in the same cache: forgotten with it,
    // never kept pointing at records it has freed.
    BuildingManager::ClearIconCache();
    sIconCache.ReleaseAll();
}
