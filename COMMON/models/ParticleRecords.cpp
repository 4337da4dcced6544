// Reading the emitter and particle-type records of a particle-system file.
// Every count is checked against the bytes that remain before anything is
// sized from it.
#include "models/ParticleEmitter.h"
#include "models/ParticleType.h"
#include "models/Z_ModelBytes.h"
#include "z_standard/Z_File.h"

#include <algorithm>

using namespace ParticleFormat;

namespace {

// A u32 presence word, then (when not 0) a string; absent leaves it empty.
bool ReadOptionalString(Z_File& file, Z_String& out)
{
    uint32_t present = 0;
    if (!ModelReadU32(file, present))
        return false;
    out = Z_String();
    return present == 0 || ModelReadString(file, out);
}

bool ReadLinks(Z_File& file, std::vector<ParticleLink>& links)
{
    uint32_t count = 0;
    if (!ModelReadU32(file, count) || !ModelCountFits(file, count, kLinkMinBytes))
        return false;
    links.resize(count);
    for (ParticleLink& link : links)
        if (!ModelReadU32(file, link.key) || !ModelReadString(file, link.name))
            return false;
    return true;
}

}  // namespace

bool ParticleEmitter::Read(Z_File& file, uint32_t version)
{
    // The fixed block is applied only once the names and the path are in.
    EmitterBlock block;
    if (!ModelReadRaw(file, &block, sizeof(block)))
        return false;
    if (!ReadOptionalString(file, m_Name) || !ReadOptionalString(file, m_TypeName))
        return false;
    uint32_t points = 0;
    if (!ModelReadU32(file, points) || !ModelReadArray(file, m_Path, points))
        return false;
    block.rate = std::clamp(block.rate, kMinRate, kMaxRate);
    if (!(block.rate >= kMinRate))  // not a number
        block.rate = kMinRate;
    block.interval = 1.0f / block.rate;
    m_Block = block;

    if (version >= kEventsVersion) {
        uint32_t count = 0;
        if (!ModelReadU32(file, count) || !ModelCountFits(file, count, kEventMinBytes))
            return false;
        m_Events.resize(count);
        for (ParticleEvent& event : m_Events)
            if (!ModelReadF32(file, event.time) || !ModelReadU32(file, event.dataOffset) ||
                !ModelReadU32(file, event.value) || !ModelReadString(file, event.name))
                return false;
    }
    if (version >= kDelayVersion) {
        uint32_t sequential = 0;
        if (!ModelReadF32(file, m_StartDelay) || !ModelReadU32(file, sequential) ||
            !ModelReadF32(file, m_SequentialStep))
            return false;
        m_Sequential = sequential != 0;
    }
    if (version >= kDirectionModeVersion && !ModelReadU32(file, m_DirectionMode))
        return false;
    if (version >= kFlatShapeVersion) {
        uint32_t flat = 0;
        if (!ModelReadU32(file, flat))
            return false;
        m_FlatShape = flat != 0;
    }
    return true;
}

bool ParticleType::Read(Z_File& file, uint32_t version)
{
    TypeBlock block;
    if (!ModelReadRaw(file, &block, sizeof(block)))
        return false;
    if (!ReadOptionalString(file, m_Name))
        return false;
    if (version <= kOldLinksLastVersion) {
        for (std::vector<ParticleLink>* list : {&m_TransformLinks, &m_SpawnLinks}) {
            ParticleLink link;
            uint32_t present = 0;
            if (!ModelReadU32(file, present))
                return false;
            if (present != 0) {
                if (!ModelReadString(file, link.name))
                    return false;
                list->push_back(link);
            }
        }
    }
    if (version <= kDiscardedNameLastVersion) {
        Z_String discarded;
        if (!ReadOptionalString(file, discarded))
            return false;
    }
    if (!ReadOptionalString(file, m_UVAnimationName))
        return false;
    block.collisionMode = std::clamp(block.collisionMode, 0, kMaxCollisionMode);
    block.facingMode = std::clamp(block.facingMode, 0, kMaxFacingMode);
    block.endAction = std::clamp(block.endAction, 0, kMaxEndAction);
    m_Block = block;

    if (version >= kStopOnChangeVersion) {
        uint32_t stop = 0;
        if (!ModelReadU32(file, stop))
            return false;
        m_StopOnChange = stop != 0;
    }
    if (version >= kDelayVersion && !ModelReadRaw(file, &m_Block2, sizeof(m_Block2)))
        return false;
    if (version >= kLinkListsVersion) {
        uint32_t newRotation = 1;
        if (!ModelReadU32(file, newRotation))
            return false;
        m_NewRotationOnChange = newRotation != 0;
        if (!ReadLinks(file, m_TransformLinks) || !ReadLinks(file, m_SpawnLinks))
            return false;
    }
    return true;
}
