#pragma once
// Bounding volumes: the axis-aligned box, the oriented box and the
// operations over point sets (bounding sphere growth, radius and extent).

#include "z_standard/Z_Matrix.h"
#include "z_standard/Z_Quaternion.h"
#include "z_standard/Z_Vector.h"

class Z_File;

// Axis-aligned box: half-extents, then centre.
class Z_BoundBox {
 public:
  Z_Vector m_HalfExtents;
  Z_Vector m_Centre;

  Z_BoundBox() = default;
  Z_BoundBox(const Z_Vector& centre, const Z_Vector& halfExtents)
      : m_HalfExtents(halfExtents), m_Centre(centre) {}

  void Clear() {
    m_HalfExtents.Set(0.0f, 0.0f, 0.0f);
    m_Centre.Set(0.0f, 0.0f, 0.0f);
  }
  // Half-extents = |size| / 2 per axis; the centre is taken unchanged.
  void Set(const Z_Vector& centre, const Z_Vector& size);
  void GetMinMax(Z_Vector& min, Z_Vector& max) const;
  // min <= p <= max on every axis, both ends included.
  int ContainsPoint(float x, float y, float z) const;
  int ContainsPoint(const Z_Vector& p) const { return ContainsPoint(p.x, p.y, p.z); }
  // The squared distance from the sphere's centre to the box <= radius^2.
  int IntersectSphere(const Z_Vector& centre, float radius) const;
  // The ray-box test against this box (a line test: t may be negative).
  int IntersectRay(const Z_Vector& origin, const Z_Vector& dir, Z_Vector& hit) const;
  int IntersectSegment(const Z_Vector& p0, const Z_Vector& p1, Z_Vector& hit) const;
  // The ray from point towards the centre ((0, 1, 0) when they coincide).
  int IntersectFromPoint(const Z_Vector& point, Z_Vector& hit) const;
  // The eight corners against the renderer's current camera planes: 1 when
  // one corner is strictly inside all six. Main thread only (shares s_Corners).
  int IsVisible() const;

  // Filled by IsVisible: the corners in the order (+,+,+), (+,+,-), (+,-,+),
  // (+,-,-), (-,+,+), (-,+,-), (-,-,+), (-,-,-).
  static Z_Vector s_Corners[8];
};

// Oriented box: half-extents, centre, rotation. Also a stored record of
// exactly these 40 bytes.
class Z_OrientedBox {
 public:
  Z_Vector m_HalfExtents;
  Z_Vector m_Centre;
  Z_Quaternion m_Rotation;

  Z_OrientedBox() = default;
  void Clear() {
    m_HalfExtents.Set(0.0f, 0.0f, 0.0f);
    m_Centre.Set(0.0f, 0.0f, 0.0f);
    m_Rotation.SetIdentity();
  }
  // The matrix of rotation and centre (the box's frame).
  Z_Matrix GetMatrix() const { return Z_Matrix(m_Centre, m_Rotation); }
  // Multiplies the half-extents component-wise.
  void ScaleBy(const Z_Vector& v);
  // Half-extents = |(b - a) / 2|, centre = a + half-extents; the rotation is
  // unchanged. Callers pass a <= b on every axis.
  void SetFromCorners(const Z_Vector& a, const Z_Vector& b);
  void SetFromCorners(float minX, float maxX, float minY, float maxY, float minZ, float maxZ);
  // Centre transformed as a point; rotation = rotation (x) quaternion of m.
  void Transform(const Z_Matrix& m);
  // Reads the 40-byte record: half-extents (12 bytes), centre (12), rotation
  // w, x, y, z (16), little-endian floats. 1 only when all three reads
  // succeed; otherwise the box is unchanged.
  int Read(Z_File* file);
  // A line test on the ray's line (boxes behind the origin also hit).
  int IntersectRay(const Z_Vector& origin, const Z_Vector& dir, Z_Vector& hit) const;
  // The ray from p0 towards p1; the hit must lie within the segment's extent
  // (widened by 0.0001). hit is written only on a hit.
  int IntersectSegment(const Z_Vector& p0, const Z_Vector& p1, Z_Vector& hit) const;
  int IntersectSphere(const Z_Vector& centre, float radius) const;
  int IntersectFromPoint(const Z_Vector& point, Z_Vector& hit) const;
  // The outline in the box's own x-y plane, enlarged on each side by
  // margin x sqrt 2, in world space.
  void GetFootprint(Z_Vector& c0, Z_Vector& c1, Z_Vector& c2, Z_Vector& c3, float margin) const;
  // Draws the box as a wire frame through the renderer (debug display).
  void DrawDebug() const;
  // Fills s_Corners (through s_Matrix) with the world-space corners, in the
  // corner order of Z_BoundBox::s_Corners. Main thread only.
  void ComputeCorners() const;

  static Z_Matrix s_Matrix;
  static Z_Vector s_Corners[8];
};

// The eight corners (+-hx, +-hy, +-hz) in the shared order, transformed as
// points by m.
void Z_BoxCorners(const Z_Vector& halfExtents, const Z_Matrix& m, Z_Vector* out);

// Grows the sphere (centre, radius) in place to enclose (point, pointRadius).
// A sphere of radius 0 at the origin counts as empty.
void Z_MergeSphere(Z_Vector& centre, float& radius, const Z_Vector& point, float pointRadius);
// Square root of the largest squared distance from centre to the points.
float BoundingRadius(const Z_Vector* points, int count, const Z_Vector& centre);
// Per-axis minimum and maximum (FLT_MAX and -FLT_MAX for no points).
void GetExtent(const Z_Vector* points, int count, Z_Vector& min, Z_Vector& max);
