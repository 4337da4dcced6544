/*
 * Plays particle effects from two fixed pools, one for the world and a smaller one for the
 * interface. A spawn loads the kind's template on first use, creates a particle instance and lists
 * the effect as active. An update moves the effects along their path or with what they are
 * attached to, then advances the particles; an effect whose instance pointer has become null goes
 * back to its pool. Templates, visible bits, settings and the clock are one shared state. Init
 * installs the particle and grid-tree callbacks and must come before spawning; Shutdown removes
 * them.
 */
#include "World/EffectManager.h"
#include "Game/DetailTargets.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "Data/DatLoader.h"
#include "Data/ToolScriptExecutor.h"
#include "Game/NamedObjects.h"
#include "Game/GlobalObjects.h"
#include "World/WorldOccupants.h"
#include "World/FogOfWar.h"
#include "World/Level.h"
#include "World/ObjectGridTree.h"
#include "World/ObjectManager.h"
#include "World/Terrain.h"
#include "World/WorldObject.h"
#include "Z_Rasterizer/Z_TextureMgr.h"
#include "models/Particle.h"
#include "models/ParticleManager.h"
#include "models/ParticleRendering.h"
#include "models/ParticleSystem.h"
#include "models/ParticleTemplateCache.h"
#include "z_standard/Z_File.h"

namespace {

// Loaded as the manager starts (the effect most callers use first).
constexpr int32_t kFirstDefinition = 347;
// Effects that never fade with the fog of war (the mission scripts' marks).
constexpr int32_t kFoglessFirst = 306, kFoglessLast = 309;
// The texture resource tag of effect textures.
constexpr uint32_t kEffectTextureTag = 3;

// Both lists point into effects, an array that Shutdown deletes. An effect is taken from the front
// of free and returned at the back.
struct EffectPool
{
    Effect* effects = nullptr;
    uint32_t capacity = 0;
    std::vector<Effect*> active;  // in spawn order
    std::vector<Effect*> free;    // the next one taken is at the front
    ParticleManager particles;

    // Lists the whole pool as free in index order without resetting the effects, so the caller
    // passes fresh ones or resets them first. The index in the handle also picks the effect's
    // visible bit.
    void Build(uint32_t n)
    {
        active.clear();
        free.clear();
        active.reserve(n);
        free.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            effects[i].SetHandle(i, OBJECT_CLASS_EFFECT);
            free.push_back(&effects[i]);
        }
    }
};

// loaded means that a definition was tried, not that it worked: a failed one has loaded 1 and
// template 0. visible holds one bit for each effect of the main pool, rounded up to whole bytes.
struct EffectState
{
    bool initialised = false;
    EffectPool main, small;
    ParticleTemplateHandle templates[EFFECT_DEFINITION_COUNT] = {};
    uint8_t loaded[EFFECT_DEFINITION_COUNT] = {};
    uint8_t visible[(EFFECT_MAIN_POOL + 7) / 8] = {};
    uint32_t detailPercent = 256;
    int32_t maturity = 1;
    uint32_t now = 0;
};

// Built on the first call, so it exists even when another static initialiser is the first to need
// it.
EffectState& S()
{
    static EffectState s;
    return s;
}

bool InPool(const EffectPool& pool, const Effect* e)
{
    return pool.effects != nullptr && e >= pool.effects && e < pool.effects + pool.capacity;
}

// --- Particle hooks ---------------------------------------------------------

bool CollideWithGround(const Z_Vector& from, const Z_Vector& to, Z_Vector& hit, Z_Vector& normal, uint32_t& key,
                       Particle& particle, void*)
{
    return EffectManager::CollideParticle(from, to, hit, normal, key, particle);
}

// A particle emitter's timed event runs its ToolScript command, the
// particle system as owner. The record is cut at the end of the system's
// event data.
void RunParticleEvent(const uint8_t* data, uint32_t value, ParticleSystem* system)
{
    if (data == nullptr || system == nullptr)
        return;
    const std::vector<uint8_t>& block = system->m_EventData;
    // data has to point into this block. With 100 bytes of event data, a record starting at byte
    // 90 and a stated size of 32, the command gets 10 bytes.
    const size_t left = static_cast<size_t>(block.data() + block.size() - data);
    ExecuteToolScriptParticleCommand(data, static_cast<uint32_t>(std::min<size_t>(value, left)), system);
}

