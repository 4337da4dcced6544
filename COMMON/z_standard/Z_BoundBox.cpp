/*
 * Tests axis-aligned and oriented boxes against points, spheres, rays and segments, and measures
 * or grows bounds over point sets. Both box types store half-extents and a centre, and both sphere
 * tests end in one helper that works relative to that centre. The oriented box answers queries by
 * moving the query into its own frame, while its segment and from-point tests are built on its ray
 * test. Corner lists go to static arrays that the next call overwrites, so a caller must use them
 * before another box is processed.
 */
#include "z_standard/Z_BoundBox.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "z_standard/Z_File.h"
#include "z_standard/Z_Intersect.h"
#include "z_standard/Z_ViewProvider.h"
#include "z_standard/Z_ByteOrder.h"

static_assert(sizeof(Z_BoundBox) == 24, "Z_BoundBox is half-extents and centre");
static_assert(sizeof(Z_OrientedBox) == 40, "Z_OrientedBox is the 40-byte record");

Z_Vector Z_BoundBox::s_Corners[8];
Z_Matrix Z_OrientedBox::s_Matrix;
Z_Vector Z_OrientedBox::s_Corners[8];

namespace {

// count little-endian floats from the file.
bool ReadFloats(Z_File* file, float* out, int count) {
  // The buffer holds four floats, so count must not exceed 4; the quaternion read uses all of it.
  unsigned char bytes[16];
  if (!file->Read(bytes, 4, static_cast<uint32_t>(count))) return false;
  for (int i = 0; i < count; ++i) {
    out[i] = Z_ReadLEFloat(bytes + 4 * i);
  }
  return true;
}

// Squared distance from a point (relative to the box centre) to the box,
// compared with radius^2.
int SphereAgainstBox(const Z_Vector& rel, const Z_Vector& half, float radius) {
  // Only axes on which the centre lies outside the box add to the sum, so a centre inside gives 0
  // and hits for any radius. With half-extents of 1, rel (3, 0, 0) and radius 2, the excess is 2
  // and 4 >= 4 holds: touching counts as a hit.
  double s = 0.0;
  for (int i = 0; i < 3; ++i) {
    const float d = rel[i];
    const float h = half[i];
    if (d < -h) {
      const double e = static_cast<double>(d) + h;
      s = static_cast<float>(s + e * e);
    } else if (d > h) {
      const double e = static_cast<double>(d) - h;
      s = static_cast<float>(s + e * e);
    }
  }
  return static_cast<double>(radius) * radius >= s ? 1 : 0;
}

// The direction from point to centre, or (0, 1, 0) when they coincide.
Z_Vector DirectionTo(const Z_Vector& point, const Z_Vector& centre) {
  // Coincident points leave a zero vector, which has no direction to normalise.
  if (point == centre) return Z_Vector(0.0f, 1.0f, 0.0f);
  Z_Vector d = centre - point;
  d.Normalize();
  return d;
}

}  // namespace

void Z_BoxCorners(const Z_Vector& h, const Z_Matrix& m, Z_Vector* out) {
  // The sign loops run with z fastest, so a corner's index is 4 * sx + 2 * sy + sz, where 1 means
  // the negative side; corner 5 is (-, +, -).
  int n = 0;
  for (int sx = 0; sx < 2; ++sx) {
    for (int sy = 0; sy < 2; ++sy) {
      for (int sz = 0; sz < 2; ++sz) {
        Z_Vector c(sx ? -h.x : h.x, sy ? -h.y : h.y, sz ? -h.z : h.z);
        c.Transform(m);
        out[n++] = c;
      }
    }
  }
}

// ---------------------------------------------------------------- Z_BoundBox

void Z_BoundBox::Set(const Z_Vector& centre, const Z_Vector& size) {
  m_Centre = centre;
  // The size is the full edge length, unlike the constructor's second argument, which is already
  // halved. A size of (4, -2, 6) gives half-extents (2, 1, 3).
  m_HalfExtents.Set(std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f, std::fabs(size.z) * 0.5f);
}

