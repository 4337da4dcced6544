// Model descriptors of any content are read or refused, never crash; a file
// that loads has every record it indexes within bounds.
#include "models/ModelDescriptor.h"

#include "z_standard/fuzz/FuzzAllocationBudget.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    // The first byte chooses whether the optional tables are parsed.
    const uint32_t optional = bytes[0] & 1u;
    FuzzAllocationBudget budget(size, 4, 1u << 20);
    ModelDescriptor d;
    if (!d.LoadFromMemory(bytes + 1, static_cast<uint32_t>(size - 1), optional)) {
        if (d.GetStateCount() != 0 || d.GetChildCount() != 0 || d.GetAttachmentPoints().IsLoaded())
            __builtin_trap();
        return 0;
    }
    uint32_t check = 0;
    for (uint32_t s = 0; s < d.GetStateCount(); ++s) {
        const AnimationState* state = d.GetState(s);
        for (uint32_t e = 0; e < state->GetEntryCount(); ++e) {
            const AnimationEntry* entry = d.GetAnimationEntry(s, e);
            for (uint32_t i = 0; i < entry->GetEventCount(); ++i) {
                const uint32_t index = entry->GetEventIndex(i);
                const uint8_t* command = d.GetEventCommand(index);
                if (!command)
                    __builtin_trap();
                // Touch the whole record: it must lie inside the block.
                for (uint32_t b = 0; b < d.GetEvent(index)->GetCommandSize(); ++b)
                    check += command[b];
                check += entry->IsChildShown(i) + entry->IsEffectShown(i);
            }
        }
    }
    for (uint32_t v = 0; v < d.GetVariantMapLength(); ++v) {
        const int32_t mapped = d.GetVariantMapValue(v);
        if (mapped >= 0 && !d.GetVariant(static_cast<uint32_t>(mapped)))
            __builtin_trap();
    }
    const AttachmentPointTable& points = d.GetAttachmentPoints();
    for (uint32_t g = 0; g < points.GetGroupCount(); ++g) {
        for (uint32_t i = 0; i < points.GetCount(g); ++i)
            check += points.Get(g, i).Place(nullptr, 0).m_Centre.x > 0.0f;
    }
    (void)check;
    return 0;
}