// Each full update of a system: its alpha from the fog of war at its place.
void FadeWithFog(ParticleSystem* system)
{
    // Spawn turns m_AlphaEnabled off for the fogless kinds, so their alpha isn't touched here.
    if (!system->m_AlphaEnabled)
        return;
    if (!FogOfWar::IsEnabled()) {
        system->SetAlpha(1.0f);
        return;
    }
    const float v = FogOfWar::GetVisibility(system->m_Position.x, system->m_Position.y);
    // Visibility up to 0.5 hides the system, and the upper half is stretched to the full range:
    // 0.75 gives alpha 0.5 and 1 gives 1.
    system->SetAlpha(v >= 0.5f ? 2.0f * (v - 0.5f) : 0.0f);
}

void MarkVisibleObject(GameObject* object)
{
    EffectManager::MarkVisible(static_cast<Effect*>(object));
}

Effect* Spawn(EffectPool& pool, int32_t kind, Effect** ownerSlot)
{
    if (pool.free.empty() || kind < 0 || kind >= static_cast<int32_t>(EFFECT_DEFINITION_COUNT))
        return nullptr;
    // The effect is only looked at here and leaves the free list at the end, so a failed load or
    // particle spawn needs no undoing.
    Effect* e = pool.free.front();
    if (!EffectManager::LoadDefinition(kind))
        return nullptr;
    if (pool.particles.Spawn(S().templates[kind], &e->m_pInstance) == nullptr)
        return nullptr;
    // ResetEffect writes through this pointer when the effect ends, so the caller's slot has to
    // stay valid for as long as the effect refers to it.
    e->m_ppOwnerSlot = ownerSlot;
    if (ownerSlot != nullptr)
        *ownerSlot = e;
    e->m_MoveStart = 0;
    e->m_MoveDuration = 0;
    e->m_Started = 0;
    e->m_Kind = kind;
    e->m_Killed = 0;
    e->m_EmissionScale = 1.0f;
    e->Activate();
    ParticleSystem* instance = e->m_pInstance;
    instance->m_AlphaEnabled = kind < kFoglessFirst || kind > kFoglessLast;
    instance->Start(pool.particles.GetTime());
    // The box is taken from the started instance before the effect is filed in the tree.
    e->m_BoxHalfExtents = instance->GetBounds().m_HalfExtents;
    if (gObjectGridTree.IsBuilt())
        gObjectGridTree.AddObject(e);
    pool.free.erase(pool.free.begin());
    pool.active.push_back(e);
    return e;
}

void Remove(EffectPool& pool, Effect* effect)
{
    // The IsFree test makes a second removal do nothing, and an effect that isn't free is in the
    // active list, so the find below succeeds.
    if (effect == nullptr || !InPool(pool, effect) || effect->IsFree())
        return;
    // The instance has to be released first, because ResetEffect drops the pointer to it.
    if (ParticleSystem* instance = effect->GetInstance())
        pool.particles.Release(instance);
    effect->ResetEffect();
    pool.active.erase(std::find(pool.active.begin(), pool.active.end(), effect));
    pool.free.push_back(effect);
}

void UpdatePool(EffectPool& pool, uint32_t time, bool withVisibleBits)
{
    // Set before the loop because FollowAttachment times moves by it. Both pools write this one
    // value, so a move started between updates begins at the time of whichever pool was updated
    // last.
    S().now = time;
    for (size_t i = 0; i < pool.active.size();) {
        Effect* e = pool.active[i];
        // i isn't advanced after a removal, since the next effect has slid into this place.
        if (e->GetInstance() == nullptr) {
            Remove(pool, e);
            continue;
        }
        if (withVisibleBits) {
            const uint32_t index = e->GetPoolIndex();
            // Index 10 reads byte 1, bit 2. Interface effects skip this step, as the bits cover
            // the main pool alone.
            e->GetInstance()->m_Visible = (S().visible[index >> 3] >> (index & 7)) & 1;
        }
        e->FollowAttachment();
        ++i;
    }
    // Runs after the loop so that the particles advance with their systems already at the new
    // positions.
    pool.particles.Update(time);
}

