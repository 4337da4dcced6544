// MeshData: the shared geometry of one model variant, read from a mesh file.
//
// Triangles over vertices whose position, normal, colour and texture
// coordinate each come from a table of distinct values, and vertex animations
// that replace the animated first part of those tables frame by frame. For
// every table the vertices that use value j are listed in a group, so each
// distinct value is computed once and copied to its vertices.
//
// File (little-endian): u32 version 1, string name, string material name,
// u32 animation, triangle and vertex counts (none 0), 4 u32 distinct counts
// (positions, normals, colours, texture coordinates), 4 u32 animated counts,
// the four tables (12, 12, 20 and 8 bytes per value), triangle count x 3 u16
// indices, a u32 per vertex into each table that exists, per existing table
// its group sizes (u32 per value) and group vertices (u32 per vertex), then
// the animations: string name, u32 frame count (not 0), u32 flags, f32
// duration, frame count f32 key times, and per frame the animated arrays its
// flag bits 0..3 select.
//
// Beyond the format, a file is refused when an index, a group or a key time
// is out of range, an animated count exceeds its table, or it holds more than
// kMeshMaxAnimations animations.
#pragma once

#include <cstdint>
#include <vector>

#include "z_standard/Z_Color.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_String.h"
#include "z_standard/Z_Vector.h"

static_assert(sizeof(Z_Color) == 20 && sizeof(Z_Vector2) == 8, "mesh tables are read as stored records");

// The component numbers of the tables and of the animation flag bits.
enum MeshComponent : uint32_t { kMeshPositions = 0, kMeshNormals = 1, kMeshColors = 2, kMeshTexCoords = 3 };

struct MeshFrame
{
    std::vector<Z_Vector> positions;
    std::vector<Z_Vector> normals;
    std::vector<Z_Color> colors;
    std::vector<Z_Vector2> texCoords;
};

struct MeshAnimation
{
    Z_String name;
    uint32_t frameCount = 0;
    uint32_t flags = 0;
    float duration = 0.0f;
    std::vector<float> keyTimes;
    // The animated values of every key frame, frame 0 first: those of key k
    // for component c start at k * animatedCounts[c]. A component the
    // animation does not animate has none.
    MeshFrame keys;
    uint32_t animatedCounts[4] = {0, 0, 0, 0};

    bool Animates(uint32_t c) const { return (flags >> c) & 1u; }
    bool Interpolates(uint32_t c) const { return (flags >> (8 + c)) & 1u; }
    bool UsesFrameZero(uint32_t c) const { return (flags >> (16 + c)) & 1u; }
    // Key k's values of component c (member names its array in keys); null
    // when the animation has none.
    template <class T>
    const T* KeyValues(std::vector<T> MeshFrame::*member, uint32_t c, uint32_t k) const
    {
        const std::vector<T>& all = keys.*member;
        return all.empty() ? nullptr : all.data() + static_cast<size_t>(k) * animatedCounts[c];
    }
};

class MeshData
{
public:
    MeshData() = default;
    MeshData(const MeshData&) = delete;
    MeshData& operator=(const MeshData&) = delete;

    // Frees the old content and reads the file (as ModelOpenFile opens it;
    // disk first, then the mounted archives). While the
    // renderer's hooks are installed, the material is fetched and a missing
    // one fails the load. 1, or 0 with nothing kept.
    int Load(const Z_String& name, void* buffer = nullptr, uint32_t capacity = 0);
    int LoadFromArchive(const Z_String& name, Z_MountHandle source, void* buffer = nullptr, uint32_t capacity = 0);
    int LoadFromMemory(const void* data, uint32_t size);
    int Read(Z_File& file);
    void Free();

    uint32_t GetCount(uint32_t c) const { return counts[c]; }
    uint32_t GetAnimatedCount(uint32_t c) const { return animatedCounts[c]; }
    // The vertices of distinct value j of component c.
    const uint32_t* GroupBegin(uint32_t c, uint32_t j) const { return groupVertices[c].data() + groupStart[c][j]; }
    uint32_t GroupSize(uint32_t c, uint32_t j) const { return groupSizes[c][j]; }

    uint32_t version = 0;
    Z_String name;
    Z_String materialName;
    uint32_t animationCount = 0;
    uint32_t triangleCount = 0;
    uint32_t vertexCount = 0;
    uint32_t counts[4] = {0, 0, 0, 0};  // positions, normals, colours, texture coordinates
    uint32_t animatedCounts[4] = {0, 0, 0, 0};
    std::vector<Z_Vector> positions;
    std::vector<Z_Vector> normals;
    std::vector<Z_Color> colors;
    std::vector<Z_Vector2> texCoords;
    std::vector<uint16_t> indices;
    std::vector<uint32_t> tableIndex[4];  // per vertex, for each table that exists
    std::vector<uint32_t> groupSizes[4];
    std::vector<uint32_t> groupVertices[4];
    std::vector<uint32_t> groupStart[4];  // derived: first list entry of each group
    std::vector<MeshAnimation> animations;
    uint32_t loaded = 0;
    // The renderer's material (null while no renderer is installed).
    void* material = nullptr;

private:
    int Open(const Z_String& name, void* buffer, uint32_t capacity, bool inArchive, Z_MountHandle source);
    int ReadBody(Z_File& file);
    int ReadAnimation(Z_File& file, MeshAnimation& a);
};
