/*
 * Holds a level's static objects in one fixed pool and runs them from loading to drawing. Init
 * builds the pool and fills it from the level's placement records, between Begin and Finish of the
 * spatial index. Update gives the slots of destroyed objects back to the free list. Draw draws
 * plain objects at once and queues the others for DrawBlended and DrawLate, which empty their
 * queues. The lists hold plain pointers into the pool, so they are dropped together with it, while
 * the models shared per kind outlive Shutdown and go in Destroy.
 */
#include "World/StaticObjectManager.h"
#include "Game/DetailTargets.h"

#include <cstring>

#include "Data/DatLoader.h"
#include "Models/ResourceRegistry.h"
#include "World/WorldModel.h"
#include "Game/NamedObjects.h"
#include "Game/GameClock.h"
#include "Game/GlobalObjects.h"
#include "World/Level.h"
#include "World/LightManager.h"
#include "World/ObjectGridTree.h"
#include "World/StaticObject.h"
#include "World/StaticObjectIndex.h"
#include "World/Terrain.h"
#include "World/VisualObjectManager.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "z_standard/Z_Quaternion.h"
#include "z_standard/Z_Fixed.h"

namespace {

constexpr int32_t kModelRows = 376;

StaticObject* sPool = nullptr;
uint32_t sCapacity = 0;
int32_t sInitialised = 0;
// Per slot: its node in the active list (null while free).
Z_List<StaticObject*>::Node** sActiveNode = nullptr;
Z_List<StaticObject*> sActive;
Z_List<StaticObject*> sFree;
Z_List<StaticObject*> sBlended;
Z_List<StaticObject*> sLate;
uint32_t sDrawn = 0;
Model* sSharedModels[STATIC_KIND_COUNT] = {};
bool sSharedTried[STATIC_KIND_COUNT] = {};
int32_t sTreeFade = 0;
int32_t sDetail = 0;
uint32_t sStepTime = 0;

// Drops the storage without shutting down the objects, so Shutdown does that first. With the
// capacity at 0, GetPooledStaticObject answers null until a new pool is built.
void FreePool()
{
    delete[] sPool;
    sPool = nullptr;
    delete[] sActiveNode;
    sActiveNode = nullptr;
    sCapacity = 0;
    sActive.RemoveAll();
    sFree.RemoveAll();
    sBlended.RemoveAll();
    sLate.RemoveAll();
}

// Takes null so that a failed CreateObject can be passed straight in. The name is tied to the
// handle, not to the pointer.
void Name(StaticObject* object, int32_t nameIndex)
{
    if (object == nullptr)
        return;
    const Z_String* name = gLevel.GetListItem(nameIndex);
    if (name != nullptr && !name->IsEmpty())
        NamedObjects::Add(*name, object->GetHandle());
}

Z_Quaternion Orientation(const float q[4])
{
    return Z_Quaternion::FromWXYZ(q[0], q[1], q[2], q[3]);
}

}  // namespace

StaticObject* GetPooledStaticObject(uint32_t index)
{
    return index < sCapacity ? &sPool[index] : nullptr;
}

uint32_t GetStaticObjectCount()
{
    return sCapacity;
}

void StaticObjectManager::BuildPool(uint32_t count)
{
    Shutdown();
    if (count > STATIC_OBJECT_CAPACITY)
        count = STATIC_OBJECT_CAPACITY;
    sCapacity = count;
    sPool = new StaticObject[count > 0 ? count : 1];
    // The trailing () sets the nodes to null, by which Shutdown tells free slots from used ones.
    // One element is allocated even for a count of 0.
    sActiveNode = new Z_List<StaticObject*>::Node*[count > 0 ? count : 1]();
    const uint32_t block = count > 0 ? count : 1;
    sActive.Init(block, 64);
    sFree.Init(block, 64);
    sBlended.Init(256, 256);
    sLate.Init(64, 64);
    // Slots leave the free list at the head and come back at the tail, so the first objects take
    // slots 0, 1, 2 and a released slot waits behind those already free.
    for (uint32_t i = 0; i < count; ++i) {
        sPool[i].SetHandle(i, OBJECT_CLASS_STATIC_OBJECT);
        sFree.AddTail(&sPool[i]);
    }
}

