/*
 * Keeps projectiles in one fixed array and moves their 16-bit pool indices between a ring of free
 * slots and a linked list of live ones. CreateProjectile takes the front slot of the ring and
 * appends it to the list; Update steps the list and hands finished projectiles to
 * DestroyProjectile, which puts the slot at the back of the ring. The list order also drives the
 * sync records. For saved games, RestoreProjectile claims named slots first and RestoreFreeOrder
 * then orders what remains. Init tries the rows' models, so the data and the model system come
 * first.
 */
#include "UnitsAndBuildings/ProjectileManager.h"
#include "Game/DetailTargets.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "UnitsAndBuildings/Projectile.h"
#include "Data/DatLoader.h"
#include "Models/ModelSystem.h"
#include "Game/SyncRecords.h"
#include "Game/ProgramLog.h"
#include "Game/GlobalObjects.h"
#include "z_standard/Z_ByteOrder.h"

namespace {

// Ends the live list in both directions. Pool indices stay below 1000, so it cannot be mistaken
// for a slot.
constexpr uint16_t kNone = 0xFFFF;

// The pool and its lists: the live projectiles in creation order (a doubly
// linked list over pool indices), the free ones first in, first out (a ring),
// and each player's live count. Nothing allocates after Init.
Projectile* sPool = nullptr;
uint16_t sPrev[PROJECTILE_POOL_CAPACITY];
uint16_t sNext[PROJECTILE_POOL_CAPACITY];
uint16_t sHead = kNone, sTail = kNone;
uint32_t sActiveCount = 0;
uint16_t sFreeRing[PROJECTILE_POOL_CAPACITY];
// The free slots are the sFreeCount entries from sFreeFront on, wrapping at the end of the array;
// entries outside that span are stale.
uint32_t sFreeFront = 0, sFreeCount = 0;
// Raised by CreateProjectile and RestoreProjectile, lowered by DestroyProjectile.
uint32_t sPlayerCount[PROJECTILE_PLAYER_COUNT];
uint8_t sRefused[PROJECTILE_TYPE_COUNT];
int32_t sObjectDetail = 0;
uint32_t sStepTime = 0;

// A slot just given up goes to the back and is reused last. With front 998 and count 5 the entry
// is 1003 % 1000 = 3.
void PushFree(uint16_t i)
{
    sFreeRing[(sFreeFront + sFreeCount) % PROJECTILE_POOL_CAPACITY] = i;
    ++sFreeCount;
}

// Does not test for an empty ring: the caller must have seen sFreeCount above 0, or the unsigned
// count would wrap.
uint16_t PopFree()
{
    const uint16_t i = sFreeRing[sFreeFront];
    sFreeFront = (sFreeFront + 1) % PROJECTILE_POOL_CAPACITY;
    --sFreeCount;
    return i;
}

// Joins the neighbours of i, or moves sHead or sTail when i is at an end. The slot must be in the
// list; its own links are left as they were.
void Unlink(uint16_t i)
{
    if (sPrev[i] != kNone)
        sNext[sPrev[i]] = sNext[i];
    else
        sHead = sNext[i];
    if (sNext[i] != kNone)
        sPrev[sNext[i]] = sPrev[i];
    else
        sTail = sPrev[i];
    --sActiveCount;
}

void Append(uint16_t i)
{
    sPrev[i] = sTail;
    sNext[i] = kNone;
    if (sTail != kNone)
        sNext[sTail] = i;
    else
        sHead = i;
    sTail = i;
    ++sActiveCount;
}

// Lines the slots up as 0, 1, 2 and so on, so the first projectile after a reset gets slot 0
// whatever was played before. The live list is dropped without any Release, which is why Reset
// destroys the live projectiles first.
void RebuildFreeList()
{
    sFreeFront = sFreeCount = 0;
    for (uint32_t i = 0; i < PROJECTILE_POOL_CAPACITY; ++i) {
        sPool[i].SetHandle(i, OBJECT_CLASS_PROJECTILE);
        sPool[i].ResetFields();
        PushFree(static_cast<uint16_t>(i));
    }
    sHead = sTail = kNone;
    sActiveCount = 0;
    memset(sPlayerCount, 0, sizeof sPlayerCount);
}

// A row of model kind 2 must name a model that loads; otherwise its
// projectiles would fly without ever carrying damage.
void CheckRows()
{
    memset(sRefused, 0, sizeof sRefused);
    // Without data no type is flagged; CreateProjectile still turns down a type that has no row.
    if (!gDatLoader.IsLoaded())
        return;
    for (int32_t type = 0; type < PROJECTILE_TYPE_COUNT; ++type) {
        const auto* row = static_cast<const DatProjectilesRow*>(gDatLoader.FindRow(DAT_Projectiles, type));
        if (row == nullptr || row->c2 != 2 || row->c3 == -1)
            continue;
        const auto* model = static_cast<const DatModelsRow*>(gDatLoader.FindRow(DAT_Models, row->c3));
        bool loads = false;
        // While the model system is not initialised, loads stays false and each row that gets this
        // far is refused, so the model system has to be up before Init.
        if (model != nullptr && gModelSystem.IsInitialised()) {
            Model m;
            ModelHandle h;
            h.system = &gModelSystem;
            h.name = model->c1;
            h.variant = 0;
            loads = m.Load(h) != 0;
            m.Free();
        }
        if (!loads) {
            sRefused[type] = 1;
            ShellLog(Z_String("Projectile row %d refused: its model %d cannot be loaded", type, row->c3));
        }
    }
}

void PutWord(uint8_t* out, uint32_t offset, uint32_t v)
{
    Z_WriteLE32(out + offset, v);
}

// Stores the float's bits, not a converted value, so the slightest difference shows up in the
// record: 1.0 becomes 0x3F800000.
void PutFloat(uint8_t* out, uint32_t offset, float f)
{
    uint32_t v;
    memcpy(&v, &f, 4);
    Z_WriteLE32(out + offset, v);
}

void PutVector(uint8_t* out, uint32_t offset, const Z_Vector& v)
{
    PutFloat(out, offset, v.x);
    PutFloat(out, offset + 4, v.y);
    PutFloat(out, offset + 8, v.z);
}

}  // namespace

