/*
 * Hands out magic objects from one fixed array and keeps track of them in lists. A slot waits in
 * the free list, and while in use it stands in the active list and in that of its owner.
 * CreateMagicObject enters it there before MagicObject::Init runs, and Destroy takes it out before
 * MagicObject::Release. Drawing goes in two passes, the first leaving see-through objects in the
 * deferred list for the second. A load empties everything with ClearForLoad, takes slots by index
 * with TakeForLoad and can then put the free list back in its saved order, which decides the slot
 * the next object gets.
 */
#include "UnitsAndBuildings/MagicObjectManager.h"

#include <new>

#include "UnitsAndBuildings/MagicAbilityRules.h"
#include "UnitsAndBuildings/MagicObject.h"
#include "Game/GameClock.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "World/LightManager.h"
#include "World/WorldModel.h"
#include "z_standard/Z_List.h"

namespace {

// Valid owners are 0 to 9. The -1 that a released object carries is refused by ValidOwner.
constexpr int32_t kObjectOwners = 10;

// The array owns the objects. The lists hold bare pointers into it, so they must be emptied when
// it is deleted.
struct ObjectPools
{
    MagicObject* objects = nullptr;
    Z_List<MagicObject*> active;
    Z_List<MagicObject*> free;
    Z_List<MagicObject*> deferred;
    Z_List<MagicObject*> owners[kObjectOwners];
    uint32_t stepTime = 0;
    int32_t initialised = 0;
};

ObjectPools& Objects()
{
    // Made at first use and not deleted, so it is still there while the program's other statics
    // are torn down. Shutdown empties it instead.
    static ObjectPools* pools = new ObjectPools;
    return *pools;
}

// Walks the list from the head, so the cost grows with its length. An object that is not listed
// changes nothing.
void Unlist(Z_List<MagicObject*>& list, MagicObject* m)
{
    for (auto* n = list.GetHead(); n != nullptr; n = n->Next())
        if (n->Data() == m) {
            list.RemoveNode(n);
            return;
        }
}

bool ValidOwner(int32_t owner)
{
    return owner >= 0 && owner < kObjectOwners;
}

// Puts the whole pool in the free list in index order, so slot 0 is handed out first. The callers
// empty the other lists beforehand, or a slot would be free and in use at once.
void RebuildFree(ObjectPools& p)
{
    while (!p.free.IsEmpty())
        p.free.RemoveHead();
    for (uint32_t i = 0; i < MAGIC_OBJECT_POOL_SIZE; ++i) {
        p.objects[i].SetHandle(i, MAGIC_OBJECT_CLASS);
        p.free.AddTail(&p.objects[i]);
    }
}

void DrawObject(MagicObject* m, float alpha)
{
    if (m->m_pModel == nullptr)
        return;
    Z_Matrix world;
    m->m_Orientation.ToMatrix(world);
    world.SetTranslation(m->m_Position);
    WorldModel::Render(m->m_pModel, world, gGameClock.GetGameTime(), alpha);
}

}  // namespace

int32_t MagicObjectManager::Init()
{
    ObjectPools& p = Objects();
    if (p.initialised)
        return 1;
    p.objects = new (std::nothrow) MagicObject[MAGIC_OBJECT_POOL_SIZE];
    // A failed allocation leaves initialised at 0, so a later call can try again.
    if (p.objects == nullptr)
        return 0;
    p.active.Init(MAGIC_OBJECT_POOL_SIZE, MAGIC_OBJECT_POOL_SIZE);
    p.free.Init(MAGIC_OBJECT_POOL_SIZE, MAGIC_OBJECT_POOL_SIZE);
    p.deferred.Init(MAGIC_OBJECT_POOL_SIZE, MAGIC_OBJECT_POOL_SIZE);
    for (auto& list : p.owners)
        list.Init(MAGIC_OBJECTS_PER_OWNER, MAGIC_OBJECTS_PER_OWNER);
    RebuildFree(p);
    p.initialised = 1;
    return 1;
}

