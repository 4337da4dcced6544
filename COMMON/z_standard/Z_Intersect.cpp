/*
 * Answers hit-or-miss questions about rays, segments, boxes, triangles and rectangles, and cuts
 * segments to a slab. The segment-box test reduces to the ray test with a unit direction, and the
 * segment-triangle test finds the plane crossing and passes it to the 2D point test. Intermediate
 * arithmetic runs largely in double and is rounded to float at fixed points. No state is kept
 * between calls; results go out through the return value, the hit pointers or the segment array
 * itself.
 */
#include "z_standard/Z_Intersect.h"

#include <cmath>

namespace {

const double kBoxTolerance = 0.0001;
const double kEdgeTolerance = 1e-6;

// p on the axis lies within min..max widened by the face tolerance.
inline bool WithinTolerance(const Z_Vector& p, const Z_Vector& min, const Z_Vector& max) {
  for (int i = 0; i < 3; ++i) {
    // Written as a negated in-range test so that a NaN coordinate is rejected too.
    if (!(p[i] >= min[i] - kBoxTolerance && p[i] <= max[i] + kBoxTolerance)) return false;
  }
  return true;
}

// v on the edge P -> Q at u, the ratio rounded to float.
inline float EdgeV(float uP, float vP, float uQ, float vQ, float u) {
  // Needs uP != uQ; PointInTriangle checks this before each call.
  const float ratio = static_cast<float>((static_cast<double>(u) - uP) / (static_cast<double>(uQ) - uP));
  return static_cast<float>(vP + (static_cast<double>(vQ) - vP) * ratio);
}

// Clip along axis `a` (0 = x, 1 = y); the other two coordinates are
// interpolated.
int ClipSegment(float* seg, int a, float lo, float hi) {
  float* A = seg;
  float* B = seg + 3;
  // L has the smaller coordinate; end A counts as G when both are equal.
  float* L = (A[a] < B[a]) ? A : B;
  float* G = (L == A) ? B : A;
  // For x from -1 to 3 clipped to 0..1, L first moves a quarter of the way to x = 0, then G is cut
  // to about x = 1 using the moved L.
  if (L[a] >= lo && G[a] <= hi) return 1;
  if (G[a] < lo || L[a] > hi) return 0;
  if (L[a] < lo) {
    // G[a] is at least lo here and L[a] below it, so the divisor is positive. The ratio is taken
    // before the loop because the loop overwrites L[a].
    const float s = static_cast<float>((static_cast<double>(lo) - L[a]) / (static_cast<double>(G[a]) - L[a]));
    for (int i = 0; i < 3; ++i) L[i] = static_cast<float>(L[i] + (static_cast<double>(G[i]) - L[i]) * s);
  }
  if (G[a] > hi) {
    const double span = static_cast<double>(G[a]) - L[a];
    if (span > 0.0) {
      const float s = static_cast<float>((static_cast<double>(hi) - L[a]) / span);
      for (int i = 0; i < 3; ++i) G[i] = static_cast<float>(L[i] + (static_cast<double>(G[i]) - L[i]) * s);
    } else {
      // A slab of zero width: both ends meet there.
      for (int i = 0; i < 3; ++i) G[i] = L[i];
    }
  }
  return 1;
}

}  // namespace

int RayBox(const Z_Vector& origin, const Z_Vector& dir, const Z_Vector& min, const Z_Vector& max,
           Z_Vector* hit, float* t) {
  float cand[3];
  bool usable[3];
  bool inside = true;
  for (int i = 0; i < 3; ++i) {
    cand[i] = 0.0f;
    // An axis whose slab already holds the origin keeps t = 0 as its candidate. That point is the
    // origin itself, which passes only if it lies within the tolerance on the other axes.
    usable[i] = true;
    if (origin[i] < min[i] || origin[i] > max[i]) {
      inside = false;
      const float face = origin[i] < min[i] ? min[i] : max[i];
      if (dir[i] != 0.0f) {
        cand[i] = static_cast<float>((static_cast<double>(face) - origin[i]) / dir[i]);
      } else {
        // Parallel to this face pair from outside: its plane is never reached.
        usable[i] = false;
      }
    }
  }
  if (inside) {
    if (hit) *hit = origin;
    if (t) *t = 0.0f;
    return 1;
  }

  bool found = false;
  float bestT = 0.0f;
  Z_Vector best;
  for (int i = 0; i < 3; ++i) {
    if (!usable[i]) continue;
    // The smallest t whose point lies on the box wins. With box 0..1, origin (-1, -2, 0.5) and
    // direction (1, 2.5, 0), y offers 0.8 but x is then -0.2, so x's t = 1 is kept.
    if (found && !(cand[i] < bestT)) continue;
    const double ct = cand[i];
    const Z_Vector p(static_cast<float>(origin.x + dir.x * ct), static_cast<float>(origin.y + dir.y * ct),
                     static_cast<float>(origin.z + dir.z * ct));
    if (WithinTolerance(p, min, max)) {
      found = true;
      bestT = cand[i];
      best = p;
    }
  }
  if (!found) return 0;
  if (hit) *hit = best;
  if (t) *t = bestT;
  return 1;
}