StaticObject* StaticObjectManager::CreateObject(int32_t kind, const Z_Vector& position,
                                                const Z_Quaternion& orientation)
{
    // These tests come before RemoveHead, so a refused object doesn't cost a slot. Null is an
    // expected answer, and Init goes on with the next record.
    if (kind < 0 || kind >= STATIC_KIND_COUNT || sFree.IsEmpty() || !gDatLoader.IsLoaded())
        return nullptr;
    StaticObject* object = sFree.RemoveHead();
    const uint32_t index = object->GetPoolIndex();
    object->Init(kind, position, orientation, index);
    sActiveNode[index] = sActive.AddTail(object);
    return object;
}

void StaticObjectManager::MarkVisualDrawn(GameObject* object)
{
    VisualObjectManager::MarkDrawn(static_cast<StaticObject*>(object)->m_pVisual);
}

void StaticObjectManager::Init(uint32_t count)
{
    BuildPool(count);
    gObjectGridTree.SetInViewHandlers(OBJECT_CLASS_STATIC_OBJECT, nullptr, &StaticObjectManager::MarkVisualDrawn);
    const Terrain* terrain = gLevel.GetTerrain();
    const float width = terrain != nullptr ? static_cast<float>(terrain->GetWorldWidth()) : 0.0f;
    const float height = terrain != nullptr ? static_cast<float>(terrain->GetWorldHeight()) : 0.0f;
    // The pool capacity is the object count here because index entries are identified by pool
    // slot, which FindAtCallback turns back into an object. Without a terrain both sizes are 0 and
    // Begin replaces them with 1.
    gStaticObjectIndex.Begin(width, height, sCapacity);
    const Z_Quaternion identity;

    for (const StaticPlacement& r : gLevel.m_StaticPlacements) {
        StaticObject* o = CreateObject(r.m_Kind, Z_Vector(r.m_Position[0], r.m_Position[1], r.m_Position[2]),
                                       Orientation(r.m_Orientation));
        if (o == nullptr)
            continue;
        std::memcpy(o->m_Scale, r.m_Values, sizeof o->m_Scale);
        Name(o, r.m_NameIndex);
    }
    gLevel.FreeStaticPlacements();

    for (const WideStaticPlacement& r : gLevel.m_WideStaticPlacements) {
        StaticObject* o = CreateObject(r.m_Kind, Z_Vector(r.m_Position[0], r.m_Position[1], r.m_Position[2]),
                                       Orientation(r.m_Orientation));
        Name(o, r.m_NameIndex);
    }
    gLevel.FreeWideStaticPlacements();

    for (const WaterPointRecord& r : gLevel.m_WaterPoints) {
        StaticObject* o = CreateObject(STATIC_KIND_WATER_POINT,
                                       Z_Vector(r.m_Position[0], r.m_Position[1], r.m_Position[2]), identity);
        if (o == nullptr)
            continue;
        uint32_t body = 0;
        // A point with no water body leaves m_WaterBody as CreateObject set it up.
        if (terrain != nullptr && terrain->GetWaterBodyAt(r.m_Position[0], r.m_Position[1], &body))
            o->m_WaterBody = static_cast<int32_t>(body);
        Name(o, r.m_NameIndex);
    }
    gLevel.FreeWaterPoints();

    for (const HorseMarkerRecord& r : gLevel.m_HorseMarkers) {
        StaticObject* o = CreateObject(STATIC_KIND_HORSE_MARKER,
                                       Z_Vector(r.m_Position[0], r.m_Position[1], r.m_Position[2]), identity);
        if (o == nullptr)
            continue;
        o->m_MarkerValue = Z_ToFixedFloat(r.m_Value);
        o->m_MarkerCount = r.m_HorseCount;
        o->m_MarkerType = r.m_MarkerType;
        Name(o, r.m_NameIndex);
    }
    gLevel.FreeHorseMarkers();

    for (const AIMarkerRecord& r : gLevel.m_AIMarkers) {
        StaticObject* o = CreateObject(STATIC_KIND_AI_MARKER,
                                       Z_Vector(r.m_Position[0], r.m_Position[1], r.m_Position[2]), identity);
        if (o == nullptr)
            continue;
        o->m_AIMarkerWeight = r.m_Weight;
        o->m_MarkerValue = Z_ToFixedFloat(r.m_Value);
        Name(o, r.m_NameIndex);
    }
    gLevel.FreeAIMarkers();

    // Point, rectangle and nearest queries answer nothing until this call, so it has to follow the
    // last placement loop.
    gStaticObjectIndex.Finish();
    sInitialised = 1;
}

