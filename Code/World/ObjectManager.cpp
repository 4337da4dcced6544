/*
 * Runs a fixed pool of world objects whose slots move between a used and a free list. Creation
 * normally takes the head of the free list and destruction returns a slot to its tail, so the free
 * order decides which slot comes next and can be read out and restored. Update steps the used
 * objects and collects those flagged as removed, and Sync condenses them into a checksum. The
 * level loaders turn placement records into named objects. Render draws the rice of the paddies
 * that the grid tree found in view. Init has to succeed before objects can be created.
 */
#include "World/ObjectManager.h"
#include "Game/DetailTargets.h"

#include <algorithm>
#include <new>

#include "Data/DatLoader.h"
#include "World/WorldModel.h"
#include "Game/NamedObjects.h"
#include "Game/SyncRecords.h"
#include "Game/GameFeedback.h"
#include "Game/GameClock.h"
#include "Game/GlobalObjects.h"
#include "World/FogOfWar.h"
#include "World/Level.h"
#include "World/ObjectGridTree.h"
#include "World/ProximityIndex.h"
#include "World/Terrain.h"
#include "World/VisualObjectManager.h"
#include "World/Weather.h"
#include "World/WorldObject.h"
#include "Z_Rasterizer/Z_Material.h"
#include "Z_Rasterizer/Z_MaterialPool.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "models/UVAnimation.h"
#include "z_standard/Z_FatalError.h"
#include "z_standard/Z_Quaternion.h"