int32_t ProjectileManager::Init()
{
    // A repeated Init keeps the array it finds and sets up the lists and the refused types afresh.
    if (sPool == nullptr) {
        sPool = new (std::nothrow) Projectile[PROJECTILE_POOL_CAPACITY];
        if (sPool == nullptr)
            return 0;
    }
    RebuildFreeList();
    CheckRows();
    return 1;
}

void ProjectileManager::Shutdown()
{
    if (sPool == nullptr)
        return;
    // DestroyProjectile unlinks the head, so sHead moves on until the list is empty. This must
    // come before delete[], because Release works on the pool entry.
    while (sHead != kNone)
        DestroyProjectile(&sPool[sHead]);
    delete[] sPool;
    sPool = nullptr;
    ReleaseSpriteAnimations();
    sHead = sTail = kNone;
    sActiveCount = sFreeCount = sFreeFront = 0;
}

void ProjectileManager::SetObjectDetail(int32_t value)
{
    sObjectDetail = value;
}
int32_t ProjectileManager::GetObjectDetail()
{
    return sObjectDetail;
}
uint32_t ProjectileManager::GetStepTime()
{
    return sStepTime;
}

void ProjectileManager::Reset()
{
    if (sPool == nullptr)
        return;
    while (sHead != kNone)
        DestroyProjectile(&sPool[sHead]);
    RebuildFreeList();
}

Projectile* ProjectileManager::CreateProjectile(int32_t type, int32_t owner, uint16_t source, int32_t sourceClass,
                                                float targetHeight)
{
    // The ranges are tested before owner and type are used as array indices.
    if (sPool == nullptr || owner < 0 || owner >= static_cast<int32_t>(PROJECTILE_PLAYER_COUNT) || type < 0 ||
        type >= PROJECTILE_TYPE_COUNT || sRefused[type] || gDatLoader.FindRow(DAT_Projectiles, type) == nullptr)
        return nullptr;
    // Ten players with 100 projectiles each make exactly the 1000 slots. The sFreeCount test also
    // keeps PopFree off an empty ring.
    if (sPlayerCount[owner] >= PROJECTILE_PLAYER_LIMIT || sFreeCount == 0)
        return nullptr;
    const uint16_t i = PopFree();
    Projectile* p = &sPool[i];
    p->Init(type, owner, source, sourceClass, targetHeight);
    Append(i);
    ++sPlayerCount[owner];
    return p;
}

void ProjectileManager::DestroyProjectile(Projectile* projectile)
{
    // Index and owner are read before Release, so the bookkeeping does not depend on what Release
    // leaves in them. The projectile must be live: a second call would unlink it again and put its
    // slot in the ring twice.
    const uint16_t i = static_cast<uint16_t>(projectile->GetPoolIndex());
    const int32_t owner = projectile->GetOwner();
    projectile->Release();
    if (owner >= 0 && owner < static_cast<int32_t>(PROJECTILE_PLAYER_COUNT) && sPlayerCount[owner] > 0)
        --sPlayerCount[owner];
    Unlink(i);
    PushFree(i);
}

