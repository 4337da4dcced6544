/*
 * Turns the frame's shared list of particle pointers into as few indexed triangle draws as its
 * sorted order allows. Start-up must have made the buffer and material before anything can be
 * drawn. Each pass sorts the list, then fills the locked vertex buffer and a matching index array
 * side by side, unlocking and drawing whenever the batch is full or the texture or blend pair
 * changes. The list is emptied on each path, since its pointers belong to pools that may change
 * before the next frame.
 */
#include "models/ParticleRendering.h"

#include <algorithm>

#include "models/Particle.h"
#include "models/ParticleSystem.h"
#include "models/ParticleTemplateCache.h"
#include "models/ParticleType.h"
#include "models/UVAnimation.h"
#include "Z_Rasterizer/Z_Material.h"
#include "Z_Rasterizer/Z_MaterialPool.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "Z_Rasterizer/Z_VertexBuffer.h"

namespace {

Z_RastHandle sBuffer = nullptr;
Z_RastHandle sMaterial = nullptr;
// Six indices for each particle is the quad case; a triangle uses three of them.
uint16_t sIndices[PARTICLE_BATCH_MAX * 6];

// The particle's own animator wins once it has a record; otherwise the texture comes from its
// type's animation through the cache. Returns 0 when neither gives one.
uint32_t DrawnTextureOf(const Particle* p)
{
    if (p->animator.GetRecord())
        return p->animator.GetTexture();
    if (!p->type || !p->type->m_UVAnimation)
        return 0;
    const UVAnimation* animation = GetParticleUVAnimationCache().Get(p->type->m_UVAnimation);
    return animation ? animation->GetTexture() : 0;
}

}  // namespace

// Can be called again: a handle that already exists is kept, so a repeat only seeds the random
// source again and makes what is still absent.
bool InitParticleRendering()
{
    ParticleRandom().Seed(0);
    if (!RasterizerIsReady())
        return false;
    if (!sBuffer)
        sBuffer = RasterizerCreateVertexBuffer(Z_String("ParticleVertexBuffer"), PARTICLE_VERTEX_FORMAT,
                                               PARTICLE_BUFFER_VERTICES, 0, nullptr, 0, 0);
    if (!sMaterial)
        sMaterial = Z_MaterialPool::FindOrLoad(Z_String("Particle_System_Material"), nullptr, 0);
    return sBuffer && sMaterial;
}

void ShutdownParticleRendering()
{
    ParticleDrawList().clear();
    if (sBuffer)
        RasterizerReleaseVertexBuffer(sBuffer);
    sBuffer = nullptr;
    sMaterial = nullptr;  // the pool keeps its materials until it shuts down
    ClearParticleTemplates();
}

void DrawParticles()
{
    std::vector<Particle*>& list = ParticleDrawList();
    if (list.empty())
        return;
    Z_VBHolder* holder = static_cast<Z_VBHolder*>(RastHandleToObject(sBuffer));
    Z_Material* material = static_cast<Z_Material*>(RastHandleToObject(sMaterial));
    // The draw entry is a function pointer and may be null, so it is tested along with the two
    // objects.
    if (!holder || !material || !RastDrawIndexedTriListVB) {
        list.clear();
        return;
    }
    ParticleSortForDrawing(list);

    // The previous blend factors come back through the two pointers and the other states as return
    // values; all are put back at the end.
    uint32_t oldSource = 0, oldDest = 0;
    const uint32_t oldBlend = RastSetBlendMode(1, &oldSource, &oldDest, 5, 6);
    const uint32_t oldZWrite = RastSetZWrite(0);
    const uint32_t oldLighting = RastSetLighting(0, 0);
    RasterizerSetWorldMatrix(Z_Matrix());
    RasterizerBuildBillboardMatrix(gRastViewMatrix);
    const Z_Vector eye = gRastView.eye;

    void* data = nullptr;
    uint32_t size = 0;
    ParticleVertex* vertices = nullptr;
    // Leaves vertices null on failure. The loop's exits and the final draw rely on that to tell
    // whether a buffer is open.
    auto lock = [&] {
        vertices = nullptr;
        if (Z_VertexBuffer::Lock(holder, RAST_LOCK_FILL, &data, &size) >= 0 && data &&
            size >= PARTICLE_BUFFER_VERTICES * sizeof(ParticleVertex))
            vertices = static_cast<ParticleVertex*>(data);
        return vertices != nullptr;
    };
    uint32_t vertexCount = 0, indexCount = 0, inBatch = 0;
    // Closes the buffer before drawing from it and zeroes the counters, so a new lock is needed
    // before the next vertex is written.
    auto draw = [&] {
        Z_VertexBuffer::Unlock(holder);
        if (indexCount > 0)
            RastDrawIndexedTriListVB(holder, 0, vertexCount, sIndices, indexCount);
        vertexCount = indexCount = inBatch = 0;
    };

    if (lock()) {
        // State is primed from the first particle, so the loop sees no change on its first turn.
        uint32_t texture = DrawnTextureOf(list[0]);
        uint32_t source = list[0]->sourceBlend, dest = list[0]->destBlend;
        material->SetTexture(texture);
        RastSetMaterial(material);
        RastSetBlendMode(1, nullptr, nullptr, source, dest);
        for (const Particle* p : list) {
            if (inBatch == PARTICLE_BATCH_MAX) {
                draw();
                if (!lock())
                    break;
            }
            const uint32_t t = DrawnTextureOf(p);
            if (t != texture) {
                if (inBatch > 0) {
                    draw();
                    if (!lock())
                        break;
                }
                texture = t;
                material->SetTexture(texture);
                RastSetMaterial(material);
            }
            if (p->sourceBlend != source || p->destBlend != dest) {
                // If the texture changed as well, the batch was already drawn above and inBatch is
                // 0, so no second draw happens.
                if (inBatch > 0) {
                    draw();
                    if (!lock())
                        break;
                }
                source = p->sourceBlend;
                dest = p->destBlend;
                RastSetBlendMode(1, nullptr, nullptr, source, dest);
            }
            const uint32_t n = p->WriteVertices(vertices + vertexCount, gBillboardMatrix, eye);
            // Indices are relative to the batch. A quad starting at vertex 8 adds 8, 9, 10 and 9,
            // 11, 10, two triangles sharing an edge.
            const uint16_t base = static_cast<uint16_t>(vertexCount);
            if (n == 4) {
                const uint16_t quad[6] = {0, 1, 2, 1, 3, 2};
                for (uint16_t i : quad)
                    sIndices[indexCount++] = static_cast<uint16_t>(base + i);
            } else {
                for (uint16_t i = 0; i < 3; ++i)
                    sIndices[indexCount++] = static_cast<uint16_t>(base + i);
            }
            vertexCount += n;
            ++inBatch;
        }
        // Draws the last, partly filled batch. After a failed lock vertices is null and there is
        // nothing to close.
        if (vertices)
            draw();
    }
    list.clear();
    RastSetLighting(oldLighting, 0);
    RastSetZWrite(oldZWrite);
    RastSetBlendMode(oldBlend, nullptr, nullptr, oldSource, oldDest);
}