namespace {

// GetKindModel accepts model ids from 0 up to, but not including, this bound.
constexpr int32_t kModelRows = 376;

WorldObject* sPool = nullptr;
// Slot i has its list node in sUsedNode[i] while it is in use and in sFreeNode[i] while it is
// free; the other entry is null. This lets a slot be unlinked without a search and also tells
// which state it is in.
Z_List<WorldObject*>::Node** sUsedNode = nullptr;
Z_List<WorldObject*>::Node** sFreeNode = nullptr;
Z_List<WorldObject*> sUsed;
Z_List<WorldObject*> sFree;
int32_t sInitialised = 0;
int32_t sGrowthEnabled = 1;
Model* sKindModels[WORLD_KIND_COUNT] = {};
// Set before the first load attempt, so a kind whose model fails to load is not tried again until
// the kind models are freed.
bool sKindTried[WORLD_KIND_COUNT] = {};
Model* sRiceModels[3] = {};
int32_t sDetail = 0;
uint32_t sStepTime = 0;

// The rice quads: position, normal, diffuse, specular, one texture pair.
struct RiceVertex {
    float x, y, z, nx, ny, nz;
    uint32_t diffuse, specular;
    float u, v;
};
// Ten fields of 4 bytes each, without padding.
static_assert(sizeof(RiceVertex) == 40, "40-byte rice vertices");
constexpr uint32_t kRiceFormat = 0x1D2;
// Upper bound of one draw call; its 800 vertices stay well within 16-bit indices.
constexpr uint32_t kRiceQuads = 200;
RiceVertex sRiceVertices[kRiceQuads * 4];
uint16_t sRiceIndices[kRiceQuads * 6];
UVAnimationCache sRiceAnimations;
UVAnimationHandle sRiceAnimation = nullptr;
Z_Material* sRiceMaterial = nullptr;
float sRiceCellU[3] = {}, sRiceCellV[3] = {};
float sRiceCellWidth = 0.0f, sRiceCellHeight = 0.0f;
uint32_t sRiceQuadsDrawn = 0;

// The rice material with the texture of the rice cell animation, the three
// growth cells and the index batch; without a renderer nothing is loaded.
void LoadRiceResources()
{
    // Two triangles per quad that share the edge between corners 1 and 2; quad 1 gets 4, 5, 6, 5,
    // 7, 6.
    for (uint32_t q = 0; q < kRiceQuads; ++q) {
        static const uint16_t corners[6] = {0, 1, 2, 1, 3, 2};
        for (uint32_t i = 0; i < 6; ++i)
            sRiceIndices[q * 6 + i] = static_cast<uint16_t>(q * 4 + corners[i]);
    }
    // Render does not write the normals, so they are set here once for the whole buffer.
    for (RiceVertex& v : sRiceVertices) {
        v.nx = 0.0f;
        v.ny = -0.5736f;
        v.nz = 0.8192f;
    }
    if (!RasterizerIsReady() || !Z_MaterialPool::IsUp())
        return;
    // "\Textures\Rice.uva" under the game's folder (the current folder).
    Z_String path;
    path.AssignCurrentDirectory(true);
    path += u"Textures\\Rice.uva";
    sRiceAnimation = UVAnimation::Load(sRiceAnimations, path);
    const UVAnimation* cells = sRiceAnimations.Get(sRiceAnimation);
    sRiceMaterial = static_cast<Z_Material*>(
        RastHandleToObject(Z_MaterialPool::FindOrLoad(Z_String(u"RiceMaterial"), nullptr, 0)));
    // Render takes the null material as a sign to draw nothing.
    if (sRiceMaterial == nullptr)
        return;
    if (cells == nullptr)
        return;
    sRiceMaterial->SetTexture(cells->GetTexture());
    for (uint32_t stage = 0; stage < 3; ++stage) {
        float corners[8];
        cells->GetFrameUVs(stage, corners);
        // The smallest u and v over the four corners give the cell's origin, whatever order the
        // corners come in; Render adds the cell width and height to reach the opposite side.
        sRiceCellU[stage] = std::min(std::min(corners[0], corners[2]), std::min(corners[4], corners[6]));
        sRiceCellV[stage] = std::min(std::min(corners[1], corners[3]), std::min(corners[5], corners[7]));
    }
    sRiceCellWidth = cells->m_CellWidth;
    sRiceCellHeight = cells->m_CellHeight;
}

void FreeRiceResources()
{
    if (sRiceAnimation != nullptr)
        sRiceAnimations.Release(sRiceAnimation);
    sRiceAnimation = nullptr;
    sRiceMaterial = nullptr;  // the pool keeps its materials until it shuts down
}

// Draws the first quads of the shared buffers. The index pattern does not depend on the batch, so
// a short batch simply uses fewer indices.
void DrawRiceQuads(uint32_t quads)
{
    if (quads == 0)
        return;
    RastSetMaterial(sRiceMaterial);
    RastDrawIndexedTriList(sRiceVertices, quads * 4, kRiceFormat, sRiceIndices, quads * 6);
    sRiceQuadsDrawn += quads;
}

// Appends at the tail while CreateObject takes from the head, so a freed slot is reused after
// those already waiting.
void AddFree(WorldObject* object)
{
    sFreeNode[object->GetPoolIndex()] = sFree.AddTail(object);
}

// The tried flags are cleared too, so the next GetKindModel makes a new attempt.
void FreeKindModels()
{
    for (int32_t k = 0; k < WORLD_KIND_COUNT; ++k) {
        WorldModel::Free(sKindModels[k]);
        sKindModels[k] = nullptr;
        sKindTried[k] = false;
    }
}

void FreeRiceModels()
{
    for (Model*& m : sRiceModels) {
        WorldModel::Free(m);
        m = nullptr;
    }
}

// A record's position clamped into the map, as a placement with the
// record's orientation. Level files hold world heights; a placement takes
// its height above the ground (never below it).
Z_Matrix Placement(const float orientation[4], const float position[3])
{
    float x = position[0], y = position[1], z = position[2];
    if (const Terrain* t = gLevel.GetTerrain()) {
        const float w = static_cast<float>(t->GetWorldWidth()), h = static_cast<float>(t->GetWorldHeight());
        // Keeps the point 0.01 inside the map edges before the ground height is sampled there: on
        // a map 512 wide, x = 600 becomes 511.99.
        x = x < 0.01f ? 0.01f : x > w - 0.01f ? w - 0.01f : x;
        y = y < 0.01f ? 0.01f : y > h - 0.01f ? h - 0.01f : y;
        z -= t->GetHeight(x, y);
        // Written as a negation so that a height that is no number also becomes 0. A record at 12
        // over ground at 10 gives 2, one at 8 gives 0.
        if (!(z > 0.0f))
            z = 0.0f;
    }
    Z_Quaternion q = Z_Quaternion::FromWXYZ(orientation[0], orientation[1], orientation[2], orientation[3]);
    // An all-zero orientation, or one that holds no valid numbers, has no positive squared length
    // and is replaced by the identity.
    if (!(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z > 0.0f))
        q.SetIdentity();
    return Z_Matrix(Z_Vector(x, y, z), q);
}

// Accepts null so that the loaders can pass on the result of CreateObject unchecked.
void Name(WorldObject* object, int32_t nameIndex)
{
    if (object == nullptr)
        return;
    const Z_String* name = gLevel.GetListItem(nameIndex);
    if (name != nullptr && !name->IsEmpty())
        NamedObjects::Add(*name, object->GetHandle());
}

}  // namespace

