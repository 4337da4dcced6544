/*
 * Owns the fixed pool of visuals and takes them through each frame. Creating a visual moves a
 * record from the free queue to the active list, and DestroyVisualBuilding moves it back.
 * UpdateAll advances the active ones, while the object grid's in-view list decides which are
 * drawn. RenderOpaque draws what needs no blending and collects the rest for RenderDeferred, so
 * the two must run in that order. Models for flags, horses and docked units are loaded at first
 * use, shared, and kept until Shutdown.
 */
#include "UnitsAndBuildings/VisualBuildingManager.h"
#include "Game/DetailTargets.h"
#include "Game/ProgramLog.h"

#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/VisualBuilding.h"
#include "Data/DatLoader.h"
#include "Game/GameFeedback.h"
#include "Game/GameClock.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/DockingManager.h"
#include "World/DecalManager.h"
#include "World/Level.h"
#include "World/LightManager.h"
#include "World/ObjectGridTree.h"
#include "World/ProximityIndex.h"
#include "World/Terrain.h"
#include "World/WorldModel.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "models/Model.h"
#include "z_standard/Z_BoundBox.h"
#include "z_standard/Z_Fixed.h"
#include "z_standard/Z_Random.h"

#include <algorithm>

namespace {

// The state shared by all functions here. The lists hold raw pointers into pool, so a single
// visual must go out of use through DestroyVisualBuilding, which takes it out of each of them.
struct VisualState
{
    std::unique_ptr<VisualBuilding[]> pool;
    std::vector<VisualBuilding*> active;  // in creation order
    std::deque<VisualBuilding*> free;     // taken from the front, returned to the back
    std::vector<VisualBuilding*> deferred;
    std::vector<VisualBuilding*> highlights;
    // The gather-flag models of clan 0 (and the others), 3, 2 and 5.
    Model* flags[4] = {nullptr, nullptr, nullptr, nullptr};
    bool flagTried[4] = {false, false, false, false};
    // Unit kind -> its model (null: tried, none), for horses and docked units.
    std::map<int32_t, Model*> unitModels;
    // The docked units' shared models of kinds 3 and 31.
    Model* dockModels[2] = {};
    bool dockModelTried[2] = {};
    std::vector<uint8_t> inView;
    int32_t detail = 0;
    // The time last given to UpdateAll. The draw passes use it too, so models are drawn at the
    // moment they were updated for.
    uint32_t frameTime = 0;
    uint32_t drawnOpaque = 0, drawnDeferred = 0;
    bool running = false;
};
VisualState sVisuals;
// What the drawn models choose is this machine's own business: the frame
// draws it from here, never from the world's synchronised model stream.
Z_Random sVisualEntryRand;

void ForgetInView()
{
    VisualBuildingManager::ClearInViewSet();
}

void CollectInView(GameObject* object)
{
    VisualBuildingManager::MarkInView(static_cast<VisualBuilding*>(object));
}

void InstallInViewHandlers()
{
    gObjectGridTree.SetInViewHandlers(OBJECT_CLASS_VISUAL_BUILDING, ForgetInView, CollectInView);
}

// The list may still name a visual destroyed since it was gathered, hence the test for free
// records. The next node is read after f returns, so f must not unlink the node it is working on.
template <class F>
void ForEachInView(F f)
{
    const Z_List<GameObject*>* seen = gObjectGridTree.GetInViewList(OBJECT_CLASS_VISUAL_BUILDING);
    if (seen == nullptr)
        return;
    for (Z_List<GameObject*>::Node* n = seen->GetHead(); n != nullptr; n = n->Next()) {
        VisualBuilding* v = static_cast<VisualBuilding*>(n->Data());
        if (!v->IsFree())
            f(v);
    }
}

// Puts the records back in index order, so the first one handed out is record 0. None may be
// active, as ResetRecord drops pointers without releasing what they name.
void FillFreeList()
{
    sVisuals.free.clear();
    for (uint32_t i = 0; i < VISUAL_BUILDING_POOL; ++i) {
        VisualBuilding& v = sVisuals.pool[i];
        v.SetHandle(i, OBJECT_CLASS_VISUAL_BUILDING);
        v.ResetRecord();
        sVisuals.free.push_back(&v);
    }
}

// The lights and state of the two model passes: the level lights of sets 1,
// 5 and 3, the default material, lighting on.
uint32_t BeginModelPass()
{
    LightManager::SetSelection(1, 1);
    LightManager::SetSelection(2, 5);
    LightManager::SetSelection(3, 3);
    LightManager::SelectLights(3);
    if (RastSetDefaultMaterial != nullptr)
        RastSetDefaultMaterial();
    return RastSetLighting != nullptr ? RastSetLighting(1, 0) : 0;
}

void EndModelPass(uint32_t lighting)
{
    if (RastSetLighting != nullptr)
        RastSetLighting(lighting, 1);
}

}  // namespace

