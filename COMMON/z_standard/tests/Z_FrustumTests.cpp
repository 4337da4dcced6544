#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "z_standard/Z_BoundBox.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_Frustum.h"
#include "z_standard/Z_ViewProvider.h"

namespace {

const float kS2 = std::sqrt(0.5f);

// A fake renderer: a camera at the origin looking along +y with z up and x to
// the right, 90 degrees of horizontal field of view, aspect 1, near 1, far
// 100, on a 640 x 480 screen. Its camera-planes test uses a frustum built
// from the same view.
struct FakeRenderer {
  Z_RenderView view;
  int width = 640;
  int height = 480;
  int viewCalls = 0;
  int sizeCalls = 0;
  int boxDraws = 0;
  Z_Matrix drawnWorld;
  float drawnSize[3] = {0, 0, 0};
  Z_Frustum camera;

  FakeRenderer() {
    view.view.Zero();
    // Columns: right (1, 0, 0), up (0, 0, 1), forward (0, 1, 0).
    view.view.m[0] = 1;
    view.view.m[9] = 1;
    view.view.m[6] = 1;
    view.view.m[15] = 1;
    view.eye.Set(0, 0, 0);
    view.halfWidth = 1;
    view.halfHeight = 1;
    view.nearDist = 1;
    view.farDist = 100;
  }

  static int GetView(void* user, Z_RenderView* out) {
    auto* self = static_cast<FakeRenderer*>(user);
    ++self->viewCalls;
    *out = self->view;
    return 1;
  }
  static void GetScreenSize(void* user, int* w, int* h) {
    auto* self = static_cast<FakeRenderer*>(user);
    ++self->sizeCalls;
    *w = self->width;
    *h = self->height;
  }
  static int TestCameraPlanes(void* user, const Z_Vector* points, uint32_t* flags) {
    return static_cast<FakeRenderer*>(user)->camera.TestPoints(points, *flags);
  }
  static void DrawWireBox(void* user, const Z_Matrix* world, float x, float y, float z) {
    auto* self = static_cast<FakeRenderer*>(user);
    ++self->boxDraws;
    self->drawnWorld = *world;
    self->drawnSize[0] = x;
    self->drawnSize[1] = y;
    self->drawnSize[2] = z;
  }

