// A particle emitter: where, when and how fast a particle system gives off
// particles. The record part (the file's fixed block, names, path, events,
// start delay and placement options) is read from a particle-system file.
#pragma once

#include <cstdint>
#include <vector>

#include "models/ParticleFormat.h"
#include "z_standard/Z_String.h"
#include "z_standard/Z_Vector.h"

class Z_File;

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
};
