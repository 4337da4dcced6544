// Frames per second of a lit scene of 200 cubes at 1024 x 768 drawn through
// the renderer table (OpenGL; llvmpipe on machines without a GPU), and the
// hit rate of the render-state cache over those frames.
#include "Platform/PlatDevice.h"
#include "Platform/PlatWindow.h"
#include "Z_Rasterizer/D3D7.h"
#include "Z_Rasterizer/Z_LightMgr.h"
#include "Z_Rasterizer/Z_Material.h"
#include "Z_Rasterizer/Z_MaterialPool.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "Z_Rasterizer/Z_VertexBuffer.h"
#include "Tools/RastDemo/CubeMesh.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// Sets up a window, a device, one shared cube mesh, two materials and two lights, then draws the
// cube 200 times a frame with a new world matrix. FillCube is given to the renderer as the
// buffer's fill callback and writes the mesh as NVertex records. The loop repeats state settings
// on purpose of comparison between calls made and calls sent to the device. Teardown runs in
// reverse: the renderer goes first, the window last.
struct NVertex {
    float x, y, z, nx, ny, nz, u, v;
};

// Returns without touching the buffer when the lock fails, as data would then not point at
// writable memory. The writes must be finished with Unlock before Optimize is called. The NVertex
// layout has to agree with the format and the 36 vertices given at creation.
void FillCube(Z_RastHandle handle, uint32_t, uint32_t)
{
    Z_VBHolder* holder = static_cast<Z_VBHolder*>(RastHandleToObject(handle));
    void* data = nullptr;
    if (Z_VertexBuffer::Lock(holder, RAST_LOCK_FILL, &data, nullptr) < 0)
        return;
    CubeMeshVertices(static_cast<NVertex*>(data));
    Z_VertexBuffer::Unlock(holder);
    Z_VertexBuffer::Optimize(holder);
}

void BM_LitCubes200(benchmark::State& state)
{
    // The last argument 0 keeps a value already set in the environment, so a caller can still
    // choose otherwise.
    setenv("OT_HEADLESS", "1", 0);
    const uint32_t w = 1024, h = 768;
    // A failed video set-up and a failed window creation both end in a null window, so one check
    // covers them.
    PlatWindow* window = PlatVideoInit() ? PlatWindowCreate("bench", w, h, PLAT_WINDOW_HIDDEN) : nullptr;
    if (!window) {
        state.SkipWithError("no display");
        return;
    }
    Z_DisplaySettings settings;
    settings.modeIndex = RasterizerSizeToDisplayMode(&w, &h);
    if (RasterizerInit(1, &settings, window) != 0) {
        state.SkipWithError("no device");
        PlatWindowDestroy(window);
        return;
    }
    Z_RastHandle cube = RasterizerCreateVertexBuffer(Z_String("cube"), 0x112, 36, 0, FillCube, 0, 0);
    Z_Material* mats[2];
    // Index 0 is red and opaque, index 1 blue with alpha 0.6; the draw loop picks between them by
    // this index.
    for (int i = 0; i < 2; ++i) {
        mats[i] = static_cast<Z_Material*>(
            RastHandleToObject(Z_MaterialPool::FindOrLoad(Z_String(i ? "blue" : "red"), nullptr, 1)));
        mats[i]->diffuseSource = 0;
        mats[i]->ambientSource = 0;
        mats[i]->diffuse = i ? Z_Color(0.2f, 0.3f, 0.9f, 0.6f) : Z_Color(0.9f, 0.2f, 0.1f, 1.0f);
    }
    Z_RastHandle amb = Z_LightMgr::CreateLight();
    static_cast<Z_Light*>(RastHandleToObject(amb))->SetAmbient(Z_Color(0.3f, 0.3f, 0.3f, 1.0f), 1.0f);
    Z_LightMgr::EnableLight(amb, 1);
    Z_RastHandle sun = Z_LightMgr::CreateLight();
    static_cast<Z_Light*>(RastHandleToObject(sun))
        ->SetDirectional(Z_Color(1.0f, 1.0f, 1.0f, 1.0f), Z_Vector(-0.4f, 0.7f, -0.6f));
    Z_LightMgr::EnableLight(sun, 1);
    Z_Matrix m;
    RasterizerSetPerspective(m, 1.2f, (float)w / h, 1.0f, 400.0f);
    Z_Vector eye(0, -60, 40), target(0, 0, 0), up(0, 0, 1);
    RasterizerSetView(m, &eye, &target, &up);
    Z_VBHolder* holder = static_cast<Z_VBHolder*>(RastHandleToObject(cube));

    // Reset after the set-up, so the counts cover the drawn frames alone.
    RastResetStateCacheCounts();
    uint64_t frames = 0;
    for (auto _ : state) {
        RastClear(3, Z_Color(0.1f, 0.1f, 0.15f, 1.0f));
        RastBeginScene();
        // What a frame's drawing code typically asks for, mostly unchanged.
        RastSetLighting(1, 0);
        RastSetZEnable(1);
        RastSetZWrite(1);
        RastSetCullMode(2);
        for (int i = 0; i < 200; ++i) {
            Z_Matrix world;
            // Neighbouring cubes differ by 0.01 in angle and each frame adds another 0.01, so the
            // world matrix keeps changing.
            world.SetRotationZ(0.01f * (float)(i + frames));
            // Lays out 20 columns and 10 rows, 4 units apart and centred on the origin. Cube 0
            // stands at (-38, -18); cube 199 has column 19 and row 9 and stands at (38, 18).
            world.SetTranslation(-38.0f + 4.0f * (float)(i % 20), -18.0f + 4.0f * (float)(i / 20), 0.0f);
            RasterizerSetWorldMatrix(world);
            // The second half of the cubes is see-through.
            RastSetAlphaBlend(i >= 100 ? 1 : 0, 5, 6);
            RastSetSpecular(0);
            // The material changes after ten cubes: 0 to 9 are red, 10 to 19 blue, 20 to 29 red
            // again. Within a run of ten the same material is set repeatedly.
            RastSetMaterial(mats[(i / 10) & 1]);
            RastDrawTriListVB(holder, 0, 36);
        }
        RastEndScene();
        RastPresent();
        ++frames;
    }
    uint64_t calls = 0, sent = 0;
    RastGetStateCacheCounts(&calls, &sent);
    state.counters["fps"] = benchmark::Counter((double)frames, benchmark::Counter::kIsRate);
    // The share of setter calls that didn't reach the device: 1000 calls with 50 sent give 0.95.
    // With no calls the division is skipped and the rate is 0.
    state.counters["cache_hit_rate"] = calls ? 1.0 - (double)sent / (double)calls : 0.0;
    state.counters["setter_calls_per_frame"] = frames ? (double)calls / (double)frames : 0.0;
    state.counters["device_sends_per_frame"] = frames ? (double)sent / (double)frames : 0.0;
    RasterizerShutdown();
    RastForgetWindow();
    PlatWindowDestroy(window);
}

// Wall-clock time is used because fps is a rate over time, and waiting on a GPU or display
// wouldn't show in CPU time.
BENCHMARK(BM_LitCubes200)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

// The system's D-Bus library, started by SDL's video set-up, keeps a block
// for the life of the process; the leak checker is told so.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer finds this function by its name at link time, so it has to stay outside the
    // unnamed namespace, which would give it internal linkage.
    return "leak:libdbus-1.so\n";
}
