/*
 * Copies, resets and reads the records that attach child models and effects to a model. Both types
 * work alike: Read first resets the record, checks the version, then takes the fields in stored
 * order and returns 0 at the first failure, leaving whatever was read by then. Assignment copies
 * field by field and sends the bit arrays through CopyBits.
 */
#include "models/ChildAttachment.h"

#include "models/Z_ModelBytes.h"
#include "models/Z_ModelFormats.h"
#include "z_standard/Z_File.h"

using namespace ModelFormat;

namespace {

void CopyBits(Z_BitArray& to, const Z_BitArray& from)
{
    // The target is freed first, so a source without words leaves it empty.
    to.Free();
    if (from.GetWords())
        to = from;
}

bool ReadValues(Z_File& file, std::vector<uint32_t>& values)
{
    uint32_t n = 0;
    return ModelReadU32(file, n) && ModelReadArray(file, values, n);
}

}  // namespace

ChildAttachment& ChildAttachment::operator=(const ChildAttachment& other)
{
    // Without this test, CopyBits would free the arrays of the very object it copies from.
    if (this == &other)
        return *this;
    version = other.version;
    modelName = other.modelName;
    for (int i = 0; i < 8; ++i)
        binding[i] = other.binding[i];
    reserved = other.reserved;
    CopyBits(variants, other.variants);
    CopyBits(groups, other.groups);
    groupValues = other.groupValues;
    independent = other.independent;
    randomStream = other.randomStream;
    return *this;
}

void ChildAttachment::Reset()
{
    version = 0xFFFFFFFFu;
    modelName.Empty();
    for (uint32_t& b : binding)
        b = 0xFFFFFFFFu;
    reserved = 0;
    variants.Free();
    groups.Free();
    groupValues = {};
    independent = 0;
    randomStream = 0;
}

int ChildAttachment::Read(Z_File& file)
{
    Reset();
    uint32_t v = 0;
    if (!ModelReadU32(file, v) || v < kChildVersion100 || v > kChildVersion103)
        return 0;
    version = v;
    if (!ModelReadString(file, modelName) || !ModelReadU32s(file, binding, 8) || !ModelReadU32(file, reserved))
        return 0;
    // The order is that of the file, not of the versions: the fields of 102 and 103 come before
    // the bit arrays, and those of 101 come last. A version 101 record therefore goes from
    // reserved straight to variants, then groups and groupValues.
    if (v >= kChildVersion102 && !ModelReadU32(file, independent))
        return 0;
    if (v >= kChildVersion103 && !ModelReadU32(file, randomStream))
        return 0;
    if (!ModelReadOptionalBits(file, variants))
        return 0;
    if (v >= kChildVersion101 && (!ModelReadOptionalBits(file, groups) || !ReadValues(file, groupValues)))
        return 0;
    return 1;
}

EffectAttachment& EffectAttachment::operator=(const EffectAttachment& other)
{
    if (this == &other)
        return *this;
    version = other.version;
    fileName = other.fileName;
    reserved1 = other.reserved1;
    kind = other.kind;
    bone = other.bone;
    reserved2 = other.reserved2;
    CopyBits(variants, other.variants);
    CopyBits(groups, other.groups);
    values = other.values;
    return *this;
}

void EffectAttachment::Reset()
{
    version = 0xFFFFFFFFu;
    fileName.Empty();
    reserved1 = kind = bone = 0xFFFFFFFFu;
    reserved2 = 0;
    variants.Free();
    groups.Free();
    values = {};
}

int EffectAttachment::Read(Z_File& file)
{
    Reset();
    uint32_t v = 0;
    if (!ModelReadU32(file, v) || v != kEffectVersion)
        return 0;
    version = v;
    // The && chain fixes the reading order, so its terms must not be rearranged.
    return ModelReadString(file, fileName) && ModelReadU32(file, reserved1) && ModelReadU32(file, kind) &&
           ModelReadU32(file, bone) && ModelReadU32(file, reserved2) && ModelReadOptionalBits(file, variants) &&
           ModelReadOptionalBits(file, groups) && ReadValues(file, values);
}
