/*
 * Keeps a fixed array of particle systems and moves pointers to them between a free list and an
 * active list. A spawn fills the free system at the back from a template, starts it at the last
 * stored time and makes it active; a release clears the owner's variable and hands the system
 * back. The per-frame update first retires systems that have ended, then updates the rest or, with
 * culling on, tests them against the view. Replacing the pool invalidates every system pointer, so
 * owners' variables are cleared first.
 */
#include "models/ParticleManager.h"

#include <algorithm>

#include "models/ParticleSystem.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "z_standard/Z_BoundBox.h"

ParticleManager::ParticleManager() : m_PoolSize(kDefaultPoolSize) {}

// Owners may already be gone when the manager is destroyed: their variables
// are not touched.
ParticleManager::~ParticleManager() = default;

void ParticleManager::ClearSlot(ParticleSystem* system)
{
    // The slot is null when the caller of Spawn passed none.
    if (system->m_OwnerSlot) {
        *system->m_OwnerSlot = nullptr;
        system->m_OwnerSlot = nullptr;
    }
}

void ParticleManager::SetPoolSize(uint32_t n)
{
    Clear();
    m_PoolSize = n == 0 ? kDefaultPoolSize : n;
    m_Pool = std::make_unique<ParticleSystem[]>(m_PoolSize);
    m_Free.reserve(m_PoolSize);
    m_Active.reserve(m_PoolSize);
    // Filled backwards so that m_Pool[0] ends up at the back: with n = 3 the pushes are 2, 1, 0
    // and the first spawn takes 0.
    for (uint32_t i = m_PoolSize; i-- > 0;)
        m_Free.push_back(&m_Pool[i]);
}

void ParticleManager::Clear()
{
    // Must run before the pool is freed, since the slot addresses are stored in the systems.
    // m_PoolSize is kept, so the next Spawn builds a pool of the same size.
    for (ParticleSystem* system : m_Active)
        ClearSlot(system);
    m_Active.clear();
    m_Free.clear();
    m_Pool.reset();
}

ParticleSystem* ParticleManager::Spawn(ParticleTemplateHandle handle, ParticleSystem** slot)
{
    if (handle == 0)
        return nullptr;
    if (!m_Pool)
        SetPoolSize(m_PoolSize);
    if (m_Free.empty())
        return nullptr;
    // Stays on the free list until every check has passed, so a refused spawn has nothing to undo.
    // The detail level and optional flag are checked after the copy because they are read from the
    // filled system.
    ParticleSystem* system = m_Free.back();
    if (!system->CreateFromTemplate(handle) || system->m_DetailLevel > m_DetailLevel ||
        (system->m_Optional && !m_AllowOptional))
        return nullptr;
    // The manager writes through this address on release, so the owner's variable must stay valid
    // as long as the system is active.
    system->m_OwnerSlot = slot;
    if (slot)
        *slot = system;
    system->Start(m_Time);
    m_Active.push_back(system);
    m_Free.pop_back();
    return system;
}

void ParticleManager::ReleaseAt(size_t index)
{
    ParticleSystem* system = m_Active[index];
    ClearSlot(system);
    system->Reset();
    m_Active.erase(m_Active.begin() + static_cast<std::ptrdiff_t>(index));
    m_Free.push_back(system);
}

void ParticleManager::Release(ParticleSystem* system)
{
    const auto it = std::find(m_Active.begin(), m_Active.end(), system);
    if (it != m_Active.end())
        ReleaseAt(static_cast<size_t>(it - m_Active.begin()));
}

void ParticleManager::Update(uint32_t timeMs)
{
    if (m_HasTime) {
        if (m_Cull)
            UpdateVisible(timeMs);
        else
            UpdateAll(timeMs);
    }
    m_Time = timeMs;
    m_HasTime = true;
}

void ParticleManager::UpdateVisible(uint32_t timeMs)
{
    const Z_RastView camera = gRastView;
    const Z_Matrix view = gRastViewMatrix;
    m_Updated = 0;
    for (size_t i = 0; i < m_Active.size();) {
        ParticleSystem* system = m_Active[i];
        if (!system->IsStarted() && system->IsEmpty()) {
            ReleaseAt(i);
            continue;
        }
        // Advanced before the tests, so the releases below step back with --i to reach the current
        // system.
        ++i;
        if (system->m_AlwaysUpdate) {
            system->m_Visible = true;
            system->Update(camera, view, timeMs);
            ++m_Updated;
            continue;
        }
        uint32_t flag = 0;
        if (FrustumTestSphere(system->m_Position + system->m_CullOffset, system->m_CullRadius, &flag)) {
            if (system->m_Visible) {
                system->Update(camera, view, timeMs);
                ++m_Updated;
            } else {
                // A finite system returning to view is killed rather than resumed part-way
                // through.
                if (system->IsFinite())
                    system->Kill();
                system->m_Visible = true;
            }
            continue;
        }
        Z_Vector corners[8];
        const Z_BoundBox& bounds = system->GetBounds();
        Z_BoxCorners(bounds.m_HalfExtents, Z_Matrix(bounds.m_Centre), corners);
        uint32_t status = 0;
        if (FrustumTestEightPoints(corners, &status)) {
            if (system->m_Visible) {
                system->Update(camera, view, timeMs);
                ++m_Updated;
            } else if (system->IsFinite()) {
                system->Kill();
            }
            continue;
        }
        if (system->IsStarted()) {
            if (system->UpdateCulled(timeMs)) {
                ReleaseAt(--i);
                continue;
            }
            system->m_Visible = false;
        } else {
            // Already stopped, with only out-of-view particles left, so it is released without
            // waiting for them to end.
            ReleaseAt(--i);
        }
    }
}

void ParticleManager::UpdateAll(uint32_t timeMs)
{
    const Z_RastView camera = gRastView;
    const Z_Matrix view = gRastViewMatrix;
    m_Updated = 0;
    for (ParticleSystem* system : m_Active) {
        system->Update(camera, view, timeMs);
        ++m_Updated;
    }
}

void ParticleManager::SetDetailLevel(int32_t level)
{
    if (level == m_DetailLevel)
        return;
    if (level < m_DetailLevel)
        for (size_t i = 0; i < m_Active.size();) {
            const ParticleSystem* system = m_Active[i];
            // Going from 256 to 100 releases a releasable system of level 200 but keeps one of
            // level 100.
            if (system->m_DetailLevel > level && system->m_DetailReleasable)
                ReleaseAt(i);
            else
                ++i;
        }
    m_DetailLevel = level;
}

void ParticleManager::ReleaseAll()
{
    for (ParticleSystem* system : m_Active) {
        ClearSlot(system);
        m_Free.push_back(system);
    }
    m_Active.clear();
    m_Time = 0;
    // Makes the next Update only store its time, as on the first call.
    m_HasTime = false;
    m_Updated = 0;
}

void ParticleManager::CopySettings(const ParticleManager& other)
{
    m_Cull = other.m_Cull;
    m_AllowOptional = other.m_AllowOptional;
    m_DetailLevel = other.m_DetailLevel;
    // Drops every active system here, even when the size is unchanged.
    SetPoolSize(other.m_PoolSize);
}