void ResetPool(EffectPool& pool)
{
    while (!pool.active.empty())
        Remove(pool, pool.active.back());
    pool.particles.ReleaseAll();
    // The effects are reset before Build lists them as free again and renews their handles.
    for (uint32_t i = 0; i < pool.capacity; ++i)
        pool.effects[i].ResetEffect();
    pool.Build(pool.capacity);
}

}  // namespace

// --- Effect -----------------------------------------------------------------------

Effect::Effect() = default;
Effect::~Effect() = default;

void Effect::ResetEffect()
{
    // The tree entry is removed while m_GridCell still names it, before the handle is released.
    if (m_GridCell >= 0 && gObjectGridTree.IsBuilt())
        gObjectGridTree.RemoveObject(m_GridCell, this);
    if (!IsFree())
        Release();
    // The slot is cleared only while it still points here; the caller may have put a newer effect
    // in it since.
    if (m_ppOwnerSlot != nullptr && *m_ppOwnerSlot == this)
        *m_ppOwnerSlot = nullptr;
    m_ppOwnerSlot = nullptr;
    m_Kind = -1;
    m_pInstance = nullptr;
    m_Killed = 0;
    m_EmissionScale = 1.0f;
    m_AttachedUnit = m_AttachedWorldObject = m_AttachedProjectile = 0xFFFF;
    m_AttachOffset = Z_Vector();
    m_AttachRotation = Z_Quaternion::FromWXYZ(1, 0, 0, 0);
    m_MoveDuration = 0;
}

void Effect::SetPosition(const Z_Vector& position)
{
    Z_Vector p = position;
    if (const Terrain* t = gLevel.GetTerrain()) {
        // Keeps the effect 0.01 inside the edges of the world: in a world 256 wide, x = 300
        // becomes 255.99. The height isn't limited.
        const float w = static_cast<float>(t->GetWorldWidth()), h = static_cast<float>(t->GetWorldHeight());
        p.x = std::clamp(p.x, 0.01f, w - 0.01f);
        p.y = std::clamp(p.y, 0.01f, h - 0.01f);
    }
    m_Position = p;
    if (m_pInstance != nullptr)
        m_pInstance->SetPosition(p);
    if (m_GridCell >= 0 && gObjectGridTree.IsBuilt())
        gObjectGridTree.MoveObject(this);
}

void Effect::SetPositionXYZ(float x, float y, float z)
{
    SetPosition(Z_Vector(x, y, z));
}

void Effect::SetOrientation(const Z_Quaternion& orientation)
{
    m_Orientation = orientation;
    if (m_pInstance != nullptr)
        m_pInstance->SetOrientation(orientation);
}

void Effect::CopyTransform(const GameObject& object)
{
    SetPosition(object.m_Position);
    SetOrientation(object.m_Orientation);
}

void Effect::SetHeading(float heading, const Z_Vector& direction)
{
    Z_Quaternion q;
    q.SetAxisAngle(0.0f, 0.0f, 1.0f, heading);
    m_Orientation = q;
    if (m_pInstance != nullptr) {
        m_pInstance->SetOrientation(q);
        // The direction goes to the instance and isn't stored in the effect, so without an
        // instance it is lost.
        m_pInstance->SetDirection(direction);
    }
}

void Effect::SetEmissionScale(float scale)
{
    m_EmissionScale = scale;
    if (m_pInstance != nullptr)
        m_pInstance->m_Scale = scale;
}

void Effect::SetParticleSizeFactor(float factor)
{
    // Writes the same instance field as SetEmissionScale but leaves m_EmissionScale alone; the
    // later of the two calls wins.
    if (m_pInstance != nullptr)
        m_pInstance->m_Scale = factor;
}