void StaticObjectManager::Shutdown()
{
    // Objects in use are shut down while the pool still exists; free slots have a null node and
    // are passed over. With no pool built the loop doesn't run, so BuildPool can call this the
    // first time too.
    for (uint32_t i = 0; i < sCapacity; ++i)
        if (sActiveNode[i] != nullptr)
            sPool[i].Shutdown();
    FreePool();
    gStaticObjectIndex.Clear();
    gObjectGridTree.SetInViewHandlers(OBJECT_CLASS_STATIC_OBJECT, nullptr, nullptr);
    sInitialised = 0;
}

void StaticObjectManager::Destroy()
{
    Shutdown();
    for (int32_t k = 0; k < STATIC_KIND_COUNT; ++k) {
        WorldModel::Free(sSharedModels[k]);
        sSharedModels[k] = nullptr;
        // Clearing the tried flag along with the pointer lets GetSharedModel load the kind again
        // later.
        sSharedTried[k] = false;
    }
}

int32_t StaticObjectManager::IsInitialised()
{
    return sInitialised;
}

void StaticObjectManager::Update(uint32_t now)
{
    // Stored ahead of the loop so that GetStepTime already gives the new time while the objects
    // update.
    sStepTime = now;
    Z_List<StaticObject*>::Node* node = sActive.GetHead();
    while (node != nullptr) {
        // Taken first, because the current node may be removed from the list below.
        Z_List<StaticObject*>::Node* next = node->Next();
        StaticObject* object = node->Data();
        object->UpdateTurn(now);
        // Tested after UpdateTurn, so an object destroyed during its own turn is released in the
        // same pass. Its shutdown comes before the slot joins the free list, where CreateObject
        // could take it.
        if (object->IsDestroyed()) {
            const uint32_t index = object->GetPoolIndex();
            object->Shutdown();
            sActive.RemoveNode(node);
            sActiveNode[index] = nullptr;
            sFree.AddTail(object);
        }
        node = next;
    }
}

void StaticObjectManager::UpdateFrame(uint32_t now)
{
    const Z_List<GameObject*>* inView = gObjectGridTree.GetInViewList(OBJECT_CLASS_STATIC_OBJECT);
    if (inView == nullptr)
        return;
    for (Z_List<GameObject*>::Node* n = inView->GetHead(); n != nullptr; n = n->Next())
        static_cast<StaticObject*>(n->Data())->UpdateFrame(now);
}