  void Install() {
    Z_ViewProvider p{this, &GetView, &GetScreenSize, &TestCameraPlanes, &DrawWireBox};
    Z_SetViewProvider(&p);
    camera.Update();
  }
};

class FrustumTest : public ::testing::Test {
 protected:
  void SetUp() override { fake.Install(); }
  void TearDown() override { Z_SetViewProvider(nullptr); }
  FakeRenderer fake;
};

void ExpectPlane(const Z_Plane& p, float a, float b, float c, float d) {
  EXPECT_NEAR(p.a, a, 1e-6f);
  EXPECT_NEAR(p.b, b, 1e-6f);
  EXPECT_NEAR(p.c, c, 1e-6f);
  EXPECT_NEAR(p.d, d, 1e-5f);
}

TEST(Z_FrustumNoRendererTest, UpdateFailsAndKeepsContents) {
  Z_SetViewProvider(nullptr);
  EXPECT_EQ(Z_RendererInstalled(), 0);
  Z_Frustum f;
  EXPECT_EQ(f.m_Built, 0u);
  EXPECT_EQ(f.m_Valid, 0u);
  f.m_Planes[0] = Z_Plane(1, 2, 3, 4);
  EXPECT_EQ(f.Update(), 0);
  EXPECT_EQ(f.m_Planes[0].d, 4.0f);
  EXPECT_EQ(f.m_Built, 0u);
  Z_BoundBox box(Z_Vector(0, 50, 0), Z_Vector(1, 1, 1));
  EXPECT_EQ(box.IsVisible(), 0);
}

TEST_F(FrustumTest, PlanesRaysAndCornersFromTheView) {
  Z_Frustum f;
  ASSERT_EQ(f.Update(), 1);
  EXPECT_EQ(Z_RendererInstalled(), 1);
  EXPECT_EQ(f.m_Built, 1u);
  EXPECT_EQ(f.m_Valid, 1u);
  EXPECT_EQ(fake.sizeCalls, 0);  // the whole view needs no screen size

  ExpectPlane(f.m_Planes[Z_Frustum::kSide0], -kS2, -kS2, 0, 0);  // left
  ExpectPlane(f.m_Planes[Z_Frustum::kSide1], kS2, -kS2, 0, 0);   // right
  ExpectPlane(f.m_Planes[Z_Frustum::kNear], 0, -1, 0, 1);
  ExpectPlane(f.m_Planes[Z_Frustum::kFar], 0, 1, 0, -100);
  ExpectPlane(f.m_Planes[Z_Frustum::kSide4], 0, -kS2, kS2, 0);   // top
  ExpectPlane(f.m_Planes[Z_Frustum::kSide5], 0, -kS2, -kS2, 0);  // bottom

  const float r3 = 1.0f / std::sqrt(3.0f);
  const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(f.m_Rays[k].x, corners[k][0] * r3, 1e-6f);
    EXPECT_NEAR(f.m_Rays[k].y, r3, 1e-6f);
    EXPECT_NEAR(f.m_Rays[k].z, corners[k][1] * r3, 1e-6f);
    // Corners lie at the near and far distances along each ray.
    EXPECT_NEAR(f.m_Corners[2 * k].Length(), 1.0f, 1e-6f);
    EXPECT_NEAR(f.m_Corners[2 * k + 1].Length(), 100.0f, 1e-4f);
    EXPECT_NEAR(f.m_Corners[2 * k + 1].x, corners[k][0] * 100 * r3, 1e-4f);
  }
  EXPECT_EQ(f.m_Rays[4], Z_Vector(0, 1, 0));
  EXPECT_NEAR(f.m_BoxSize.x, 200 * r3, 1e-4f);
  EXPECT_NEAR(f.m_BoxSize.y, 100 * r3 - r3, 1e-4f);
  EXPECT_NEAR(f.m_BoxCentre.x, 0, 1e-5f);
  EXPECT_NEAR(f.m_BoxCentre.y, (100 * r3 + r3) / 2, 1e-4f);

  f.Reset();
  EXPECT_EQ(f.m_Built, 0u);
  EXPECT_EQ(f.m_Planes[3].d, 0.0f);
  EXPECT_EQ(f.m_Corners[7], Z_Vector());
}

TEST_F(FrustumTest, MovedAndTurnedCamera) {
  // Eye at (10, 20, 5) looking along +x: right is -y, up is z.
  fake.view.view.Zero();
  fake.view.view.m[0] = 0;
  fake.view.view.m[4] = -1;  // right = (0, -1, 0)
  fake.view.view.m[9] = 1;   // up = (0, 0, 1)
  fake.view.view.m[2] = 1;   // forward = (1, 0, 0)
  fake.view.eye.Set(10, 20, 5);
  Z_Frustum f;
  ASSERT_EQ(f.Update(), 1);
  ExpectPlane(f.m_Planes[Z_Frustum::kNear], -1, 0, 0, 11);
  ExpectPlane(f.m_Planes[Z_Frustum::kFar], 1, 0, 0, -110);
  int inside = -1;
  EXPECT_EQ(f.TestSphere(Z_Vector(60, 20, 5), 1, inside), 1);
  EXPECT_EQ(inside, 1);
  EXPECT_EQ(f.TestSphere(Z_Vector(60, 80, 5), 1, inside), 0);   // beyond the left side
  EXPECT_EQ(f.TestSphere(Z_Vector(-10, 20, 5), 1, inside), 0);  // behind the eye
}

