// Visual objects: the local player's picture of the world's objects and static
// objects, kept where they were last seen while their place is hidden.
#include "World/VisualObjectManager.h"
#include "Game/DetailTargets.h"

#include <vector>

#include "Data/DatLoader.h"
#include "Models/MaterialManager.h"
#include "Game/GameClock.h"
#include "Game/GameOptions.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "World/FogOfWar.h"
#include "World/Level.h"
#include "World/LightManager.h"
#include "World/ObjectGridTree.h"
#include "World/ObjectManager.h"
#include "World/ProximityIndex.h"
#include "World/StaticObject.h"
#include "World/TerrainPatchMesh.h"
#include "World/Weather.h"
#include "World/WorldModel.h"
#include "World/WorldObject.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "models/Model.h"
#include "z_standard/Z_BitArray.h"
#include "z_standard/Z_BoundBox.h"
#include "z_standard/Z_List.h"
#include "z_standard/Z_Matrix.h"

namespace {

// A fixed array of visual objects and the lists that track its slots. A slot's index is either in
// free, or its object is in active with its list node in activeNode, where null means not active.
// The array is not resized between Init and Shutdown, because sources, lists and the grid tree
// hold plain pointers into it.
struct VisualObjectPool
{
    std::vector<VisualObject> objects;
    Z_List<VisualObject*> active;
    std::vector<Z_List<VisualObject*>::Node*> activeNode;
    std::vector<uint32_t> free;  // popped from the back: the lowest index first
    std::vector<VisualObject*> blended;
    Z_BitArray drawnNow;
    Z_BitArray drawnLast;
    TerrainPatchMesh shadow;
    int32_t initialised = 0;
    int32_t detail = 0;
    int32_t drawing = 1;
    int32_t fresh = 1;
};

// Built at the first call, so code that runs while other static objects are still being
// initialised finds a constructed pool.
VisualObjectPool& P()
{
    static VisualObjectPool p;
    return p;
}

void RefillFree()
{
    VisualObjectPool& p = P();
    p.free.clear();
    // Pushes from the highest index down, which leaves 0 at the back. The test comes before the
    // decrement takes effect, so the unsigned counter stops after 0 without wrapping into the
    // loop.
    for (uint32_t i = VISUAL_OBJECT_POOL_SIZE; i-- > 0;)
        p.free.push_back(i);
}

int32_t LocalCanSee(float x, float y)
{
    return FogOfWar::IsPointVisible(PlayerManager::GetLocalPlayer(), x, y);
}

int32_t LocalCanSee(const GameObject* object)
{
    return LocalCanSee(object->m_Position.x, object->m_Position.y);
}

// The blend flag (column 6) of a Models row.
int32_t ModelRowBlends(int32_t modelId)
{
    // An id outside the loaded table counts as not blending, so callers may pass a kind row's
    // value unchecked.
    if (modelId < 0 || !gDatLoader.IsLoaded() || static_cast<uint32_t>(modelId) >= gDatLoader.GetRowCount(DAT_Models))
        return 0;
    const DatModelsRow* row = gDatLoader.GetModels(static_cast<uint32_t>(modelId));
    return row != nullptr && row->c6 != 0 ? 1 : 0;
}

float ClampF(float v, float lo, float hi)
{
    // The negated test sends NaN to lo, so a bad coordinate still ends up inside the range.
    return !(v >= lo) ? lo : v > hi ? hi : v;
}

void FileInGrid(VisualObject* v)
{
    // Before the tree is built nothing is filed and m_InGrid is not set; the later moves and the
    // removal test that flag first.
    if (gObjectGridTree.IsBuilt()) {
        gObjectGridTree.AddObject(v);
        v->m_InGrid = 1;
    }
}

// The grid tree's view walk marks what it reports as drawn this frame; a new
// walk starts a new frame.
void CollectInView(GameObject* object)
{
    VisualObjectManager::MarkDrawn(static_cast<VisualObject*>(object));
}

}  // namespace

// --- Kind tests ------------------------------------------------------------------------------

int32_t VisualObject::IsBoulder() const
{
    // m_Kind is copied from a world object or from a static object, so the number alone does not
    // tell which it is. These tests compare it with world kinds only while m_Static is 0.
    return !m_Static && (m_Kind == WORLD_KIND_BOULDER || m_Kind == WORLD_KIND_BOULDER_EDGE ||
                         m_Kind == WORLD_KIND_BOULDER_SMALL)
               ? 1
               : 0;
}
int32_t VisualObject::IsRicePaddy() const
{
    return !m_Static && (m_Kind == 54 || m_Kind == WORLD_KIND_RICE_PADDY) ? 1 : 0;
}
int32_t VisualObject::IsDroppedWater() const
{
    return !m_Static && m_Kind == WORLD_KIND_WATER ? 1 : 0;
}
int32_t VisualObject::IsDroppedRice() const
{
    return !m_Static && m_Kind == WORLD_KIND_RICE ? 1 : 0;
}
int32_t VisualObject::IsTimedObject() const
{
    return !m_Static && (m_Kind == WORLD_KIND_TIMED_A || m_Kind == WORLD_KIND_TIMED_B) ? 1 : 0;
}