void Effect::AttachToUnit(const GameObject* unit)
{
    // Setting one attachment clears the other two, so an effect follows a single target. The
    // handle is kept rather than the pointer, and following at once saves waiting for the next
    // update. A null unit just detaches.
    m_AttachedUnit = unit != nullptr ? unit->GetHandle() : 0xFFFF;
    m_AttachedWorldObject = m_AttachedProjectile = 0xFFFF;
    FollowAttachment();
}

void Effect::AttachToWorldObject(const WorldObject* object)
{
    m_AttachedWorldObject = object != nullptr ? object->GetHandle() : 0xFFFF;
    m_AttachedUnit = m_AttachedProjectile = 0xFFFF;
    FollowAttachment();
}

void Effect::AttachToProjectile(uint16_t projectileHandle)
{
    m_AttachedProjectile = projectileHandle;
    m_AttachedUnit = m_AttachedWorldObject = 0xFFFF;
    FollowAttachment();
}

void Effect::SetAttachOffset(const Z_Vector& offset)
{
    m_AttachOffset = offset;
    FollowAttachment();
}

void Effect::SetAttachRotation(const Z_Quaternion& rotation)
{
    m_AttachRotation = rotation;
    FollowAttachment();
}

void Effect::Detach()
{
    m_AttachedUnit = m_AttachedWorldObject = m_AttachedProjectile = 0xFFFF;
}

void Effect::StartMove(const Z_Vector& from, const Z_Vector& to, uint32_t durationMs)
{
    if (m_pInstance == nullptr)
        return;
    m_MoveFrom = from;
    m_MoveTo = to;
    m_MoveStart = EffectManager::GetNow();
    // A duration of 0 also means that no move is running, so such a call leaves the effect where
    // it is.
    m_MoveDuration = durationMs;
}

void Effect::FollowAttachment()
{
    if (m_pInstance == nullptr)
        return;
    // A running move comes before an attachment, which takes over again on the first call after
    // the move has ended.
    if (m_MoveDuration != 0) {
        const uint32_t now = EffectManager::GetNow();
        const uint32_t elapsed = now - m_MoveStart;
        // Compared as signed numbers, so a clock that has gone back counts as negative and the
        // clamp below holds the effect at its start. From x = 0 to 10 in 500 ms, 200 ms gives f =
        // 0.4 and x = 4; at exactly 500 it is at the end, and the move closes on a later call.
        if (static_cast<int32_t>(elapsed) > static_cast<int32_t>(m_MoveDuration)) {
            SetPosition(m_MoveTo);
            m_MoveDuration = 0;
            return;
        }
        const float f = std::clamp(
            static_cast<float>(static_cast<int32_t>(elapsed)) / static_cast<float>(m_MoveDuration), 0.0f, 1.0f);
        SetPosition(m_MoveFrom + (m_MoveTo - m_MoveFrom) * f);
        return;
    }
    Z_Vector position;
    Z_Quaternion orientation;
    if (m_AttachedUnit != 0xFFFF) {
        // When the target can't give a pose, the effect detaches and stays where it was last put.
        if (!Occupants().GetUnitPose(m_AttachedUnit, position, orientation)) {
            Detach();
            return;
        }
    } else if (m_AttachedWorldObject != 0xFFFF) {
        // The low 14 bits pick the object's place in its pool. The whole handle is then compared,
        // so an object that has since taken that place under another handle isn't followed.
        const WorldObject* object = ObjectManager::GetObject(m_AttachedWorldObject & 0x3FFFu);
        if (object == nullptr || object->IsFree() || object->GetHandle() != m_AttachedWorldObject) {
            Detach();
            return;
        }
        position = object->m_PrevPosition;
        orientation = object->m_PrevOrientation;
    } else if (m_AttachedProjectile != 0xFFFF) {
        if (!Occupants().GetProjectilePose(m_AttachedProjectile, position, orientation)) {
            Detach();
            return;
        }
    } else {
        return;
    }
    // The offset is added along the world's axes and doesn't turn with the target; the attached
    // rotation is combined with the target's own.
    SetPosition(position + m_AttachOffset);
    SetOrientation(orientation * m_AttachRotation);
}