TEST_F(FrustumTest, SphereTests) {
  Z_Frustum f;
  ASSERT_EQ(f.Update(), 1);
  struct Case {
    Z_Vector centre;
    float radius;
    int result, inside;
  } cases[] = {
      {{0, 50, 0}, 1, 1, 1},
      {{0, 50, 0}, 49, 1, 0},      // crosses the near plane
      {{0, 102, 0}, 2, 1, 0},      // touches the far plane from outside
      {{0, 102.5f, 0}, 2, 0, 0},   // just beyond it
      {{0, 0.5f, 0}, 0.1f, 0, 0},  // before the near plane
      {{-60, 50, 0}, 5, 0, 0},     // left of the view
      {{0, 50, 60}, 5, 0, 0},      // above it
      {{0, 50, 49}, 5, 1, 0},      // crossing the top
  };
  for (const Case& c : cases) {
    int inside = -1;
    EXPECT_EQ(f.TestSphere(c.centre, c.radius, inside), c.result) << c.centre.y << " " << c.radius;
    EXPECT_EQ(inside, c.inside);
  }
}

TEST_F(FrustumTest, PointTestsNeedAPointStrictlyInside) {
  Z_Frustum f;
  ASSERT_EQ(f.Update(), 1);
  Z_Vector pts[8];
  for (Z_Vector& p : pts) p.Set(0, 100, 0);  // all on the far plane
  uint32_t flags = 7;
  EXPECT_EQ(f.TestPoints(pts, flags), 0);
  EXPECT_EQ(flags, 0xFFF000u);
  pts[6].Set(0, 99, 0);
  EXPECT_EQ(f.TestPoints(pts, flags), 1);
  EXPECT_EQ(flags, 0u);

  // A box enclosing the whole frustum has no corner inside: not visible.
  Z_OrientedBox huge;
  huge.m_HalfExtents.Set(1000, 1000, 1000);
  EXPECT_EQ(f.TestOrientedBox(huge, flags), 0);
  EXPECT_EQ(flags, 0xFFF000u);

  // A box beyond the far plane whose corner pokes into the view once turned.
  Z_OrientedBox b;
  b.m_HalfExtents.Set(10, 10, 1);
  b.m_Centre.Set(0, 112, 0);
  EXPECT_EQ(f.TestOrientedBox(b, flags), 0);
  b.m_Rotation.SetAxisAngleDegrees(0, 0, 1, 45);  // a corner now reaches y = 97.86
  EXPECT_EQ(f.TestOrientedBox(b, flags), 1);
  EXPECT_EQ(flags, 0u);
}

TEST_F(FrustumTest, SubRectangle) {
  // The top-left quarter of a 640 x 480 screen, size asked of the renderer.
  const int32_t rect[4] = {0, 0, 320, 240};
  Z_Frustum f;
  ASSERT_EQ(f.Update(rect, 0, 0), 1);
  EXPECT_EQ(fake.sizeCalls, 1);
  ExpectPlane(f.m_Planes[Z_Frustum::kSide1], 1, 0, 0, 0);  // right edge at the centre line
  ExpectPlane(f.m_Planes[Z_Frustum::kSide5], 0, 0, -1, 0);  // bottom edge at the centre line
  ExpectPlane(f.m_Planes[Z_Frustum::kSide0], -kS2, -kS2, 0, 0);
  int inside;
  EXPECT_EQ(f.TestSphere(Z_Vector(-5, 50, 5), 1, inside), 1);
  EXPECT_EQ(f.TestSphere(Z_Vector(5, 50, 5), 1, inside), 0);
  EXPECT_EQ(f.TestSphere(Z_Vector(-5, 50, -5), 1, inside), 0);

  // Corners given the other way round are swapped; an explicit size is used
  // as given.
  const int32_t flipped[4] = {640, 480, 320, 240};
  Z_Frustum g;
  ASSERT_EQ(g.Update(flipped, 640, 480), 1);
  EXPECT_EQ(fake.sizeCalls, 1);
  ExpectPlane(g.m_Planes[Z_Frustum::kSide0], -1, 0, 0, 0);
  ExpectPlane(g.m_Planes[Z_Frustum::kSide4], 0, 0, 1, 0);
  EXPECT_NEAR(g.m_Rays[4].x, 0.5f / std::sqrt(1.5f), 1e-6f);
  EXPECT_NEAR(g.m_Rays[4].z, -0.5f / std::sqrt(1.5f), 1e-6f);

  // No screen to map the rectangle onto: nothing is rebuilt.
  fake.width = 1;
  Z_Frustum h;
  h.m_Planes[0] = Z_Plane(1, 2, 3, 4);
  EXPECT_EQ(h.Update(rect, 0, 0), 1);
  EXPECT_EQ(h.m_Planes[0].d, 4.0f);
  EXPECT_EQ(h.m_Rays[4], Z_Vector());
}

