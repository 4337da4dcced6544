// Reading the emitter and particle-type records of a particle-system file.
// Every count is checked against the bytes that remain before anything is
// sized from it, and every float is made finite and bounded.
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
    // Emptied before the presence test, so a string left from an earlier read does not survive
    // when the file holds none.
    out = Z_String();
    return present == 0 || ModelReadString(file, out);
}

// Reads a counted list of key and name pairs in place of whatever links held. The target is not
// read here; ParticleSystem::ResolveLinks looks it up from the name later. On failure the list may
// be left partly filled.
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

// Takes the fields strictly in file order. Each later group is read only when version reaches its
// constant; for an older file no bytes are consumed and the members keep the values they had. When
// it returns false, some members may already have changed.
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
    // std::clamp lets a NaN through because both of its comparisons are false. The negated test
    // below is what catches it, so it must not be rewritten as rate < kMinRate.
    block.rate = std::clamp(block.rate, kMinRate, kMaxRate);
    if (!(block.rate >= kMinRate))  // not a number
        block.rate = kMinRate;
    // Derived from the bounded rate and replaces whatever interval the file held: a final rate of
    // 20 gives 0.05.
    block.interval = 1.0f / block.rate;
    // No emitter can hold more particles than the largest pool.
    block.limit = std::min(block.limit, kMaxCapacity);
    EmitterBlock& b = block;
    // The floats are passed by address and corrected in place, so a float added to the block needs
    // its own entry here. The rate and interval are left out because they were settled above.
    Sanitize({&b.baseAngle,    &b.baseAxis[0],    &b.baseAxis[1],    &b.baseAxis[2],      &b.spinSpeed,
              &b.spinAxis[0],  &b.spinAxis[1],    &b.spinAxis[2],    &b.duration,         &b.speed,
              &b.yaw,          &b.pitch,          &b.pause,          &b.accumulatorLimit, &b.speedVariation,
              &b.yawVariation, &b.pitchVariation, &b.pauseVariation, &b.size[0],          &b.size[1],
              &b.size[2],      &b.radius,         &b.height,         &b.pathSpeed,        &b.orbitRadius,
              &b.orbitSpeed,   &b.orbitAxis[0],   &b.orbitAxis[1],   &b.orbitAxis[2]});
    for (Z_Vector& point : m_Path)
        Sanitize({&point.x, &point.y, &point.z});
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
        for (ParticleEvent& event : m_Events)
            event.time = Sanitized(event.time);
    }
    if (version >= kDelayVersion) {
        uint32_t sequential = 0;
        if (!ModelReadF32(file, m_StartDelay) || !ModelReadU32(file, sequential) ||
            !ModelReadF32(file, m_SequentialStep))
            return false;
        // Any non-zero word counts as true, so 1 and 2 load alike.
        m_Sequential = sequential != 0;
        Sanitize({&m_StartDelay, &m_SequentialStep});
    }
    // The version test has to stay on the left: it keeps older files from giving up a word that is
    // not there.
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

// Works like the emitter's reader, but the version tests run both ways: some fields exist only up
// to a version, others only from one. The order of the blocks is the file layout and cannot be
// rearranged.
bool ParticleType::Read(Z_File& file, uint32_t version)
{
    TypeBlock block;
    if (!ModelReadRaw(file, &block, sizeof(block)))
        return false;
    if (!ReadOptionalString(file, m_Name))
        return false;
    // Old files hold at most one link per list, transform first and then spawn, each behind a
    // presence word. They carry no key, so link.key keeps its default.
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
    // The string is read only to move the file position past it.
    if (version <= kDiscardedNameLastVersion) {
        Z_String discarded;
        if (!ReadOptionalString(file, discarded))
            return false;
    }
    if (!ReadOptionalString(file, m_UVAnimationName))
        return false;
    // A mode outside its range is pulled to the nearest end instead of failing the load.
    // CycleSearch in the particle system later reads endAction as unsigned, so a negative value
    // must not get through: -1 becomes 0 here.
    block.collisionMode = std::clamp(block.collisionMode, 0, kMaxCollisionMode);
    block.facingMode = std::clamp(block.facingMode, 0, kMaxFacingMode);
    block.endAction = std::clamp(block.endAction, 0, kMaxEndAction);
    TypeBlock& b = block;
    Sanitize({&b.startWidth, &b.startHeight, &b.endWidth, &b.endHeight, &b.life, &b.startWidthVariation,
              &b.startHeightVariation, &b.endWidthVariation, &b.endHeightVariation, &b.lifeVariation,
              &b.acceleration[0], &b.acceleration[1], &b.acceleration[2], &b.alphaHold, &b.bounce, &b.spin,
              &b.spinVariation});
    m_Block = block;

    if (version >= kStopOnChangeVersion) {
        uint32_t stop = 0;
        if (!ModelReadU32(file, stop))
            return false;
        m_StopOnChange = stop != 0;
    }
    // Unlike the first block, this one is read straight into the member and then corrected there.
    if (version >= kDelayVersion) {
        if (!ModelReadRaw(file, &m_Block2, sizeof(m_Block2)))
            return false;
        TypeBlock2& b2 = m_Block2;
        Sanitize({&b2.attractionStart, &b2.attractionEnd, &b2.attractionStartVariation, &b2.attractionEndVariation,
                  &b2.attractionHold});
    }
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