void Z_BoundBox::GetMinMax(Z_Vector& min, Z_Vector& max) const {
  min = m_Centre - m_HalfExtents;
  max = m_Centre + m_HalfExtents;
}

int Z_BoundBox::ContainsPoint(float x, float y, float z) const {
  Z_Vector min, max;
  GetMinMax(min, max);
  return (x >= min.x && x <= max.x && y >= min.y && y <= max.y && z >= min.z && z <= max.z) ? 1 : 0;
}

int Z_BoundBox::IntersectSphere(const Z_Vector& centre, float radius) const {
  return SphereAgainstBox(centre - m_Centre, m_HalfExtents, radius);
}

int Z_BoundBox::IntersectRay(const Z_Vector& origin, const Z_Vector& dir, Z_Vector& hit) const {
  Z_Vector min, max;
  GetMinMax(min, max);
  return RayBox(origin, dir, min, max, &hit, nullptr);
}

int Z_BoundBox::IntersectSegment(const Z_Vector& p0, const Z_Vector& p1, Z_Vector& hit) const {
  Z_Vector min, max;
  GetMinMax(min, max);
  return SegmentBox(p0, p1, min, max, &hit);
}

int Z_BoundBox::IntersectFromPoint(const Z_Vector& point, Z_Vector& hit) const {
  return IntersectRay(point, DirectionTo(point, m_Centre), hit);
}

int Z_BoundBox::IsVisible() const {
  // The corners are built about the origin, so the matrix only has to carry them to the centre.
  Z_BoxCorners(m_HalfExtents, Z_Matrix(m_Centre), s_Corners);
  const Z_ViewProvider* view = Z_GetViewProvider();
  // Without a view provider or its plane test the box is reported as not visible.
  if (!view || !view->testCameraPlanes) return 0;
  uint32_t flags = 0;
  return view->testCameraPlanes(view->user, s_Corners, &flags) ? 1 : 0;
}

// ------------------------------------------------------------- Z_OrientedBox

void Z_OrientedBox::ScaleBy(const Z_Vector& v) {
  m_HalfExtents.Set(m_HalfExtents.x * v.x, m_HalfExtents.y * v.y, m_HalfExtents.z * v.z);
}

void Z_OrientedBox::SetFromCorners(const Z_Vector& a, const Z_Vector& b) {
  for (int i = 0; i < 3; ++i) {
    m_HalfExtents[i] = static_cast<float>(std::fabs((static_cast<double>(b[i]) - a[i]) / 2.0));
    // The centre is reached by stepping up from a, which is why a must be the lower corner: a = 2
    // and b = 6 give half-extent 2 and centre 4.
    m_Centre[i] = a[i] + m_HalfExtents[i];
  }
}

void Z_OrientedBox::SetFromCorners(float minX, float maxX, float minY, float maxY, float minZ,
                                   float maxZ) {
  SetFromCorners(Z_Vector(minX, minY, minZ), Z_Vector(maxX, maxY, maxZ));
}

void Z_OrientedBox::Transform(const Z_Matrix& m) {
  // The half-extents stay as they are, so a scale in m moves the centre but does not resize the
  // box.
  m_Centre.Transform(m);
  m_Rotation.MultiplyMatrix(m);
}

int Z_OrientedBox::Read(Z_File* file) {
  if (!file) return 0;
  float half[3], centre[3], rot[4];
  // All three parts go into locals first, so a short read cannot leave the box half updated.
  if (!ReadFloats(file, half, 3)) return 0;
  if (!ReadFloats(file, centre, 3)) return 0;
  if (!ReadFloats(file, rot, 4)) return 0;
  m_HalfExtents.Set(half[0], half[1], half[2]);
  m_Centre.Set(centre[0], centre[1], centre[2]);
  m_Rotation.Set(rot[0], rot[1], rot[2], rot[3]);
  return 1;
}

