// Saved-game section of the projectiles in flight.
#include "SaveGame/SaveRestChecks.h"
#include "SaveGame/SaveRestSections.h"

#include "UnitsAndBuildings/Projectile.h"
#include "UnitsAndBuildings/ProjectileManager.h"
#include "Game/GlobalObjects.h"
#include "UnitsAndBuildings/Unit.h"
#include "World/ObjectManager.h"
#include "World/StaticObject.h"
#include "World/WorldObject.h"

namespace {

// The classes a projectile's references may name.
bool IsReferenceClass(int32_t c)
{
    // Writing, reading and resolving all use this test. A class added here also needs a case in
    // ResolveReference, or its references load as null.
    return c == OBJECT_CLASS_UNIT || c == OBJECT_CLASS_BUILDING || c == OBJECT_CLASS_WORLD_OBJECT ||
           c == OBJECT_CLASS_STATIC_OBJECT || c == OBJECT_CLASS_PROJECTILE;
}

// A living object of those classes; null for any other.
bool IsLivingReference(GameObject* o)
{
    // The order matters: null is ruled out before any call, and a free slot before its class is
    // looked at.
    return o != nullptr && !o->IsFree() && IsReferenceClass(static_cast<int32_t>(o->GetClassId())) && !o->IsDead();
}

void WriteReference(SaveGameWriter& out, GameObject* o)
{
    // Both branches write two words, so a reference takes 8 bytes whether or not there is an
    // object.
    if (IsLivingReference(o)) {
        out.I32(static_cast<int32_t>(o->GetClassId()));
        out.I32(o->GetHandle());
    } else {
        out.I32(-1);
        out.I32(-1);
    }
}

void ReadReference(SaveGameReader& in, SavedReference& r)
{
    r.objectClass = in.I32();
    if (in.Ok() && r.objectClass != -1 && !IsReferenceClass(r.objectClass))
        in.Fail("projectiles: bad object class");
    // An empty reference has no class to give a pool size, so the general limit of 0x4000 is used,
    // one above the largest 14-bit index 0x3FFF.
    const uint32_t bound = r.objectClass == -1 ? 0x4000 : SaveClassPoolLimit(r.objectClass);
    r.handle = SaveChecks::Handle(in, bound, "projectiles: bad object handle");
}

// The object of a reference, stale generations allowed; null for none.
GameObject* ResolveReference(const SavedReference& r)
{
    // Both forms of an empty handle end here: -1 as a full word and 0xFFFF as its 16-bit form.
    if (r.handle == -1 || r.handle == 0xFFFF)
        return nullptr;
    const uint16_t h = static_cast<uint16_t>(r.handle);
    GameObject* o = nullptr;
    switch (r.objectClass) {
    case OBJECT_CLASS_UNIT:
        o = GetObjectByHandle(h, 1);
        break;
    case OBJECT_CLASS_BUILDING:
        o = GetBuildingFromHandle(h, 1);
        break;
    case OBJECT_CLASS_WORLD_OBJECT:
        // World objects and projectiles are found by slot index alone, so the generation part of
        // the handle plays no role for them.
        o = ObjectManager::GetObject(HandleToIndex(h));
        break;
    case OBJECT_CLASS_STATIC_OBJECT:
        o = GetStaticObjectByHandle(h, 1);
        break;
    case OBJECT_CLASS_PROJECTILE:
        o = ProjectileManager::GetProjectile(HandleToIndex(h));
        break;
    default:
        break;
    }
    // The slot may be free or hold a dead object by now, so the result passes the same test as
    // when it was written.
    return IsLivingReference(o) ? o : nullptr;
}

}  // namespace