void MagicObjectManager::Shutdown()
{
    ObjectPools& p = Objects();
    if (!p.initialised)
        return;
    // Has to come before the flag is cleared, because Reset does nothing once initialised is 0.
    Reset();
    p.initialised = 0;
    delete[] p.objects;
    p.objects = nullptr;
    p.active.RemoveAll();
    p.free.RemoveAll();
    p.deferred.RemoveAll();
    for (auto& list : p.owners)
        list.RemoveAll();
}

void MagicObjectManager::Reset()
{
    ObjectPools& p = Objects();
    if (!p.initialised)
        return;
    ClearAll();
    // What ClearAll leaves here is chiefly slots already released and waiting for Update. They are
    // only unlisted, not released a second time.
    while (!p.active.IsEmpty()) {
        MagicObject* m = p.active.RemoveHead();
        if (!m->IsReleased())
            m->Release();
    }
    while (!p.deferred.IsEmpty())
        p.deferred.RemoveHead();
    RebuildFree(p);
}

void MagicObjectManager::Update(uint32_t gameTime)
{
    ObjectPools& p = Objects();
    p.stepTime = gameTime;
    if (!p.initialised)
        return;
    auto* n = p.active.GetHead();
    while (n != nullptr) {
        // The next node is fetched first, since RemoveNode takes the present one out of the list.
        auto* next = n->Next();
        if (n->Data()->IsReleased()) {
            p.free.AddTail(n->Data());
            p.active.RemoveNode(n);
        }
        n = next;
    }
}

uint32_t MagicObjectManager::GetStepTime()
{
    return Objects().stepTime;
}

void MagicObjectManager::Draw(int32_t pass)
{
    LightManager::SelectSets({1, 3, 6});
    if (pass == 1)
        RenderOpaque();
    else if (pass == 2)
        RenderTranslucent();
}

void MagicObjectManager::RenderOpaque()
{
    ObjectPools& p = Objects();
    if (!p.initialised)
        return;
    for (auto* n = p.active.GetHead(); n != nullptr; n = n->Next()) {
        MagicObject* m = n->Data();
        if (m->IsReleased() || !m->m_Alive)
            continue;
        // An object with c16 0.5 is drawn solid for its owner and deferred for other players. The
        // model test comes before c16 is read, because an object with a model surely has a row.
        if (m->IsTranslucent() || (m->m_Owner != PlayerManager::GetLocalPlayer() && m->m_pModel != nullptr &&
                                   MagicRules::Real(m->m_pRow->c16) < 1.0f))
            p.deferred.AddTail(m);
        else
            DrawObject(m, 1.0f);
    }
}

void MagicObjectManager::RenderTranslucent()
{
    ObjectPools& p = Objects();
    if (!p.initialised)
        return;
    // Draining the list here leaves it empty for the next opaque pass, so the two passes belong
    // together, the opaque one first.
    while (!p.deferred.IsEmpty()) {
        MagicObject* m = p.deferred.RemoveHead();
        // Tested again because ClearPlayer can release an object between the passes without taking
        // it off the deferred list.
        if (m->IsReleased() || !m->m_Alive)
            continue;
        // The row's alpha is multiplied by the fade: 0.5 with a fade of 0.8 draws at 0.4. The
        // owner sees the fade alone.
        const float alpha = m->m_Owner == PlayerManager::GetLocalPlayer() ? 1.0f : MagicRules::Real(m->m_pRow->c16);
        DrawObject(m, alpha * m->m_Fade);
    }
}

uint32_t MagicObjectManager::GetPlayerObjectCount(int32_t player)
{
    ObjectPools& p = Objects();
    return (p.initialised && ValidOwner(player)) ? p.owners[player].GetCount() : 0;
}

SightedObject* MagicObjectManager::GetPlayerObject(int32_t player, uint32_t i)
{
    ObjectPools& p = Objects();
    if (!p.initialised || !ValidOwner(player))
        return nullptr;
    uint32_t k = 0;
    // The index is a place in the list, not a pool slot. It shifts when an earlier object goes,
    // and one past the end gives null.
    for (auto* n = p.owners[player].GetHead(); n != nullptr; n = n->Next(), ++k)
        if (k == i)
            return n->Data();
    return nullptr;
}

void MagicObjectManager::RemovePlayerObjects(int32_t player)
{
    ClearPlayer(player);
}