int32_t VisualObject::GetKindRowValue() const
{
    // The answer comes from whichever source is attached: the static object's damageable state or
    // column c27 of the world object's kind row. Once detached, or without a kind row, it is 0.
    if (m_pStatic != nullptr)
        return m_pStatic->IsDamageable();
    if (m_pWorld != nullptr && m_pWorld->m_pKindRow != nullptr)
        return static_cast<int32_t>(m_pWorld->m_pKindRow->c27);
    return 0;
}

// --- Life ------------------------------------------------------------------------------------

int32_t VisualObject::StageOfModel() const
{
    // The growth stage is found by comparing the model with the three rice models; 3 stands for no
    // match, which includes a missing model.
    for (uint32_t s = 0; s < 3; ++s)
        if (m_pModel != nullptr && ObjectManager::GetRiceModel(s) == m_pModel)
            return static_cast<int32_t>(s);
    return 3;
}

// Takes over the look and place of a world object. The order matters: kind and m_Static are set
// before the kind tests, and the position before the visibility test and the filing in the grid
// tree and the proximity index, which need to know where the object is. The visual starts unshown,
// and Update shows it once its place is in view.
void VisualObject::InitForWorld(WorldObject* object)
{
    Activate();
    m_pWorld = object;
    m_pStatic = nullptr;
    m_pModel = object->m_pModel;
    m_pOldModel = nullptr;
    m_Kind = object->m_Kind;
    m_Shown = 0;
    m_Static = 0;
    // Non-zero for boulders only; DrawWorld takes a value other than 0 as the sign to apply
    // m_Roll, and the boulder shadow takes its size from it.
    m_RollRadius = IsBoulder() ? object->m_Radius : 0.0f;
    m_Roll.SetIdentity();
    m_Prediction = BoulderPrediction();
    m_Colour = object->m_Colour;
    m_Fading = 0;
    m_FadeAlpha = 1.0f;
    m_PartMask = 0;
    m_Owner = object->m_Owner;
    m_SourceClass = 0;
    m_Position = object->m_Position;
    m_Orientation = object->m_Orientation;
    m_GrowthStage = IsRicePaddy() ? StageOfModel() : 3;
    Z_OrientedBox box;
    object->GetBoundingBox(box);
    m_BoxHalfExtents = box.m_HalfExtents;
    m_FootprintHalfExtents = box.m_HalfExtents;
    // Remembered so that the first showing in Update fades in when the object came into being out
    // of sight.
    m_HiddenAtCreation = LocalCanSee(this) ? 0 : 1;
    // Paddies stay out of the tree; Draw reaches them through their world objects instead.
    if (!IsRicePaddy())
        FileInGrid(this);
    if (IsBoulder()) {
        if (m_pModel != nullptr)
            m_pModel->SetAllPartsVisible(0, 1);
        if (gVisualObjectProximity.IsInitialised())
            gVisualObjectProximity.AddObject(this, GetPoolIndex());
    }
}

// Does for a static object what InitForWorld does for a world object, but without a roll, an owner
// or an entry in the grid tree or the proximity index. m_SourceClass is 1 here, 0 for a world
// source and -1 when the slot is cleared.
void VisualObject::InitForStatic(StaticObject* object)
{
    Activate();
    m_pWorld = nullptr;
    m_pStatic = object;
    m_pModel = object->m_pModel;
    m_pOldModel = nullptr;
    m_Kind = object->m_Kind;
    m_Shown = 0;
    m_Static = 1;
    m_RollRadius = 0.0f;
    m_Roll.SetIdentity();
    m_Colour = Z_Color(1.0f, 1.0f, 1.0f, 1.0f);
    m_Fading = 0;
    m_FadeAlpha = 1.0f;
    m_PartMask = 0;
    m_Owner = -1;
    m_SourceClass = 1;
    m_GrowthStage = 3;
    m_Position = object->m_Position;
    m_Orientation = object->m_Orientation;
    m_BoxHalfExtents = object->m_FootprintHalfExtents;
    m_FootprintHalfExtents = object->m_FootprintHalfExtents;
    m_HiddenAtCreation = LocalCanSee(this) ? 0 : 1;
}