// Begins with Shutdown, so a repeated call starts from an empty pool. A failed allocation leaves
// the manager shut down and returns 0.
int32_t ObjectManager::Init()
{
    Shutdown();
    sPool = new (std::nothrow) WorldObject[WORLD_OBJECT_CAPACITY];
    // The trailing parentheses set the entries to null, which the slot checks depend on.
    sUsedNode = new (std::nothrow) Z_List<WorldObject*>::Node*[WORLD_OBJECT_CAPACITY]();
    sFreeNode = new (std::nothrow) Z_List<WorldObject*>::Node*[WORLD_OBJECT_CAPACITY]();
    if (sPool == nullptr || sUsedNode == nullptr || sFreeNode == nullptr) {
        Shutdown();
        return 0;
    }
    sUsed.Init(WORLD_OBJECT_CAPACITY, 0);
    sFree.Init(WORLD_OBJECT_CAPACITY, 0);
    // Filling the free list in index order makes slot 0 the first one handed out.
    for (uint32_t i = 0; i < WORLD_OBJECT_CAPACITY; ++i) {
        sPool[i].SetHandle(i, OBJECT_CLASS_WORLD_OBJECT);
        AddFree(&sPool[i]);
    }
    LoadRiceResources();
    sInitialised = 1;
    return 1;
}

// Objects in use are shut down first, while the pool and the shared models still exist. It also
// works on a partly built or already closed manager, since sPool is checked and delete[] accepts
// null.
void ObjectManager::Shutdown()
{
    if (sPool != nullptr)
        for (Z_List<WorldObject*>::Node* n = sUsed.GetHead(); n != nullptr; n = n->Next())
            n->Data()->Shutdown();
    FreeKindModels();
    FreeRiceModels();
    FreeRiceResources();
    delete[] sPool;
    sPool = nullptr;
    delete[] sUsedNode;
    sUsedNode = nullptr;
    delete[] sFreeNode;
    sFreeNode = nullptr;
    sUsed.RemoveAll();
    sFree.RemoveAll();
    sInitialised = 0;
}

int32_t ObjectManager::IsInitialised()
{
    return sInitialised;
}

// Empties the pool but keeps its arrays. Returning the slots in index order drops whatever free
// order earlier play left, so creation starts again at slot 0. The rice models stay loaded.
void ObjectManager::Reset()
{
    if (sPool == nullptr)
        return;
    // DestroyObject takes the node off the list, so the head moves on until none is left.
    while (!sUsed.IsEmpty())
        DestroyObject(sUsed.GetHead()->Data());
    sFree.RemoveAll();
    sFree.Init(WORLD_OBJECT_CAPACITY, 0);
    for (uint32_t i = 0; i < WORLD_OBJECT_CAPACITY; ++i) {
        sPool[i].Reset();
        sPool[i].Release();
        sPool[i].SetHandle(i, OBJECT_CLASS_WORLD_OBJECT);
        sUsedNode[i] = nullptr;
        AddFree(&sPool[i]);
    }
    FreeKindModels();
    sGrowthEnabled = 1;
}

