#include <gtest/gtest.h>

#include "z_standard/Z_Intersect.h"

namespace {

const Z_Vector kMin(0, 0, 0), kMax(1, 1, 1);  // the unit box

TEST(RayBoxTest, Table) {
  struct Case {
    Z_Vector origin, dir;
    int result;
    Z_Vector hit;
    float t;
  } cases[] = {
      {{-2, 0.5f, 0.5f}, {1, 0, 0}, 1, {0, 0.5f, 0.5f}, 2},
      // Origin inside: hit = origin, t = 0.
      {{0.5f, 0.25f, 0.75f}, {0, 0, 1}, 1, {0.5f, 0.25f, 0.75f}, 0},
      // Box behind the origin: still a hit, with a negative t.
      {{3, 0.5f, 0.5f}, {1, 0, 0}, 1, {1, 0.5f, 0.5f}, -2},
      // Diagonal entry through the x face.
      {{-1, -0.5f, 0.5f}, {1, 1, 0}, 1, {0, 0.5f, 0.5f}, 1},
      // Missing the box.
      {{-2, 3, 0.5f}, {1, 0, 0}, 0, {}, 0},
      // Parallel to a face pair and outside it.
      {{-2, 0.5f, 5}, {1, 0, 0}, 0, {}, 0},
      // Corner hit within the face tolerance.
      {{-1, 1.00005f, 0.5f}, {1, 0, 0}, 1, {0, 1.00005f, 0.5f}, 1},
      {{-1, 1.001f, 0.5f}, {1, 0, 0}, 0, {}, 0},
      // Two candidate faces; the nearer accepted one wins.
      {{-1, 2, 0.5f}, {1, -1, 0}, 1, {0, 1, 0.5f}, 1},
  };
  for (const Case& c : cases) {
    Z_Vector hit(9, 9, 9);
    float t = 99;
    ASSERT_EQ(RayBox(c.origin, c.dir, kMin, kMax, &hit, &t), c.result)
        << c.origin.x << "," << c.origin.y << "," << c.origin.z;
    if (c.result) {
      EXPECT_EQ(hit, c.hit);
      EXPECT_EQ(t, c.t);
    }
  }
  // The outputs are optional.
  EXPECT_EQ(RayBox(Z_Vector(-2, 0.5f, 0.5f), Z_Vector(1, 0, 0), kMin, kMax, nullptr, nullptr), 1);
}

TEST(SegmentBoxTest, Table) {
  struct Case {
    Z_Vector p0, p1;
    int result;
  } cases[] = {
      {{-2, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, 1},
      {{-2, 0.5f, 0.5f}, {-0.1f, 0.5f, 0.5f}, 0},  // stops 0.1 before the box
      {{-2, 0.5f, 0.5f}, {-2, 0.5f, 0.5f}, 0},     // zero length
      {{0.2f, 0.2f, 0.2f}, {0.3f, 0.3f, 0.3f}, 1},  // wholly inside
      {{3, 0.5f, 0.5f}, {5, 0.5f, 0.5f}, 1},       // box behind p0 on the line
      {{-1, 2, 0.5f}, {2, 2, 0.5f}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(SegmentBox(c.p0, c.p1, kMin, kMax, nullptr), c.result);
  Z_Vector hit;
  ASSERT_EQ(SegmentBox(Z_Vector(0.5f, 0.5f, 5), Z_Vector(0.5f, 0.5f, -5), kMin, kMax, &hit), 1);
  EXPECT_EQ(hit, Z_Vector(0.5f, 0.5f, 1));
}

TEST(PointInTriangleTest, ProjectionsCornersAndEdges) {
  // A triangle in the ground plane (projected on x, y).
  const Z_Vector a(0, 0, 0), b(4, 0, 0), c(0, 4, 0);
  const Z_Plane ground;
  struct Case {
    Z_Vector p;
    int result;
  } cases[] = {
      {{1, 1, 0}, 1},         {{0, 0, 0}, 1},      {{4, 0, 0}, 1},        {{0, 4, 0}, 1},
      {{2, 2, 0}, 1},         {{2, 2.00001f, 0}, 0},  // 1e-5 outside the long edge
      {{-0.00001f, 1, 0}, 0}, {{1, 1, 55}, 1},     // height is ignored
      {{3, 3, 0}, 0},         {{5, 0, 0}, 0},      {{2, -0.0000005f, 0}, 1},
  };
  for (const Case& k : cases) EXPECT_EQ(PointInTriangle(k.p, a, b, c, ground), k.result) << k.p.x << "," << k.p.y;

  // A wall facing x (projected on y, z) and one facing y (projected on x, z).
  const Z_Plane wallX(1, 0, 0, -2), wallY(0, -1, 0, 3);
  EXPECT_EQ(PointInTriangle(Z_Vector(2, 1, 1), Z_Vector(2, 0, 0), Z_Vector(2, 4, 0), Z_Vector(2, 0, 4), wallX), 1);
  EXPECT_EQ(PointInTriangle(Z_Vector(2, 3, 3), Z_Vector(2, 0, 0), Z_Vector(2, 4, 0), Z_Vector(2, 0, 4), wallX), 0);
  EXPECT_EQ(PointInTriangle(Z_Vector(1, 3, 1), Z_Vector(0, 3, 0), Z_Vector(4, 3, 0), Z_Vector(0, 3, 4), wallY), 1);
  EXPECT_EQ(PointInTriangle(Z_Vector(1, 3, -1), Z_Vector(0, 3, 0), Z_Vector(4, 3, 0), Z_Vector(0, 3, 4), wallY), 0);

  // Degenerate triangles (all u equal, or all v equal in the projection).
  EXPECT_EQ(PointInTriangle(Z_Vector(1, 1, 0), Z_Vector(1, 0, 0), Z_Vector(1, 2, 0), Z_Vector(1, 4, 0), ground), 0);
  EXPECT_EQ(PointInTriangle(Z_Vector(1, 1, 0), Z_Vector(0, 1, 0), Z_Vector(2, 1, 0), Z_Vector(4, 1, 0), ground), 0);
  // A vertical left edge (u_min = u_mid) and a vertical right edge.
  EXPECT_EQ(PointInTriangle(Z_Vector(0, 2, 0), a, c, b, ground), 1);
  EXPECT_EQ(PointInTriangle(Z_Vector(4, 2, 0), Z_Vector(0, 0, 0), Z_Vector(4, 0, 0), Z_Vector(4, 4, 0), ground), 1);
  EXPECT_EQ(PointInTriangle(Z_Vector(4, 4.1f, 0), Z_Vector(0, 0, 0), Z_Vector(4, 0, 0), Z_Vector(4, 4, 0), ground), 0);
}

TEST(SegmentTriangleTest, CrossingsAndPlaneHits) {
  const Z_Vector a(0, 0, 0), b(4, 0, 0), c(0, 4, 0);
  const Z_Plane ground;
  Z_Vector hit(9, 9, 9);
  EXPECT_EQ(SegmentTriangle(Z_Vector(1, 1, 2), Z_Vector(1, 1, -2), a, b, c, ground, &hit), 1);
  EXPECT_EQ(hit, Z_Vector(1, 1, 0));

  // Crossing the plane outside the triangle: 0, but hit is still filled.
  hit.Set(9, 9, 9);
  EXPECT_EQ(SegmentTriangle(Z_Vector(3, 3, 1), Z_Vector(3, 3, -3), a, b, c, ground, &hit), 0);
  EXPECT_EQ(hit, Z_Vector(3, 3, 0));

  // Not crossing: hit untouched.
  hit.Set(9, 9, 9);
  EXPECT_EQ(SegmentTriangle(Z_Vector(1, 1, 1), Z_Vector(1, 1, 3), a, b, c, ground, &hit), 0);
  EXPECT_EQ(hit, Z_Vector(9, 9, 9));
  EXPECT_EQ(SegmentTriangle(Z_Vector(1, 1, -1), Z_Vector(1, 1, -3), a, b, c, ground, &hit), 0);

  // p0 on the plane: p0 itself is tested.
  EXPECT_EQ(SegmentTriangle(Z_Vector(1, 2, 0), Z_Vector(7, 7, 7), a, b, c, ground, &hit), 1);
  EXPECT_EQ(hit, Z_Vector(1, 2, 0));
  // p1 on the plane.
  EXPECT_EQ(SegmentTriangle(Z_Vector(1, 2, 4), Z_Vector(1, 1, 0), a, b, c, ground, nullptr), 1);
}

TEST(RectsTest, PointInRectAndOverlap) {
  const float r[4] = {0, 0, 2, 1};
  struct Case {
    float x, y;
    int result;
  } pts[] = {{0, 0, 1}, {2, 1, 1}, {1, 0.5f, 1}, {2.001f, 0.5f, 0}, {1, -0.001f, 0}};
  for (const Case& c : pts) EXPECT_EQ(Z_PointInRect(Z_Vector(c.x, c.y, 100), r), c.result);

  struct Pair {
    float b[4];
    int result;
  } rects[] = {
      {{2, 0, 3, 1}, 1},          // sharing an edge
      {{2, 1, 3, 2}, 1},          // sharing a corner
      {{2.01f, 0, 3, 1}, 0},      // apart in x
      {{0, 1.01f, 2, 3}, 0},      // apart in y
      {{-5, -5, 5, 5}, 1},        // enclosing
      {{0.5f, 0.2f, 0.6f, 0.3f}, 1},  // enclosed
  };
  for (const Pair& p : rects) {
    EXPECT_EQ(RectOverlap(r, p.b), p.result);
    EXPECT_EQ(RectOverlap(p.b, r), p.result);
  }
}

TEST(ClipSegmentTest, Table) {
  struct Case {
    bool alongY;
    float seg[6];
    float lo, hi;
    int result;
    float expect[6];
  } cases[] = {
      {false, {0, 0, 0, 10, 10, 0}, 2, 5, 1, {2, 2, 0, 5, 5, 0}},
      // End B is the lower one: each end keeps its slot.
      {false, {10, 10, 4, 0, 0, 0}, 2, 5, 1, {5, 5, 2, 2, 2, 0.8f}},
      {false, {3, 1, 1, 4, 2, 2}, 2, 5, 1, {3, 1, 1, 4, 2, 2}},   // inside
      {false, {6, 1, 1, 9, 2, 2}, 2, 5, 0, {6, 1, 1, 9, 2, 2}},   // beyond hi
      {false, {-3, 1, 1, 1, 2, 2}, 2, 5, 0, {-3, 1, 1, 1, 2, 2}}, // below lo
      {false, {2, 0, 0, 5, 3, 3}, 2, 5, 1, {2, 0, 0, 5, 3, 3}},   // ends on the bounds
      {true, {0, 0, 0, 10, 10, 10}, 2, 5, 1, {2, 2, 2, 5, 5, 5}},
      {true, {1, 7, 0, 1, -1, 8}, 0, 3, 1, {1, 3, 4, 1, 0, 7}},
  };
  for (const Case& c : cases) {
    float s[6];
    for (int i = 0; i < 6; ++i) s[i] = c.seg[i];
    const int r = c.alongY ? ClipSegmentY(s, c.lo, c.hi) : ClipSegmentX(s, c.lo, c.hi);
    EXPECT_EQ(r, c.result);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(s[i], c.expect[i], 1e-6f) << "element " << i;
  }
  // The example case is exact.
  float s[6] = {0, 0, 0, 10, 10, 0};
  ClipSegmentX(s, 2, 5);
  EXPECT_EQ(s[0], 2.0f);
  EXPECT_EQ(s[3], 5.0f);
  EXPECT_EQ(s[4], 5.0f);
  // A slab of zero width.
  float z[6] = {0, 0, 0, 10, 0, 0};
  EXPECT_EQ(ClipSegmentX(z, 4, 4), 1);
  EXPECT_NEAR(z[0], 4.0f, 1e-6f);
  EXPECT_NEAR(z[3], 4.0f, 1e-6f);
}

}  // namespace
