// Animation states and their entries, as a model descriptor holds them.
//
// An AnimationState is what game code asks a model to play; it holds one or
// more AnimationEntry records, the concrete variants of the state, of which
// the model plays one (at random by weight when flag bit 1 is set). An entry
// binds a skeleton clip and a mesh animation, says which child models and
// effects are shown while it plays, and lists its events and markers.
//
// Records (little-endian): state: u32 version 100, u32 value 1, u32 value 2,
// u32 total weight, u32 entry count, u32 flags, the entries. Entry: u32
// version 100, u32 reserved, u32 skeleton clip, u32 reserved, u32 mesh
// animation, u32 weight, u32 event count and the event indices, u32 marker
// count and the marker indices, then four optional bit sets (child, effect,
// two reserved), each a u32 presence word and, when it is not 0, the set.
#pragma once

#include <cstdint>
#include <vector>

#include "z_standard/Z_BitArray.h"

class Z_File;

class AnimationEntry
{
public:
    int Read(Z_File& file);
    // Back to the defaults, the bit sets emptied.
    void Reset();

    uint32_t GetSkeletonAnimation() const { return skeletonAnimation; }
    uint32_t GetMeshAnimation() const { return meshAnimation; }
    uint32_t GetWeight() const { return weight; }
    uint32_t GetEventCount() const { return static_cast<uint32_t>(events.size()); }
    uint32_t GetEventIndex(uint32_t i) const { return events[i]; }
    uint32_t GetMarkerCount() const { return static_cast<uint32_t>(markers.size()); }
    uint32_t GetMarkerIndex(uint32_t i) const { return markers[i]; }
    bool IsChildShown(uint32_t child) const { return childSet.IsSet(child); }
    bool IsEffectShown(uint32_t effect) const { return effectSet.IsSet(effect); }
    void CopyChildSet(Z_BitArray& out) const { out = childSet; }
    void CopyEffectSet(Z_BitArray& out) const { out = effectSet; }

    uint32_t version = 0xFFFFFFFFu;
    uint32_t reserved1 = 0xFFFFFFFFu;
    uint32_t skeletonAnimation = 0xFFFFFFFFu;
    uint32_t reserved2 = 0xFFFFFFFFu;
    uint32_t meshAnimation = 0xFFFFFFFFu;
    std::vector<uint32_t> events;
    std::vector<uint32_t> markers;
    Z_BitArray childSet;
    Z_BitArray effectSet;
    Z_BitArray reservedSet1;
    Z_BitArray reservedSet2;
    uint32_t weight = 0;
};

class AnimationState
{
public:
    enum : uint32_t { kLoop = 1, kRandomEntry = 2 };

    // Reads the state and its entries.
    int Read(Z_File& file);
    void Reset() { *this = AnimationState(); }

    uint32_t GetEntryCount() const { return static_cast<uint32_t>(entries.size()); }
    const AnimationEntry* GetEntry(uint32_t i) const { return i < entries.size() ? &entries[i] : nullptr; }
    bool Loops() const { return (flags & kLoop) != 0; }
    // The entry a draw r (0 .. total weight - 1) chooses: the first at which
    // the running sum of the weights is at least r. A state with one entry
    // always gives it.
    uint32_t ChooseEntry(uint32_t r) const;

    uint32_t version = 0xFFFFFFFFu;
    uint32_t value1 = 0xFFFFFFFFu;
    uint32_t value2 = 0xFFFFFFFFu;
    uint32_t flags = 0;
    uint32_t totalWeight = 0;
    std::vector<AnimationEntry> entries;
};
