// A particle system: its header (orientation, spin, particle capacity and
// culling sphere), primary and secondary emitters, particle types and the
// event-data block that emitter events point into. Templates are read from
// particle-system files (ParticleTemplateCache.h); a live system is a copy of
// a template with its own particle pool and live emitters, and usually comes
// from a ParticleManager (ParticleManager.h).
#pragma once

#include <cstdint>
#include <vector>

#include "models/Particle.h"
#include "models/ParticleEmitter.h"
#include "models/ParticleTemplateCache.h"
#include "models/ParticleType.h"
#include "z_standard/Z_BoundBox.h"
#include "z_standard/Z_Matrix.h"
#include "z_standard/Z_Quaternion.h"
#include "z_standard/Z_String.h"
#include "z_standard/Z_Vector.h"

class Z_File;
struct Z_RastView;

class ParticleSystem
{
public:
    ParticleSystem();
    ParticleSystem(const ParticleSystem&) = default;
    ParticleSystem& operator=(const ParticleSystem&) = default;
    // The system's particles leave the frame's draw list.
    ~ParticleSystem();

    // Reads a whole file: the version (7 or above) and magic words, then the
    // rest as Read. False for anything else; m_Name must be set first when
    // prefix is set.
    bool Load(Z_File& file, bool prefix);
    // A file in memory of at most ParticleFormat::kScratchBytes.
    bool LoadFromMemory(const uint8_t* bytes, uint32_t size, bool prefix);
    // Reads the file after its version and magic words. False on a short
    // read or a count that the file cannot hold. With prefix set, emitter,
    // type and link names get "<m_Name>_" in front.
    bool Read(Z_File& file, uint32_t version, bool prefix);
    // Points every emitter at the first type of its type name, every
    // transform link at its type and every spawn link at its secondary
    // emitter; names that match nothing stay unresolved.
    void ResolveLinks();
    // Sizes the particle pool; 0 is taken as 1.
    void SetCapacity(uint32_t capacity);
    uint32_t GetCapacity() const { return m_Capacity; }
    // True when every emitter is timed or a burst (an empty system too).
    bool ComputeFinite() const;

    int32_t FindType(const Z_String& name) const;
    int32_t FindSecondary(const Z_String& name) const;

    // --- Live system ---------------------------------------------------------------
    // Makes this system a fresh copy of a cached template: reset, a new pool
    // of the template's capacity, not dying, visible. False (nothing changed)
    // when the handle is not in the cache.
    bool CreateFromTemplate(ParticleTemplateHandle handle);
    // Starts at the given time (ms): every primary emitter is copied into the
    // live list and started. No effect while started.
    void Start(uint32_t timeMs);
    // One full update to the given time (ms): motion, the system callback,
    // every live emitter and its particles, pending emitters, bounds. Live
    // particles are added to the frame's draw list (ParticleDrawList) unless
    // the alpha is 0. A system left with nothing to emit or show is killed.
    void Update(const Z_RastView& camera, const Z_Matrix& view, uint32_t timeMs);
    // The update of a finite system out of view: no ages advance, emitters
    // whose emission would be over stop. True when the system has ended (it
    // is then killed). Systems that are not finite answer false.
    bool UpdateCulled(uint32_t timeMs);
    // Stops emitting (particles live on); with a spawn cycle the system is
    // also dying, so its particles start nothing new.
    void Kill();
    // Kills every particle, empties the live and pending lists, not started.
    void Reset();
    // A system without particles also moves its (empty) bounds box there.
    void SetPosition(const Z_Vector& position);
    // Both matrices are identity until the next update.
    void SetOrientation(const Z_Quaternion& orientation);
    // Turns (0, 1, 0) onto the direction; a zero vector is ignored.
    void SetDirection(const Z_Vector& direction);
    // Clamped to 0..1 and written into every live particle; 1 while alpha
    // is disabled.
    void SetAlpha(float alpha);
    // True when a secondary emitter or a type can, through transform and
    // spawn links, come back to itself.
    bool HasSpawnCycle() const;
    // Queues a copy of a secondary emitter; it starts at the next update.
    void AddPendingEmitter(const ParticleEmitter& emitter);