// Takes the object out of the grid tree and the proximity index while its handle and position
// still stand, then gives up the handle and returns the fields to their empty values. It does not
// put the slot back in the free list; VisualObjectManager::Release does that and should be the way
// in for active objects.
void VisualObject::Shutdown()
{
    if (m_InGrid && gObjectGridTree.IsBuilt())
        gObjectGridTree.DetachObject(this);
    m_InGrid = 0;
    if (IsInProximityIndex())
        gVisualObjectProximity.RemoveObject(this);
    if (!IsFree())
        Release();
    // The source may already have been given another visual, so its pointer is cleared only while
    // it still leads here.
    if (m_pWorld != nullptr && m_pWorld->m_pVisual == this)
        m_pWorld->m_pVisual = nullptr;
    if (m_pStatic != nullptr && m_pStatic->m_pVisual == this)
        m_pStatic->m_pVisual = nullptr;
    m_pWorld = nullptr;
    m_pStatic = nullptr;
    m_pModel = nullptr;
    m_RollRadius = 0.0f;
    m_pOldModel = nullptr;
    m_Kind = -1;
    m_Shown = 0;
    m_Static = 0;
    m_GrowthStage = 3;
    m_Fading = 0;
    m_FadeStart = 0;
    m_HiddenAtCreation = 0;
    m_FadeAlpha = 1.0f;
    m_PartMask = 0;
    m_Roll.SetIdentity();
    m_Owner = -1;
    m_SourceClass = -1;
}

// Cuts the tie to the source but keeps model, place and m_Shown, so the picture goes on being
// drawn where it was last seen. A later Update releases it once the local player sees the place.
// The source's own m_pVisual is left as it is.
void VisualObject::Detach()
{
    m_pStatic = nullptr;
    m_pWorld = nullptr;
}

// --- Placement and model ---------------------------------------------------------------------

void VisualObject::SetPosition(const Z_Vector& p)
{
    const Terrain* t = gLevel.GetTerrain();
    Z_Vector q = p;
    if (t != nullptr) {
        // Keeps the place 0.01 inside the map's edges: on a map 256 wide, an x of 300 becomes
        // 255.99.
        q.x = ClampF(q.x, 0.01f, static_cast<float>(t->GetWorldWidth()) - 0.01f);
        q.y = ClampF(q.y, 0.01f, static_cast<float>(t->GetWorldHeight()) - 0.01f);
    }
    m_Position = q;
    if (m_pWorld != nullptr) {
        Z_OrientedBox box;
        m_pWorld->GetBoundingBox(box);
        m_BoxHalfExtents = box.m_HalfExtents;
        m_FootprintHalfExtents = box.m_HalfExtents;
    } else if (m_pStatic != nullptr) {
        // A static source overrules the position passed in, since it stays where its own record
        // puts it.
        m_Position = m_pStatic->m_Position;
        m_BoxHalfExtents = m_pStatic->m_FootprintHalfExtents;
        m_FootprintHalfExtents = m_pStatic->m_FootprintHalfExtents;
    }
    if (m_Static || IsRicePaddy())
        return;
    // The tree and the index file objects by place, so both must be told after m_Position has
    // changed and not before.
    if (m_InGrid && gObjectGridTree.IsBuilt())
        gObjectGridTree.MoveObject(this);
    if (IsBoulder() && IsInProximityIndex())
        gVisualObjectProximity.MoveObject(this);
}

void VisualObject::SyncModel()
{
    if (m_pWorld != nullptr) {
        if (m_pWorld->m_pModel != m_pModel)
            m_pModel = m_pWorld->m_pModel;
        if (IsRicePaddy()) {
            // The stage is read from the model, so it must follow the model change above. Paddies
            // are in neither index, hence the return.
            m_GrowthStage = StageOfModel();
            return;
        }
        if (m_InGrid && gObjectGridTree.IsBuilt())
            gObjectGridTree.MoveObject(this);
        if (IsInProximityIndex())
            gVisualObjectProximity.MoveObject(this);
    } else if (m_pStatic != nullptr && m_pStatic->m_pModel != m_pModel) {
        m_pModel = m_pStatic->m_pModel;
    }
}

void VisualObject::SetDetailLevel(int32_t level, uint32_t now)
{
    if (m_pModel != nullptr)
        m_pModel->SetVariant(level, now, 1);
}

// --- The step --------------------------------------------------------------------------------

