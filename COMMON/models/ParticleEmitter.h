// A particle emitter: where, when and how fast a particle system gives off
// particles. The record part (the file's fixed block, names, path, events,
// start delay and placement options) is read from a particle-system file.
#pragma once

#include <cstdint>
#include <vector>

#include "models/ParticleFormat.h"
#include "z_standard/Z_Quaternion.h"
#include "z_standard/Z_String.h"
#include "z_standard/Z_Vector.h"

class Z_File;
class ParticleSystem;
struct Particle;

struct PathSegment {
    Z_Vector point;
    Z_Vector direction;  // unit, towards the next point; zero on the last point of an open path
    uint32_t index = 0;
    float distance = 0.0f;  // from the path start
};

// A timed event of an emitter: at the given emitter age the event callback
// runs the command found at the data offset of the system's event data.
struct ParticleEvent {
    float time = 0.0f;
    uint32_t dataOffset = 0;
    uint32_t value = 0;
    Z_String name;
    bool fired = false;
};

class ParticleEmitter
{
public:
    enum Shape : uint32_t { kPoint = 0, kLine, kBox, kCylinder, kSphere, kRectangle, kDisc };
    enum EmissionMode : uint32_t { kContinuous = 0, kTimed, kPulsed, kBurst, kKeepFull };
    enum PathMode : uint32_t { kPathStop = 0, kPathRunOn, kPathLoop, kPathPingPong };
    enum DirectionMode : uint32_t { kDirectionCone = 0, kDirectionInward, kDirectionOutward };

    // Reads one emitter record of the given file version. False on a short
    // read or a count that the file cannot hold; the emitter is then left
    // with whatever was read.
    bool Read(Z_File& file, uint32_t version);

    // --- Live emitter ----------------------------------------------------------------
    // Starts emitting (no effect when already emitting): clears the delay,
    // the sequential parameter and the spin, orbit and path state.
    void Start();
    void Stop() { m_Emitting = false; }
    // Returns every live particle to the owner's pool.
    void KillParticles();
    // One step of dt seconds.
    void Update(float dt);
    // Emits one particle born offset seconds before the end of this step.
    void Spawn(float offset);
    // For culled systems: a burst, or a timed emitter whose duration runs out
    // within dt, stops and answers true.
    bool FinishIfDone(float dt);
    void SetRate(float rate);
    // Builds the path segments from m_Path.
    void BuildPath();
    bool IsEmitting() const { return m_Emitting; }
    uint32_t GetLiveCount() const { return static_cast<uint32_t>(m_Live.size()); }
    const std::vector<uint32_t>& GetLive() const { return m_Live; }
    float GetAge() const { return m_Age; }
    float GetAccumulator() const { return m_Accumulator; }
    const Z_Vector& GetWorldPosition() const { return m_WorldPos; }
    const Z_Quaternion& GetRotation() const { return m_Rotation; }

    ParticleSystem* m_Owner = nullptr;
    Z_Vector m_OriginOffset;

    ParticleFormat::EmitterBlock m_Block;
    Z_String m_Name;
    Z_String m_TypeName;
    std::vector<Z_Vector> m_Path;
    std::vector<ParticleEvent> m_Events;
    float m_StartDelay = 0.0f;
    bool m_Sequential = false;
    float m_SequentialStep = 0.0f;
    uint32_t m_DirectionMode = kDirectionCone;
    bool m_FlatShape = false;
    bool m_Primary = true;
    // Index of the emitted particle type in the system's list; -1 emits
    // untyped particles.
    int32_t m_Type = -1;

private:
    struct Transform {
        Z_Vector position;
        Z_Quaternion rotation;
        Z_Vector pathVelocity;
        float distance = 0.0f;
        bool back = false;
        float spin = 0.0f;
        float orbit = 0.0f;
    };
    Transform ComputeTransform(float t) const;
    void FollowPath(Transform& out, float t) const;
    Z_Vector SpawnOffset(bool local);
    void ReleaseParticle(size_t liveIndex);

    std::vector<PathSegment> m_Segments;
    float m_PathLength = 0.0f;
    std::vector<uint32_t> m_Live;  // indices into the owner's pool
    bool m_Emitting = false;
    float m_DelayTimer = 0.0f;
    float m_Age = 0.0f;
    float m_Accumulator = 0.0f;
    float m_PauseTimer = 0.0f;
    bool m_InPause = false;
    float m_SequentialParam = 0.0f;
    float m_PathDistance = 0.0f;
    bool m_PathBack = false;
    float m_Spin = 0.0f;
    float m_Orbit = 0.0f;
    Z_Vector m_WorldPos;
    Z_Quaternion m_Rotation = Z_Quaternion::FromWXYZ(1, 0, 0, 0);
    Z_Vector m_PathVelocity;
    Z_Vector m_SystemVelocity;
};