namespace {

// The static objects' passes light them with sets 1, 3 and 6; lighting is
// on while they draw and is restored afterwards.
uint32_t BeginStaticPass()
{
    LightManager::SetSelection(1, 1);
    LightManager::SetSelection(2, 3);
    LightManager::SetSelection(3, 6);
    LightManager::SelectLights(3);
    // The previous lighting state goes back to the caller for EndStaticPass to restore. Without a
    // ready rasterizer the answer is 0, and EndStaticPass makes the same test before using it.
    return RasterizerIsReady() && RastSetLighting != nullptr ? RastSetLighting(1, 1) : 0;
}

void EndStaticPass(uint32_t previousLighting)
{
    if (RasterizerIsReady() && RastSetLighting != nullptr)
        RastSetLighting(previousLighting, 1);
}

// Draws a list's objects and empties it.
void DrawList(Z_List<StaticObject*>& list, int32_t tinted, uint32_t now)
{
    if (list.IsEmpty())
        return;
    const uint32_t lighting = BeginStaticPass();
    for (Z_List<StaticObject*>::Node* n = list.GetHead(); n != nullptr; n = n->Next()) {
        if (n->Data()->m_pVisual != nullptr)
            n->Data()->m_pVisual->DrawStatic(tinted, now);
        ++sDrawn;
    }
    // Draw merely appends, so a queue left full here would hold its objects twice after the next
    // Draw, or keep pointers to slots released in between.
    list.RemoveAll();
    EndStaticPass(lighting);
}

}  // namespace

void StaticObjectManager::Draw(uint32_t now)
{
    sDrawn = 0;
    const Z_List<GameObject*>* inView = gObjectGridTree.GetInViewList(OBJECT_CLASS_STATIC_OBJECT);
    if (inView == nullptr)
        return;
    const uint32_t lighting = BeginStaticPass();
    for (Z_List<GameObject*>::Node* n = inView->GetHead(); n != nullptr; n = n->Next()) {
        StaticObject* object = static_cast<StaticObject*>(n->Data());
        object->TurnBackFade(now);
        if (object->m_pVisual == nullptr || object->m_pKindRow == nullptr)
            continue;
        // A non-zero c26 wins over blending, so an object joins at most one queue. Drawing at once
        // takes an alpha of exactly 1, no old model and a visual that doesn't ask for blending.
        if (object->m_pKindRow->c26 != 0) {
            sLate.AddTail(object);
        } else if (object->m_Alpha != 1.0f || object->m_pOldModel != nullptr || object->m_pVisual->NeedsBlending()) {
            sBlended.AddTail(object);
        } else {
            object->m_pVisual->DrawStatic(1, now);
            ++sDrawn;
        }
    }
    EndStaticPass(lighting);
}

void StaticObjectManager::DrawLate(uint32_t now)
{
    DrawList(sLate, 0, now);
}

void StaticObjectManager::DrawBlended(uint32_t now)
{
    DrawList(sBlended, 1, now);
}

uint32_t StaticObjectManager::GetLateCount() { return sLate.GetCount(); }
uint32_t StaticObjectManager::GetBlendedCount() { return sBlended.GetCount(); }
uint32_t StaticObjectManager::GetDrawnCount() { return sDrawn; }

// Reaches the objects active now. The level isn't stored, so objects created later don't get it
// from here.
void StaticObjectManager::SetDetailLevel(int32_t level)
{
    for (Z_List<StaticObject*>::Node* n = sActive.GetHead(); n != nullptr; n = n->Next())
        if (n->Data()->m_pModel != nullptr)
            WorldModel::SetVariant(n->Data()->m_pModel, level, gGameClock.GetGameTime());
}

// Unlike GetPooledStaticObject, this doesn't test the range: the index must be below GetCapacity.
StaticObject* StaticObjectManager::GetObject(uint32_t index)
{
    return &sPool[index];
}

uint32_t StaticObjectManager::GetCapacity()
{
    return sCapacity;
}

uint32_t StaticObjectManager::GetActiveCount()
{
    return sActive.GetCount();
}

Model* StaticObjectManager::GetSharedModel(int32_t kind)
{
    if (kind < 0 || kind >= STATIC_KIND_COUNT)
        return nullptr;
    if (sSharedModels[kind] != nullptr || sSharedTried[kind])
        return sSharedModels[kind];
    const DatStaticObjectsRow* row = gDatLoader.GetStaticObjects(kind);
    const int32_t id = static_cast<int32_t>(row->c2);
    // A row with c10 at 0 or an id outside 0 to 375 has no shared model. This return comes ahead
    // of the tried flag, so the row is read again on the next request.
    if (row->c10 == 0 || id < 0 || id >= kModelRows)
        return nullptr;
    // A model that fails to load answers none, now and later.
    sSharedTried[kind] = true;
    const uint32_t previousTag = SetTextureResourceTag(4);
    sSharedModels[kind] = WorldModel::Load(id);
    WorldModel::Start(sSharedModels[kind], gGameClock.GetGameTime());
    SetTextureResourceTag(previousTag);
    return sSharedModels[kind];
}