TEST_F(FrustumTest, BoundBoxVisibilityUsesTheCameraPlanes) {
  Z_BoundBox in(Z_Vector(0, 50, 0), Z_Vector(1, 1, 1));
  EXPECT_EQ(in.IsVisible(), 1);
  // The shared corners, in the fixed order.
  EXPECT_EQ(Z_BoundBox::s_Corners[0], Z_Vector(1, 51, 1));
  EXPECT_EQ(Z_BoundBox::s_Corners[1], Z_Vector(1, 51, -1));
  EXPECT_EQ(Z_BoundBox::s_Corners[3], Z_Vector(1, 49, -1));
  EXPECT_EQ(Z_BoundBox::s_Corners[7], Z_Vector(-1, 49, -1));
  Z_BoundBox behind(Z_Vector(0, -50, 0), Z_Vector(1, 1, 1));
  EXPECT_EQ(behind.IsVisible(), 0);
}

TEST_F(FrustumTest, OrientedBoxDrawDebug) {
  Z_OrientedBox b;
  b.SetFromCorners(0, 2, 0, 4, 0, 6);
  b.m_Rotation.SetAxisAngleDegrees(0, 0, 1, 30);
  b.DrawDebug();
  EXPECT_EQ(fake.boxDraws, 1);
  EXPECT_EQ(fake.drawnSize[0], 2.0f);
  EXPECT_EQ(fake.drawnSize[1], 4.0f);
  EXPECT_EQ(fake.drawnSize[2], 6.0f);
  EXPECT_EQ(fake.drawnWorld, b.GetMatrix());
}

TEST(Z_BoundBoxTest, SetContainsAndSphere) {
  Z_BoundBox b;
  b.Set(Z_Vector(1, 2, 3), Z_Vector(-2, 4, 6));
  EXPECT_EQ(b.m_HalfExtents, Z_Vector(1, 2, 3));
  EXPECT_EQ(b.m_Centre, Z_Vector(1, 2, 3));
  Z_Vector mn, mx;
  b.GetMinMax(mn, mx);
  EXPECT_EQ(mn, Z_Vector(0, 0, 0));
  EXPECT_EQ(mx, Z_Vector(2, 4, 6));
  EXPECT_EQ(b.ContainsPoint(0, 0, 0), 1);  // a corner
  EXPECT_EQ(b.ContainsPoint(2, 4, 6), 1);
  EXPECT_EQ(b.ContainsPoint(1, 2, 6.001f), 0);

  struct Case {
    Z_Vector c;
    float r;
    int result;
  } spheres[] = {
      {{1, 2, 3}, 0, 1},    {{-1, 2, 3}, 1, 1},  // touching a face
      {{-1, 2, 3}, 0.99f, 0}, {{3, 5, 3}, 1.4143f, 1},  // near an edge
      {{3, 5, 3}, 1.414f, 0}, {{3, 5, 7}, 1.7321f, 1},  // near a corner
      {{3, 5, 7}, 1.732f, 0},
  };
  for (const Case& s : spheres) EXPECT_EQ(b.IntersectSphere(s.c, s.r), s.result) << s.r;
  b.Clear();
  EXPECT_EQ(b.m_HalfExtents, Z_Vector());
}

