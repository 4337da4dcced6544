// ModelDescriptor: the top file of every model, and the shared read-only data
// object built from it.
//
// It names the skeleton's animation data and, per model variant, the mesh
// and auxiliary files; holds the animation states with their entries, events
// and markers, the child models and particle effects attached to the model,
// the attachment points, the texture sets and the command block that
// animation events run.
//
// File (little-endian), read strictly in this order: u32 version (300, 301,
// 302), u32 animation group id, string name, u32 string-table size N and N
// bytes, u32 id-list length M and M u32, the header (12 u32 for 300, 13 for
// 301 and 302: state count, animation-data name count, variant count,
// texture-set count, child count, reserved, effect count, reserved, command
// block size, variant-map length, marker count, event count, child group
// count), animation-data names, variants (mesh and auxiliary names), states,
// children, effects (302 only), the attachment-point table, the variant map,
// markers, events, the command block (only when there are events) and the
// texture sets {u32 version 100, u32 id count, u32 name count, ids, names}.
//
// Beyond the format, a descriptor is refused when an entry lists an event
// that does not exist, an event's command lies outside the command block, or
// the variant map names a variant that does not exist, or it lists more than
// kDescriptorMaxListLength animation-data names, variants or texture sets.
#pragma once

#include <cstdint>
#include <vector>

#include "models/AnimationEvent.h"
#include "models/AnimationState.h"
#include "models/AttachmentPoint.h"
#include "models/ChildAttachment.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_String.h"
#include "z_standard/Z_StringArray.h"

class ModelVariant
{
public:
    const Z_String& GetMeshName() const { return meshName; }
    const Z_String& GetAuxName() const { return auxName; }
    bool HasAuxData() const { return !auxName.IsEmpty(); }
    void Assign(const ModelVariant& other)
    {
        meshName = other.meshName;
        auxName = other.auxName;
    }

    Z_String meshName;
    Z_String auxName;
};

class TextureSet
{
public:
    int Read(Z_File& file);
    uint32_t GetIdCount() const { return static_cast<uint32_t>(ids.size()); }
    uint32_t GetNameCount() const { return static_cast<uint32_t>(names.size()); }
    const Z_String* GetName(uint32_t i) const { return i < names.size() ? &names[i] : nullptr; }
    uint32_t GetId(uint32_t i) const { return i < ids.size() ? ids[i] : 0xFFFFFFFFu; }

    uint32_t version = 100;
    std::vector<uint32_t> ids;
    std::vector<Z_String> names;
};

// Loads the particle-system template of an effect file (relative to the
// current directory); returns its handle, 0 when it did not load. Installed
// by the particle system; without it every effect stays without a template.
typedef uint32_t (*ModelEffectLoader)(const Z_String& name);
void ModelSetEffectLoader(ModelEffectLoader loader);

class ModelDescriptor
{
public:
    // The header words, in file order.
    enum HeaderWord : uint32_t {
        kStateCount = 0,
        kAnimationDataCount,
        kVariantCount,
        kTextureSetCount,
        kChildCount,
        kReserved1,
        kEffectCount,
        kReserved2,
        kCommandBlockSize,
        kVariantMapLength,
        kMarkerCount,
        kEventCount,
        kChildGroupCount,
        kHeaderWordCount
    };

    ModelDescriptor() = default;
    ModelDescriptor(const ModelDescriptor&) = delete;
    ModelDescriptor& operator=(const ModelDescriptor&) = delete;

    // Clears, then reads the file: parsed from the caller's buffer when it is
    // given and the file fits, else from a block of its own (disk first,
    // then the mounted archives; larger than kModelFileMaxBytes is refused).
    // On success the name becomes the file name; 1, or 0 with the descriptor
    // cleared.
    int Load(const Z_String& name, void* buffer, uint32_t capacity, uint32_t loadOptionalTables);
    // The same, opened only in the given archive (only on disk when empty);
    // the file is closed before the name is stored and a failed close fails.
    int LoadFromArchive(const Z_String& name, Z_MountHandle archive, void* buffer, uint32_t capacity,
                        uint32_t loadOptionalTables);
    int LoadFromMemory(const void* data, uint32_t size, uint32_t loadOptionalTables);
    // Reads the version word and the rest of that version; 1 or 0.
    int Read(Z_File& file, uint32_t loadOptionalTables);
    // Frees every list and zeroes the header words; the animation group id,
    // the name and the file name keep their values.
    void Clear();