// Asks the instance to end and leaves the effect active; UpdatePool takes it back once the
// instance is gone. RemoveEffect, in contrast, frees it at once.
void Effect::Kill()
{
    m_Killed = 1;
    if (m_pInstance != nullptr)
        m_pInstance->Kill();
}

int32_t Effect::IsEnded() const
{
    return m_pInstance == nullptr ? 1 : 0;
}

// --- EffectManager ----------------------------------------------------------------

int32_t EffectManager::Init()
{
    Shutdown();
    EffectState& s = S();
    s.main.effects = new (std::nothrow) Effect[EFFECT_MAIN_POOL];
    s.small.effects = new (std::nothrow) Effect[EFFECT_SMALL_POOL];
    // If one array couldn't be allocated, Shutdown deletes the other. The capacities are still 0,
    // so its loops touch no effect.
    if (s.main.effects == nullptr || s.small.effects == nullptr) {
        Shutdown();
        return 0;
    }
    s.main.capacity = EFFECT_MAIN_POOL;
    s.small.capacity = EFFECT_SMALL_POOL;
    s.main.Build(EFFECT_MAIN_POOL);
    s.small.Build(EFFECT_SMALL_POOL);
    s.main.particles.SetPoolSize(EFFECT_MAIN_POOL);
    s.small.particles.SetPoolSize(EFFECT_SMALL_POOL);
    s.small.particles.SetCull(false);
    // Passes on the stored detail and maturity, which may have been set before Init and which
    // Shutdown leaves as they are.
    for (ParticleManager* m : {&s.main.particles, &s.small.particles}) {
        m->SetDetailLevel(static_cast<int32_t>(s.detailPercent));
        m->SetAllowOptional(s.maturity != 0);
    }
    ParticleSetCollisionCallback(CollideWithGround, nullptr);
    ParticleSystem::SetEventCallback(RunParticleEvent);
    ParticleSystem::SetSystemCallback(FadeWithFog);
    gObjectGridTree.SetInViewHandlers(OBJECT_CLASS_EFFECT, ClearVisibleBits, MarkVisibleObject);
    s.initialised = true;
    // The result is ignored: if this load fails, the manager still starts.
    LoadDefinition(kFirstDefinition);
    return 1;
}

void EffectManager::Shutdown()
{
    EffectState& s = S();
    for (EffectPool* pool : {&s.main, &s.small}) {
        pool->particles.Clear();
        if (pool->effects != nullptr)
            for (uint32_t i = 0; i < pool->capacity; ++i) {
                pool->effects[i].m_pInstance = nullptr;
                // Needed before the array is deleted: it takes the effect out of the grid tree and
                // clears the caller's slot, which would otherwise point to freed memory.
                pool->effects[i].ResetEffect();
            }
        delete[] pool->effects;
        pool->effects = nullptr;
        pool->capacity = 0;
        pool->active.clear();
        pool->free.clear();
    }
    std::memset(s.visible, 0, sizeof s.visible);
    // The handles and the loaded flags are cleared together, so that after the next Init the
    // definitions are loaded again.
    std::memset(s.templates, 0, sizeof s.templates);
    std::memset(s.loaded, 0, sizeof s.loaded);
    // The callbacks are taken out only if Init had installed them, so the Shutdown at the start of
    // a first Init leaves them alone.
    if (s.initialised) {
        ParticleSetCollisionCallback(nullptr, nullptr);
        ParticleSystem::SetEventCallback(nullptr);
        ParticleSystem::SetSystemCallback(nullptr);
        gObjectGridTree.SetInViewHandlers(OBJECT_CLASS_EFFECT, nullptr, nullptr);
    }
    s.initialised = false;
}

int32_t EffectManager::IsInitialised()
{
    return S().initialised ? 1 : 0;
}

void EffectManager::SetParticleDetail(uint32_t percent)
{
    S().detailPercent = percent;
    S().main.particles.SetDetailLevel(static_cast<int32_t>(percent));
    S().small.particles.SetDetailLevel(static_cast<int32_t>(percent));
}

uint32_t EffectManager::GetParticleDetail()
{
    return S().detailPercent;
}