void VisualObject::Update(uint32_t now)
{
    // 1.
    if (IsRicePaddy() || (m_pStatic != nullptr && m_pStatic->HasRemainsFlag()))
        return;
    // 2.
    if (m_Fading) {
        // The unsigned difference stays right when the millisecond counter wraps around. Halfway
        // through the fade time m_FadeAlpha is 0.5, and at its end the object counts as opaque
        // again.
        if (now - m_FadeStart >= VISUAL_OBJECT_FADE_MS) {
            m_Fading = 0;
            m_FadeAlpha = 1.0f;
        } else {
            m_FadeAlpha = static_cast<float>(now - m_FadeStart) / static_cast<float>(VISUAL_OBJECT_FADE_MS);
        }
    }
    // 3. The model's pose at the source's place (the drawing poses it again).
    if (m_pModel != nullptr && RasterizerIsReady()) {
        if (m_pWorld != nullptr)
            WorldModel::Play(m_pModel, now, Z_Matrix(m_pWorld->m_Position, m_pWorld->m_Orientation));
        else if (m_pStatic != nullptr)
            WorldModel::Play(m_pModel, now, Z_Matrix(m_pStatic->m_Position, m_pStatic->m_Orientation));
    }
    // 4.
    if (!LocalCanSee(this)) {
        // Never shown and its source gone: the player has no memory of it to keep, so the slot is
        // given back.
        if (!m_Shown && m_pWorld == nullptr && m_pStatic == nullptr) {
            VisualObjectManager::Release(this);
            return;
        }
        // With the place hidden, a picture whose world object is gone stays as last seen, and so
        // does that of a static object, changed or not.
        if (m_pWorld == nullptr)
            return;
        // A boulder can roll into view while its picture still lies in the fog. Only then does the
        // update go on past a hidden place, with a new fade-in.
        if (!(IsBoulder() && LocalCanSee(m_pWorld)))
            return;
        m_FadeStart = now;
        m_FadeAlpha = 0.0f;
        m_Fading = 1;
    }
    // 5.
    if (m_pWorld == nullptr && m_pStatic == nullptr) {
        // The place is in view and nothing stands there any more, so the remembered picture goes.
        // Release empties this object, so nothing may be done with it afterwards.
        VisualObjectManager::Release(this);
        return;
    }
    if (!m_Shown) {
        m_Shown = 1;
        if (m_HiddenAtCreation) {
            m_FadeStart = now;
            m_FadeAlpha = 0.0f;
            m_Fading = 1;
        }
        // The world object may have moved since the visual was created, so its place and spin are
        // fetched again at the first showing.
        if (m_pWorld != nullptr) {
            m_Roll = m_pWorld->m_Spin;
            SetPosition(m_pWorld->m_Position);
        }
    }
    if (IsBoulder() && m_pWorld != nullptr) {
        // The drawn copy starts again from each new turn's state.
        if (!m_Prediction.taken || m_Prediction.turn != m_pWorld->m_LastUpdateTime)
            m_pWorld->StartPrediction(m_Prediction);
        // Carries the copy forward to now, so that the drawn boulder moves between turns without
        // waiting for the world object's next update.
        m_pWorld->PredictPhysics(now, m_Prediction);
        m_Roll = m_Prediction.spin;
        SetPosition(m_Prediction.position);
        m_PartMask = 0xFFFFFFFFu;
        // Tested again because SetPosition has just moved the visual; the earlier answer was for
        // the old place.
        if (LocalCanSee(this)) {
            SyncModel();
        } else {
            // A boulder that rolls out of sight is not remembered. Unshown and marked as hidden,
            // it passes through the first showing again, fade included, when it comes back.
            m_Shown = 0;
            m_HiddenAtCreation = 1;
        }
        return;
    }
    SyncModel();
}

// --- Drawing ---------------------------------------------------------------------------------

int32_t VisualObject::NeedsBlending() const
{
    if (!m_Shown || m_pModel == nullptr)
        return 0;
    // A fade needs blending whatever the model says; after it ends the object returns to the
    // opaque pass by itself.
    if (m_Fading)
        return 1;
    if (m_Static)
        return m_pStatic != nullptr && m_pStatic->m_pKindRow != nullptr &&
                       ModelRowBlends(static_cast<int32_t>(m_pStatic->m_pKindRow->c2))
                   ? 1
                   : 0;
    if (m_pWorld != nullptr && m_pWorld->m_pKindRow != nullptr && ModelRowBlends(m_pWorld->m_pKindRow->c2))
        return 1;
    // A world object that is partly faded by game time goes to the blended pass even if its model
    // row does not ask for it.
    return m_pWorld != nullptr && m_pWorld->GetFadeFactor(gGameClock.GetGameTime()) != 1.0f ? 1 : 0;
}

