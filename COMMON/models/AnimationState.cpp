/*
 * Reads animation states with their entries and picks an entry by weight. AnimationState::Read
 * takes the fixed header, then lets each entry read itself in file order, as records vary in
 * length. A failure returns at once and leaves what was read so far, so the object counts only
 * after a result of 1.
 */
#include "models/AnimationState.h"

#include "models/Z_ModelBytes.h"
#include "models/Z_ModelFormats.h"
#include "z_standard/Z_File.h"

using namespace ModelFormat;

void AnimationEntry::Reset()
{
    version = reserved1 = skeletonAnimation = reserved2 = meshAnimation = 0xFFFFFFFFu;
    events = {};
    markers = {};
    childSet.Free();
    effectSet.Free();
    reservedSet1.Free();
    reservedSet2.Free();
    weight = 0;
}

int AnimationEntry::Read(Z_File& file)
{
    Reset();
    uint32_t head[6];
    if (!ModelReadU32s(file, head, 6) || head[0] != kAnimationEntryVersion)
        return 0;
    version = head[0];
    reserved1 = head[1];
    skeletonAnimation = head[2];
    reserved2 = head[3];
    meshAnimation = head[4];
    weight = head[5];
    uint32_t count = 0;
    if (!ModelReadU32(file, count) || !ModelReadArray(file, events, count))
        return 0;
    if (!ModelReadU32(file, count) || !ModelReadArray(file, markers, count))
        return 0;
    return ModelReadOptionalBits(file, childSet) && ModelReadOptionalBits(file, effectSet) &&
           ModelReadOptionalBits(file, reservedSet1) && ModelReadOptionalBits(file, reservedSet2);
}

int AnimationState::Read(Z_File& file)
{
    Reset();
    uint32_t head[6];
    if (!ModelReadU32s(file, head, 6) || head[0] != kAnimationStateVersion)
        return 0;
    version = head[0];
    value1 = head[1];
    value2 = head[2];
    totalWeight = head[3];
    flags = head[5];
    const uint32_t count = head[4];
    // Bounds the count by the bytes left before resize allocates that many entries.
    if (!ModelCountFits(file, count, kAnimationEntryMinBytes))
        return 0;
    entries.resize(count);
    for (AnimationEntry& e : entries) {
        if (!e.Read(file))
            return 0;
    }
    return 1;
}

uint32_t AnimationState::ChooseEntry(uint32_t r) const
{
    uint64_t sum = 0;
    for (uint32_t i = 0; i < entries.size(); ++i) {
        // The sum is 64-bit so that large 32-bit weights cannot wrap it. With weights 2 and 3, a
        // draw of 2 gives entry 0 and a draw of 3 gives entry 1.
        sum += entries[i].weight;
        if (sum >= r)
            return i;
    }
    // A draw above the sum falls to the last entry. An empty state gives 0, for which GetEntry
    // returns null.
    return entries.empty() ? 0 : static_cast<uint32_t>(entries.size() - 1);
}