    uint32_t GetVersion() const { return version; }
    const Z_String& GetFileName() const { return fileName; }
    const Z_String& GetName() const { return name; }
    uint32_t GetAnimationGroup() const { return animationGroup; }
    uint32_t GetHeaderWord(uint32_t i) const { return i < kHeaderWordCount ? header[i] : 0; }
    uint32_t GetStateCount() const { return static_cast<uint32_t>(states.size()); }
    uint32_t GetVariantCount() const { return static_cast<uint32_t>(variants.size()); }
    uint32_t GetChildCount() const { return static_cast<uint32_t>(children.size()); }
    // Versions 300 and 301 report none, whatever their header holds.
    uint32_t GetEffectCount() const { return static_cast<uint32_t>(effects.size()); }
    uint32_t GetMarkerCount() const { return static_cast<uint32_t>(markers.size()); }
    uint32_t GetEventCount() const { return static_cast<uint32_t>(events.size()); }
    uint32_t GetTextureSetCount() const { return static_cast<uint32_t>(textureSets.size()); }
    uint32_t GetChildGroupCount() const { return header[kChildGroupCount]; }
    // The first animation-data name, or null when the model has no skeleton.
    const Z_String* GetAnimationDataName() const { return animationData.empty() ? nullptr : &animationData[0]; }
    const AnimationState* GetState(uint32_t i) const { return i < states.size() ? &states[i] : nullptr; }
    // Null when there are no states or the state has no entries (or either
    // index is out of range).
    const AnimationEntry* GetAnimationEntry(uint32_t state, uint32_t entry) const;
    const ModelVariant* GetVariant(uint32_t i) const { return i < variants.size() ? &variants[i] : nullptr; }
    // The variants-array index of a model variant, -1 for none or out of range.
    int32_t GetVariantMapValue(uint32_t modelVariant) const;
    uint32_t GetVariantMapLength() const { return static_cast<uint32_t>(variantMap.size()); }
    const TextureSet* GetTextureSet(uint32_t i) const { return i < textureSets.size() ? &textureSets[i] : nullptr; }
    const ChildAttachment* GetChild(uint32_t i) const { return i < children.size() ? &children[i] : nullptr; }
    const EffectAttachment* GetEffect(uint32_t i) const { return i < effects.size() ? &effects[i] : nullptr; }
    uint32_t GetEffectTemplate(uint32_t i) const { return i < effectTemplates.size() ? effectTemplates[i] : 0; }
    const AnimationMarker* GetMarker(uint32_t i) const { return i < markers.size() ? &markers[i] : nullptr; }
    const AnimationEvent* GetEvent(uint32_t i) const { return i < events.size() ? &events[i] : nullptr; }
    // The command record of an event (its size is the event's command size);
    // null for an event out of range.
    const uint8_t* GetEventCommand(uint32_t event) const;
    const std::vector<uint8_t>& GetCommandBlock() const { return commandBlock; }
    const AttachmentPointTable& GetAttachmentPoints() const { return points; }
    int AddAttachmentPoint(uint32_t group, const AttachmentPoint& point) { return points.AddPoint(group, point); }
    const Z_StringArray& GetStringTable() const { return stringTable; }
    const std::vector<uint32_t>& GetIdList() const { return idList; }

private:
    int Open(const Z_String& name, void* buffer, uint32_t capacity, uint32_t loadOptionalTables, bool inArchive,
             Z_MountHandle archive);
    int ReadBody(Z_File& file, uint32_t loadOptionalTables);
    bool Validate() const;
    void LoadEffectTemplates();

    uint32_t version = 0;
    Z_String fileName;
    Z_StringArray stringTable;
    std::vector<uint32_t> idList;
    uint32_t animationGroup = 0xFFFFFFFFu;
    Z_String name;
    uint32_t header[kHeaderWordCount] = {};
    std::vector<AnimationState> states;
    std::vector<Z_String> animationData;
    std::vector<ModelVariant> variants;
    std::vector<TextureSet> textureSets;
    std::vector<ChildAttachment> children;
    std::vector<EffectAttachment> effects;
    std::vector<uint32_t> effectTemplates;
    AttachmentPointTable points;
    std::vector<uint8_t> commandBlock;
    std::vector<int32_t> variantMap;
    std::vector<AnimationMarker> markers;
    std::vector<AnimationEvent> events;
};