void WriteProjectilesSection(SaveGameWriter& out)
{
    out.Marker();
    out.I32(SAVE_PROJECTILE_MANAGER_VERSION);
    const uint32_t n = ProjectileManager::GetActiveCount();
    out.U32(n);
    std::vector<uint32_t> words;
    for (uint32_t i = 0; i < n; ++i) {
        Projectile& p = *ProjectileManager::GetActive(i);
        // The handle and owner stand ahead of the record's marker, and the owner is repeated
        // inside it for the reader to compare.
        out.I32(p.GetHandle());
        out.I32(p.m_Owner);
        out.Marker();
        out.I32(PROJECTILE_SAVE_VERSION);
        out.I32(p.m_Type);
        out.I32(p.m_Owner);
        out.I32(p.m_SourceHandle);
        out.I32(p.m_SourceClass);
        SaveChecks::WriteObjectBase(out, p);
        // Counted first because dead entries are left out. With three hits of which one is dead,
        // the count is 2 and two references follow. Both loops need the same bounds and the same
        // test.
        uint32_t hits = 0;
        for (uint32_t k = 0; k < p.m_HitCount && k < PROJECTILE_HIT_LIST_SIZE; ++k)
            hits += IsLivingReference(p.m_HitList[k]) ? 1 : 0;
        out.U32(hits);
        for (uint32_t k = 0; k < p.m_HitCount && k < PROJECTILE_HIT_LIST_SIZE; ++k)
            if (IsLivingReference(p.m_HitList[k]))
                WriteReference(out, p.m_HitList[k]);
        // The launcher is the launch's handle and class, kept as words.
        const bool launcher = p.m_SourceHandle != NO_HANDLE && p.m_SourceClass >= 0 &&
                              p.m_SourceClass != static_cast<int32_t>(OBJECT_CLASS_STATIC_OBJECT) &&
                              p.m_SourceClass <= static_cast<int32_t>(OBJECT_CLASS_DECAL);
        // The flag tells the reader whether two more words follow. They repeat the class and
        // handle written above.
        out.I32(launcher ? 1 : 0);
        if (launcher) {
            out.I32(p.m_SourceClass);
            out.I32(p.m_SourceHandle);
        }
        // No length is written for these words. The reader gets it from the record's version, so a
        // change in their number needs a new version.
        p.GetSavedWords(words);
        for (uint32_t w : words)
            out.U32(w);
    }
}

bool ReadProjectilesSection(SaveGameReader& in, ProjectilesSection& out)
{
    in.Marker();
    in.Version({SAVE_PROJECTILE_MANAGER_VERSION}, "ProjectileManager load failed: bad version number");
    const uint32_t n = in.Count(PROJECTILE_POOL_CAPACITY, 8 + 5 + 24 + SaveChecks::kObjectBaseBytes);
    // Charges the size of each record plus 256 bytes, before the resize allocates anything.
    if (!in.Charge(static_cast<uint64_t>(n) * (sizeof(SavedProjectile) + 4 * 64)))
        return false;
    out.projectiles.resize(n);
    bool taken[PROJECTILE_POOL_CAPACITY] = {};
    for (SavedProjectile& p : out.projectiles) {
        p.handle = SaveChecks::Range(in, 0, 0xFFFF, "projectiles: bad handle");
        p.owner = SaveChecks::Range(in, 0, PLAYER_COUNT - 1, "projectiles: bad owner");
        if (!in.Ok())
            return false;
        // The low 14 bits are the pool slot. Handles 0x0005 and 0x4005 both give slot 5, so a file
        // with both is rejected although the handles differ. The range test comes first because it
        // guards the lookup in taken.
        const uint32_t index = static_cast<uint32_t>(p.handle) & 0x3FFFu;
        if (index >= PROJECTILE_POOL_CAPACITY || taken[index])
            return in.Fail("projectiles: handle out of range or used twice");
        taken[index] = true;
        in.Marker();
        p.version = in.Version({100, 101}, "Projectile load failed: bad version number");
        p.kind = SaveChecks::Range(in, 0, PROJECTILE_TYPE_COUNT - 1, "projectiles: bad kind");
        if (SaveChecks::Range(in, 0, PLAYER_COUNT - 1, "projectiles: bad owner") != p.owner && in.Ok())
            return in.Fail("projectiles: owner differs");
        p.source = SaveChecks::Range(in, 0, 0xFFFF, "projectiles: bad launcher");
        p.sourceClass = SaveChecks::Range(in, -1, OBJECT_CLASS_MAGIC_OBJECT, "projectiles: bad launcher class");
        SaveChecks::ReadObjectBase(in, p.base);
        p.hits.resize(in.Count(PROJECTILE_HIT_LIST_SIZE, 8));
        for (SavedReference& r : p.hits)
            ReadReference(in, r);
        // The repeated launcher is read and dropped; source and sourceClass already hold it.
        if (SaveChecks::Range(in, 0, 1, "projectiles: bad flag") == 1) {
            in.I32();
            in.I32();
        }
        // Version 100 and 101 records can differ in length here, so the version is kept and passed
        // on to SetSavedWords.
        const uint32_t words = Projectile::GetSavedWordCount(p.version);
        p.words.resize(words);
        for (uint32_t& w : p.words)
            w = in.U32();
        if (!in.Ok())
            return false;
    }
    out.exact = 0;
    return in.Ok();
}

