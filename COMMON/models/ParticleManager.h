// A fixed pool of live particle systems: spawns systems from cached
// templates, updates the active ones once per frame (culling those out of
// view) and takes finished ones back, clearing the owner's variable that
// held each one.
//
// Typical use: an owner keeps `ParticleSystem* m_Effect = nullptr;`, calls
// `manager.Spawn(handle, &m_Effect)`, moves the system while it lives and
// calls `Kill` when done; the manager releases it once its particles have
// ended, and m_Effect becomes null at that moment.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "models/ParticleTemplateCache.h"

class ParticleSystem;

class ParticleManager
{
public:
    static constexpr uint32_t kDefaultPoolSize = 512;
    static constexpr int32_t kDefaultDetailLevel = 256;

    ParticleManager();
    // Frees the pool without touching the owners' variables.
    ~ParticleManager();
    ParticleManager(const ParticleManager&) = delete;
    ParticleManager& operator=(const ParticleManager&) = delete;

    // A fresh pool of n systems (0 is taken as 512), all free. Systems still
    // active are released first, so no owner keeps a pointer into the old
    // pool.
    void SetPoolSize(uint32_t n);
    uint32_t GetPoolSize() const { return m_PoolSize; }
    // A started system copied from the template, or null: a null or unknown
    // handle, no free system, a template above the detail level, or an
    // optional template while optional systems are refused. The slot (may
    // be null) is set to the system and cleared when it is released; it is
    // not touched on failure.
    ParticleSystem* Spawn(ParticleTemplateHandle handle, ParticleSystem** slot);
    // Clears the owner's variable, resets the system and frees it. Systems
    // that are not active here are ignored.
    void Release(ParticleSystem* system);
    // Advances every active system to the time (ms). The first call only
    // stores the time. With culling on, systems out of the render camera's
    // view cost a sphere and a box test; finite ones that come into view
    // are killed.
    void Update(uint32_t timeMs);
    // Releasing at a lower level takes back every active, detail-releasable
    // system above it.
    void SetDetailLevel(int32_t level);
    int32_t GetDetailLevel() const { return m_DetailLevel; }
    // Every system back to the free list (owners' variables cleared), time
    // and count 0; the systems are not reset.
    void ReleaseAll();
    // Cull flag, optional flag and detail level of the other manager, then
    // its pool size.
    void CopySettings(const ParticleManager& other);
    // Every list emptied and the pool freed (owners' variables cleared).
    void Clear();

    void SetCull(bool cull) { m_Cull = cull; }
    bool GetCull() const { return m_Cull; }
    void SetAllowOptional(bool allow) { m_AllowOptional = allow; }
    bool GetAllowOptional() const { return m_AllowOptional; }
    uint32_t GetTime() const { return m_Time; }
    uint32_t GetUpdatedCount() const { return m_Updated; }
    uint32_t GetActiveCount() const { return static_cast<uint32_t>(m_Active.size()); }
    uint32_t GetFreeCount() const { return static_cast<uint32_t>(m_Free.size()); }
    const std::vector<ParticleSystem*>& GetActive() const { return m_Active; }

private:
    void UpdateVisible(uint32_t timeMs);
    void UpdateAll(uint32_t timeMs);
    // Releases m_Active[index]; the next system moves to that index.
    void ReleaseAt(size_t index);
    void ClearSlot(ParticleSystem* system);

    std::unique_ptr<ParticleSystem[]> m_Pool;
    std::vector<ParticleSystem*> m_Active;
    std::vector<ParticleSystem*> m_Free;  // the next one taken is at the back
    uint32_t m_PoolSize = 0;
    bool m_Cull = true;
    bool m_AllowOptional = true;
    uint32_t m_Time = 0;
    bool m_HasTime = false;
    uint32_t m_Updated = 0;
    int32_t m_DetailLevel = kDefaultDetailLevel;
};
