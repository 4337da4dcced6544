// The dynamic vertex batches: scratch geometry in system memory for small
// meshes built every frame on the terrain (patches under decals, selection
// and order markers). A caller reserves room for vertices and indices under
// a material, writes them and commits them; a batch draws what has gathered
// as one indexed triangle list when the material changes, when it runs out
// of room, or when asked. Batch A holds position, normal, diffuse and one
// texture pair; batch B position, diffuse, specular and two texture pairs.
// Each batch keeps its own pending material and counters.
#pragma once

#include <cstdint>

#include "Z_Rasterizer/Z_RastTable.h"

struct VertexBatchA {  // 0x152
    float x, y, z, nx, ny, nz;
    uint32_t diffuse;
    float u, v;
};
struct VertexBatchB {  // 0x2C2
    float x, y, z;
    uint32_t diffuse, specular;
    float u0, v0, u1, v1;
};
static_assert(sizeof(VertexBatchA) == 36 && sizeof(VertexBatchB) == 36, "36-byte vertices");

constexpr uint32_t VERTEX_BATCH_VERTICES = 2048;
constexpr uint32_t VERTEX_BATCH_INDICES = 0x3000;
constexpr uint32_t VERTEX_BATCH_FORMAT_A = 0x152;
constexpr uint32_t VERTEX_BATCH_FORMAT_B = 0x2C2;

class VertexBatch
{
public:
    // Allocates the storage; 1, or 0 when it could not be had.
    static int32_t Init();
    static int32_t Start() { return Init(); }
    static void Shutdown();
    // Counters to 0 and no pending material, without drawing (a game's end).
    static void Reset();
    // Room for n vertices and m indices under the material (a material-pool
    // handle): 1 with the first free vertex, the first free index and the
    // base vertex index to add to every index written; 0 when n > 2048 or
    // m > 0x3000 (nothing changes).
    static int32_t ReserveA(uint32_t n, uint32_t m, Z_RastHandle material, VertexBatchA** vertices,
                            uint16_t** indices, uint32_t* base);
    static int32_t ReserveB(uint32_t n, uint32_t m, Z_RastHandle material, VertexBatchB** vertices,
                            uint16_t** indices, uint32_t* base);
    static void CommitA(uint32_t n, uint32_t m);
    static void CommitB(uint32_t n, uint32_t m);
    static void FlushA();
    static void FlushB();

    // What is pending in a batch (0 = A, 1 = B), for checks.
    static uint32_t GetVertexCount(uint32_t batch);
    static uint32_t GetIndexCount(uint32_t batch);
    static Z_RastHandle GetPendingMaterial(uint32_t batch);
    static bool IsWriting(uint32_t batch);
};