TEST(Z_BoundBoxTest, RaysAndSegments) {
  const Z_BoundBox b(Z_Vector(0.5f, 0.5f, 0.5f), Z_Vector(0.5f, 0.5f, 0.5f));
  Z_Vector hit;
  EXPECT_EQ(b.IntersectRay(Z_Vector(-2, 0.5f, 0.5f), Z_Vector(1, 0, 0), hit), 1);
  EXPECT_EQ(hit, Z_Vector(0, 0.5f, 0.5f));
  EXPECT_EQ(b.IntersectSegment(Z_Vector(-2, 0.5f, 0.5f), Z_Vector(-0.1f, 0.5f, 0.5f), hit), 0);
  EXPECT_EQ(b.IntersectSegment(Z_Vector(0.5f, 3, 0.5f), Z_Vector(0.5f, 0.5f, 0.5f), hit), 1);
  EXPECT_EQ(hit, Z_Vector(0.5f, 1, 0.5f));
  EXPECT_EQ(b.IntersectFromPoint(Z_Vector(0.5f, 0.5f, 4), hit), 1);
  EXPECT_EQ(hit, Z_Vector(0.5f, 0.5f, 1));
  // From the centre itself: direction (0, 1, 0), and the origin is inside.
  EXPECT_EQ(b.IntersectFromPoint(Z_Vector(0.5f, 0.5f, 0.5f), hit), 1);
  EXPECT_EQ(hit, Z_Vector(0.5f, 0.5f, 0.5f));
}

TEST(Z_OrientedBoxTest, SetFromCornersScaleTransform) {
  Z_OrientedBox b;
  b.SetFromCorners(Z_Vector(0, 0, 0), Z_Vector(2, 4, 6));
  EXPECT_EQ(b.m_HalfExtents, Z_Vector(1, 2, 3));
  EXPECT_EQ(b.m_Centre, Z_Vector(1, 2, 3));
  b.SetFromCorners(-1, 3, 2, 2, -6, 0);
  EXPECT_EQ(b.m_HalfExtents, Z_Vector(2, 0, 3));
  EXPECT_EQ(b.m_Centre, Z_Vector(1, 2, -3));
  b.ScaleBy(Z_Vector(0.5f, 3, 2));
  EXPECT_EQ(b.m_HalfExtents, Z_Vector(1, 0, 6));

  Z_OrientedBox t;
  t.m_Centre.Set(1, 0, 0);
  Z_Matrix m;
  m.SetRotationZDegrees(90);
  m.SetTranslation(5, 5, 5);
  t.Transform(m);
  EXPECT_NEAR(t.m_Centre.x, 5, 1e-6f);
  EXPECT_NEAR(t.m_Centre.y, 6, 1e-6f);
  EXPECT_EQ(t.m_Centre.z, 5.0f);
  Z_Vector axis;
  float angle;
  t.m_Rotation.GetAxisAngleDegrees(axis, angle);
  EXPECT_NEAR(angle, 90, 1e-3f);
  EXPECT_NEAR(std::fabs(axis.z), 1, 1e-6f);

  t.Clear();
  EXPECT_EQ(t.m_Rotation, Z_Quaternion());
  EXPECT_EQ(t.m_Centre, Z_Vector());
}

