/*
 * Checks the vector, 2D vector, plane and matrix maths against results worked out by hand. Inputs
 * are mostly whole-number triangles such as 3-4-12 with length 13, so exact float comparison
 * holds; the cases that go through a rotation or a square root allow a small tolerance instead.
 * Several cases pin down rounding and edge behaviour that callers could come to rely on:
 * reciprocal scaling, clamped weights, zero vectors and an output that is also an operand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "z_standard/Z_Matrix.h"
#include "z_standard/Z_Plane.h"
#include "z_standard/Z_Vector.h"

namespace {

// A tolerance of zero asks for exact float equality; any other value is an absolute allowance per
// component.
void ExpectVec(const Z_Vector& v, float x, float y, float z, float tol = 0.0f) {
  if (tol == 0.0f) {
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
  } else {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
  }
}

TEST(Z_VectorTest, DefaultsAreZero) {
  ExpectVec(Z_Vector(), 0, 0, 0);
  Z_Vector2 v2;
  EXPECT_EQ(v2.x, 0.0f);
  EXPECT_EQ(v2.y, 0.0f);
  // The default plane is the level ground z = 0, with normal (0, 0, 1), rather than four zeros.
  Z_Plane p;
  EXPECT_EQ(p.a, 0.0f);
  EXPECT_EQ(p.b, 0.0f);
  EXPECT_EQ(p.c, 1.0f);
  EXPECT_EQ(p.d, 0.0f);
}

TEST(Z_VectorTest, LengthsAndNormalize) {
  Z_Vector v(3, 4, 12);
  EXPECT_EQ(v.LengthSquared(), 169.0f);
  EXPECT_EQ(v.Length(), 13.0f);

  // Normalize multiplies by the float reciprocal of the length.
  const float inv = 1.0f / 13.0f;
  v.Normalize();
  ExpectVec(v, 3 * inv, 4 * inv, 12 * inv);

  // The length is 5, so asking for 10 doubles the components to 6 and 8.
  Z_Vector w(0, 3, 4);
  w.SetLength(10);
  ExpectVec(w, 0, 6, 8);

  // A zero vector stays zero (no division by zero, no NaN).
  Z_Vector z;
  z.Normalize();
  ExpectVec(z, 0, 0, 0);
  z.SetLength(5);
  ExpectVec(z, 0, 0, 0);
}

TEST(Z_VectorTest, CrossProductTable) {
  struct Case {
    Z_Vector a, b, expect;
  } cases[] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
      {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
      {{2, 2, 2}, {3, 3, 3}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    Z_Vector r;
    r.Cross(c.a, c.b);
    ExpectVec(r, c.expect.x, c.expect.y, c.expect.z);
  }
  // The output may be one of the operands.
  Z_Vector a(1, 0, 0);
  // Fails if a component of the result is stored before the old operands have been read.
  a.Cross(a, Z_Vector(0, 1, 0));
  ExpectVec(a, 0, 0, 1);
}

TEST(Z_VectorTest, DivideAssignUsesReciprocalButDivideDoesNot) {
  // 5 * (1/3) and 5 / 3 differ in the last bit in float.
  Z_Vector v(5, 7, 1);
  Z_Vector q = v / 3.0f;
  v /= 3.0f;
  const float inv = 1.0f / 3.0f;
  ExpectVec(v, 5 * inv, 7 * inv, 1 * inv);
  ExpectVec(q, 5.0f / 3.0f, 7.0f / 3.0f, 1.0f / 3.0f);
  // Guards the test itself: if both forms rounded alike, the checks above could not tell them
  // apart.
  EXPECT_NE(v.x, q.x);
}

TEST(Z_VectorTest, LerpClampsWeight) {
  const Z_Vector a(0, 10, -4), b(10, 20, 4);
  struct Case {
    float t;
    Z_Vector expect;
  } cases[] = {
      {0.0f, {0, 10, -4}},  {1.0f, {10, 20, 4}},  {0.5f, {5, 15, 0}},
      {-3.0f, {0, 10, -4}}, {2.0f, {10, 20, 4}},  {std::numeric_limits<float>::quiet_NaN(), {0, 10, -4}},
  };
  for (const Case& c : cases) {
    Z_Vector r;
    r.Lerp(a, b, c.t);
    ExpectVec(r, c.expect.x, c.expect.y, c.expect.z);
  }
  Z_Vector2 r2;
  r2.Lerp(Z_Vector2(0, 0), Z_Vector2(4, 8), 1.5f);
  EXPECT_EQ(r2, Z_Vector2(4, 8));
  r2.Lerp(Z_Vector2(0, 0), Z_Vector2(4, 8), 0.25f);
  EXPECT_EQ(r2, Z_Vector2(1, 2));
}

TEST(Z_VectorTest, Distances) {
  const Z_Vector a(1, 2, 3), b(4, 6, 15);
  EXPECT_EQ(a.Distance(b), 13.0f);
  EXPECT_EQ(a.Distance2D(b), 5.0f);
  EXPECT_EQ(a.DistanceSquared2D(b), 25.0f);
  // Each difference is rounded to float before squaring: 1e8 + 1 - 1e8 is 0
  // in float, so the distance is 0, not 1.
  const Z_Vector far1(1e8f + 1.0f, 0, 0), far2(1e8f, 0, 0);
  EXPECT_EQ(far1.Distance(far2), 0.0f);
}

TEST(Z_VectorTest, TransformAsPoint) {
  Z_Matrix m;
  m.SetRotationZDegrees(90);
  m.SetTranslation(10, 20, 30);
  Z_Vector p(1, 0, 0);
  // The rotation takes (1, 0, 0) to (0, 1, 0) and the translation then gives (10, 21, 30); the
  // direction below skips the translation.
  p.Transform(m);
  ExpectVec(p, 10, 21, 30, 1e-6f);
  Z_Vector d(1, 0, 0);
  d.TransformDirection(m);
  ExpectVec(d, 0, 1, 0, 1e-6f);
}

TEST(Z_PlaneTest, SetDistanceHeight) {
  Z_Plane p;
  // d is minus the dot product of normal and point, here -2, so a point at height 7 lies 7 - 2 = 5
  // above.
  p.Set(Z_Vector(0, 0, 1), Z_Vector(5, 5, 2));
  EXPECT_EQ(p.d, -2.0f);
  EXPECT_EQ(p.Distance(Z_Vector(100, -3, 7)), 5.0f);
  EXPECT_EQ(p.Distance(Z_Vector(0, 0, -1)), -3.0f);
  EXPECT_EQ(p.HeightAt(123, 456), 2.0f);

  // A slope rising along x: normal (-1, 0, 1)/sqrt2 through the origin.
  const float h = std::sqrt(0.5f);
  Z_Plane s;
  s.Set(Z_Vector(-h, 0, h), Z_Vector(0, 0, 0));
  EXPECT_NEAR(s.HeightAt(3, 9), 3.0f, 1e-6f);
  EXPECT_NEAR(s.Distance(Z_Vector(0, 0, 1)), h, 1e-7f);
}

}  // namespace
