/*
 * Turns the renderer's current view, or a pixel rectangle of it, into six outward-facing planes
 * and tests spheres and boxes against them. Update derives corner rays first, then the corner
 * points and their bounding box, then the planes; the tests read only the planes. They do not look
 * at m_Built or m_Valid, so the caller must have a successful Update behind it.
 */
#include "z_standard/Z_Frustum.h"

#include "z_standard/Z_BoundBox.h"
#include "z_standard/Z_ViewProvider.h"

// Two 4-byte flags, six planes of 16 bytes and fifteen vectors of 12 bytes: 8 + 96 + 180 = 284, so
// no padding.
static_assert(sizeof(Z_Frustum) == 284, "Z_Frustum layout");

Z_Frustum::Z_Frustum() { Reset(); }

void Z_Frustum::Reset() {
  m_Built = 0;
  m_Valid = 0;
  for (Z_Plane& p : m_Planes) p = Z_Plane(0.0f, 0.0f, 0.0f, 0.0f);
  for (Z_Vector& r : m_Rays) r.Set(0.0f, 0.0f, 0.0f);
  m_BoxCentre.Set(0.0f, 0.0f, 0.0f);
  m_BoxSize.Set(0.0f, 0.0f, 0.0f);
  for (Z_Vector& c : m_Corners) c.Set(0.0f, 0.0f, 0.0f);
}

