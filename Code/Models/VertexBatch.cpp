/*
 * Gathers small meshes in two fixed arrays until a change of material, a lack of room or a caller
 * forces a draw. A reserve hands out pointers at the current end, the caller writes there, and the
 * commit moves the counts forward; a flush draws and empties. Init must succeed before a reserve
 * can, and geometry still pending after the last commit needs an explicit flush to be drawn. Both
 * batches share this code and differ in vertex type and format.
 */
#include "Models/VertexBatch.h"

#include "Z_Rasterizer/Z_Material.h"

#include <new>

namespace {

struct Batch {
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    uint32_t stride = 0;
    uint32_t format = 0;
    Z_RastHandle material = nullptr;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint32_t writing = 0;
};

Batch sBatches[2];

bool SameMaterial(Z_RastHandle a, Z_RastHandle b)
{
    // Different handles may still lead to equal materials, which saves a draw. A handle without an
    // object matches only itself.
    if (a == b)
        return true;
    const Z_Material* ma = static_cast<const Z_Material*>(RastHandleToObject(a));
    const Z_Material* mb = static_cast<const Z_Material*>(RastHandleToObject(b));
    return ma && mb && ma->IsEqual(*mb);
}

// The material stays pending, so further reserves under it go on from empty counts. The counts
// drop even when no draw function is set; without a material nothing changes.
void Flush(Batch& b)
{
    if (!b.material)
        return;
    Z_Material* m = static_cast<Z_Material*>(RastHandleToObject(b.material));
    if (m && RastSetMaterial)
        RastSetMaterial(m);
    if (b.vertexCount && b.indexCount && RastDrawIndexedTriList)
        RastDrawIndexedTriList(b.vertices, b.vertexCount, b.format, b.indices, b.indexCount);
    b.vertexCount = 0;
    b.indexCount = 0;
}

int32_t Reserve(Batch& b, uint32_t n, uint32_t m, Z_RastHandle material, void** vertices, uint16_t** indices,
                uint32_t* base)
{
    if (n > VERTEX_BATCH_VERTICES || m > VERTEX_BATCH_INDICES || !b.vertices)
        return 0;
    if (b.material && !SameMaterial(b.material, material))
        Flush(b);
    b.material = material;
    // Subtracting from the capacity cannot wrap, as the counts never exceed it. With 2000 vertices
    // pending under a material, n = 100 exceeds the 48 left, so the batch is drawn and the base
    // becomes 0.
    if (n > VERTEX_BATCH_VERTICES - b.vertexCount || m > VERTEX_BATCH_INDICES - b.indexCount)
        Flush(b);
    b.writing = 1;
    *vertices = static_cast<uint8_t*>(b.vertices) + (size_t)b.vertexCount * b.stride;
    *indices = b.indices + b.indexCount;
    *base = b.vertexCount;
    return 1;
}

// Takes the counts really written, which may be smaller than those reserved. Until this call the
// counts do not grow, so a second reserve could hand out the same room.
void Commit(Batch& b, uint32_t n, uint32_t m)
{
    b.writing = 0;
    // What was written never exceeds what was reserved.
    b.vertexCount = n > VERTEX_BATCH_VERTICES - b.vertexCount ? VERTEX_BATCH_VERTICES : b.vertexCount + n;
    b.indexCount = m > VERTEX_BATCH_INDICES - b.indexCount ? VERTEX_BATCH_INDICES : b.indexCount + m;
}

}  // namespace

int32_t VertexBatch::Init()
{
    // Frees earlier storage first, so a repeated Init does not leak.
    Shutdown();
    VertexBatchA* a = new (std::nothrow) VertexBatchA[VERTEX_BATCH_VERTICES]();
    VertexBatchB* b = new (std::nothrow) VertexBatchB[VERTEX_BATCH_VERTICES]();
    uint16_t* ia = new (std::nothrow) uint16_t[VERTEX_BATCH_INDICES]();
    uint16_t* ib = new (std::nothrow) uint16_t[VERTEX_BATCH_INDICES]();
    if (!a || !b || !ia || !ib) {
        delete[] a;
        delete[] b;
        delete[] ia;
        delete[] ib;
        return 0;
    }
    sBatches[0].vertices = a;
    sBatches[0].indices = ia;
    sBatches[0].stride = sizeof(VertexBatchA);
    sBatches[0].format = VERTEX_BATCH_FORMAT_A;
    sBatches[1].vertices = b;
    sBatches[1].indices = ib;
    sBatches[1].stride = sizeof(VertexBatchB);
    sBatches[1].format = VERTEX_BATCH_FORMAT_B;
    Reset();
    return 1;
}

void VertexBatch::Shutdown()
{
    // delete[] needs the type used in new, so the void pointers are cast back.
    delete[] static_cast<VertexBatchA*>(sBatches[0].vertices);
    delete[] static_cast<VertexBatchB*>(sBatches[1].vertices);
    for (Batch& b : sBatches) {
        delete[] b.indices;
        // The null pointers make later reserves return 0 and a second Shutdown harmless.
        b = Batch();
    }
}

void VertexBatch::Reset()
{
    for (Batch& b : sBatches) {
        b.vertexCount = b.indexCount = 0;
        b.material = nullptr;
        b.writing = 0;
    }
}

int32_t VertexBatch::ReserveA(uint32_t n, uint32_t m, Z_RastHandle material, VertexBatchA** vertices,
                              uint16_t** indices, uint32_t* base)
{
    void* v = nullptr;
    const int32_t r = Reserve(sBatches[0], n, m, material, &v, indices, base);
    if (r)
        *vertices = static_cast<VertexBatchA*>(v);
    return r;
}

int32_t VertexBatch::ReserveB(uint32_t n, uint32_t m, Z_RastHandle material, VertexBatchB** vertices,
                              uint16_t** indices, uint32_t* base)
{
    void* v = nullptr;
    const int32_t r = Reserve(sBatches[1], n, m, material, &v, indices, base);
    if (r)
        *vertices = static_cast<VertexBatchB*>(v);
    return r;
}

void VertexBatch::CommitA(uint32_t n, uint32_t m) { Commit(sBatches[0], n, m); }
void VertexBatch::CommitB(uint32_t n, uint32_t m) { Commit(sBatches[1], n, m); }
void VertexBatch::FlushA() { Flush(sBatches[0]); }
void VertexBatch::FlushB() { Flush(sBatches[1]); }

uint32_t VertexBatch::GetVertexCount(uint32_t batch) { return batch < 2 ? sBatches[batch].vertexCount : 0; }
uint32_t VertexBatch::GetIndexCount(uint32_t batch) { return batch < 2 ? sBatches[batch].indexCount : 0; }
Z_RastHandle VertexBatch::GetPendingMaterial(uint32_t batch) { return batch < 2 ? sBatches[batch].material : nullptr; }
// True from a successful reserve until the commit, a Reset or a Shutdown; a flush does not change
// it.
bool VertexBatch::IsWriting(uint32_t batch) { return batch < 2 && sBatches[batch].writing != 0; }