// Returns null for an unknown kind, an exhausted pool or data tables that are not loaded. Index -1
// takes the head of the free list; another value asks for one particular slot and fails if that
// slot is in use.
WorldObject* ObjectManager::CreateObject(int32_t kind, int32_t owner, const Z_Matrix& placement, int32_t index)
{
    if (sPool == nullptr || kind < 0 || kind >= WORLD_KIND_COUNT || sFree.IsEmpty() || !gDatLoader.IsLoaded())
        return nullptr;
    Z_List<WorldObject*>::Node* node = nullptr;
    if (index == -1) {
        node = sFree.GetHead();
    } else {
        // The low 14 bits are the slot, so a whole handle may be passed: 0x4005 asks for slot 5.
        const uint32_t slot = static_cast<uint32_t>(index) & 0x3FFFu;
        if (slot >= WORLD_OBJECT_CAPACITY || sFreeNode[slot] == nullptr)
            return nullptr;
        node = sFreeNode[slot];
    }
    WorldObject* object = node->Data();
    sFree.RemoveNode(node);
    sFreeNode[object->GetPoolIndex()] = nullptr;
    // During Init the object is in neither list. It joins the used list afterwards at the tail,
    // which keeps that list in order of creation.
    object->Init(kind, owner, placement);
    sUsedNode[object->GetPoolIndex()] = sUsed.AddTail(object);
    return object;
}

void ObjectManager::DestroyObject(WorldObject* object)
{
    if (object == nullptr || sPool == nullptr)
        return;
    const uint32_t slot = object->GetPoolIndex();
    // A null used node means that the slot is free already, so destroying an object twice does
    // nothing the second time.
    if (slot >= WORLD_OBJECT_CAPACITY || sUsedNode[slot] == nullptr)
        return;
    sUsed.RemoveNode(sUsedNode[slot]);
    sUsedNode[slot] = nullptr;
    object->Shutdown();
    AddFree(object);
}

// Takes a bare slot number, not a handle, and returns the slot even while it is free, so the
// caller has to check the object's state.
WorldObject* ObjectManager::GetObject(uint32_t index)
{
    return sPool != nullptr && index < WORLD_OBJECT_CAPACITY ? &sPool[index] : nullptr;
}

void ObjectManager::Update(uint32_t now)
{
    sStepTime = now;
    Z_List<WorldObject*>::Node* node = sUsed.GetHead();
    while (node != nullptr) {
        // Taken before the step because the node may be removed below. An object's Update must
        // therefore not destroy the following object directly; setting m_Removed leaves the
        // removal to this loop.
        Z_List<WorldObject*>::Node* next = node->Next();
        WorldObject* object = node->Data();
        if (!object->m_Removed)
            object->Update(now);
        // Catches objects flagged before this turn as well as those flagged by their own Update
        // just now.
        if (object->m_Removed) {
            object->Shutdown();
            sUsed.RemoveNode(node);
            sUsedNode[object->GetPoolIndex()] = nullptr;
            AddFree(object);
        }
        node = next;
    }
    VisualObjectManager::UpdateTurn(now);
}

void ObjectManager::UpdateAnimations(uint32_t time)
{
    for (Z_List<WorldObject*>::Node* n = sUsed.GetHead(); n != nullptr; n = n->Next())
        if (Model* m = n->Data()->m_pModel)
            if (WorldModel::HasAnimation(m))
                WorldModel::Animate(m, time);
}

