// Attachment points: oriented boxes in model space that game code asks for by
// group and index (a building's footprint, work slots, doors, fire points),
// each optionally bound to a bone.
//
// Table (little-endian, inside the descriptor): u32 version 100, u32 group
// count G (the table ends there when G is 0), G u32 point counts, then the
// points of each group: 56-byte records {u32 version 100, u32 binding kind,
// u32 bone, u32 reserved, u32 follow-rotation flag, half-extents 3 f32,
// centre 3 f32, rotation w x y z 4 f32}. A table of more than
// kAttachmentMaxGroups groups is refused.
#pragma once

#include <cstdint>
#include <vector>

#include "z_standard/Z_BoundBox.h"
#include "z_standard/Z_Matrix.h"

class Z_File;

struct AttachmentPoint
{
    Z_OrientedBox box;
    uint32_t version = 100;
    uint32_t group = 0xFFFFFFFFu;  // set by code that adds points at run time
    uint32_t kind = 0xFFFFFFFFu;   // 1: follows a bone of the model
    uint32_t bone = 0xFFFFFFFFu;
    uint32_t reserved = 0xFFFFFFFFu;
    uint32_t followRotation = 0;

    int Read(Z_File& file);
    // The box placed on the model: a point of kind 1 with a bone below the
    // bone count takes that bone's position (and, with the follow flag, its
    // rotation); any other point stays fixed in model space.
    Z_OrientedBox Place(const Z_Matrix* boneMatrices, uint32_t boneCount) const;
};

class AttachmentPointTable
{
public:
    // Frees the old table and reads one; 1 or 0.
    int Read(Z_File& file);
    void Free();

    uint32_t GetGroupCount() const { return groupCount; }
    uint32_t GetCount(uint32_t group) const
    {
        return group < groupCount ? static_cast<uint32_t>(groups[group].size()) : 0;
    }
    // Callers keep group and i in range.
    const AttachmentPoint& Get(uint32_t group, uint32_t i) const { return groups[group][i]; }
    void Copy(uint32_t group, uint32_t i, AttachmentPoint& out) const { out = groups[group][i]; }
    // Appends a copy of the point to an existing group; 0 when the table was
    // never loaded or the group is not below the group count.
    int AddPoint(uint32_t group, const AttachmentPoint& point);
    bool IsLoaded() const { return loaded != 0; }

private:
    uint32_t loaded = 0;
    uint32_t version = 100;
    uint32_t groupCount = 0;
    std::vector<std::vector<AttachmentPoint>> groups;
};