int Z_Frustum::Update(const int32_t* rect, int width, int height) {
  const Z_ViewProvider* view = Z_GetViewProvider();
  if (!view || !view->getView) return 0;
  Z_RenderView v;
  if (!view->getView(view->user, &v)) return 0;
  // Cleared only once the view has been fetched, so the early returns above leave the previous
  // frustum and its flags intact.
  m_Built = 0;
  m_Valid = 0;

  // View-plane points in -1..1 with y up.
  float px[5] = {-1.0f, -1.0f, 1.0f, 1.0f, 0.0f};
  float py[5] = {-1.0f, 1.0f, 1.0f, -1.0f, 0.0f};
  bool build = true;
  if (rect) {
    if ((width == 0 || height == 0) && view->getScreenSize) view->getScreenSize(view->user, &width, &height);
    const int hw = width >> 1;
    const int hh = height >> 1;
    // Without a screen of at least 2 x 2 pixels there is nothing to map the
    // rectangle onto.
    if (hw <= 0 || hh <= 0) {
      build = false;
    } else {
      // Pixels map to -1..1 across the screen: with width 640, hw is 320, so left 160 gives -0.5
      // and right 480 gives 0.5.
      float xL = static_cast<float>(rect[0]) / static_cast<float>(hw) - 1.0f;
      float xR = static_cast<float>(rect[2]) / static_cast<float>(hw) - 1.0f;
      // Edges may come in either order. Sorting them keeps points 0 to 3 in the same winding, on
      // which the direction of the side normals depends.
      if (xL > xR) {
        const float t = xL;
        xL = xR;
        xR = t;
      }
      float tA = static_cast<float>(rect[1]) / static_cast<float>(hh);
      float tB = static_cast<float>(rect[3]) / static_cast<float>(hh);
      if (tA > tB) {
        const float t = tA;
        tA = tB;
        tB = t;
      }
      const float yT = 1.0f - tA;
      const float yB = 1.0f - tB;
      px[0] = xL;
      py[0] = yB;
      px[1] = xL;
      py[1] = yT;
      px[2] = xR;
      py[2] = yT;
      px[3] = xR;
      py[3] = yB;
      px[4] = static_cast<float>(xL + (static_cast<double>(xR) - xL) / 2.0);
      py[4] = static_cast<float>(yT + (static_cast<double>(yB) - yT) / 2.0);
    }
  }

  if (build) {
    const float* m = v.view.m;
    // The view axes are read with a stride of four from the matrix: right, up and forward.
    const Z_Vector R(m[0], m[4], m[8]);
    const Z_Vector U(m[1], m[5], m[9]);
    const Z_Vector F(m[2], m[6], m[10]);
    const Z_Vector& E = v.eye;
    const double n = v.nearDist, f = v.farDist;

    for (int k = 0; k < 5; ++k) {
      // halfWidth and halfHeight scale the point on the plane at distance n before the eye, hence
      // F * n below.
      const double sx = static_cast<double>(px[k]) * v.halfWidth;
      const double sy = static_cast<double>(py[k]) * v.halfHeight;
      Z_Vector& r = m_Rays[k];
      r.Set(static_cast<float>(F.x * n + R.x * sx + U.x * sy), static_cast<float>(F.y * n + R.y * sx + U.y * sy),
            static_cast<float>(F.z * n + R.z * sx + U.z * sy));
      r.Normalize();
    }
    for (int k = 0; k < 4; ++k) {
      const Z_Vector& r = m_Rays[k];
      // n and f are measured along the unit ray here, not as depth along the view axis.
      m_Corners[2 * k].Set(static_cast<float>(E.x + r.x * n), static_cast<float>(E.y + r.y * n),
                           static_cast<float>(E.z + r.z * n));
      m_Corners[2 * k + 1].Set(static_cast<float>(E.x + r.x * f), static_cast<float>(E.y + r.y * f),
                               static_cast<float>(E.z + r.z * f));
    }

    Z_Vector mn, mx;
    GetExtent(m_Corners, 8, mn, mx);
    m_BoxSize = mx - mn;
    m_BoxCentre.Set(static_cast<float>(mn.x + (static_cast<double>(mx.x) - mn.x) / 2.0),
                    static_cast<float>(mn.y + (static_cast<double>(mx.y) - mn.y) / 2.0),
                    static_cast<float>(mn.z + (static_cast<double>(mx.z) - mn.z) / 2.0));

    // Each side plane passes through the eye and two neighbouring corner rays. Swapping a and b
    // would flip its normal and so turn inside into outside.
    auto side = [&](int plane, int a, int b) {
      Z_Vector normal;
      normal.Cross(m_Rays[a], m_Rays[b]);
      normal.Normalize();
      m_Planes[plane].Set(normal, E);
    };
    // Near and far planes are perpendicular to the centre ray, so for an off-centre rectangle they
    // tilt away from the view axis.
    const Z_Vector& c = m_Rays[4];
    side(kSide0, 1, 0);
    side(kSide1, 3, 2);
    m_Planes[kNear].Set(-c, Z_Vector(static_cast<float>(E.x + c.x * n), static_cast<float>(E.y + c.y * n),
                                     static_cast<float>(E.z + c.z * n)));
    m_Planes[kFar].Set(c, Z_Vector(static_cast<float>(E.x + c.x * f), static_cast<float>(E.y + c.y * f),
                                   static_cast<float>(E.z + c.z * f)));
    side(kSide4, 2, 1);
    side(kSide5, 0, 3);
  }

  m_Built = 1;
  m_Valid = 1;
  return 1;
}

int Z_Frustum::TestSphere(const Z_Vector& centre, float radius, int& inside) const {
  inside = 0;
  bool whole = true;
  for (const Z_Plane& p : m_Planes) {
    const float d = p.Distance(centre);
    if (d > radius) return 0;
    // With radius 2, a distance of -1 means the sphere crosses this plane, while -2 or less leaves
    // it wholly behind.
    if (d > -radius) whole = false;
  }
  inside = whole ? 1 : 0;
  return 1;
}

int Z_Frustum::TestPoints(const Z_Vector* points, uint32_t& flags) const {
  flags = 0xFFF000u;
  for (int i = 0; i < 8; ++i) {
    bool in = true;
    for (const Z_Plane& p : m_Planes) {
      // Written as a negated comparison so that a point on the plane, or a NaN distance, counts as
      // outside.
      if (!(p.Distance(points[i]) < 0.0f)) {
        in = false;
        break;
      }
    }
    if (in) {
      flags = 0;
      return 1;
    }
  }
  return 0;
}

int Z_Frustum::TestOrientedBox(const Z_OrientedBox& box, uint32_t& flags) const {
  Z_Vector corners[8];
  Z_BoxCorners(box.m_HalfExtents, box.GetMatrix(), corners);
  return TestPoints(corners, flags);
}