void ProjectileManager::Update(uint32_t gameTime)
{
    // Set before the projectiles step, so GetStepTime already gives this turn's time during their
    // updates.
    sStepTime = gameTime;
    if (sPool == nullptr)
        return;
    for (uint16_t i = sHead; i != kNone;) {
        Projectile& p = sPool[i];
        p.Update(gameTime);
        // Read after the update, so a projectile appended meanwhile is still reached this turn,
        // and before the destroy, which takes i out of the list.
        const uint16_t next = sNext[i];
        if (p.IsFinished())
            DestroyProjectile(&p);
        i = next;
    }
}

// The offsets are a fixed layout that ends at 188 + 4 = 192 bytes, the record size. Moving a field
// changes both the log records and the checksum.
void ProjectileManager::FillSyncRecord(const Projectile& p, uint8_t out[PROJECTILE_SYNC_RECORD_BYTES])
{
    // No field below covers bytes 24 to 39: the velocity ends at 24 and the type starts at 40.
    // Clearing them keeps leftover memory out of the checksum.
    memset(out, 0, PROJECTILE_SYNC_RECORD_BYTES);
    PutVector(out, 0, p.m_Position);
    PutVector(out, 12, p.m_Velocity);
    PutWord(out, 40, static_cast<uint32_t>(p.m_Type));
    PutWord(out, 44, static_cast<uint32_t>(p.m_State));
    PutWord(out, 48, p.m_StateTime);
    PutWord(out, 52, static_cast<uint32_t>(p.m_Owner));
    PutWord(out, 56, static_cast<uint32_t>(p.m_SourceHandle));
    PutWord(out, 60, static_cast<uint32_t>(p.m_SourceClass));
    PutWord(out, 64, static_cast<uint32_t>(p.m_GroundHitsInARow));
    PutWord(out, 68, static_cast<uint32_t>(p.m_StallCount));
    PutWord(out, 72, static_cast<uint32_t>(p.m_GroundHits));
    PutVector(out, 76, p.m_TargetPoint);
    PutVector(out, 88, p.m_StickStart);
    PutVector(out, 100, p.m_StickEnd);
    PutWord(out, 112, p.m_LastUpdate);
    PutFloat(out, 116, p.m_Size);
    PutVector(out, 120, p.m_Reserved);
    PutVector(out, 132, p.m_SpinAxis);
    PutFloat(out, 144, p.m_Spin.w);
    PutFloat(out, 148, p.m_Spin.x);
    PutFloat(out, 152, p.m_Spin.y);
    PutFloat(out, 156, p.m_Spin.z);
    PutFloat(out, 160, p.m_SpinRate);
    PutWord(out, 164, static_cast<uint32_t>(p.m_AtRest));
    PutWord(out, 168, p.m_BobPhase);
    PutFloat(out, 172, p.m_Damage.m_Health);
    PutWord(out, 176, static_cast<uint32_t>(p.m_Damage.m_DamageType));
    PutFloat(out, 180, p.m_Damage.m_AreaRadius);
    PutWord(out, 184, static_cast<uint32_t>(p.m_Damage.m_HitsAllies));
    PutWord(out, 188, static_cast<uint32_t>(p.m_Damage.m_FullStrength));
}

// Passes each checksum into the next call, so one number covers the records in list order. Stuck
// and lying projectiles are left out of the dump and the checksum alike. The answer is 0 when flag
// is set, and also when there is no pool.
uint32_t ProjectileManager::LogSyncData(int32_t flag)
{
    uint32_t checksum = 0;
    if (sPool == nullptr)
        return 0;
    uint8_t record[PROJECTILE_SYNC_RECORD_BYTES];
    for (uint16_t i = sHead; i != kNone; i = sNext[i]) {
        const Projectile& p = sPool[i];
        if (p.m_State == PROJECTILE_STUCK || p.m_State == PROJECTILE_LYING)
            continue;
        FillSyncRecord(p, record);
        if (flag)
            WriteSyncRecord(GAMELOG_PROJECTILE, record, PROJECTILE_SYNC_RECORD_BYTES);
        else
            checksum = ComputeSyncChecksum(record, PROJECTILE_SYNC_RECORD_BYTES, checksum);
    }
    return flag ? 0 : checksum;
}