void MagicObjectManager::ClearPlayer(int32_t player)
{
    ObjectPools& p = Objects();
    if (!p.initialised || !ValidOwner(player))
        return;
    while (!p.owners[player].IsEmpty()) {
        MagicObject* m = p.owners[player].RemoveHead();
        // An entry already released stays in the active list, where Update or Reset picks it up.
        // Adding it to the free list here too would list it twice.
        if (!m->IsReleased()) {
            Unlist(p.active, m);
            m->Release();
            p.free.AddTail(m);
        }
    }
}

void MagicObjectManager::ClearAll()
{
    for (int32_t i = 0; i < kObjectOwners; ++i)
        ClearPlayer(i);
}

int32_t MagicObjectManager::CanCreate(int32_t owner, int32_t kind)
{
    ObjectPools& p = Objects();
    if (!p.initialised || !ValidOwner(owner))
        return 0;
    // This limit over all kinds holds even for a kind whose own row sets none.
    if (p.owners[owner].GetCount() > MAGIC_OBJECTS_PER_OWNER - 1)
        return 0;
    const auto* row = static_cast<const DatMagicObjectsRow*>(gDatLoader.FindRow(DAT_MagicObjects, kind));
    if (row == nullptr)
        return 0;
    const int32_t maximum = MagicRules::Int(row->c14);
    if (maximum <= 0)
        return 1;
    int32_t live = 0;
    for (auto* n = p.owners[owner].GetHead(); n != nullptr; n = n->Next())
        if (n->Data()->m_Alive && n->Data()->GetKind() == kind)
            ++live;
    // With a maximum of 3, two live objects of the kind allow another and three do not.
    return live < maximum ? 1 : 0;
}

MagicObject* MagicObjectManager::CreateMagicObject(int32_t kind, int32_t owner, const Z_Matrix& placement, int32_t slot)
{
    ObjectPools& p = Objects();
    if (!CanCreate(owner, kind))
        return nullptr;
    MagicObject* m = nullptr;
    if (slot < 0) {
        if (p.free.IsEmpty())
            return nullptr;
        m = p.free.RemoveHead();
    } else {
        // The low 14 bits of a handle are the pool index: 0x4005 means slot 5. The slot must be in
        // the free list, otherwise nothing is created.
        const uint32_t index = static_cast<uint32_t>(slot) & 0x3FFFu;
        if (index >= MAGIC_OBJECT_POOL_SIZE)
            return nullptr;
        for (auto* n = p.free.GetHead(); n != nullptr && m == nullptr; n = n->Next())
            if (n->Data() == &p.objects[index]) {
                m = n->Data();
                p.free.RemoveNode(n);
            }
        if (m == nullptr)
            return nullptr;
    }
    // Listed before Init, because an ability that ends at once destroys the object inside Init,
    // and Destroy must find it in these lists. The caller then gets null.
    p.active.AddTail(m);
    p.owners[owner].AddTail(m);
    m->Init(kind, owner, placement);
    return m->m_Alive ? m : nullptr;
}

void MagicObjectManager::CreateObject(int32_t kind, int32_t player, const Z_Vector& position)
{
    Z_Matrix m;
    m.SetTranslation(position);
    CreateMagicObject(kind, player, m, -1);
}

void MagicObjectManager::Destroy(MagicObject* object)
{
    ObjectPools& p = Objects();
    if (!p.initialised || object == nullptr || !object->m_Alive || object->IsReleased())
        return;
    // Cleared first, so a second Destroy for the same object during the teardown returns at the
    // test above.
    object->m_Alive = 0;
    // The owner is needed here, before Release sets it to -1.
    if (ValidOwner(object->m_Owner))
        Unlist(p.owners[object->m_Owner], object);
    Unlist(p.deferred, object);
    Unlist(p.active, object);
    p.free.AddTail(object);
    object->Release();
}

MagicObject* MagicObjectManager::GetObject(uint32_t index)
{
    ObjectPools& p = Objects();
    if (!p.initialised || index >= MAGIC_OBJECT_POOL_SIZE)
        return nullptr;
    MagicObject* m = &p.objects[index];
    return (m->m_Alive && !m->IsReleased()) ? m : nullptr;
}

