// Child-model and effect attachments of a model descriptor.
//
// A ChildAttachment names a child model's descriptor and how the child is
// bound to the parent (a rider, a weapon in a hand, a banner); an
// EffectAttachment names a particle-system file and where it sits. Both carry
// a variant set (the model variants in which they exist) and a group set
// (groups that game code shows and hides together). An empty set answers
// every test with "clear": an attachment without a variant set exists in no
// variant.
//
// Child record by version (little-endian; fields in this order): u32 version
// (100..103), string model name, 8 u32 binding words, u32 reserved, u32
// independent-playback flag (102, 103), u32 random stream selector (103),
// optional bit set: variants, optional bit set: groups (101 on), u32 n and n
// u32 group values (101 on). Effect record (version 100): u32 version, string
// file name, u32 reserved, u32 binding kind, u32 bone, u32 reserved, optional
// bit sets: variants and groups, u32 n and n u32 values.
#pragma once

#include <cstdint>
#include <vector>

#include "z_standard/Z_BitArray.h"
#include "z_standard/Z_String.h"

class Z_File;

class ChildAttachment
{
public:
    // The binding words, in file order.
    enum BindingWord : uint32_t {
        kReserved0 = 0,
        kParentKind = 1,  // 1: the child hangs on a bone of the parent
        kParentBone = 2,
        kReserved3 = 3,
        kChildKind = 4,  // 1: the child's bone is placed on the attachment place
        kChildBone = 5,
        kInitialState = 6,  // -1: none
        kReserved7 = 7,
    };

    ChildAttachment() = default;
    ChildAttachment(const ChildAttachment& other) { *this = other; }
    ChildAttachment& operator=(const ChildAttachment& other);

    // Resets (version -1), reads the version and the fields it carries.
    int Read(Z_File& file);
    void Reset();

    const Z_String& GetModelName() const { return modelName; }
    uint32_t GetBindingWord(uint32_t i) const { return i < 8 ? binding[i] : 0xFFFFFFFFu; }
    uint32_t GetInitialState() const { return binding[kInitialState]; }
    uint32_t IsIndependent() const { return independent; }
    uint32_t GetRandomStream() const { return randomStream; }
    bool InVariant(uint32_t variant) const { return variants.IsSet(variant); }
    bool InGroup(uint32_t group) const { return groups.IsSet(group); }

    uint32_t version = 103;
    Z_String modelName;
    uint32_t binding[8] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                           0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    uint32_t reserved = 0;
    Z_BitArray variants;
    Z_BitArray groups;
    std::vector<uint32_t> groupValues;
    uint32_t independent = 0;
    uint32_t randomStream = 0;
};

class EffectAttachment
{
public:
    EffectAttachment() = default;
    EffectAttachment(const EffectAttachment& other) { *this = other; }
    EffectAttachment& operator=(const EffectAttachment& other);

    int Read(Z_File& file);
    void Reset();

    const Z_String& GetFileName() const { return fileName; }
    uint32_t GetBindingKind() const { return kind; }
    uint32_t GetBone() const { return bone; }
    bool InVariant(uint32_t variant) const { return variants.IsSet(variant); }
    bool InGroup(uint32_t group) const { return groups.IsSet(group); }

    uint32_t version = 100;
    Z_String fileName;
    uint32_t reserved1 = 0xFFFFFFFFu;
    uint32_t kind = 0xFFFFFFFFu;  // 0: at the model's transform; 1: on a bone
    uint32_t bone = 0xFFFFFFFFu;
    uint32_t reserved2 = 0;
    Z_BitArray variants;
    Z_BitArray groups;
    std::vector<uint32_t> values;
};