    bool IsStarted() const { return m_Started; }
    bool IsDying() const { return m_Dying; }
    bool IsEmpty() const { return m_Empty; }
    bool IsFinite() const { return m_Finite; }
    uint32_t GetTime() const { return m_Time; }
    const std::vector<ParticleEmitter>& GetLiveEmitters() const { return m_Live; }
    // A running emitter to steer (its rate, speed, extent); null past the end.
    ParticleEmitter* GetLiveEmitter(uint32_t i) { return i < m_Live.size() ? &m_Live[i] : nullptr; }
    uint32_t GetPendingCount() const { return static_cast<uint32_t>(m_Pending.size()); }
    uint32_t GetUsedCount() const { return m_Capacity - GetFreeCount(); }
    const Z_BoundBox& GetBounds() const { return m_Bounds; }
    const Z_Vector& GetCullCentre() const { return m_CullCentre; }
    const Z_Matrix& GetMatrix() const { return m_Matrix; }
    const Z_Matrix& GetInverseMatrix() const { return m_InverseMatrix; }
    float GetAlpha() const { return m_Alpha; }

    // Runs at the start of every full update of every system (the game sets
    // the alpha from the fog of war there).
    typedef void (*SystemCallback)(ParticleSystem* system);
    static void SetSystemCallback(SystemCallback callback);
    // Debug drawing at the end of every full update: the system's axes and
    // position; each emitter's axes, position and path; the bounds box.
    static void SetDebugDraw(bool axes, bool emitters, bool bounds);

    // The particle pool: a free particle's index, or -1 when none is free.
    int32_t TakeParticle();
    void ReturnParticle(uint32_t index);
    uint32_t GetFreeCount() const { return static_cast<uint32_t>(m_Free.size()); }
    Particle& GetParticle(uint32_t index) { return m_Pool[index]; }
    // Runs the command of an emitter event: the event data at its offset
    // (null when the offset lies outside the block), its value, the system.
    typedef void (*EventCallback)(const uint8_t* data, uint32_t value, ParticleSystem* system);
    static void SetEventCallback(EventCallback callback);
    static EventCallback GetEventCallback();

    Z_Vector m_Position;
    Z_Vector m_PrevPosition;
    // Orientation turned by the spin: what the emitters follow.
    Z_Quaternion m_Rotation = Z_Quaternion::FromWXYZ(1, 0, 0, 0);
    Z_Vector m_Velocity;  // from the position change of the last update
    float m_Scale = 1.0f;
    float m_TimeScale = 1.0f;
    float m_FrameStep = 0.0f;  // the current update step, seconds, time scale included
    // Set by whoever loads the template (the game's effect table): a system
    // above a manager's detail level is not spawned; a detail-releasable one
    // is released when the level drops below its own; optional ones are
    // refused while the manager allows none.
    int32_t m_DetailLevel = 0;
    bool m_DetailReleasable = false;
    bool m_Optional = false;
    bool m_AlphaEnabled = true;
    bool m_AlwaysUpdate = false;
    bool m_Visible = false;
    // The owner's variable that holds this system; the manager clears it
    // when it takes the system back.
    ParticleSystem** m_OwnerSlot = nullptr;

    Z_String m_Name;
    Z_Quaternion m_Orientation;
    float m_SpinSpeed = 0.0f;
    Z_Vector m_SpinAxis{0.0f, 0.0f, 1.0f};
    float m_CullRadius = 1.0f;
    Z_Vector m_CullOffset{0.0f, 0.0f, 0.0f};
    std::vector<ParticleEmitter> m_Primary;
    std::vector<ParticleEmitter> m_Secondary;
    std::vector<ParticleType> m_Types;
    std::vector<uint8_t> m_EventData;
    bool m_Finite = true;
    uint32_t m_UseCount = 0;

private:
    void CollectParticles(const ParticleEmitter& emitter, const Z_Vector& eye);
    // Takes this system's particles out of the frame's draw list, before its
    // pool is emptied or rebuilt.
    void DropFromDrawList();
    void DrawDebug() const;

    uint32_t m_Capacity = 32;
    std::vector<Particle> m_Pool;
    std::vector<uint32_t> m_Free;

    std::vector<ParticleEmitter> m_Live;
    std::vector<ParticleEmitter> m_Pending;
    bool m_Started = false;
    bool m_Dying = false;
    bool m_Empty = true;
    bool m_Fresh = false;  // started and not yet updated
    uint32_t m_Time = 0, m_PrevTime = 0;
    float m_SpinAngle = 0.0f;
    Z_Matrix m_Matrix;
    Z_Matrix m_InverseMatrix;
    float m_Alpha = 1.0f;
    Z_Vector m_CullCentre;
    Z_BoundBox m_Bounds;
};

// The particles collected by the system updates of this frame, drawn and
// emptied by the draw pass.
std::vector<Particle*>& ParticleDrawList();
