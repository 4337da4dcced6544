// One frame of 1,000 particles: update, sort by camera distance, plan the
// batches and write the vertices.
#include "models/Particle.h"
#include "models/ParticleType.h"
#include "z_standard/Z_Matrix.h"

#include <benchmark/benchmark.h>

#include <vector>

static void BM_ParticleFrame(benchmark::State& state)
{
    // A fixed seed gives the same positions and speeds in each run, so figures can be compared.
    ParticleRandom().Seed(0);
    ParticleType type;
    // With steps of 0.016, a life of a million lasts for 62.5 million updates, so the pool stays
    // at full size while measuring.
    type.m_Block.life = 1.0e6f;
    type.m_Block.gravity = 1;
    type.m_Block.endColor = 0x00FF8000u;
    type.m_Block.facingMode = 6;
    type.m_Block.spin = 45.0f;
    std::vector<Particle> pool(1000);
    for (Particle& p : pool) {
        p.position = Z_Vector(ParticleRandom().NextFloat(-50, 50), ParticleRandom().NextFloat(-50, 50), 0);
        p.velocity = Z_Vector(0, 0, ParticleRandom().NextFloat(1, 5));
        p.Init(&type);
    }
    Z_Matrix billboard;
    billboard.m[0] = billboard.m[5] = billboard.m[10] = billboard.m[15] = 1.0f;
    const Z_Vector eye(0, -100, 60);
    std::vector<Particle*> list;
    // Room for four vertices per particle. The write pointer below advances by what WriteVertices
    // returns and is not checked against the end.
    std::vector<ParticleVertex> vertices(4 * pool.size());
    size_t batches = 0;
    for (auto _ : state) {
        list.clear();
        for (Particle& p : pool) {
            p.Update(0.016f);
            // The distance is taken after the move and before the sort, which would otherwise
            // order by the last frame's positions.
            p.cameraDistance = (p.position - eye).Length();
            list.push_back(&p);
        }
        ParticleSortForDrawing(list);
        batches = ParticlePlanBatches(list).size();
        ParticleVertex* out = vertices.data();
        for (Particle* p : list)
            out += p->WriteVertices(out, billboard);
        benchmark::DoNotOptimize(vertices.data());
    }
    state.counters["particles"] = static_cast<double>(pool.size());
    state.counters["draws"] = static_cast<double>(batches);
}
BENCHMARK(BM_ParticleFrame);