int SegmentBox(const Z_Vector& p0, const Z_Vector& p1, const Z_Vector& min, const Z_Vector& max,
               Z_Vector* hit) {
  Z_Vector d = p1 - p0;
  const float len = d.Length();
  if (len == 0.0f) return 0;
  // With a unit direction t is a distance, comparable with len below.
  d.Scale(1.0f / len);
  float t = 0.0f;
  // RayBox fills hit before the length check, so hit can be written even when the result is 0.
  if (!RayBox(p0, d, min, max, hit, &t)) return 0;
  return t <= len ? 1 : 0;
}

int SegmentTriangle(const Z_Vector& p0, const Z_Vector& p1, const Z_Vector& c0, const Z_Vector& c1,
                    const Z_Vector& c2, const Z_Plane& plane, Z_Vector* hit) {
  const float d0 = plane.Distance(p0);
  const float d1 = plane.Distance(p1);
  if ((d0 > 0.0f && d1 > 0.0f) || (d0 < 0.0f && d1 < 0.0f)) return 0;
  Z_Vector point = p0;
  // An end on the plane is the crossing itself. Otherwise the divisor cannot be zero: distances 2
  // and -6 give s = 0.25.
  if (d0 != 0.0f) {
    const float s = static_cast<float>(d0 / (static_cast<double>(d0) - d1));
    point.Set(static_cast<float>(p0.x + (static_cast<double>(p1.x) - p0.x) * s),
              static_cast<float>(p0.y + (static_cast<double>(p1.y) - p0.y) * s),
              static_cast<float>(p0.z + (static_cast<double>(p1.z) - p0.z) * s));
  }
  if (hit) *hit = point;
  return PointInTriangle(point, c0, c1, c2, plane);
}

int PointInTriangle(const Z_Vector& point, const Z_Vector& c0, const Z_Vector& c1,
                    const Z_Vector& c2, const Z_Plane& plane) {
  const float aa = std::fabs(plane.a), ab = std::fabs(plane.b), ac = std::fabs(plane.c);
  int iu = 0, iv = 1;  // project onto (x, y)
  // A strictly dominant normal component names the axis to drop: (0, 0.9, 0.1) drops y and tests
  // in (x, z).
  if (aa > ab && aa > ac) {
    iu = 1;
    iv = 2;
  } else if (ab > aa && ab > ac) {
    iu = 0;
    iv = 2;
  }
  float u[3] = {c0[iu], c1[iu], c2[iu]};
  float v[3] = {c0[iv], c1[iv], c2[iv]};
  // Order the corners by u.
  for (int i = 1; i < 3; ++i) {
    for (int j = i; j > 0 && u[j] < u[j - 1]; --j) {
      const float tu = u[j], tv = v[j];
      u[j] = u[j - 1];
      v[j] = v[j - 1];
      u[j - 1] = tu;
      v[j - 1] = tv;
    }
  }
  const float pu = point[iu], pv = point[iv];
  if (pu < u[0] - kEdgeTolerance || pu > u[2] + kEdgeTolerance) return 0;
  // Past this check u[0] < u[2], so the long edge can be divided safely.
  if (u[0] == u[1] && u[1] == u[2]) return 0;
  if (v[0] == v[1] && v[1] == v[2]) return 0;

  float e1, e2;
  // The middle corner splits the triangle, and each half lies between the long edge and one short
  // edge. For corners (0,0), (2,4), (4,0) and pu = 3, the edges give 2 and 0, so pv must lie in
  // 0..2.
  if (pu >= u[1]) {
    if (u[2] != u[1]) {
      e1 = EdgeV(u[1], v[1], u[2], v[2], pu);
      e2 = EdgeV(u[0], v[0], u[2], v[2], pu);
    } else {
      e1 = v[1];
      e2 = v[2];
    }
  } else {
    if (u[0] != u[1]) {
      e1 = EdgeV(u[0], v[0], u[1], v[1], pu);
      e2 = EdgeV(u[0], v[0], u[2], v[2], pu);
    } else {
      // Reached only when pu is within the tolerance left of a vertical edge, whose two ends then
      // bound v.
      e1 = v[0];
      e2 = v[1];
    }
  }
  const float lo = static_cast<float>((e1 < e2 ? e1 : e2) - kEdgeTolerance);
  const float hi = static_cast<float>((e1 < e2 ? e2 : e1) + kEdgeTolerance);
  return (pv >= lo && pv <= hi) ? 1 : 0;
}

int Z_PointInRect(const Z_Vector& point, const float* rect) {
  return (point.x >= rect[0] && point.x <= rect[2] && point.y >= rect[1] && point.y <= rect[3]) ? 1 : 0;
}

int RectOverlap(const float* a, const float* b) {
  // A gap on one axis is enough for 0.
  return (a[0] <= b[2] && a[2] >= b[0] && a[1] <= b[3] && a[3] >= b[1]) ? 1 : 0;
}

// A later ClipSegmentY returning 0 leaves the cut made here in place.
int ClipSegmentX(float* segment, float lo, float hi) { return ClipSegment(segment, 0, lo, hi); }

int ClipSegmentY(float* segment, float lo, float hi) { return ClipSegment(segment, 1, lo, hi); }
