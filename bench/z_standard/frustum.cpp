// Frustum culling: building the frustum from a view and testing spheres and
// boxes against it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "z_standard/Z_BoundBox.h"
#include "z_standard/Z_Frustum.h"
#include "z_standard/Z_ViewProvider.h"

namespace {

// The axes stand in the columns of the matrix: forward is elements 2, 6 and 10, so setting m[6]
// alone points the camera along +y.
int GetView(void*, Z_RenderView* out) {
  Z_RenderView v;
  v.view.Zero();
  v.view.m[0] = 1;   // right (1, 0, 0)
  v.view.m[9] = 1;   // up (0, 0, 1)
  v.view.m[6] = 1;   // forward (0, 1, 0)
  v.view.m[15] = 1;
  v.eye.Set(0, 0, 0);
  v.halfWidth = 0.7f;
  // 0.7 / 0.525 is 4 : 3, the shape of the 1024 by 768 screen below.
  v.halfHeight = 0.525f;
  v.nearDist = 1;
  v.farDist = 500;
  *out = v;
  return 1;
}

void GetScreenSize(void*, int* w, int* h) {
  *w = 1024;
  *h = 768;
}

// Call this before Z_Frustum::Update, which gets its view through the provider.
void Install() {
  Z_ViewProvider p{nullptr, &GetView, &GetScreenSize, nullptr, nullptr};
  Z_SetViewProvider(&p);
}

// Spheres spread over a field around the camera, about a third inside.
std::vector<Z_Vector> MakeCentres(int n) {
  std::vector<Z_Vector> v;
  // A fixed start value gives the same centres in each run.
  uint32_t s = 12345;
  for (int i = 0; i < n; ++i) {
    s = s * 1664525u + 1013904223u;
    // The shift leaves 24 bits, which a float holds exactly, and drops the low bits, the weakest
    // of such a generator. Dividing by 2 to the 24th gives 0 up to but not including 1, so x
    // covers -400 to 400.
    const float x = static_cast<float>(s >> 8) / 16777216.0f * 800 - 400;
    s = s * 1664525u + 1013904223u;
    // Runs from -200 to 600, so more centres lie in front of the camera than behind it.
    const float y = static_cast<float>(s >> 8) / 16777216.0f * 800 - 200;
    s = s * 1664525u + 1013904223u;
    const float z = static_cast<float>(s >> 8) / 16777216.0f * 100 - 50;
    v.emplace_back(x, y, z);
  }
  return v;
}

void BM_FrustumUpdate(benchmark::State& state) {
  Install();
  Z_Frustum f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.Update());
  }
}
BENCHMARK(BM_FrustumUpdate);

void BM_FrustumTestSphere(benchmark::State& state) {
  Install();
  Z_Frustum f;
  // Done once before the loop, as the tests need the frustum built.
  f.Update();
  const std::vector<Z_Vector> centres = MakeCentres(4096);
  int visible = 0;
  for (auto _ : state) {
    for (const Z_Vector& c : centres) {
      int inside;
      // Summing the results keeps the calls from being optimised away; the out value is not used.
      visible += f.TestSphere(c, 5.0f, inside);
    }
  }
  benchmark::DoNotOptimize(visible);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(centres.size()));
}
BENCHMARK(BM_FrustumTestSphere);

void BM_FrustumTestOrientedBox(benchmark::State& state) {
  Install();
  Z_Frustum f;
  f.Update();
  const std::vector<Z_Vector> centres = MakeCentres(1024);
  std::vector<Z_OrientedBox> boxes(centres.size());
  for (size_t i = 0; i < boxes.size(); ++i) {
    boxes[i].m_Centre = centres[i];
    boxes[i].m_HalfExtents.Set(3, 2, 4);
    // Angles run from 0 to 10.23 over the 1024 boxes, so the tests meet many orientations and not
    // just boxes along the axes.
    boxes[i].m_Rotation.SetAxisAngle(0, 0, 1, static_cast<float>(i) * 0.01f);
  }
  int visible = 0;
  for (auto _ : state) {
    for (const Z_OrientedBox& b : boxes) {
      uint32_t flags;
      visible += f.TestOrientedBox(b, flags);
    }
  }
  benchmark::DoNotOptimize(visible);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(boxes.size()));
}
BENCHMARK(BM_FrustumTestOrientedBox);

}  // namespace