void ObjectManager::Render()
{
    sRiceQuadsDrawn = 0;
    if (sRiceMaterial == nullptr || !RasterizerIsReady() || RastDrawIndexedTriList == nullptr)
        return;
    // The list holds what the latest CollectVisible found, so that pass has to come before this
    // draw.
    const Z_List<GameObject*>* inView = gObjectGridTree.GetInViewList(OBJECT_CLASS_WORLD_OBJECT);
    if (inView == nullptr)
        return;
    // The interface's rice colour, darker the more humid the weather.
    const Z_Color rice = Feedback().RicePaddyColour();
    // Humidity 40 gives 1 - 0.26 = 0.74 of the colour.
    const float b = 1.0f - Weather::GetActualHumidity() * 0.0065f;
    // The vertices are written in world coordinates, hence the identity matrix.
    RasterizerSetWorldMatrix(Z_Matrix());
    uint32_t quads = 0;
    for (Z_List<GameObject*>::Node* n = inView->GetHead(); n != nullptr; n = n->Next()) {
        const WorldObject* o = static_cast<const WorldObject*>(n->Data());
        if (!o->IsRicePaddy() || o->m_pVisual == nullptr)
            continue;
        // Stages 0 to 2 index the three texture cells directly.
        const int32_t stage = o->m_pVisual->m_GrowthStage;
        if (stage < 0 || stage > 2)
            continue;  // a bare paddy
        const Z_Vector p = o->m_pVisual->GetPosition();
        const uint32_t diffuse =
            Z_Color(rice.r * b, rice.g * b, rice.b * b, FogOfWar::GetBrightness(p.x, p.y)).packed;
        const float u0 = sRiceCellU[stage], v0 = sRiceCellV[stage];
        const float u1 = u0 + sRiceCellWidth, v1 = v0 + sRiceCellHeight;
        // A quad 2.4 wide that leans back: its lower edge lies at the object's height, about 0.58
        // before the centre in y, and its upper edge about 0.87 behind it and 0.6 higher. The
        // lower edge takes v1, the upper one v0.
        const float corners[4][5] = {{p.x - 1.2f, p.y - 0.584788f, p.z, u0, v1},
                                     {p.x + 1.2f, p.y - 0.584788f, p.z, u1, v1},
                                     {p.x - 1.2f, p.y + 0.872189f, p.z + 0.6f, u0, v0},
                                     {p.x + 1.2f, p.y + 0.872189f, p.z + 0.6f, u1, v0}};
        RiceVertex* v = &sRiceVertices[quads * 4];
        for (uint32_t i = 0; i < 4; ++i) {
            v[i].x = corners[i][0];
            v[i].y = corners[i][1];
            v[i].z = corners[i][2];
            v[i].u = corners[i][3];
            v[i].v = corners[i][4];
            v[i].diffuse = diffuse;
            v[i].specular = 0xFF000000u;
        }
        // A full buffer is drawn and then refilled from the start: 450 growing paddies give draws
        // of 200, 200 and 50.
        if (++quads == kRiceQuads) {
            DrawRiceQuads(quads);
            quads = 0;
        }
    }
    DrawRiceQuads(quads);
}

uint32_t ObjectManager::GetRiceQuadsDrawn()
{
    return sRiceQuadsDrawn;
}

int32_t ObjectManager::HasRiceMaterial()
{
    return sRiceMaterial != nullptr ? 1 : 0;
}

// Returns the first hit in list order without comparing distances. An object with a visual is
// tested through that visual alone, so it cannot be picked while the visual is hidden.
WorldObject* ObjectManager::PickObject(const Z_Vector& start, const Z_Vector& end)
{
    const Z_List<GameObject*>* inView = gObjectGridTree.GetInViewList(OBJECT_CLASS_WORLD_OBJECT);
    if (inView == nullptr)
        return nullptr;
    for (Z_List<GameObject*>::Node* n = inView->GetHead(); n != nullptr; n = n->Next()) {
        WorldObject* o = static_cast<WorldObject*>(n->Data());
        if (o->m_pVisual != nullptr) {
            if (o->m_pVisual->IsShown() && o->m_pVisual->HitTest(start, end))
                return o;
        } else if (o->HitTest(start, end)) {
            return o;
        }
    }
    return nullptr;
}

namespace {
struct FindQuery {
    WorldObject* found;
};
// Keeps the first object that is not flagged as removed; later hits leave it in place.
int32_t FindCallback(uint32_t id, void* user)
{
    FindQuery* q = static_cast<FindQuery*>(user);
    WorldObject* o = ObjectManager::GetObject(id);
    if (q->found == nullptr && o != nullptr && !o->m_Removed)
        q->found = o;
    return 1;
}
}  // namespace

// Gives null when nothing is found and also while the proximity index is not initialised.
WorldObject* ObjectManager::FindObjectAt(float x, float y)
{
    FindQuery q{nullptr};
    if (gWorldObjectProximity.IsInitialised())
        gWorldObjectProximity.QueryPoint(&FindCallback, &q, x, y);
    return q.found;
}

WorldObject* ObjectManager::GetFirst(Z_List<WorldObject*>::Node** node)
{
    return sUsed.First(node);
}