// The targets and the order of the free slots.
void WriteProjectilesExtension(SaveGameWriter& out)
{
    // One pair of references for each active projectile, in the order of the section. There is no
    // count, so the active list must not change between the two writes.
    const uint32_t n = ProjectileManager::GetActiveCount();
    for (uint32_t i = 0; i < n; ++i) {
        Projectile& p = *ProjectileManager::GetActive(i);
        WriteReference(out, p.m_pTarget);
        WriteReference(out, p.m_pStuckIn);
    }
    std::vector<uint16_t> free;
    ProjectileManager::GetFreeOrder(free);
    out.U32(static_cast<uint32_t>(free.size()));
    for (uint16_t v : free)
        out.U16(v);
}

bool ReadProjectilesExtension(SaveGameReader& in, ProjectilesSection& out)
{
    // Needs the projectiles from ReadProjectilesSection, whose number decides how many pairs are
    // read.
    for (SavedProjectile& p : out.projectiles) {
        ReadReference(in, p.target);
        ReadReference(in, p.stuckIn);
    }
    out.freeOrder.resize(in.Count(PROJECTILE_POOL_CAPACITY, 2));
    // Each entry is a slot index and not a handle, so it has to be below the pool's capacity.
    for (uint16_t& v : out.freeOrder)
        if ((v = in.U16()) >= PROJECTILE_POOL_CAPACITY)
            return in.Fail("projectiles: bad free slot");
    out.exact = in.Ok() ? 1 : 0;
    return in.Ok();
}

void ApplyProjectilesSection(const ProjectilesSection& in)
{
    // Empties the pool first, so each saved projectile can go back into its own slot. References
    // are looked up in the live pools, so the units, buildings and other objects they name have to
    // be restored before this.
    ProjectileManager::Reset();
    for (const SavedProjectile& s : in.projectiles) {
        Projectile* p = ProjectileManager::RestoreProjectile(static_cast<uint32_t>(s.handle) & 0x3FFFu, s.kind, s.owner,
                                                             static_cast<uint16_t>(s.source), s.sourceClass);
        if (p == nullptr)
            continue;
        // RestoreProjectile was given just the slot, so the full saved handle with its upper bits
        // is put back here.
        SaveChecks::RestoreHandle(*p, s.handle);
        SaveChecks::ApplyObjectBase(*p, s.base);
        p->SetSavedWords(s.words.data(), static_cast<uint32_t>(s.words.size()), s.version);
        // Entries that no longer resolve are skipped and the rest close up without gaps. The list
        // cannot overflow, as the reader limits the hits to PROJECTILE_HIT_LIST_SIZE.
        p->m_HitCount = 0;
        for (const SavedReference& r : s.hits)
            if (GameObject* o = ResolveReference(r))
                p->m_HitList[p->m_HitCount++] = o;
        if (in.exact) {
            p->m_pTarget = ResolveReference(s.target);
            p->m_pStuckIn = ResolveReference(s.stuckIn);
        }
        // Called last for each projectile, once its base, words, hits and targets are in place.
        p->FinishRestore();
    }
    // Follows the loop, because restoring the projectiles takes slots out of the pool.
    if (in.exact)
        ProjectileManager::RestoreFreeOrder(in.freeOrder);
}