void EffectManager::SetMaturity(int32_t maturity)
{
    S().maturity = maturity;
    S().main.particles.SetAllowOptional(maturity != 0);
    S().small.particles.SetAllowOptional(maturity != 0);
}

int32_t EffectManager::GetMaturity()
{
    return S().maturity;
}

int32_t EffectManager::LoadDefinition(int32_t index)
{
    EffectState& s = S();
    if (index < 0 || index >= static_cast<int32_t>(EFFECT_DEFINITION_COUNT))
        return 0;
    // A definition that failed before returns 0 here without another search for its row or file.
    if (s.loaded[index])
        return s.templates[index] != 0 ? 1 : 0;
    // Checked before the loaded flag is set, so a request made before the game data is there can
    // succeed later.
    if (!gDatLoader.IsLoaded())
        return 0;
    s.loaded[index] = 1;
    const DatEffectsRow* row = static_cast<const DatEffectsRow*>(gDatLoader.FindRow(DAT_Effects, index));
    if (row == nullptr || row->c2.IsEmpty())
        return 0;
    // The texture folder is shared by the whole program, so it is put back after the load, whether
    // or not that worked.
    const Z_String textureFolder = Z_TextureMgr::GetTextureFolder();
    Z_TextureMgr::SetResourceTag(kEffectTextureTag);
    Z_String path;
    Z_GetCurrentDirectory(path);
    path += "\\Effects\\";
    path += row->c2;
    const ParticleTemplateHandle handle = LoadParticleTemplate(path, true);
    Z_TextureMgr::SetTextureFolder(textureFolder);
    if (handle == 0)
        return 0;
    // The row's settings are written to the template before its handle is stored, so Spawn doesn't
    // meet a template without them.
    if (ParticleSystem* t = GetParticleTemplate(handle)) {
        t->m_DetailLevel = static_cast<int32_t>(row->c3);
        t->m_DetailReleasable = row->c4 != 0;
        t->m_Optional = row->c6 != 0;
    }
    s.templates[index] = handle;
    return 1;
}

Effect* EffectManager::SpawnEffect(int32_t kind, Effect** ownerSlot)
{
    return S().initialised ? Spawn(S().main, kind, ownerSlot) : nullptr;
}

Effect* EffectManager::SpawnInterfaceEffect(int32_t kind, Effect** ownerSlot)
{
    if (!S().initialised)
        return nullptr;
    Effect* e = Spawn(S().small, kind, ownerSlot);
    // Interface effects record their starting time; those of the main pool keep the 0 set by
    // Spawn.
    if (e != nullptr)
        e->m_Started = S().now;
    return e;
}

void EffectManager::RemoveEffect(Effect* effect)
{
    // An effect of the interface pool passed here is ignored, because Remove checks that it
    // belongs to the pool.
    Remove(S().main, effect);
}

void EffectManager::RemoveInterfaceEffect(Effect* effect)
{
    Remove(S().small, effect);
}

void EffectManager::Update(uint32_t time)
{
    if (S().initialised)
        UpdatePool(S().main, time, true);
}

void EffectManager::UpdateInterfaceEffects(uint32_t time)
{
    if (S().initialised)
        UpdatePool(S().small, time, false);
}

// Installed with MarkVisibleObject as the grid tree's in-view handlers. The bits gathered there
// are read by the next Update.
void EffectManager::ClearVisibleBits()
{
    std::memset(S().visible, 0, sizeof S().visible);
}

void EffectManager::MarkVisible(const Effect* effect)
{
    // Interface effects are filed in the same tree and can arrive here too. Their indices would
    // set the bits of unrelated main effects, so they are dropped.
    if (effect == nullptr || !InPool(S().main, effect))
        return;
    const uint32_t index = effect->GetPoolIndex();
    S().visible[index >> 3] |= static_cast<uint8_t>(1u << (index & 7));
}

Effect* EffectManager::GetEffect(uint32_t poolIndex)
{
    // The capacity is 0 before Init and after Shutdown, so the result is null then.
    return poolIndex < S().main.capacity ? &S().main.effects[poolIndex] : nullptr;
}