namespace {
struct FindAtQuery {
    StaticObject* found;
};
int32_t FindAtCallback(uint32_t index, void* user)
{
    FindAtQuery* q = static_cast<FindAtQuery*>(user);
    StaticObject* o = GetPooledStaticObject(index);
    // The first live object is kept and later ones are passed over, since a point query ignores
    // the return value and can't be stopped early. Destroyed objects are skipped because they keep
    // their slot until Update releases them.
    if (q->found == nullptr && o != nullptr && !o->IsDestroyed())
        q->found = o;
    return 1;
}
}  // namespace

// With overlapping footprints the answer is the object whose low y edge is closest below the
// point, because QueryPoint walks y downward: with low edges at 10 and 14, a point at 15 gets the
// one at 14.
StaticObject* StaticObjectManager::FindAt(float x, float y)
{
    FindAtQuery q{nullptr};
    gStaticObjectIndex.QueryPoint(&FindAtCallback, &q, x, y);
    return q.found;
}

StaticObject* StaticObjectManager::PickBySegment(const Z_Vector& start, const Z_Vector& end, int32_t useBounds)
{
    const Z_List<GameObject*>* inView = gObjectGridTree.GetInViewList(OBJECT_CLASS_STATIC_OBJECT);
    if (inView == nullptr)
        return nullptr;
    for (Z_List<GameObject*>::Node* n = inView->GetHead(); n != nullptr; n = n->Next()) {
        StaticObject* o = static_cast<StaticObject*>(n->Data());
        Z_OrientedBox box;
        box.Clear();
        box.m_Centre = o->m_Position;
        box.m_HalfExtents = useBounds ? o->m_BoxHalfExtents : o->m_FootprintHalfExtents;
        Z_Vector hit;
        // The first hit in list order is returned, which need not be the one closest to start.
        if (box.IntersectSegment(start, end, hit))
            return o;
    }
    return nullptr;
}

// The caller's node pointer keeps the place in the active list, so GetFirst has to come before
// GetNext.
StaticObject* StaticObjectManager::GetFirst(Z_List<StaticObject*>::Node** node)
{
    return sActive.First(node);
}

StaticObject* StaticObjectManager::GetNext(Z_List<StaticObject*>::Node** node)
{
    return sActive.Next(node);
}

void StaticObjectManager::SetTreeFade(int32_t on) { sTreeFade = on != 0 ? 1 : 0; }
int32_t StaticObjectManager::IsTreeFadeOn() { return sTreeFade; }
void StaticObjectManager::SetObjectDetail(int32_t value) { sDetail = value; }
int32_t StaticObjectManager::GetObjectDetail() { return sDetail; }
uint32_t StaticObjectManager::GetStepTime() { return sStepTime; }

StaticObject* GetStaticObjectByHandle(uint16_t handle, int32_t relaxed)
{
    const uint32_t count = GetStaticObjectCount();
    // The smaller limit wins; before a pool is built the bound is 0.
    const uint32_t bound = count < STATIC_OBJECT_POOL_SIZE ? count : STATIC_OBJECT_POOL_SIZE;
    return LookUpHandle<StaticObject>(handle, relaxed, bound, GetPooledStaticObject,
                                      [](const StaticObject* object) { return object->IsDestroyed() != 0; });
}

namespace {

// The options' object detail reaches the static objects.
const bool sStaticObjectDetailTarget =
    RegisterDetailTarget(DETAIL_OBJECTS, 5, [](int32_t value) { StaticObjectManager::SetObjectDetail(value); });

}  // namespace
