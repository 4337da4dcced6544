// The geometry types are read by the simulation, so every build must compute
// the same bits. This runs a fixed mix of operations and compares a checksum
// of every result's bit pattern with the value recorded once; a change of
// compiler, flags (contraction into fused multiply-adds, fast math) or of the
// arithmetic order shows up here.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "z_standard/Z_BoundBox.h"
#include "z_standard/Z_Color.h"
#include "z_standard/Z_Intersect.h"
#include "z_standard/Z_Matrix.h"
#include "z_standard/Z_Quaternion.h"

namespace {

struct Checksum {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  void Add(uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      h ^= (v >> (8 * i)) & 255u;
      h *= 1099511628211ull;
    }
  }
  void Add(float f) { Add(std::bit_cast<uint32_t>(f)); }
  void Add(const Z_Vector& v) {
    Add(v.x);
    Add(v.y);
    Add(v.z);
  }
  void Add(const Z_Quaternion& q) {
    Add(q.w);
    Add(q.x);
    Add(q.y);
    Add(q.z);
  }
  void Add(const Z_Matrix& m) {
    for (float f : m.m) Add(f);
  }
};

// The checksum only shows that the bits did not change; `wrong` counts
// results that break what the operations promise (a matrix times its inverse
// is the identity, normalised vectors and interpolated rotations have unit
// length), so that a wrong value cannot hide behind a recorded checksum.
uint64_t RunMix(int* wrong) {
  Checksum sum;
  *wrong = 0;
  auto near = [](float a, float b, float tolerance) { return std::fabs(a - b) <= tolerance; };
  uint32_t seed = 987654321u;
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f * 20.0f - 10.0f;
  };
  // Arguments are drawn one statement at a time: the evaluation order of
  // function arguments differs between compilers.
  auto vec = [&next]() {
    const float x = next();
    const float y = next();
    const float z = next();
    return Z_Vector(x, y, z);
  };
  for (int i = 0; i < 200; ++i) {
    const Z_Vector axis = vec();
    const float angle = next();
    const Z_Quaternion q(axis, angle);
    const Z_Vector move = vec();
    Z_Matrix m(move, q);
    const Z_Vector axis2 = vec();
    const float angle2 = next();
    m.RotateAxisAngle(axis2, angle2);
    m.Scale(1.5f, 0.75f, 2.0f);
    const Z_Vector move2 = vec();
    m.Translate(move2);
    sum.Add(m);
    sum.Add(m.Determinant());
    Z_Matrix inv(m);
    const int32_t singular = inv.Invert();
    sum.Add(static_cast<uint32_t>(singular));
    sum.Add(inv);
    if (singular == 0) {
      const Z_Matrix one = m * inv;
      for (int k = 0; k < 16; ++k)
        *wrong += near(one.m[k], (k % 5 == 0) ? 1.0f : 0.0f, 1e-3f) ? 0 : 1;
    }
    Z_Quaternion back;
    m.GetQuaternion(back);
    sum.Add(back);
    const Z_Vector axis3 = vec();
    const float angle3 = next();
    const float weight = next() * 0.05f + 0.5f;
    Z_Quaternion s;
    s.Slerp(q, Z_Quaternion(axis3, angle3), weight);
    sum.Add(s);
    *wrong += near(s.w * s.w + s.x * s.x + s.y * s.y + s.z * s.z, 1.0f, 1e-4f) ? 0 : 1;
    Z_Vector v = vec();
    v.Transform(m);
    sum.Add(v);
    v.Normalize();
    sum.Add(v);
    *wrong += near(v.Length(), 1.0f, 1e-5f) ? 0 : 1;
    Z_Vector axisOut;
    float angleOut;
    s.GetAxisAngle(axisOut, angleOut);
    sum.Add(axisOut);
    sum.Add(angleOut);
    const Z_Spherical sp = SphericalFromVector(v);
    sum.Add(sp.azimuth);
    sum.Add(sp.polar);
    const Z_Vector origin = vec();
    const Z_Vector dir = vec();
    Z_Vector hit;
    float t = 0;
    sum.Add(static_cast<uint32_t>(RayBox(origin, dir, Z_Vector(-2, -2, -2), Z_Vector(2, 2, 2), &hit, &t)));
    sum.Add(hit);
    sum.Add(t);
    Z_Vector c = vec();
    float r = 0.5f;
    const Z_Vector p = vec();
    const float pr = next() * 0.3f;
    Z_MergeSphere(c, r, p, pr);
    sum.Add(c);
    sum.Add(r);
    const Z_Vector rgb = vec();
    const float alpha = next();
    const Z_Color col(rgb.x * 0.1f, rgb.y * 0.1f, rgb.z * 0.1f, alpha * 0.1f);
    sum.Add(col.packed);
  }
  return sum.h;
}

TEST(GeometryBitsTest, FixedMixGivesTheRecordedChecksum) {
  int wrong = -1;
  const uint64_t h = RunMix(&wrong);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(h, 0xe918414d40cb433eull) << std::hex << h;
}

}  // namespace
