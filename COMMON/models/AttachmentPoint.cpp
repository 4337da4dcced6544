/*
 * Reads a model's table of attachment points, holds it by group and index, and places single
 * points on a posed model. The table's Read empties the object, checks the counts, then lets each
 * point read itself; loaded and groupCount are set only after every point has succeeded.
 */
#include "models/AttachmentPoint.h"

#include "models/Z_ModelBytes.h"
#include "models/Z_ModelFormats.h"
#include "z_standard/Z_File.h"

using namespace ModelFormat;

int AttachmentPoint::Read(Z_File& file)
{
    uint32_t head[5];
    // A short read or a wrong version returns before any field is stored, so the point keeps its
    // old values.
    if (!ModelReadU32s(file, head, 5) || head[0] != kAttachmentPointVersion)
        return 0;
    version = head[0];
    kind = head[1];
    bone = head[2];
    reserved = head[3];
    followRotation = head[4];
    return box.Read(&file);
}

Z_OrientedBox AttachmentPoint::Place(const Z_Matrix* boneMatrices, uint32_t boneCount) const
{
    Z_OrientedBox placed = box;
    Z_Matrix transform;
    if (kind == 1 && bone != 0xFFFFFFFFu && bone < boneCount && boneMatrices) {
        transform.SetTranslation(boneMatrices[bone].GetTranslation());
        if (followRotation) {
            Z_Quaternion rotation;
            boneMatrices[bone].GetQuaternion(rotation);
            transform.SetRotation(rotation);
        }
    }
    placed.Transform(transform);
    return placed;
}

void AttachmentPointTable::Free()
{
    loaded = 0;
    version = kAttachmentTableVersion;
    groupCount = 0;
    groups = {};
}

int AttachmentPointTable::Read(Z_File& file)
{
    Free();
    uint32_t v = 0;
    uint32_t g = 0;
    if (!ModelReadU32(file, v) || v != kAttachmentTableVersion || !ModelReadU32(file, g))
        return 0;
    if (g == 0)
        return 1;
    if (g > kAttachmentMaxGroups)
        return 0;
    std::vector<uint32_t> counts;
    if (!ModelReadArray(file, counts, g))
        return 0;
    // Summed in 64 bits, since u32 counts could wrap a 32-bit total and defeat the check made
    // before the points are allocated.
    uint64_t total = 0;
    for (uint32_t n : counts)
        total += n;
    if (!ModelCountFits(file, total, kAttachmentPointBytes))
        return 0;
    groups.resize(g);
    for (uint32_t i = 0; i < g; ++i) {
        groups[i].resize(counts[i]);
        for (AttachmentPoint& p : groups[i]) {
            if (!p.Read(file)) {
                // One bad point discards the whole table, leaving it empty and not loaded.
                Free();
                return 0;
            }
        }
    }
    version = v;
    groupCount = g;
    loaded = 1;
    return 1;
}

int AttachmentPointTable::AddPoint(uint32_t group, const AttachmentPoint& point)
{
    if (!loaded || group >= groupCount)
        return 0;
    groups[group].push_back(point);
    return 1;
}