int Z_OrientedBox::IntersectRay(const Z_Vector& origin, const Z_Vector& dir, Z_Vector& hit) const {
  // Into the box's frame (the box is axis-aligned about its centre there).
  Z_Quaternion inv(m_Rotation);
  // The conjugate undoes the rotation only for a unit quaternion, so m_Rotation has to be kept
  // normalised.
  inv.Conjugate();
  Z_Vector o = origin - m_Centre;
  inv.Rotate(o);
  // The centre is added back because the slabs below are laid out around m_Centre, not around the
  // origin.
  o += m_Centre;
  Z_Vector d(dir);
  inv.Rotate(d);

  // Each axis gives the range of t in which the line is between two opposite faces, and the box is
  // hit where the ranges overlap. For a slab from -1 to 1, o = -3 and d = 1 give the range 2 to 4.
  float tNear = -FLT_MAX;
  float tFar = FLT_MAX;
  for (int i = 0; i < 3; ++i) {
    float n = -FLT_MAX;
    float f = FLT_MAX;
    if (d[i] != 0.0f) {
      const double lo = static_cast<double>(m_Centre[i]) - m_HalfExtents[i];
      const double hi = static_cast<double>(m_Centre[i]) + m_HalfExtents[i];
      const float t1 = static_cast<float>((lo - o[i]) / d[i]);
      const float t2 = static_cast<float>((hi - o[i]) / d[i]);
      n = t1 < t2 ? t1 : t2;
      f = t1 < t2 ? t2 : t1;
    }
    // The first axis seeds the range, so an empty overlap can only appear from the second axis on.
    if (i == 0) {
      tNear = n;
      tFar = f;
    } else {
      if (n > tNear) tNear = n;
      if (f < tFar) tFar = f;
      if (tNear > tFar) return 0;
    }
  }

  bool inside = true;
  for (int i = 0; i < 3; ++i) {
    const double lo = static_cast<double>(m_Centre[i]) - m_HalfExtents[i];
    const double hi = static_cast<double>(m_Centre[i]) + m_HalfExtents[i];
    if (!(o[i] >= lo && o[i] <= hi)) inside = false;
  }
  // From inside, the near crossing lies behind the origin, so the exit point is reported instead.
  const double t = inside ? tFar : tNear;
  // Rotation keeps lengths, so the t found in the box's frame also fits the original ray, and the
  // hit needs no turning back.
  hit.Set(static_cast<float>(origin.x + dir.x * t), static_cast<float>(origin.y + dir.y * t),
          static_cast<float>(origin.z + dir.z * t));
  return 1;
}

int Z_OrientedBox::IntersectSegment(const Z_Vector& p0, const Z_Vector& p1, Z_Vector& hit) const {
  Z_Vector dir = p1 - p0;
  // A zero-length segment has no direction to test along.
  if (dir.LengthSquared() == 0.0f) return 0;
  dir.Normalize();
  Z_Vector h;
  if (!IntersectRay(p0, dir, h)) return 0;
  // The ray test covers the whole line, so this range check drops hits behind p0 or past p1; the
  // slack absorbs rounding on axes where both ends are equal. When p0 is inside, the hit is the
  // exit point, so a segment that ends well inside the box reports none.
  for (int i = 0; i < 3; ++i) {
    const float lo = p0[i] < p1[i] ? p0[i] : p1[i];
    const float hi = p0[i] < p1[i] ? p1[i] : p0[i];
    if (!(h[i] >= lo - 0.0001 && h[i] <= hi + 0.0001)) return 0;
  }
  hit = h;
  return 1;
}

int Z_OrientedBox::IntersectSphere(const Z_Vector& centre, float radius) const {
  // The matrix includes the centre, so its inverse already yields a position relative to the box,
  // as the helper expects.
  Z_Matrix inv = GetMatrix();
  inv.Invert();
  Z_Vector local(centre);
  local.Transform(inv);
  return SphereAgainstBox(local, m_HalfExtents, radius);
}

int Z_OrientedBox::IntersectFromPoint(const Z_Vector& point, Z_Vector& hit) const {
  return IntersectRay(point, DirectionTo(point, m_Centre), hit);
}