uint32_t EffectManager::GetActiveCount()
{
    return static_cast<uint32_t>(S().main.active.size());
}

uint32_t EffectManager::GetInterfaceActiveCount()
{
    return static_cast<uint32_t>(S().small.active.size());
}

bool EffectManager::CollideParticle(const Z_Vector& from, const Z_Vector& to, Z_Vector& hit, Z_Vector& normal,
                                    uint32_t& key, Particle& particle)
{
    const Terrain* terrain = gLevel.GetTerrain();
    if (terrain == nullptr)
        return false;
    Z_Vector ground, groundNormal;
    const bool hitGround = terrain->IntersectRay(from, to, &ground, &groundNormal);
    // Lifts the point just off the ground, so that the particle doesn't lie in the surface.
    if (hitGround)
        ground.z += 0.01f;
    float level = 0.0f;
    const bool water = terrain->GetWaterLevel(from.x, from.y, &level);
    // Ground is reported over water only when it was hit and the hit and both ends of the path lie
    // above the water level. With the level at 2, a path from height 5 to 3 that meets ground at 4
    // is a ground hit. The level is looked up at the start of the path.
    if (water && !(hitGround && ground.z > level && from.z > level && to.z > level)) {
        hit = hitGround ? ground : from;
        hit.z = level + 0.1f;
        normal = Z_Vector(0.0f, 0.0f, 1.0f);
        // The key tells the surfaces apart: 1 for water, 0 for ground.
        key = 1;
        // It rests on the surface.
        particle.onSurface = true;
        particle.velocity = Z_Vector();
        particle.lastVelocity = Z_Vector();
        particle.attraction = Z_Vector();
        return true;
    }
    if (!hitGround)
        return false;
    hit = ground;
    normal = groundNormal;
    key = 0;
    return true;
}

uint32_t EffectManager::GetNow()
{
    return S().now;
}

void EffectManager::Reset()
{
    // Templates and loaded flags are kept, so the next level doesn't load the same definitions
    // again.
    EffectState& s = S();
    if (!s.initialised)
        return;
    ResetPool(s.main);
    ResetPool(s.small);
    std::memset(s.visible, 0, sizeof s.visible);
    // The draw list could still refer to particle systems that were just released.
    ParticleDrawList().clear();
}

void EffectManager::SpawnLevelEffects()
{
    for (const EffectPlacement& p : gLevel.m_EffectPlacements) {
        if (p.m_Kind == -1)
            continue;
        Effect* e = SpawnEffect(p.m_Kind, nullptr);
        if (e == nullptr)
            continue;
        // A factor of 0 or less keeps the scale the instance already has.
        if (p.m_ParticleFactor > 0.0f)
            e->GetInstance()->m_Scale = p.m_ParticleFactor;
        // Placed after the spawn, so SetPosition clamps the point to the world, moves the instance
        // and updates the tree entry.
        e->SetPosition(Z_Vector(p.m_Position[0], p.m_Position[1], p.m_Position[2]));
        Z_Quaternion q =
            Z_Quaternion::FromWXYZ(p.m_Orientation[0], p.m_Orientation[1], p.m_Orientation[2], p.m_Orientation[3]);
        e->SetOrientation(q);
        const Z_String* name = gLevel.GetListItem(p.m_NameIndex);
        // A named placement is registered by its handle, which is how other code can find the
        // effect.
        if (name != nullptr && !name->IsEmpty())
            NamedObjects::Add(*name, e->GetHandle());
    }
    // The placements are used up here, so this runs once for a loaded level.
    gLevel.FreeEffectPlacements();
}

namespace {

// The options' particle detail and maturity reach the effects.
const bool sParticleDetailTarget = RegisterDetailTarget(
    DETAIL_PARTICLES, 0, [](int32_t value) { EffectManager::SetParticleDetail(static_cast<uint32_t>(value)); });
// The constant exists for its initialiser, which registers the target; its value isn't read here.
const bool sMaturityTarget =
    RegisterDetailTarget(DETAIL_MATURITY, 0, [](int32_t value) { EffectManager::SetMaturity(value); });

}  // namespace