uint32_t ProjectileManager::GetActiveCount()
{
    return sActiveCount;
}
uint32_t ProjectileManager::GetFreeCount()
{
    return sFreeCount;
}

uint32_t ProjectileManager::GetPlayerCount(int32_t player)
{
    return player >= 0 && player < static_cast<int32_t>(PROJECTILE_PLAYER_COUNT) ? sPlayerCount[player] : 0;
}

Projectile* ProjectileManager::GetActive(uint32_t i)
{
    // Counts i down along the links, so a lookup takes i steps. Destroying a projectile shifts the
    // numbers of the younger ones down by one.
    for (uint16_t n = sHead; n != kNone; n = sNext[n])
        if (i-- == 0)
            return &sPool[n];
    return nullptr;
}

Projectile* ProjectileManager::GetProjectile(uint32_t index)
{
    // Returns free slots as well as live ones.
    return sPool != nullptr && index < PROJECTILE_POOL_CAPACITY ? &sPool[index] : nullptr;
}

int32_t ProjectileManager::IsTypeRefused(int32_t type)
{
    // A type out of range counts as refused. A type with no row is not flagged here, although
    // CreateProjectile rejects it.
    return type >= 0 && type < PROJECTILE_TYPE_COUNT ? sRefused[type] : 1;
}

Projectile* GetProjectileByHandle(uint16_t handle)
{
    return LookUpHandle<Projectile>(
        handle, 0, sPool != nullptr ? PROJECTILE_POOL_CAPACITY : 0, [](uint32_t index) { return &sPool[index]; },
        [](Projectile* p) { return p->IsFree() != 0; });
}

// --- Saved games ---------------------------------------------------------------------------

Projectile* ProjectileManager::RestoreProjectile(uint32_t index, int32_t type, int32_t owner, uint16_t source,
                                                 int32_t sourceClass)
{
    if (sPool == nullptr || index >= PROJECTILE_POOL_CAPACITY || owner < 0 ||
        owner >= static_cast<int32_t>(PROJECTILE_PLAYER_COUNT) || type < 0 || type >= PROJECTILE_TYPE_COUNT ||
        sRefused[type] || gDatLoader.FindRow(DAT_Projectiles, type) == nullptr)
        return nullptr;
    // Take the slot out of the free ring, keeping the others' order.
    uint32_t at = sFreeCount;
    for (uint32_t k = 0; k < sFreeCount; ++k)
        if (sFreeRing[(sFreeFront + k) % PROJECTILE_POOL_CAPACITY] == index) {
            at = k;
            break;
        }
    if (at == sFreeCount)
        return nullptr;
    // Moves the later entries one place forward over the gap. Taking 7 out of 5, 7, 9 gives at =
    // 1, copies 9 into place 1 and leaves 5, 9 with a count of 2.
    for (uint32_t k = at; k + 1 < sFreeCount; ++k)
        sFreeRing[(sFreeFront + k) % PROJECTILE_POOL_CAPACITY] =
            sFreeRing[(sFreeFront + k + 1) % PROJECTILE_POOL_CAPACITY];
    --sFreeCount;
    Projectile* p = &sPool[index];
    p->RestoreSlot(type, owner, source, sourceClass);
    // The live list takes the order of these calls, so the oldest projectile has to be restored
    // first to get creation order back.
    Append(static_cast<uint16_t>(index));
    ++sPlayerCount[owner];
    return p;
}

void ProjectileManager::GetFreeOrder(std::vector<uint16_t>& out)
{
    out.clear();
    for (uint32_t k = 0; k < sFreeCount; ++k)
        out.push_back(sFreeRing[(sFreeFront + k) % PROJECTILE_POOL_CAPACITY]);
}

int32_t ProjectileManager::RestoreFreeOrder(const std::vector<uint16_t>& order)
{
    std::vector<uint16_t> now;
    GetFreeOrder(now);
    std::vector<uint16_t> a(order), b(now);
    // Sorted copies compare the contents regardless of order. A missing, foreign or repeated index
    // makes them differ, and so does a slot that a later RestoreProjectile would still claim.
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a != b)
        return 0;
    // The sizes are equal by now, so sFreeCount stays right and the ring can simply start again at
    // entry 0.
    sFreeFront = 0;
    for (uint32_t k = 0; k < order.size(); ++k)
        sFreeRing[k] = order[k];
    return 1;
}

namespace {

// The options' object detail reaches the projectiles.
const bool sProjectileDetailTarget =
    RegisterDetailTarget(DETAIL_OBJECTS, 3, [](int32_t value) { ProjectileManager::SetObjectDetail(value); });

}  // namespace