// Places the model's boxes at the visual's own position and orientation, not at the source's, so a
// remembered object is hit where it is drawn. The first box that the segment crosses settles it.
int32_t VisualObject::HitTest(const Z_Vector& start, const Z_Vector& end) const
{
    if (m_pModel == nullptr)
        return 0;
    const uint32_t n = WorldModel::GetBoxCount(m_pModel, 2);
    for (uint32_t i = 0; i < n; ++i) {
        Z_OrientedBox b;
        if (!WorldModel::GetPlacedBox(m_pModel, 2, i, m_Orientation, m_Position, b))
            continue;
        Z_Vector hit;
        if (b.IntersectSegment(start, end, hit))
            return 1;
    }
    return 0;
}

void VisualObject::DrawWorld(int32_t blended, uint32_t now)
{
    if (!m_Shown || m_pModel == nullptr)
        return;
    // 1. A boulder's broken parts, where the detail and the options show them.
    if (IsBoulder() && gGameOptions.GetGlobalLOD() >= 2 && gGameOptions.GetMaturity() != 0) {
        const uint32_t parts = m_pModel->GetChildCount();
        // Bit i of m_PartMask shows child i, and the limit of 32 keeps the shift within the mask's
        // width.
        for (uint32_t i = 0; i < parts && i < 32; ++i)
            m_pModel->SetPartVisible(0, i, (m_PartMask >> i) & 1u);
    }
    // 2.
    Z_Matrix m;
    // The two shifts cancel each other, so a boulder without roll stays in place while a rolled
    // one turns about a point 1.065 away from the model's origin.
    if (m_RollRadius != 0.0f) {
        Z_Matrix up, roll, down;
        up.SetTranslation(Z_Vector(0.0f, 0.0f, 1.065f));
        roll = Z_Matrix(Z_Vector(), m_Roll);
        down.SetTranslation(Z_Vector(0.0f, 0.0f, -1.065f));
        m = up * roll * down;
    }
    m = m * Z_Matrix(m_Position, m_Orientation);
    // 4. The opacity.
    float a = 1.0f;
    // The game-time fade applies only while the local player sees the source; a remembered item
    // keeps its full opacity.
    if (blended && m_pWorld != nullptr && (IsDroppedWater() || IsDroppedRice() || IsTimedObject()) &&
        LocalCanSee(m_pWorld))
        a = m_pWorld->GetFadeFactor(gGameClock.GetGameTime());
    // The lower opacity wins: a time fade of 0.6 during a fade-in at 0.25 draws at 0.25.
    if (m_Fading && m_FadeAlpha < a)
        a = m_FadeAlpha;
    // 5.
    WorldModel::Render(m_pModel, m, now, a);
}

// Draws the model and, over the same matrix, the old model if there is one. With tinted set, the
// fade-in counts towards the opacity; without it only the static object's own alpha does. A
// detached visual has no source to ask, so it draws at full size with normal depth writes.
void VisualObject::DrawStatic(int32_t tinted, uint32_t now)
{
    if (!m_Shown || m_pModel == nullptr)
        return;
    // 1.
    float alpha = 1.0f, remains = 1.0f;
    Z_Vector scale(1.0f, 1.0f, 1.0f);
    if (m_pStatic != nullptr) {
        alpha = m_pStatic->m_Alpha;
        if (m_pOldModel != nullptr)
            remains = m_pStatic->m_RemainsAlpha;
        // A scale outside 0.001 .. 1000 (levels whose records hold none) draws at full size.
        auto s = [](float v) { return v > 0.001f && v < 1000.0f ? v : 1.0f; };
        scale.Set(s(m_pStatic->m_Scale[0]), s(m_pStatic->m_Scale[1]), s(m_pStatic->m_Scale[2]));
    }
    // 2.
    float a = m_FadeAlpha < alpha ? m_FadeAlpha : alpha;
    if (!tinted)
        a = alpha;
    // The old model is never more opaque than the new one: a of 0.5 and remains of 0.3 give 0.3,
    // while remains of 0.8 gives 0.5.
    const float old = a < remains ? a : remains;
    // 4.
    Z_Matrix m(m_Position, m_Orientation);
    m.Scale(scale.x, scale.y, scale.z);
    // Kinds with c26 set are drawn without depth writes, so they do not hide what is drawn after
    // them. The state is turned on again afterwards, not put back to a saved value.
    const int32_t late = m_pStatic != nullptr && m_pStatic->m_pKindRow != nullptr && m_pStatic->m_pKindRow->c26 != 0;
    if (late && RasterizerIsReady() && RastSetZWrite != nullptr)
        RastSetZWrite(0);
    WorldModel::Render(m_pModel, m, now, a);
    if (m_pOldModel != nullptr)
        WorldModel::Render(m_pOldModel, m, now, old);
    if (late && RasterizerIsReady() && RastSetZWrite != nullptr)
        RastSetZWrite(1);
}