void Z_OrientedBox::GetFootprint(Z_Vector& c0, Z_Vector& c1, Z_Vector& c2, Z_Vector& c3,
                                 float margin) const {
  const float a = margin * 1.4142135f;
  const float x = m_HalfExtents.x + a;
  const float y = m_HalfExtents.y + a;
  const Z_Matrix m = GetMatrix();
  // The corners go row by row, not around the outline, so drawing it as a loop needs the order c0,
  // c1, c3, c2. Zero z places them level with the box's centre.
  c0.Set(-x, -y, 0.0f);
  c1.Set(x, -y, 0.0f);
  c2.Set(-x, y, 0.0f);
  c3.Set(x, y, 0.0f);
  c0.Transform(m);
  c1.Transform(m);
  c2.Transform(m);
  c3.Transform(m);
}

void Z_OrientedBox::DrawDebug() const {
  const Z_ViewProvider* view = Z_GetViewProvider();
  if (!view || !view->drawWireBox) return;
  const Z_Matrix m = GetMatrix();
  // The callback is given full edge lengths, hence the doubling.
  view->drawWireBox(view->user, &m, m_HalfExtents.x * 2.0f, m_HalfExtents.y * 2.0f,
                    m_HalfExtents.z * 2.0f);
}

void Z_OrientedBox::ComputeCorners() const {
  s_Matrix = GetMatrix();
  Z_BoxCorners(m_HalfExtents, s_Matrix, s_Corners);
}

// ------------------------------------------------------ point-set operations

void Z_MergeSphere(Z_Vector& centre, float& radius, const Z_Vector& point, float pointRadius) {
  if (radius == 0.0f && centre.x == 0.0f && centre.y == 0.0f && centre.z == 0.0f) {
    centre = point;
    radius = pointRadius;
    return;
  }
  const Z_Vector v = point - centre;
  const float d2 = v.LengthSquared();
  const float e = pointRadius - radius;
  // One sphere holds the other when the difference of the radii is at least the distance between
  // centres; comparing squares saves a root. It also means d is above zero in this branch, so the
  // division below is sound.
  if (static_cast<double>(e) * e < d2) {
    // Neither sphere holds the other.
    const float d = static_cast<float>(std::sqrt(static_cast<double>(d2)));
    // The new sphere spans both far ends. Radius 1 at x = 0 and radius 1 at x = 4 give d = 4, a
    // new radius of 3 and k = 0.5, so the centre moves to 2 and covers -1 to 5.
    const float newRadius = static_cast<float>((pointRadius + (static_cast<double>(d) + radius)) * 0.5);
    const double k = (static_cast<double>(newRadius) - radius) / d;
    centre.Set(static_cast<float>(centre.x + v.x * k), static_cast<float>(centre.y + v.y * k),
               static_cast<float>(centre.z + v.z * k));
    radius = newRadius;
  } else if (e >= 0.0f) {
    // The new sphere holds the old one.
    centre = point;
    radius = pointRadius;
  }
}

float BoundingRadius(const Z_Vector* points, int count, const Z_Vector& centre) {
  // Squared distances are compared and one root is taken at the end; no points give 0.
  float best = 0.0f;
  for (int i = 0; i < count; ++i) {
    const float d2 = (points[i] - centre).LengthSquared();
    if (d2 > best) best = d2;
  }
  return static_cast<float>(std::sqrt(static_cast<double>(best)));
}

void GetExtent(const Z_Vector* points, int count, Z_Vector& min, Z_Vector& max) {
  min.Set(FLT_MAX, FLT_MAX, FLT_MAX);
  max.Set(-FLT_MAX, -FLT_MAX, -FLT_MAX);
  for (int i = 0; i < count; ++i) {
    for (int k = 0; k < 3; ++k) {
      // The two tests are independent because the first point has to set both bounds.
      if (points[i][k] < min[k]) min[k] = points[i][k];
      if (points[i][k] > max[k]) max[k] = points[i][k];
    }
  }
}