MagicObject* MagicObjectManager::FindByHandle(uint16_t handle)
{
    MagicObject* m = GetObject(HandleToIndex(handle));
    // The index alone is not enough: a handle that differs in its upper bits is refused, though it
    // names the same slot.
    return (m != nullptr && m->GetHandle() == handle) ? m : nullptr;
}

uint32_t MagicObjectManager::GetLiveCount()
{
    ObjectPools& p = Objects();
    uint32_t n = 0;
    if (p.initialised)
        for (int32_t i = 0; i < kObjectOwners; ++i)
            n += p.owners[i].GetCount();
    return n;
}

// --- Saved games ------------------------------------------------------------------------

void MagicObjectManager::ClearForLoad()
{
    ObjectPools& p = Objects();
    if (!p.initialised)
        return;
    // Forgetting does not release the objects' abilities, so no ability ending is set off while
    // the world is being cleared.
    while (!p.active.IsEmpty())
        p.active.RemoveHead()->ForgetForLoad();
    while (!p.deferred.IsEmpty())
        p.deferred.RemoveHead();
    for (auto& list : p.owners)
        while (!list.IsEmpty())
            list.RemoveHead();
    RebuildFree(p);
}

// Sets up the pool if need be and lists the slot, but neither runs Init nor applies the limits of
// CanCreate. The caller lays the saved words over the slot and then calls RestoreFromSave.
MagicObject* MagicObjectManager::TakeForLoad(uint32_t index, int32_t owner)
{
    ObjectPools& p = Objects();
    if ((!p.initialised && !Init()) || index >= MAGIC_OBJECT_POOL_SIZE || !ValidOwner(owner))
        return nullptr;
    for (auto* n = p.free.GetHead(); n != nullptr; n = n->Next())
        if (n->Data() == &p.objects[index]) {
            p.free.RemoveNode(n);
            p.active.AddTail(&p.objects[index]);
            p.owners[owner].AddTail(&p.objects[index]);
            return &p.objects[index];
        }
    return nullptr;
}

// Gives full handles and not bare indexes, so that RestoreFreeOrder can put back the upper bits as
// well.
std::vector<int32_t> MagicObjectManager::GetFreeOrder()
{
    ObjectPools& p = Objects();
    std::vector<int32_t> order;
    for (auto* n = p.free.GetHead(); n != nullptr; n = n->Next())
        order.push_back(n->Data()->GetHandle());
    return order;
}

int32_t MagicObjectManager::RestoreFreeOrder(const std::vector<int32_t>& order)
{
    ObjectPools& p = Objects();
    if (!p.initialised || order.size() != p.free.GetCount())
        return 0;
    // Marks per slot: 0 not free, 1 free, 2 already named. As the counts match, an order that
    // passes names each free slot exactly once. Nothing is changed until the whole order has
    // passed.
    std::vector<uint8_t> seen(MAGIC_OBJECT_POOL_SIZE, 0);
    for (auto* n = p.free.GetHead(); n != nullptr; n = n->Next())
        seen[n->Data() - p.objects] = 1;
    for (int32_t h : order) {
        const int32_t i = h & 0x3FFF;
        // A slot in use (0) and one named twice (2) both fail the last test. The range tests stand
        // before it, so seen is not read out of bounds.
        if (h < 0 || h > 0xFFFF || i >= static_cast<int32_t>(MAGIC_OBJECT_POOL_SIZE) || seen[i] != 1)
            return 0;
        seen[i] = 2;
    }
    while (!p.free.IsEmpty())
        p.free.RemoveHead();
    for (int32_t h : order) {
        MagicObject* m = &p.objects[h & 0x3FFF];
        // The handle fills the upper 16 bits and the lower 16 stay: handle 0x4005 over 0x00051234
        // gives 0x40051234.
        m->m_ObjectWord = (static_cast<uint32_t>(h) << 16) | (m->m_ObjectWord & 0xFFFFu);
        p.free.AddTail(m);
    }
    return 1;
}

void MagicObjectManager::RestoreStepTime(uint32_t time)
{
    Objects().stepTime = time;
}