WorldObject* ObjectManager::GetNext(Z_List<WorldObject*>::Node** node)
{
    return sUsed.Next(node);
}

uint32_t ObjectManager::GetActiveCount()
{
    return sUsed.GetCount();
}

// With write set, the records go out one by one and the result stays 0. Otherwise the checksum so
// far is fed into the next record's, in the order of the used list.
uint32_t ObjectManager::Sync(int32_t write)
{
    uint32_t checksum = 0;
    uint32_t record[WORLD_SYNC_WORDS];
    for (Z_List<WorldObject*>::Node* n = sUsed.GetHead(); n != nullptr; n = n->Next()) {
        n->Data()->GetSyncRecord(record);
        if (write)
            WriteSyncRecord(2, record, sizeof record);
        else
            checksum = ComputeSyncChecksum(record, sizeof record, checksum);
    }
    return checksum;
}

// Loads a kind's model on first request and keeps it for later ones. The first request reads the
// kind's row without a check, so the data tables have to be loaded by then.
Model* ObjectManager::GetKindModel(int32_t kind)
{
    if (kind < 0 || kind >= WORLD_KIND_COUNT)
        return nullptr;
    if (sKindModels[kind] != nullptr || sKindTried[kind])
        return sKindModels[kind];
    sKindTried[kind] = true;
    const int32_t id = gDatLoader.GetObjects(kind)->c2;
    if (id < 0 || id >= kModelRows)
        return nullptr;
    // A model that fails to load leaves the kind without one.
    sKindModels[kind] = WorldModel::Load(id);
    WorldModel::Start(sKindModels[kind], gGameClock.GetGameTime());
    return sKindModels[kind];
}

// Loads the same model once per growth stage and poses the three at 0, 0.5 and 1. Unlike with a
// kind's model, a failed load here is fatal.
void ObjectManager::LoadRiceModels()
{
    // Stage 0 stands for all three, since they are loaded together.
    if (sRiceModels[0] != nullptr)
        return;
    const int32_t id = gDatLoader.GetObjects(WORLD_KIND_RICE_PADDY)->c2;
    // Without a model system (tools, harnesses) the paddies go without.
    if (!WorldModel::IsAvailable() || id == -1)
        return;
    static const float poses[3] = {0.0f, 0.5f, 1.0f};
    for (uint32_t stage = 0; stage < 3; ++stage) {
        sRiceModels[stage] = WorldModel::Load(id);
        if (sRiceModels[stage] == nullptr) {
            const Z_String name = WorldModel::GetFileName(id);
            Z_String text;
            if (!name.IsEmpty())
                text.Format(u"Rice Model Initialization Failed : (%s)", name);
            else
                text.Format(u"Rice Model Initialization Failed : (%d)", id);
            Z_FatalStop(text, "ObjectManager", 175);
        }
        WorldModel::Start(sRiceModels[stage], gGameClock.GetGameTime());
        WorldModel::Pose(sRiceModels[stage], poses[stage]);
    }
}

// May trigger the load. The result is null for a stage above 2, and also where no model system or
// model id is available.
Model* ObjectManager::GetRiceModel(uint32_t stage)
{
    if (stage >= 3)
        return nullptr;
    LoadRiceModels();
    return sRiceModels[stage];
}

void ObjectManager::SetGrowthEnabled(int32_t flag) { sGrowthEnabled = flag != 0 ? 1 : 0; }
int32_t ObjectManager::IsGrowthEnabled() { return sGrowthEnabled; }

void ObjectManager::LoadPlacements()
{
    // Loads the rice models ahead of the first object; a level without placement records skips
    // this.
    if (sPool != nullptr && gDatLoader.IsLoaded() && !gLevel.m_ObjectPlacements.empty())
        LoadRiceModels();
    for (const ObjectPlacement& r : gLevel.m_ObjectPlacements) {
        if (r.m_Kind == -1)
            continue;
        // An exhausted pool makes CreateObject return null; Name lets that pass and the loop goes
        // on.
        Name(CreateObject(r.m_Kind, -1, Placement(r.m_Orientation, r.m_Position), -1), r.m_NameIndex);
    }
    gLevel.FreeObjectPlacements();
}