TEST(Z_OrientedBoxTest, RayTable) {
  Z_OrientedBox unit;  // centre 0, half-extents 1, no turn
  unit.m_HalfExtents.Set(1, 1, 1);
  Z_OrientedBox turned;  // 90 degrees about z: 2 long along world y
  turned.m_HalfExtents.Set(2, 1, 1);
  turned.m_Centre.Set(10, 0, 0);
  turned.m_Rotation.SetAxisAngleDegrees(0, 0, 1, 90);
  struct Case {
    const Z_OrientedBox* box;
    Z_Vector origin, dir;
    int result;
    Z_Vector hit;
  } cases[] = {
      {&unit, {-5, 0, 0}, {1, 0, 0}, 1, {-1, 0, 0}},
      // Parallel to y and outside the y slab: no limit from that axis.
      {&unit, {-5, 3, 0}, {1, 0, 0}, 1, {-1, 3, 0}},
      {&unit, {-5, 3, 0}, {1, 0.1f, 0}, 0, {}},
      // A box behind the origin also hits, at the smaller t.
      {&unit, {5, 0, 0}, {1, 0, 0}, 1, {-1, 0, 0}},
      // From inside: the exit point.
      {&unit, {0, 0, 0}, {0, 0, 1}, 1, {0, 0, 1}},
      {&turned, {10, -5, 0}, {0, 1, 0}, 1, {10, -2, 0}},
      {&turned, {5, 0, 0}, {1, 0, 0}, 1, {9, 0, 0}},
      {&turned, {5, 3, 0}, {1, 0, 0}, 0, {}},
  };
  for (const Case& c : cases) {
    Z_Vector hit(99, 99, 99);
    ASSERT_EQ(c.box->IntersectRay(c.origin, c.dir, hit), c.result) << c.origin.x << "," << c.origin.y;
    if (c.result) {
      EXPECT_NEAR(hit.x, c.hit.x, 1e-5f);
      EXPECT_NEAR(hit.y, c.hit.y, 1e-5f);
      EXPECT_NEAR(hit.z, c.hit.z, 1e-5f);
    }
  }

  Z_Vector hit(99, 99, 99);
  EXPECT_EQ(turned.IntersectSegment(Z_Vector(10, -5, 0), Z_Vector(10, 0, 0), hit), 1);
  EXPECT_NEAR(hit.y, -2, 1e-5f);
  hit.Set(99, 99, 99);
  EXPECT_EQ(turned.IntersectSegment(Z_Vector(10, -5, 0), Z_Vector(10, -2.1f, 0), hit), 0);
  EXPECT_EQ(hit, Z_Vector(99, 99, 99));
  // A zero-length segment outside the box is no hit.
  EXPECT_EQ(turned.IntersectSegment(Z_Vector(0, 0, 0), Z_Vector(0, 0, 0), hit), 0);
  EXPECT_EQ(turned.IntersectFromPoint(Z_Vector(10, 8, 0), hit), 1);
  EXPECT_NEAR(hit.y, 2, 1e-5f);
}

TEST(Z_OrientedBoxTest, SphereFootprintAndCorners) {
  Z_OrientedBox b;
  b.m_HalfExtents.Set(2, 1, 1);
  b.m_Centre.Set(10, 0, 0);
  b.m_Rotation.SetAxisAngleDegrees(0, 0, 1, 90);
  EXPECT_EQ(b.IntersectSphere(Z_Vector(10, 2.5f, 0), 0.6f), 1);  // the long end
  EXPECT_EQ(b.IntersectSphere(Z_Vector(10, 2.5f, 0), 0.4f), 0);
  EXPECT_EQ(b.IntersectSphere(Z_Vector(11.5f, 0, 0), 0.6f), 1);
  EXPECT_EQ(b.IntersectSphere(Z_Vector(11.5f, 0, 0), 0.4f), 0);

  Z_Vector c0, c1, c2, c3;
  b.GetFootprint(c0, c1, c2, c3, 0);
  // Local (-2, -1) turned 90 degrees is (1, -2), then moved to the centre.
  EXPECT_NEAR(c0.x, 11, 1e-5f);
  EXPECT_NEAR(c0.y, -2, 1e-5f);
  EXPECT_NEAR(c3.x, 9, 1e-5f);
  EXPECT_NEAR(c3.y, 2, 1e-5f);
  EXPECT_EQ(c0.z, 0.0f);
  Z_OrientedBox flat;
  flat.m_HalfExtents.Set(1, 1, 5);
  flat.GetFootprint(c0, c1, c2, c3, 1.0f / 1.4142135f);
  EXPECT_NEAR(c0.x, -2, 1e-6f);
  EXPECT_NEAR(c1.x, 2, 1e-6f);
  EXPECT_NEAR(c1.y, -2, 1e-6f);
  EXPECT_NEAR(c2.y, 2, 1e-6f);

  b.ComputeCorners();
  EXPECT_EQ(Z_OrientedBox::s_Matrix, b.GetMatrix());
  // (+,+,+) local (2, 1, 1) turned to (-1, 2, 1); (-,-,-) to (1, -2, -1).
  EXPECT_NEAR(Z_OrientedBox::s_Corners[0].x, 9, 1e-5f);
  EXPECT_NEAR(Z_OrientedBox::s_Corners[0].y, 2, 1e-5f);
  EXPECT_EQ(Z_OrientedBox::s_Corners[0].z, 1.0f);
  EXPECT_NEAR(Z_OrientedBox::s_Corners[7].x, 11, 1e-5f);
  EXPECT_NEAR(Z_OrientedBox::s_Corners[7].y, -2, 1e-5f);
  EXPECT_EQ(Z_OrientedBox::s_Corners[7].z, -1.0f);
}