// --- The manager -----------------------------------------------------------------------------

int32_t VisualObjectManager::Init()
{
    VisualObjectPool& p = P();
    if (p.initialised)
        return 1;
    p.objects = std::vector<VisualObject>(VISUAL_OBJECT_POOL_SIZE);
    // The handle carries the slot's index, which GetPoolIndex gives back for the free list,
    // activeNode and the drawn bits.
    for (uint32_t i = 0; i < VISUAL_OBJECT_POOL_SIZE; ++i)
        p.objects[i].SetHandle(i, OBJECT_CLASS_VISUAL_OBJECT);
    p.activeNode.assign(VISUAL_OBJECT_POOL_SIZE, nullptr);
    RefillFree();
    p.blended.reserve(VISUAL_OBJECT_POOL_SIZE);
    p.drawnNow.Create(VISUAL_OBJECT_POOL_SIZE);
    p.drawnLast.Create(VISUAL_OBJECT_POOL_SIZE);
    p.drawnNow.ClearAll();
    p.drawnLast.ClearAll();
    // Room for 10 vertices a side. The offset and colour are set after Create because it resets
    // both; the colour is replaced for each boulder when shadows are drawn.
    p.shadow.Create(10.0f, 0);
    p.shadow.SetHeightOffset(0.05f);
    p.shadow.SetColor(Z_Color(0.0f, 0.0f, 0.0f, 0.8f));
    gObjectGridTree.SetInViewHandlers(OBJECT_CLASS_VISUAL_OBJECT, &VisualObjectManager::SwapDrawnSets, CollectInView);
    p.initialised = 1;
    return 1;
}

void VisualObjectManager::Shutdown()
{
    VisualObjectPool& p = P();
    if (!p.initialised)
        return;
    // Must run while initialised is still 1, because Reset and Release do nothing otherwise. It
    // also clears the sources' pointers into the array before that is freed.
    Reset();
    gObjectGridTree.SetInViewHandlers(OBJECT_CLASS_VISUAL_OBJECT, nullptr, nullptr);
    p.objects = std::vector<VisualObject>();
    p.activeNode = {};
    p.free = {};
    p.blended = {};
    p.shadow.Free();
    p.initialised = 0;
}

void VisualObjectManager::SetObjectDetail(int32_t value)
{
    P().detail = value;
}
int32_t VisualObjectManager::GetObjectDetail()
{
    return P().detail;
}
void VisualObjectManager::SetDrawingEnabled(int32_t on)
{
    P().drawing = on != 0 ? 1 : 0;
}
void VisualObjectManager::SetFreshGame(int32_t fresh)
{
    ShowAll(fresh);
}

void VisualObjectManager::Reset()
{
    VisualObjectPool& p = P();
    if (!p.initialised)
        return;
    // Each Release unlinks the head, so the loop ends when the list is empty.
    while (Z_List<VisualObject*>::Node* n = p.active.GetHead())
        Release(n->Data());
    for (uint32_t i = 0; i < VISUAL_OBJECT_POOL_SIZE; ++i)
        p.objects[i].SetHandle(i, OBJECT_CLASS_VISUAL_OBJECT);
    // The releases above pushed the indices in list order; refilling makes the next game hand out
    // 0, 1, 2 and so on again.
    RefillFree();
    p.drawnNow.ClearAll();
    p.drawnLast.ClearAll();
    p.blended.clear();
}

// Takes the next free slot and returns null when there is none, so callers must cope with an
// object that has no visual. It does not set the object's m_pVisual, which is left to the caller.
VisualObject* VisualObjectManager::CreateForWorld(WorldObject* object)
{
    VisualObjectPool& p = P();
    if (!p.initialised || object == nullptr || p.free.empty())
        return nullptr;
    VisualObject* v = &p.objects[p.free.back()];
    p.free.pop_back();
    v->InitForWorld(object);
    p.activeNode[v->GetPoolIndex()] = p.active.AddTail(v);
    return v;
}

VisualObject* VisualObjectManager::CreateForStatic(StaticObject* object)
{
    VisualObjectPool& p = P();
    if (!p.initialised || object == nullptr || p.free.empty())
        return nullptr;
    VisualObject* v = &p.objects[p.free.back()];
    p.free.pop_back();
    v->InitForStatic(object);
    p.activeNode[v->GetPoolIndex()] = p.active.AddTail(v);
    return v;
}