// One record makes two objects that share kind, orientation and name index and differ in position.
void ObjectManager::LoadPairs()
{
    for (const ObjectPairPlacement& r : gLevel.m_ObjectPairs) {
        if (r.m_Kind == -1)
            continue;
        Name(CreateObject(r.m_Kind, -1, Placement(r.m_Orientation, r.m_Position), -1), r.m_NameIndex);
        Name(CreateObject(r.m_Kind, -1, Placement(r.m_Orientation, r.m_SecondPosition), -1), r.m_NameIndex);
    }
    gLevel.FreeObjectPairs();
}

void ObjectManager::LoadForestAlerts()
{
    // The w component comes first, matching the FromWXYZ call in Placement.
    static const float identity[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    for (const ForestAlertPlacement& r : gLevel.m_ForestAlerts) {
        if (r.m_Kind == -1)
            continue;
        WorldObject* o = CreateObject(r.m_Kind, -1, Placement(identity, r.m_Position), -1);
        if (o == nullptr)
            continue;
        // The radius comes from the record itself, the sounds and the ambient life row from the
        // alert table. If the table has no such row, the object is kept with what Init gave it.
        o->m_AlertRadius = r.m_Value;
        const auto* alert = static_cast<const DatForestAlertsRow*>(gDatLoader.FindRow(DAT_ForestAlerts, r.m_AlertRow));
        if (alert != nullptr) {
            o->SetAmbientSound(static_cast<int32_t>(alert->c2));
            o->m_AlertSound = static_cast<int32_t>(alert->c3);
            o->m_AmbientLifeRow = static_cast<int32_t>(alert->c4);
        }
        Name(o, r.m_NameIndex);
    }
    gLevel.FreeForestAlerts();
}

void ObjectManager::SetObjectDetail(int32_t value) { sDetail = value; }
int32_t ObjectManager::GetObjectDetail() { return sDetail; }
uint32_t ObjectManager::GetStepTime() { return sStepTime; }

// Lists whole handles from the head on, so the first entry is the slot that the next CreateObject
// with index -1 takes.
std::vector<uint16_t> ObjectManager::GetFreeOrder()
{
    std::vector<uint16_t> handles;
    for (Z_List<WorldObject*>::Node* n = sFree.GetHead(); n != nullptr; n = n->Next())
        handles.push_back(n->Data()->GetHandle());
    return handles;
}

// Accepts the handles only as a reordering of the slots that are free now: same count, each one
// free and none repeated. The used objects therefore have to be in place beforehand, and a
// rejected list changes nothing.
int32_t ObjectManager::RestoreFreeOrder(const std::vector<uint16_t>& handles)
{
    if (sPool == nullptr || handles.size() != sFree.GetCount())
        return 0;
    std::vector<uint8_t> seen(WORLD_OBJECT_CAPACITY, 0);
    for (uint16_t h : handles) {
        const uint32_t i = h & 0x3FFFu;
        if (i >= WORLD_OBJECT_CAPACITY || sFreeNode[i] == nullptr || seen[i])
            return 0;
        seen[i] = 1;
    }
    sFree.RemoveAll();
    for (uint16_t h : handles) {
        WorldObject* o = &sPool[h & 0x3FFFu];
        // The upper half takes the complete given handle, including the bits above the slot
        // number, while the lower half stays. Handle 0x4005 goes to slot 5 and makes its word
        // 0x4005 followed by the old low 16 bits.
        o->m_ObjectWord = (static_cast<uint32_t>(h) << 16) | (o->m_ObjectWord & 0xFFFFu);
        AddFree(o);
    }
    return 1;
}

// Sets the time that GetStepTime reports without stepping the objects; the next Update overwrites
// it.
void ObjectManager::RestoreStepTime(uint32_t time) { sStepTime = time; }

namespace {

// The options' object detail reaches the world objects.
const bool sWorldObjectDetailTarget =
    RegisterDetailTarget(DETAIL_OBJECTS, 4, [](int32_t value) { ObjectManager::SetObjectDetail(value); });

}  // namespace
