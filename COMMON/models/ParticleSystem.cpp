#include "models/ParticleSystem.h"

#include "models/Z_ModelBytes.h"
#include "z_standard/Z_File.h"

#include <new>

using namespace ParticleFormat;

ParticleSystem::ParticleSystem()
{
    m_Orientation = Z_Quaternion::FromWXYZ(1.0f, 0.0f, 0.0f, 0.0f);
    SetCapacity(32);
}

void ParticleSystem::SetCapacity(uint32_t capacity)
{
    m_Capacity = capacity == 0 ? 1 : capacity;
    m_Pool.assign(m_Capacity, Particle());
    m_Free.resize(m_Capacity);
    // Taken from the back: particle 0 goes first.
    for (uint32_t i = 0; i < m_Capacity; ++i)
        m_Free[i] = m_Capacity - 1 - i;
}

int32_t ParticleSystem::TakeParticle()
{
    if (m_Free.empty())
        return -1;
    const uint32_t index = m_Free.back();
    m_Free.pop_back();
    m_Pool[index] = Particle();
    return static_cast<int32_t>(index);
}

void ParticleSystem::ReturnParticle(uint32_t index)
{
    if (index < m_Pool.size())
        m_Free.push_back(index);
}

namespace {
ParticleSystem::EventCallback sEventCallback = nullptr;
}

void ParticleSystem::SetEventCallback(EventCallback callback)
{
    sEventCallback = callback;
}

ParticleSystem::EventCallback ParticleSystem::GetEventCallback()
{
    return sEventCallback;
}

namespace {

void AddPrefix(Z_String& name, const Z_String& prefix)
{
    Z_String result = prefix;
    result += name;
    name = result;
}

bool ReadEmitters(Z_File& file, uint32_t version, bool primary, std::vector<ParticleEmitter>& out)
{
    uint32_t count = 0;
    if (!ModelReadU32(file, count) || !ModelCountFits(file, count, kEmitterMinBytes))
        return false;
    out.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        out.emplace_back();
        out.back().m_Primary = primary;
        if (!out.back().Read(file, version))
            return false;
    }
    return true;
}

}  // namespace

bool ParticleSystem::Load(Z_File& file, bool prefix)
{
    uint32_t version = 0, magic = 0;
    if (!ModelReadU32(file, version) || !ModelReadU32(file, magic) || magic != kMagic || version < kMinVersion)
        return false;
    try {
        return Read(file, version, prefix);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool ParticleSystem::LoadFromMemory(const uint8_t* bytes, uint32_t size, bool prefix)
{
    if (size > kScratchBytes)
        return false;
    Z_File file;
    if (!file.OpenBlock(bytes, size))
        return false;
    const bool ok = Load(file, prefix);
    file.Close();
    return ok;
}

bool ParticleSystem::Read(Z_File& file, uint32_t version, bool prefix)
{
    if (version < kNoOrientationVersion) {
        float angle = 0.0f;
        Z_Vector axis;
        if (!ModelReadF32(file, angle) || !ModelReadVector(file, axis))
            return false;
        m_Orientation.SetAxisAngleDegrees(axis, angle);
    }
    uint32_t capacity = 0;
    if (!ModelReadF32(file, m_SpinSpeed) || !ModelReadVector(file, m_SpinAxis) || !ModelReadU32(file, capacity) ||
        !ModelReadF32(file, m_CullRadius) || !ModelReadVector(file, m_CullCentre))
        return false;
    if (capacity > kMaxCapacity)
        return false;
    SetCapacity(capacity);

    if (!ReadEmitters(file, version, true, m_Primary) || !ReadEmitters(file, version, false, m_Secondary))
        return false;
    uint32_t types = 0;
    if (!ModelReadU32(file, types) || !ModelCountFits(file, types, kTypeMinBytes))
        return false;
    m_Types.reserve(types);
    for (uint32_t i = 0; i < types; ++i) {
        m_Types.emplace_back();
        if (!m_Types.back().Read(file, version))
            return false;
    }

    if (prefix) {
        Z_String front = m_Name;
        front += "_";
        for (auto* list : {&m_Primary, &m_Secondary})
            for (ParticleEmitter& emitter : *list) {
                AddPrefix(emitter.m_Name, front);
                AddPrefix(emitter.m_TypeName, front);
            }
        for (ParticleType& type : m_Types) {
            AddPrefix(type.m_Name, front);
            for (ParticleLink& link : type.m_TransformLinks)
                AddPrefix(link.name, front);
            for (ParticleLink& link : type.m_SpawnLinks)
                AddPrefix(link.name, front);
        }
    }
    ResolveLinks();

    if (version >= kEventsVersion) {
        uint32_t n = 0;
        if (!ModelReadU32(file, n) || !ModelReadArray(file, m_EventData, n))
            return false;
    }
    m_Finite = ComputeFinite();
    return true;
}

int32_t ParticleSystem::FindType(const Z_String& name) const
{
    for (size_t i = 0; i < m_Types.size(); ++i)
        if (m_Types[i].m_Name == name)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t ParticleSystem::FindSecondary(const Z_String& name) const
{
    for (size_t i = 0; i < m_Secondary.size(); ++i)
        if (m_Secondary[i].m_Name == name)
            return static_cast<int32_t>(i);
    return -1;
}

void ParticleSystem::ResolveLinks()
{
    for (auto* list : {&m_Primary, &m_Secondary})
        for (ParticleEmitter& emitter : *list)
            emitter.m_Type = FindType(emitter.m_TypeName);
    for (ParticleType& type : m_Types) {
        for (ParticleLink& link : type.m_TransformLinks)
            link.target = FindType(link.name);
        for (ParticleLink& link : type.m_SpawnLinks)
            link.target = FindSecondary(link.name);
    }
}

bool ParticleSystem::ComputeFinite() const
{
    for (auto* list : {&m_Primary, &m_Secondary})
        for (const ParticleEmitter& emitter : *list)
            if (emitter.m_Block.emissionMode != ParticleEmitter::kTimed &&
                emitter.m_Block.emissionMode != ParticleEmitter::kBurst)
                return false;
    return true;
}