namespace {

// The slot order must match kRows in GetGatherFlagModel: clan 3 gives slot 1 and so row 24. Clans
// without a flag of their own share slot 0.
int32_t FlagSlotOfClan(int32_t clan)
{
    return clan == 3 ? 1 : clan == 2 ? 2 : clan == 5 ? 3 : 0;
}

// The footprint box widened by 0.5 on the ground, turned by the building.
void DrawFootprint(const Building* b)
{
    Z_OrientedBox box;
    if (!b->GetAttachmentTransform(6, 0, box))
        return;
    // Half extents of 4 by 3 become 4.5 by 3.5, so the outline is 9 by 7 around a building of 8 by
    // 6.
    Feedback().GroundCorners(Z_Matrix(box.m_Centre, box.m_Rotation), box.m_HalfExtents.x + 0.5f,
                             box.m_HalfExtents.y + 0.5f, 0.0f);
}

// The selected building's gather flag, for the local player's building.
void DrawRallyFlag(const Building* b, uint32_t time)
{
    if (b == nullptr || !b->HasRallyPoint() || b->GetOwner() != PlayerManager::GetLocalPlayer())
        return;
    Model* flag = VisualBuildingManager::GetGatherFlagModel(b->GetClan());
    const Terrain* terrain = gLevel.GetTerrain();
    if (flag == nullptr || terrain == nullptr)
        return;
    float x = 0.0f, y = 0.0f;
    b->GetRallyPoint(&x, &y);
    WorldModel::Render(flag, Z_Matrix(Z_Vector(x, y, terrain->GetHeight(x, y)), Z_Quaternion()), time, 1.0f);
}

}  // namespace

Model* VisualBuildingManager::GetGatherFlagModel(int32_t clan)
{
    // Objects rows of the four flags: clan 0, 3, 2, 5.
    static const int32_t kRows[4] = {9, 24, 10, 37};
    const int32_t slot = FlagSlotOfClan(clan);
    // The mark is set before the load, so a failed load is not repeated every frame; the slot then
    // stays null until Shutdown. The data must therefore be loaded before the first call.
    if (!sVisuals.flagTried[slot]) {
        sVisuals.flagTried[slot] = true;
        const DatObjectsRow* row = gDatLoader.IsLoaded()
                                       ? static_cast<const DatObjectsRow*>(gDatLoader.FindRow(DAT_Objects, kRows[slot]))
                                       : nullptr;
        if (row != nullptr && row->c2 >= 0) {
            sVisuals.flags[slot] = WorldModel::Load(row->c2, &sVisualEntryRand);
            if (sVisuals.flags[slot] != nullptr)
                WorldModel::Start(sVisuals.flags[slot], gGameClock.GetGameTime());
        }
    }
    return sVisuals.flags[slot];
}

// One model per kind is shared by everything drawn of it, so a caller sets what differs, such as
// the texture set, before each render.
Model* VisualBuildingManager::GetUnitKindModel(int32_t kind)
{
    auto found = sVisuals.unitModels.find(kind);
    // A stored null counts as found: it records that no model could be had for the kind.
    if (found != sVisuals.unitModels.end())
        return found->second;
    Model* model = nullptr;
    const auto* row =
        gDatLoader.IsLoaded() ? static_cast<const DatUnitsRow*>(gDatLoader.FindRow(DAT_Units, kind)) : nullptr;
    if (row != nullptr && row->c15 >= 0) {
        model = WorldModel::Load(row->c15, &sVisualEntryRand);
        if (model != nullptr)
            WorldModel::Start(model, gGameClock.GetGameTime());
    }
    sVisuals.unitModels[kind] = model;
    return model;
}