TEST(PointSetsTest, MergeSphere) {
  struct Case {
    Z_Vector centre;
    float radius;
    Z_Vector point;
    float pointRadius;
    Z_Vector expectCentre;
    float expectRadius;
  } cases[] = {
      {{0, 0, 0}, 1, {3, 0, 0}, 1, {1.5f, 0, 0}, 2.5f},
      {{0, 0, 0}, 1, {0.5f, 0, 0}, 0.25f, {0, 0, 0}, 1},  // already inside
      {{0, 0, 0}, 1, {0.5f, 0, 0}, 3, {0.5f, 0, 0}, 3},   // swallows the old one
      {{0, 0, 0}, 0, {4, 5, 6}, 2, {4, 5, 6}, 2},         // empty sphere
      {{1, 1, 1}, 0, {1, 1, 5}, 0, {1, 1, 3}, 2},         // a point at (1, 1, 1) is not empty
      {{0, 0, 0}, 2, {0, 0, 0}, 2, {0, 0, 0}, 2},         // the same sphere
  };
  for (const Case& c : cases) {
    Z_Vector centre = c.centre;
    float radius = c.radius;
    Z_MergeSphere(centre, radius, c.point, c.pointRadius);
    EXPECT_EQ(centre, c.expectCentre);
    EXPECT_EQ(radius, c.expectRadius);
  }
}

TEST(PointSetsTest, RadiusAndExtent) {
  const Z_Vector pts[] = {{1, 0, 0}, {0, -3, 0}, {0, 0, 2}, {-1, 2, 0}};
  EXPECT_EQ(BoundingRadius(pts, 4, Z_Vector()), 3.0f);
  EXPECT_EQ(BoundingRadius(pts, 4, Z_Vector(0, 1, 0)), 4.0f);
  EXPECT_EQ(BoundingRadius(pts, 0, Z_Vector()), 0.0f);
  Z_Vector mn, mx;
  GetExtent(pts, 4, mn, mx);
  EXPECT_EQ(mn, Z_Vector(-1, -3, 0));
  EXPECT_EQ(mx, Z_Vector(1, 2, 2));
  GetExtent(pts, 0, mn, mx);
  EXPECT_EQ(mn, Z_Vector(FLT_MAX, FLT_MAX, FLT_MAX));
  EXPECT_EQ(mx, Z_Vector(-FLT_MAX, -FLT_MAX, -FLT_MAX));
}

TEST(Z_OrientedBoxTest, ReadRecord) {
  const float values[10] = {1, 2, 3, -4, 5.5f, 6, 0.5f, 0.5f, -0.5f, 0.5f};
  std::vector<unsigned char> bytes;
  for (float v : values) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(bits >> (8 * i)));
  }
  Z_File f;
  ASSERT_TRUE(f.OpenBlock(bytes.data(), static_cast<uint32_t>(bytes.size())));
  Z_OrientedBox b;
  ASSERT_EQ(b.Read(&f), 1);
  EXPECT_EQ(b.m_HalfExtents, Z_Vector(1, 2, 3));
  EXPECT_EQ(b.m_Centre, Z_Vector(-4, 5.5f, 6));
  EXPECT_EQ(b.m_Rotation, Z_Quaternion::FromWXYZ(0.5f, 0.5f, -0.5f, 0.5f));

  // Each truncation fails and leaves the box as it was.
  for (uint32_t size : {0u, 11u, 12u, 23u, 24u, 39u}) {
    Z_File t;
    ASSERT_TRUE(t.OpenBlock(bytes.data(), size));
    Z_OrientedBox c;
    c.m_Centre.Set(7, 7, 7);
    EXPECT_EQ(c.Read(&t), 0) << size;
    EXPECT_EQ(c.m_Centre, Z_Vector(7, 7, 7));
    EXPECT_EQ(c.m_HalfExtents, Z_Vector());
  }
}

}  // namespace
