// Model instances per game turn: Model::Update of 200 troopers (a quarter
// each idling, walking, fighting and fidgeting, every one with its rider) at
// a 100 ms turn, with full poses and with roots only (target: a turn of 200
// models in at most 2 ms, a fiftieth of the turn). Also the drawing side
// without a device: Model::Pose of 50 troopers per frame.
#include "Platform/PlatFile.h"
#include "Tools/ModelWriter/ModelText.h"
#include "models/Model.h"
#include "models/ModelSystem.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

struct Fixture
{
    std::string dir;
    Z_Random a, b;
    ModelSystem system;
    std::unique_ptr<Model[]> models;
    uint32_t count = 0;
    uint32_t time = 0;

    explicit Fixture(uint32_t n) : count(n)
    {
        char pattern[] = "/tmp/ot_modelbench_XXXXXX";
        dir = mkdtemp(pattern);
        for (const char* source : {"trooper.txt", "rider.txt"}) {
            std::string text, error;
            ModelProject project;
            if (Plat_ReadHostFile((std::string(OT_MODEL_SOURCES) + "/" + source).c_str(), &text) != PLAT_HOST_READ_OK ||
                !ParseModelText(text, project, error) || !WriteModelFiles(project, dir, error))
                abort();
        }
        system.Init(&a, &b, Z_String(dir.c_str()), 0);
        models.reset(new Model[n]);
        for (uint32_t i = 0; i < n; ++i) {
            ModelHandle h;
            h.system = &system;
            h.name = Z_String("trooper.mdl");
            h.variant = 0;
            if (!models[i].Load(h))
                abort();
            models[i].ChangeAnimation(static_cast<int32_t>(i % 4), 0, 0, 1);
            if (i % 4 == 2)
                models[i].SetAnimationLoop(1, 0);
        }
    }
    ~Fixture()
    {
        models.reset();
        system.Shutdown();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void TurnOf200(benchmark::State& state)
{
    Fixture f(200);
    const uint32_t rootsOnly = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        f.time += 100;
        for (uint32_t i = 0; i < f.count; ++i)
            f.models[i].Update(f.time, rootsOnly, 0, -1);
    }
    state.SetItemsProcessed(state.iterations() * f.count);
}
BENCHMARK(TurnOf200)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void PoseOf50(benchmark::State& state)
{
    Fixture f(50);
    uint32_t turn = 100;
    for (auto _ : state) {
        f.time += 25;
        if (f.time >= turn) {
            for (uint32_t i = 0; i < f.count; ++i)
                f.models[i].Update(turn, 0, 0, -1);
            turn += 100;
        }
        for (uint32_t i = 0; i < f.count; ++i)
            f.models[i].Pose(f.time, Z_Matrix());
    }
}
BENCHMARK(PoseOf50)->Unit(benchmark::kMicrosecond);

}  // namespace