namespace {
// The docked units' models play this state's loop.
constexpr int32_t kDockModelState = 10;
}  // namespace

Model* VisualBuildingManager::GetDockModel(int32_t buildingKind)
{
    // Other kinds get null, on which DrawDockedUnits falls back to the unit's own model.
    const int32_t k = buildingKind == 3 ? 0 : (buildingKind == 31 ? 1 : -1);
    if (k < 0)
        return nullptr;
    if (!sVisuals.dockModelTried[k]) {
        sVisuals.dockModelTried[k] = true;
        Model* model = gDatLoader.IsLoaded() ? WorldModel::Load(k == 0 ? 26 : 80, &sVisualEntryRand) : nullptr;
        // A model without that state is still kept and returned, just not set in motion.
        if (model != nullptr && model->HasAnimation(kDockModelState)) {
            model->SetAnimation(kDockModelState, 0, gGameClock.GetGameTime(), 0, 0, 0, 1, 0);
            model->SetAnimationLoop(1, gGameClock.GetGameTime());
            model->SetBlending(0);
        }
        sVisuals.dockModels[k] = model;
    }
    return sVisuals.dockModels[k];
}

void VisualBuildingManager::RenderFadingOccupants()
{
    // Only the buildings with a horse or a docked unit to draw take the
    // pass (its lights would otherwise change for nothing).
    std::vector<VisualBuilding*> drawn;
    ForEachInView([&](VisualBuilding* v) {
        const Building* b = v->GetBuilding();
        if (b != nullptr && (b->IsStable(1) || DockingManager::CountDocked(b) != 0))
            drawn.push_back(v);
    });
    if (drawn.empty())
        return;
    const uint32_t lighting = BeginModelPass();
    for (VisualBuilding* v : drawn) {
        v->DrawStableHorses(1, sVisuals.frameTime);
        v->DrawDockedUnits(1, sVisuals.frameTime);
    }
    EndModelPass(lighting);
}

// Tests the visuals in list order and keeps the first one hit, which need not be the nearest. With
// a direction of length 1 the ray reaches 10000 world units.
VisualBuilding* VisualBuildingManager::PickAt(const Z_Vector& origin, const Z_Vector& direction)
{
    VisualBuilding* found = nullptr;
    const Terrain* terrain = gLevel.GetTerrain();
    const Z_Vector end = origin + direction * 10000.0f;
    ForEachInView([&](VisualBuilding* v) {
        Model* m = v->GetModel();
        if (found != nullptr || !v->IsSeen() || m == nullptr)
            return;
        const uint32_t n = WorldModel::GetBoxCount(m, 2);
        for (uint32_t i = 0; i < n; ++i) {
            Z_OrientedBox b;
            // A box centred at height 3 with half height 1 tops out at 4; over ground at 5 that
            // lies below 4.5, and the box is skipped. A ruin's boxes are spared this test.
            if (!WorldModel::GetPlacedBox(m, 2, i, v->m_Orientation, v->m_Position, b))
                continue;
            // A standing building's boxes sunk into the ground are not picked.
            if (v->GetDisplayedState() != BUILDING_STATE_DESTROYED && terrain != nullptr &&
                b.m_Centre.z + b.m_HalfExtents.z < terrain->GetHeight(b.m_Centre.x, b.m_Centre.y) - 0.5f)
                continue;
            Z_Vector hit;
            if (b.IntersectSegment(origin, end, hit)) {
                found = v;
                return;
            }
        }
    });
    return found;
}