// Returns an active object to the pool. Anything that is not an active slot of this pool is
// ignored, so a second release of the same object cannot put its index in the free list twice.
void VisualObjectManager::Release(VisualObject* visual)
{
    VisualObjectPool& p = P();
    if (!p.initialised || visual == nullptr)
        return;
    const uint32_t index = visual->GetPoolIndex();
    if (index >= VISUAL_OBJECT_POOL_SIZE || &p.objects[index] != visual || p.activeNode[index] == nullptr)
        return;
    p.active.RemoveNode(p.activeNode[index]);
    p.activeNode[index] = nullptr;
    // The object may be waiting for DrawBlended, which would otherwise meet an emptied slot.
    for (size_t i = 0; i < p.blended.size(); ++i)
        if (p.blended[i] == visual) {
            p.blended.erase(p.blended.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    visual->Shutdown();
    p.free.push_back(index);
}

void VisualObjectManager::ShowAll(int32_t hideBoulders)
{
    // Setting m_Shown here skips the first showing in Update, so objects appear at once without a
    // fade, even under the fog.
    for (Z_List<VisualObject*>::Node* n = P().active.GetHead(); n != nullptr; n = n->Next())
        n->Data()->m_Shown = 1;
    if (hideBoulders)
        HideBoulders();
}

void VisualObjectManager::HideBoulders()
{
    for (Z_List<VisualObject*>::Node* n = P().active.GetHead(); n != nullptr; n = n->Next())
        if (n->Data()->IsBoulder())
            n->Data()->m_Shown = 0;
}

void VisualObjectManager::UpdateTurn(uint32_t now)
{
    // The flag holds back only this turn update; Update and Draw called directly do not look at
    // it.
    if (P().drawing)
        Update(now);
}

void VisualObjectManager::Update(uint32_t now)
{
    Z_List<VisualObject*>::Node* n = P().active.GetHead();
    while (n != nullptr) {
        // Read before the update, because an object may release itself there and its list node
        // with it.
        Z_List<VisualObject*>::Node* next = n->Next();
        n->Data()->Update(now);
        n = next;
    }
}

void VisualObjectManager::SetDetailLevel(int32_t level, uint32_t now)
{
    for (Z_List<VisualObject*>::Node* n = P().active.GetHead(); n != nullptr; n = n->Next())
        n->Data()->SetDetailLevel(level, now);
}

void VisualObjectManager::SwapDrawnSets()
{
    VisualObjectPool& p = P();
    if (!p.initialised)
        return;
    // The finished walk's marks move to drawnLast and the new walk fills an empty set, so WasDrawn
    // answers from a complete frame and not a half-filled one.
    p.drawnLast.Assign(p.drawnNow);
    p.drawnNow.ClearAll();
}

void VisualObjectManager::MarkDrawn(const VisualObject* visual)
{
    VisualObjectPool& p = P();
    if (p.initialised && visual != nullptr && visual->GetPoolIndex() < VISUAL_OBJECT_POOL_SIZE)
        p.drawnNow.Set(visual->GetPoolIndex());
}

int32_t VisualObjectManager::WasDrawn(const VisualObject* visual)
{
    VisualObjectPool& p = P();
    if (!p.initialised || visual == nullptr || visual->GetPoolIndex() >= VISUAL_OBJECT_POOL_SIZE)
        return 0;
    return p.drawnLast.IsSet(visual->GetPoolIndex()) ? 1 : 0;
}

// Returns the first hit in the in-view list's order, not the one nearest to start. Unshown and
// fading objects cannot be picked, nor can paddies, which are not in that list.
VisualObject* VisualObjectManager::Pick(const Z_Vector& start, const Z_Vector& end)
{
    const Z_List<GameObject*>* inView = gObjectGridTree.GetInViewList(OBJECT_CLASS_VISUAL_OBJECT);
    if (inView == nullptr)
        return nullptr;
    for (Z_List<GameObject*>::Node* n = inView->GetHead(); n != nullptr; n = n->Next()) {
        VisualObject* v = static_cast<VisualObject*>(n->Data());
        if (v->m_Shown && !v->m_Fading && v->HitTest(start, end))
            return v;
    }
    return nullptr;
}

VisualObject* VisualObjectManager::GetObject(uint32_t index)
{
    VisualObjectPool& p = P();
    // Gives the slot whether or not it is active, so the caller has to check that itself.
    return p.initialised && index < VISUAL_OBJECT_POOL_SIZE ? &p.objects[index] : nullptr;
}

uint32_t VisualObjectManager::GetActiveCount()
{
    return P().active.GetCount();
}

void VisualObjectManager::Draw(uint32_t now)
{
    VisualObjectPool& p = P();
    // Cleared before the early return, so DrawBlended cannot draw a list left from an earlier
    // frame.
    p.blended.clear();
    const Z_List<GameObject*>* inView = gObjectGridTree.GetInViewList(OBJECT_CLASS_VISUAL_OBJECT);
    if (inView == nullptr || !RasterizerIsReady())
        return;
    LightManager::SelectLights(3);
    // The earlier lighting value is kept and put back at the end.
    const uint32_t lighting = RastSetLighting != nullptr ? RastSetLighting(1, 1) : 0;
    const auto draw = [&p, now](VisualObject* v) {
        // Objects that need blending are only noted here, so DrawBlended has to follow Draw in the
        // same frame for them to appear.
        if (v->NeedsBlending())
            p.blended.push_back(v);
        else if (v->m_Static)
            v->DrawStatic(1, now);
        else
            v->DrawWorld(0, now);
    };
    for (Z_List<GameObject*>::Node* n = inView->GetHead(); n != nullptr; n = n->Next())
        draw(static_cast<VisualObject*>(n->Data()));
    // Rice paddies are not filed in the grid tree: their frames are drawn
    // where their world objects are in view (the rice on them is drawn by
    // the world objects' own pass).
    if (const Z_List<GameObject*>* objects = gObjectGridTree.GetInViewList(OBJECT_CLASS_WORLD_OBJECT))
        for (Z_List<GameObject*>::Node* n = objects->GetHead(); n != nullptr; n = n->Next()) {
            VisualObject* v = static_cast<WorldObject*>(n->Data())->m_pVisual;
            if (v != nullptr && v->IsRicePaddy())
                draw(v);
        }
    if (RastSetLighting != nullptr)
        RastSetLighting(lighting, 1);
}

// Draws what Draw set aside, in the order it was collected, then empties the list, so a second
// call in the frame draws nothing.
void VisualObjectManager::DrawBlended(uint32_t now)
{
    VisualObjectPool& p = P();
    if (p.blended.empty() || !RasterizerIsReady())
        return;
    LightManager::SelectLights(3);
    const uint32_t lighting = RastSetLighting != nullptr ? RastSetLighting(1, 1) : 0;
    for (VisualObject* v : p.blended) {
        if (v->m_Static)
            v->DrawStatic(1, now);
        else
            v->DrawWorld(1, now);
    }
    p.blended.clear();
    if (RastSetLighting != nullptr)
        RastSetLighting(lighting, 1);
}

void VisualObjectManager::DrawBoulderShadows()
{
    VisualObjectPool& p = P();
    const Z_List<GameObject*>* inView = gObjectGridTree.GetInViewList(OBJECT_CLASS_VISUAL_OBJECT);
    const Terrain* terrain = gLevel.GetTerrain();
    if (!p.initialised || inView == nullptr || terrain == nullptr || !RasterizerIsReady())
        return;
    // The shadows lie just above the ground and leave no depth of their own, so they do not cover
    // what is drawn later.
    if (RastSetZWrite != nullptr)
        RastSetZWrite(0);
    LightManager::SelectLights(3);
    for (Z_List<GameObject*>::Node* n = inView->GetHead(); n != nullptr; n = n->Next()) {
        const VisualObject* v = static_cast<const VisualObject*>(n->Data());
        if (!v->IsBoulder() || !v->m_Shown)
            continue;
        // The fog's visibility is the shadow's opacity, so it thins out towards hidden ground
        // together with the view.
        p.shadow.SetColor(Z_Color(0.0f, 0.0f, 0.0f, FogOfWar::GetVisibility(v->m_Position.x, v->m_Position.y)));
        p.shadow.SetMaterial(gMaterialManager.GetMaterialData(36, 0));
        // A roll radius of 2 gives a shadow 5 units wide. The one mesh is rebuilt for each
        // boulder, so it must be drawn before the next Build.
        const float size = 2.5f * v->m_RollRadius;
        p.shadow.Build(terrain, v->m_Position, size, size, 0.0f);
        if (!p.shadow.IsEmpty())
            p.shadow.Draw();
    }
    if (RastSetZWrite != nullptr)
        RastSetZWrite(1);
}

namespace {

// The options' object detail reaches the remembered world objects.
const bool sVisualObjectDetailTarget =
    RegisterDetailTarget(DETAIL_OBJECTS, 6, [](int32_t value) { VisualObjectManager::SetObjectDetail(value); });

}  // namespace
