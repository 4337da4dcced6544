// A particle system: its header (orientation, spin, particle capacity and
// culling sphere), primary and secondary emitters, particle types and the
// event-data block that emitter events point into. Templates are read from
// particle-system files (ParticleTemplateCache.h).
#pragma once

#include <cstdint>
#include <vector>

#include "models/Particle.h"
#include "models/ParticleEmitter.h"
#include "models/ParticleType.h"
#include "z_standard/Z_Quaternion.h"
#include "z_standard/Z_String.h"
#include "z_standard/Z_Vector.h"

class Z_File;

class ParticleSystem
{
public:
    ParticleSystem();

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
    Z_Quaternion m_Rotation = Z_Quaternion::FromWXYZ(1, 0, 0, 0);
    Z_Vector m_Velocity;
    float m_Scale = 1.0f;
    float m_FrameStep = 0.0f;  // the current frame step, seconds, without the time scale

    Z_String m_Name;
    Z_Quaternion m_Orientation;
    float m_SpinSpeed = 0.0f;
    Z_Vector m_SpinAxis{0.0f, 0.0f, 1.0f};
    float m_CullRadius = 1.0f;
    Z_Vector m_CullCentre{0.0f, 0.0f, 0.0f};
    std::vector<ParticleEmitter> m_Primary;
    std::vector<ParticleEmitter> m_Secondary;
    std::vector<ParticleType> m_Types;
    std::vector<uint8_t> m_EventData;
    bool m_Finite = true;
    uint32_t m_UseCount = 0;

private:
    uint32_t m_Capacity = 32;
    std::vector<Particle> m_Pool;
    std::vector<uint32_t> m_Free;
};