int32_t VisualBuildingManager::Init()
{
    if (sVisuals.running)
        return 1;
    // With nothrow a failed allocation gives a null pointer, and Init returns 0 with nothing
    // marked as running, so it can be called again.
    sVisuals.pool.reset(new (std::nothrow) VisualBuilding[VISUAL_BUILDING_POOL]);
    if (!sVisuals.pool)
        return 0;
    sVisuals.active.reserve(VISUAL_BUILDING_POOL);
    sVisuals.deferred.reserve(VISUAL_BUILDING_POOL);
    FillFreeList();
    sVisuals.inView.assign(VISUAL_BUILDING_POOL, 0);
    sVisuals.running = true;
    // Installed last, once the pool and the in-view marks that the handlers write to exist.
    InstallInViewHandlers();
    return 1;
}

void VisualBuildingManager::Shutdown()
{
    if (!sVisuals.running)
        return;
    // Must come while running is still set, since Reset does nothing otherwise, and before the
    // pool goes, since it releases the active records in it.
    Reset();
    // Without this the grid could go on reporting visuals after their pool is gone.
    gObjectGridTree.SetInViewHandlers(OBJECT_CLASS_VISUAL_BUILDING, nullptr, nullptr);
    for (int32_t i = 0; i < 4; ++i) {
        WorldModel::Free(sVisuals.flags[i]);
        sVisuals.flags[i] = nullptr;
        sVisuals.flagTried[i] = false;
    }
    for (auto& [kind, model] : sVisuals.unitModels)
        WorldModel::Free(model);
    sVisuals.unitModels.clear();
    for (int32_t k = 0; k < 2; ++k) {
        WorldModel::Free(sVisuals.dockModels[k]);
        sVisuals.dockModels[k] = nullptr;
        sVisuals.dockModelTried[k] = false;
    }
    sVisuals.pool.reset();
    sVisuals.active.clear();
    sVisuals.free.clear();
    sVisuals.running = false;
}

int32_t VisualBuildingManager::IsRunning()
{
    return sVisuals.running ? 1 : 0;
}

void VisualBuildingManager::SetObjectDetail(int32_t value)
{
    sVisuals.detail = value;
    for (VisualBuilding* v : sVisuals.active)
        if (Model* m = v->GetModel(); m != nullptr && m->GetDescriptor() != nullptr)
            m->SetVariant(value, gGameClock.GetGameTime(), 1);
}

int32_t VisualBuildingManager::GetObjectDetail()
{
    return sVisuals.detail;
}

void VisualBuildingManager::Reset()
{
    if (!sVisuals.running)
        return;
    while (!sVisuals.active.empty())
        DestroyVisualBuilding(sVisuals.active.back());
    FillFreeList();
    ClearInViewSet();
    sVisuals.deferred.clear();
    sVisuals.highlights.clear();
    VisualBuilding::ResetSpareColour();
}

// Returns null when the manager is not running or the pool is used up. The building's m_pVisual is
// not set here, so linking the two is up to the caller.
VisualBuilding* VisualBuildingManager::CreateVisualBuilding(Building* building)
{
    if (!sVisuals.running || sVisuals.free.empty())
        return nullptr;
    VisualBuilding* v = sVisuals.free.front();
    sVisuals.free.pop_front();
    v->Init(building);
    sVisuals.active.push_back(v);
    return v;
}

// Gives back the visual the building already has, if any, so a second call changes only the ghost
// mark and takes no further record.
VisualBuilding* VisualBuildingManager::CreateVisualBuilding(Building* building, int32_t ghost)
{
    VisualBuilding* v =
        building != nullptr && building->m_pVisual != nullptr ? building->m_pVisual : CreateVisualBuilding(building);
    if (v != nullptr)
        v->m_Ghost = ghost != 0 ? 1 : 0;
    return v;
}

VisualBuilding* VisualBuildingManager::CreateFreeVisualBuilding(int32_t kind, int32_t owner, const Z_Vector& position,
                                                                const Z_Quaternion& orientation, int32_t ghost)
{
    if (!sVisuals.running || sVisuals.free.empty())
        return nullptr;
    VisualBuilding* v = sVisuals.free.front();
    sVisuals.free.pop_front();
    v->InitFree(kind, owner, position, orientation);
    // Set after InitFree, which clears the mark.
    v->m_Ghost = ghost != 0 ? 1 : 0;
    sVisuals.active.push_back(v);
    return v;
}

uint32_t VisualBuildingManager::GetGhostCount()
{
    uint32_t n = 0;
    for (const VisualBuilding* v : sVisuals.active)
        n += v->m_Ghost != 0 ? 1u : 0u;
    return n;
}

// Takes the record out of everything that refers to it before Release makes it reusable. A second
// call for the same visual finds it no longer active and returns, so the free queue cannot hold a
// record twice.
void VisualBuildingManager::DestroyVisualBuilding(VisualBuilding* visual)
{
    if (visual == nullptr)
        return;
    // A record that is not active (destroyed already) is left alone.
    bool found = false;
    for (size_t i = 0; i < sVisuals.active.size() && !found; ++i)
        if (sVisuals.active[i] == visual) {
            sVisuals.active.erase(sVisuals.active.begin() + static_cast<std::ptrdiff_t>(i));
            found = true;
        }
    if (!found)
        return;
    Unhighlight(visual);
    // A visual destroyed between the opaque and the deferred pass would otherwise be drawn from a
    // released record.
    for (size_t i = 0; i < sVisuals.deferred.size(); ++i)
        if (sVisuals.deferred[i] == visual) {
            sVisuals.deferred.erase(sVisuals.deferred.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    if (visual->IsInProximityIndex() && gVisualBuildingProximity.IsInitialised())
        gVisualBuildingProximity.RemoveObject(visual);
    // Otherwise the record's next user would count as in view before the grid has gathered again.
    sVisuals.inView[visual->GetPoolIndex() % VISUAL_BUILDING_POOL] = 0;
    visual->Release();
    sVisuals.free.push_back(visual);
}

VisualBuilding* VisualBuildingManager::GetVisualBuilding(uint32_t index)
{
    // There is no range check: the index must be below VISUAL_BUILDING_POOL and the manager
    // running.
    return &sVisuals.pool[index];
}
uint32_t VisualBuildingManager::GetActiveCount()
{
    return static_cast<uint32_t>(sVisuals.active.size());
}
VisualBuilding* VisualBuildingManager::GetActive(uint32_t i)
{
    return i < sVisuals.active.size() ? sVisuals.active[i] : nullptr;
}

void VisualBuildingManager::UpdateAll(uint32_t time)
{
    if (!sVisuals.running)
        return;
    // Set before the updates, because SetAnimation in VisualBuilding reads it through
    // GetFrameTime.
    sVisuals.frameTime = time;
    InstallInViewHandlers();
    // An update may destroy its visual: walk a copy of the list.
    const std::vector<VisualBuilding*> list = sVisuals.active;
    // The copy can still name a record that an earlier update in this walk has freed, hence the
    // test.
    for (VisualBuilding* v : list)
        if (!v->IsFree())
            v->Update(time);
    // The docks' summon debris and their full look, over what the visuals'
    // own update chose.
    DockingManager::UpdateFrame(time);
}

uint32_t VisualBuildingManager::GetFrameTime()
{
    return sVisuals.frameTime;
}
Z_Random* VisualBuildingManager::GetEntryRandom()
{
    return &sVisualEntryRand;
}
uint32_t VisualBuildingManager::GetDrawnOpaque()
{
    return sVisuals.drawnOpaque;
}
uint32_t VisualBuildingManager::GetDrawnDeferred()
{
    return sVisuals.drawnDeferred;
}

void VisualBuildingManager::RenderOpaque()
{
    sVisuals.drawnOpaque = 0;
    sVisuals.deferred.clear();
    const uint32_t lighting = BeginModelPass();
    ForEachInView([](VisualBuilding* v) {
        // A visual goes to exactly one of the two passes, chosen anew each frame, so one that
        // finishes its fade-in moves to the opaque pass by itself.
        if (v->NeedsDeferredPass()) {
            sVisuals.deferred.push_back(v);
            return;
        }
        if (v->IsSeen())
            ++sVisuals.drawnOpaque;
        v->Draw(0, sVisuals.frameTime);
    });
    DrawRallyFlag(Feedback().SelectedBuilding(), sVisuals.frameTime);
    EndModelPass(lighting);
}

void VisualBuildingManager::RenderDeferred()
{
    sVisuals.drawnDeferred = 0;
    if (!sVisuals.deferred.empty()) {
        const uint32_t lighting = BeginModelPass();
        for (VisualBuilding* v : sVisuals.deferred) {
            if (v->IsSeen())
                ++sVisuals.drawnDeferred;
            v->Draw(1, sVisuals.frameTime);
        }
        sVisuals.deferred.clear();
        EndModelPass(lighting);
    }
    // Outside the test above, as horses and units can fade in buildings that are themselves
    // opaque.
    RenderFadingOccupants();
}

void VisualBuildingManager::RenderDecals()
{
    // Foundation decals are decals of the decal manager: its layer draws
    // them with the rest, at the alpha their visual gave them.
}

void VisualBuildingManager::RenderOverlays()
{
    // The selected building's footprint, and the blinking footprints of the
    // highlighted ones.
    Building* selected = Feedback().SelectedBuilding();
    if (selected != nullptr && selected->m_pVisual != nullptr && IsInView(selected->m_pVisual))
        DrawFootprint(selected);
    // The index advances only when the entry stays; an erase moves the next entry to the same
    // index.
    for (size_t i = 0; i < sVisuals.highlights.size();) {
        VisualBuilding* v = sVisuals.highlights[i];
        Building* b = v->GetBuilding();
        if (b == nullptr) {
            sVisuals.highlights.erase(sVisuals.highlights.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // The outline changes every 250 ms: a difference of 100 gives 0 and draws, 300 gives 1 and
        // does not, 600 gives 2 and draws again.
        if (IsInView(v) && ((sVisuals.frameTime - v->m_HighlightTime) / 250u) % 2u == 0u) {
            DrawFootprint(b);
            if (v->m_HighlightDrawn == 0) {
                v->m_HighlightDrawn = 1;
                ShellLog(Z_String("Building blinks: kind %d of player %d at %.1f %.1f", b->GetKind(), b->GetOwner(),
                                  b->m_Position.x, b->m_Position.y));
            }
        }
        ++i;
    }
    // Meters over the selected or highlighted buildings that the local
    // player sees.
    const int32_t local = PlayerManager::GetLocalPlayer();
    uint32_t count = 0;
    ForEachInView([&](VisualBuilding* v) {
        Building* b = v->GetBuilding();
        if (b == nullptr || v->GetDisplayedState() == BUILDING_STATE_DESTROYED || !v->IsVisibleToLocal())
            return;
        if (!b->m_Selected && !b->m_Highlighted && !v->IsHighlighted())
            return;
        // Begin and flush stay paired: neither is called when no building needs a meter.
        if (count++ == 0)
            Feedback().BeginMeters();
        float fractions[2];
        uint32_t bars = 1;
        // Hit points are 16.16 fixed point, so the maximum is shifted to match. With a maximum of
        // 200 and 50 points left the division gives 16384, and 16384 / 65536 = 0.25.
        const int32_t max = b->GetMaxHitPoints() << 16;
        fractions[0] = static_cast<float>(Z_FixedDiv(b->GetHitPoints(), max)) * (1.0f / 65536.0f);
        if (b->GetOwner() == local) {
            // Stays -1 when nothing is under way, which leaves out the second bar. The first kind
            // of work that applies wins: gear, then training, then research.
            int32_t progress = -1;
            if (b->IsFittingGear())
                progress = b->GetFittingProgress();
            else if (b->HasOccupant() || b->IsQueueRunning())
                progress = b->GetTrainingProgress();
            else if (b->HasUpgrade())
                progress = b->GetResearchProgress();
            if (progress >= 0) {
                // Progress is a percentage in 16.16 fixed point: 50 percent is 3276800, which
                // gives 50 and then 0.5.
                fractions[1] = static_cast<float>(progress) * (1.0f / 65536.0f) / 100.0f;
                bars = 2;
            }
        }
        Z_Vector at = b->m_Position;
        at.z += 2.0f * b->m_BoxHalfExtents.z;
        Feedback().MeterBars(at, bars, fractions, 0);
    });
    if (count > 0)
        Feedback().FlushMeters();
}

// These numbers are not those of VisualBuilding::Draw: 1 leads to Draw's pass 0 and 3 to its pass
// 1. Numbers other than 1 to 3 do nothing.
void VisualBuildingManager::DrawPass(int32_t pass)
{
    if (!sVisuals.running)
        return;
    if (pass == 1)
        RenderOpaque();
    else if (pass == 2)
        RenderDecals();
    else if (pass == 3)
        RenderDeferred();
}

void VisualBuildingManager::Highlight(VisualBuilding* visual)
{
    if (visual == nullptr || visual->GetOwner() != PlayerManager::GetLocalPlayer())
        return;
    // Highlighting again restarts the time and the log mark; the search below keeps the visual
    // from being listed twice.
    visual->m_Highlighted = 1;
    visual->m_HighlightTime = gGameClock.GetGameTime();
    visual->m_HighlightDrawn = 0;
    for (VisualBuilding* v : sVisuals.highlights)
        if (v == visual)
            return;
    sVisuals.highlights.push_back(visual);
}

void Building::NotifyOrderTarget()
{
    if (m_pVisual != nullptr)
        VisualBuildingManager::Highlight(m_pVisual);
}

void VisualBuildingManager::Unhighlight(VisualBuilding* visual)
{
    for (size_t i = 0; i < sVisuals.highlights.size(); ++i)
        if (sVisuals.highlights[i] == visual) {
            sVisuals.highlights.erase(sVisuals.highlights.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    visual->m_Highlighted = 0;
}

uint32_t VisualBuildingManager::GetHighlightCount()
{
    return static_cast<uint32_t>(sVisuals.highlights.size());
}

// Marks hidden visuals as unseen, so Draw skips them until Update finds their place visible again.
void VisualBuildingManager::ForgetUnseen()
{
    for (VisualBuilding* v : sVisuals.active) {
        Building* b = v->GetBuilding();
        if (b == nullptr) {
            // An image without a building stays active but undrawn; the first Update with its
            // place in sight destroys it.
            v->m_Seen = 0;
        } else if (!v->IsVisibleToLocal()) {
            v->m_Seen = 0;
            // The decal is drawn by the decal manager, which does not go through Draw and its test
            // of m_Seen, so it has to be removed as well. Update lays it again at the next sight.
            v->m_DecalPending = 1;
            if (v->m_pDecal != nullptr)
                DecalManager::RemoveDecal(v->m_pDecal);
            v->m_pDecal = nullptr;
        }
    }
}

void VisualBuildingManager::ClearInViewSet()
{
    std::fill(sVisuals.inView.begin(), sVisuals.inView.end(), 0);
}

void VisualBuildingManager::MarkInView(VisualBuilding* visual)
{
    const uint32_t i = visual->GetPoolIndex();
    if (i < sVisuals.inView.size())
        sVisuals.inView[i] = 1;
}

int32_t VisualBuildingManager::IsInView(const VisualBuilding* visual)
{
    const uint32_t i = visual->GetPoolIndex();
    return i < sVisuals.inView.size() ? sVisuals.inView[i] : 0;
}

// Compares floats for exact equality, so it finds a visual only by the very coordinates stored in
// it. It searches just the seen visuals in view and returns null if none fits.
VisualBuilding* VisualBuildingManager::FindAt(float x, float y, float z)
{
    VisualBuilding* found = nullptr;
    ForEachInView([&](VisualBuilding* v) {
        if (found == nullptr && v->IsSeen() && v->m_Position.x == x && v->m_Position.y == y && v->m_Position.z == z)
            found = v;
    });
    return found;
}

namespace {

// The options' object detail reaches the remembered buildings.
const bool sVisualBuildingDetailTarget =
    RegisterDetailTarget(DETAIL_OBJECTS, 2, [](int32_t value) { VisualBuildingManager::SetObjectDetail(value); });

}  // namespace
