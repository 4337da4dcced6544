/*
 * Builds, combines, inverts and decomposes 4 by 4 float transforms, and handles plane rotations
 * and spherical coordinates. Matrices are stored row by row and act on row vectors, so the first
 * three rows hold the images of the x, y and z axes. Setters for rotations and axes overwrite only
 * their own elements and leave the others, so a complete transform starts from identity. Rotate,
 * Translate and Scale build a temporary matrix and pass it to MultiplyLeft, which makes the new
 * step act before the transform already held. Arithmetic runs in double and is rounded to float at
 * fixed points, so regrouping an expression can change the last bits.
 */
#include "z_standard/Z_Matrix.h"

#include <cmath>
#include <cstring>

#include "z_standard/Z_GeomTrig.h"

// A virtual function, padding or an extra member would change the size and stop the build here.
static_assert(sizeof(Z_Matrix) == 64, "Z_Matrix is sixteen floats");
static_assert(sizeof(Z_Rotation2D) == 16, "Z_Rotation2D is four floats");

namespace {

// a d - b c, rounded to float.
inline float Det2(float a, float b, float c, float d) {
  // A product of two floats needs at most 48 bits and is exact in double, so only the subtraction
  // and the conversion to float round.
  return static_cast<float>(static_cast<double>(a) * d - static_cast<double>(b) * c);
}

// Rows (a b c), (d e f), (g h i), expanded along the first row with the
// running sum rounded to float after each term.
inline float Det3(float a, float b, float c, float d, float e, float f, float g, float h,
                  float i) {
  float s = static_cast<float>(static_cast<double>(a) * Det2(e, f, h, i));
  s = static_cast<float>(s - static_cast<double>(b) * Det2(d, f, g, i));
  s = static_cast<float>(s + static_cast<double>(c) * Det2(d, e, g, h));
  return s;
}

// Determinant of the 3 by 3 minor without row r and column c.
float Minor(const float* m, int r, int c) {
  // The remaining elements are gathered in row order. For r = 0, c = 1 they are m[4], m[6], m[7],
  // m[8], m[10], m[11], m[12], m[14], m[15]. The checkerboard sign is left to the callers.
  float v[9];
  int n = 0;
  for (int i = 0; i < 4; ++i) {
    if (i == r) continue;
    for (int j = 0; j < 4; ++j) {
      if (j == c) continue;
      v[n++] = m[4 * i + j];
    }
  }
  return Det3(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
}

// out = a x b; out may alias neither.
void Product(const float* a, const float* b, float* out) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      out[4 * i + j] = static_cast<float>(
          static_cast<double>(a[4 * i]) * b[j] + static_cast<double>(a[4 * i + 1]) * b[4 + j] +
          static_cast<double>(a[4 * i + 2]) * b[8 + j] +
          static_cast<double>(a[4 * i + 3]) * b[12 + j]);
    }
  }
}

}  // namespace

Z_Matrix::Z_Matrix(const Z_Vector& translation) {
  SetIdentity();
  SetTranslation(translation);
}

Z_Matrix::Z_Matrix(const Z_Quaternion& q) {
  // SetRotation writes just the upper 3 by 3 block, so identity has to supply the last row and
  // column first.
  SetIdentity();
  SetRotation(q);
}

Z_Matrix::Z_Matrix(const Z_Vector& translation, const Z_Quaternion& q) {
  SetIdentity();
  SetRotation(q);
  SetTranslation(translation);
}

void Z_Matrix::Zero() {
  // Holds only while m is a true array; with a pointer, sizeof(m) here and in the memcpy calls
  // would cover too few bytes.
  static_assert(sizeof(m) == 16 * sizeof(float));
  std::memset(m, 0, sizeof(m));  // all bits clear: +0.0f
}

void Z_Matrix::SetIdentity() {
  static constexpr float kIdentity[16] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                          0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
  std::memcpy(m, kIdentity, sizeof(m));
}

void Z_Matrix::Transpose() {
  for (int i = 0; i < 4; ++i) {
    // Starting above the diagonal swaps each pair once; starting at 0 would swap it twice and undo
    // the transpose.
    for (int j = i + 1; j < 4; ++j) {
      const float t = m[4 * i + j];
      m[4 * i + j] = m[4 * j + i];
      m[4 * j + i] = t;
    }
  }
}

void Z_Matrix::Multiply(const Z_Matrix& b) {
  // The product goes to a temporary because Product reads its inputs while writing; this also lets
  // b be this matrix.
  float r[16];
  Product(m, b.m, r);
  std::memcpy(m, r, sizeof(m));
}

void Z_Matrix::MultiplyLeft(const Z_Matrix& b) {
  float r[16];
  Product(b.m, m, r);
  std::memcpy(m, r, sizeof(m));
}

float Z_Matrix::Determinant() const {
  float s = static_cast<float>(static_cast<double>(m[0]) * Minor(m, 0, 0));
  s = static_cast<float>(s - static_cast<double>(m[1]) * Minor(m, 0, 1));
  s = static_cast<float>(s + static_cast<double>(m[2]) * Minor(m, 0, 2));
  s = static_cast<float>(s - static_cast<double>(m[3]) * Minor(m, 0, 3));
  return s;
}

void Z_Matrix::Adjoint() {
  float r[16];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      const float c = Minor(m, i, j);
      // Writing to row j, column i does the transposing. The minor for i = 0, j = 1 lands negated
      // in r[4].
      r[4 * j + i] = ((i + j) & 1) ? -c : c;  // transposed cofactor
    }
  }
  std::memcpy(m, r, sizeof(m));
}

int Z_Matrix::Invert() {
  // Taken before Adjoint, which overwrites the elements it depends on.
  const float det = Determinant();
  // Returns 1 with the matrix unchanged when the determinant is near zero. The limit is absolute,
  // not relative to scale: a scale of 0.002 on three axes gives 8e-9 and is refused.
  if (det > -1e-8 && det < 1e-8) return 1;
  Adjoint();
  for (float& v : m) v = v / det;
  return 0;
}

void Z_Matrix::GetAxes(Z_Vector& xAxis, Z_Vector& yAxis, Z_Vector& zAxis) const {
  xAxis.Set(m[0], m[1], m[2]);
  yAxis.Set(m[4], m[5], m[6]);
  zAxis.Set(m[8], m[9], m[10]);
}

// Elements 3, 7, 11 and the last row keep their values.
void Z_Matrix::SetAxes(const Z_Vector& xAxis, const Z_Vector& yAxis, const Z_Vector& zAxis) {
  m[0] = xAxis.x;
  m[1] = xAxis.y;
  m[2] = xAxis.z;
  m[4] = yAxis.x;
  m[5] = yAxis.y;
  m[6] = yAxis.z;
  m[8] = zAxis.x;
  m[9] = zAxis.y;
  m[10] = zAxis.z;
}

// Any scale in the 3 by 3 block is copied along, since nothing is normalised.
void Z_Matrix::GetRotation(Z_Matrix& out) const {
  const Z_Matrix src(*this);  // out may be this
  out.Zero();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out.m[4 * i + j] = src.m[4 * i + j];
  out.m[15] = 1.0f;
}

// Expects a unit quaternion and does not normalise it. With w = z = 0.7071, z2 is 1.4142, so m[0]
// = 0, m[1] = 1 and m[4] = -1, a quarter turn about z.
void Z_Matrix::SetRotation(const Z_Quaternion& q) {
  const double w = q.w, x = q.x, y = q.y, z = q.z;
  const double x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;  // exact in float
  m[0] = static_cast<float>(1.0 - (z * z2 + y * y2));
  m[1] = static_cast<float>(x * y2 + w * z2);
  m[2] = static_cast<float>(x * z2 - w * y2);
  m[4] = static_cast<float>(x * y2 - w * z2);
  m[5] = static_cast<float>(1.0 - (z * z2 + x * x2));
  m[6] = static_cast<float>(y * z2 + w * x2);
  m[8] = static_cast<float>(x * z2 + w * y2);
  m[9] = static_cast<float>(y * z2 - w * x2);
  m[10] = static_cast<float>(1.0 - (y * y2 + x * x2));
}

void Z_Matrix::GetQuaternion(Z_Quaternion& out) const {
  // For a rotation the trace is 4w² - 1, so the root below is 2w. A positive trace keeps it above
  // 1, making the division by it well conditioned.
  const float trace = static_cast<float>(static_cast<double>(m[5]) + m[0] + m[10]);
  if (trace > 0.0f) {
    float s = static_cast<float>(std::sqrt(static_cast<double>(trace) + 1.0));
    const float w = s * 0.5f;
    s = static_cast<float>(0.5 / s);
    out.w = w;
    out.x = static_cast<float>((static_cast<double>(m[6]) - m[9]) * s);
    out.y = static_cast<float>((static_cast<double>(m[8]) - m[2]) * s);
    out.z = static_cast<float>((static_cast<double>(m[1]) - m[4]) * s);
    return;
  }
  static const int kNext[3] = {1, 2, 0};
  int i = 0;
  if (m[5] > m[0]) i = 1;
  // m[5 * i] is the larger of the first two diagonal elements, so i ends at the largest of the
  // three.
  if (m[10] > m[5 * i]) i = 2;
  const int j = kNext[i];
  const int k = kNext[j];
  auto at = [this](int r, int c) { return static_cast<double>(m[4 * r + c]); };
  // For a rotation this is twice the size of component i. With the trace not positive, w² is at
  // most 1/4, so the largest other component is at least 1/2 and s at least 1. A half turn about x
  // has diagonal 1, -1, -1 and gives s = 2, q[0] = 1.
  float s = static_cast<float>(std::sqrt(at(i, i) - (at(k, k) + at(j, j)) + 1.0));
  float q[3];
  q[i] = s * 0.5f;
  if (s != 0.0f) s = static_cast<float>(0.5 / s);
  const float w = static_cast<float>((at(k, j) - at(j, k)) * s);
  q[j] = static_cast<float>((at(j, i) + at(i, j)) * s);
  q[k] = static_cast<float>((at(k, i) + at(i, k)) * s);
  // This branch yields the negated quaternion of the rotation (the same turn).
  out.Set(w, -q[0], -q[1], -q[2]);
}

void Z_Matrix::GetAxisAngle(Z_Vector& axis, float& radians) const {
  Z_Quaternion q;
  GetQuaternion(q);
  q.GetAxisAngle(axis, radians);
}

// Normalises a copy of the axis, since the formula holds for unit length only. For the z axis it
// reduces to the elements SetRotationZ writes.
void Z_Matrix::SetAxisAngle(const Z_Vector& axis, float radians) {
  Z_Vector n(axis);
  n.Normalize();
  float s, c;
  Z_GeomSinCos(radians, &s, &c);
  const float t = 1.0f - c;
  const double x = n.x, y = n.y, z = n.z, dt = t, dc = c, ds = s;
  m[0] = static_cast<float>(dt * x * x + dc);
  m[1] = static_cast<float>(dt * x * y + z * ds);
  m[2] = static_cast<float>(dt * x * z - y * ds);
  m[4] = static_cast<float>(dt * x * y - z * ds);
  m[5] = static_cast<float>(dt * y * y + dc);
  m[6] = static_cast<float>(dt * y * z + x * ds);
  m[8] = static_cast<float>(dt * x * z + y * ds);
  m[9] = static_cast<float>(dt * y * z - x * ds);
  m[10] = static_cast<float>(dt * z * z + dc);
}

void Z_Matrix::SetAxisAngle(float ax, float ay, float az, float radians) {
  SetAxisAngle(Z_Vector(ax, ay, az), radians);
}

void Z_Matrix::SetAxisAngleDegrees(const Z_Vector& axis, float degrees) {
  SetAxisAngle(axis, Z_GeomDegToRad(degrees));
}

void Z_Matrix::SetAxisAngleDegrees(float ax, float ay, float az, float degrees) {
  SetAxisAngle(Z_Vector(ax, ay, az), Z_GeomDegToRad(degrees));
}

// Sets four elements only; on a matrix that is not identity the others remain and the result need
// not be a pure rotation.
void Z_Matrix::SetRotationX(float radians) {
  float s, c;
  Z_GeomSinCos(radians, &s, &c);
  m[5] = c;
  m[6] = s;
  m[9] = -s;
  m[10] = c;
}

void Z_Matrix::SetRotationXDegrees(float degrees) { SetRotationX(Z_GeomDegToRad(degrees)); }

void Z_Matrix::SetRotationZ(float radians) {
  float s, c;
  Z_GeomSinCos(radians, &s, &c);
  m[0] = c;
  m[1] = s;
  m[4] = -s;
  m[5] = c;
}

void Z_Matrix::SetRotationZDegrees(float degrees) { SetRotationZ(Z_GeomDegToRad(degrees)); }

void Z_Matrix::Rotate(const Z_Quaternion& q) { MultiplyLeft(Z_Matrix(q)); }

void Z_Matrix::RotateAxisAngle(const Z_Vector& axis, float radians) {
  // SetAxisAngle fills only the 3 by 3 block, so this needs default construction to give identity.
  Z_Matrix r;
  r.SetAxisAngle(axis, radians);
  MultiplyLeft(r);
}

void Z_Matrix::RotateAxisAngle(float ax, float ay, float az, float radians) {
  RotateAxisAngle(Z_Vector(ax, ay, az), radians);
}

void Z_Matrix::RotateAxisAngleDegrees(const Z_Vector& axis, float degrees) {
  RotateAxisAngle(axis, Z_GeomDegToRad(degrees));
}

void Z_Matrix::RotateAxisAngleDegrees(float ax, float ay, float az, float degrees) {
  RotateAxisAngle(Z_Vector(ax, ay, az), Z_GeomDegToRad(degrees));
}

void Z_Matrix::Translate(float x, float y, float z) {
  Z_Matrix t;
  t.SetTranslation(x, y, z);
  MultiplyLeft(t);
}

void Z_Matrix::Scale(float sx, float sy, float sz) {
  Z_Matrix s;
  s.m[0] = sx;
  s.m[5] = sy;
  s.m[10] = sz;
  // Multiplying from the left scales whole rows: row 0 by sx, row 1 by sy, row 2 by sz, while the
  // last row stays.
  MultiplyLeft(s);
}

bool Z_Matrix::operator==(const Z_Matrix& b) const {
  for (int i = 0; i < 16; ++i)
    if (m[i] != b.m[i]) return false;
  return true;
}

void Z_Rotation2D::SetAngle(float radians) {
  float s, c;
  Z_GeomSinCos(radians, &s, &c);
  m00 = c;
  m01 = s;
  m10 = -s;
  m11 = c;
}

void Z_Rotation2D::Apply(float& x, float& y) const {
  // Both inputs are saved first because x is overwritten before y is computed. A quarter turn
  // takes (1, 0) to (0, 1).
  const double px = x, py = y;
  x = static_cast<float>(px * m00 + py * m10);
  y = static_cast<float>(px * m01 + py * m11);
}

// Azimuth is measured from +x towards +y, polar from +z. The vector (0, 3, 4) gives distance 5,
// ground length 3, azimuth pi/2 and polar about 0.6435.
Z_Spherical SphericalFromVector(const Z_Vector& v) {
  Z_Spherical s;
  s.distance = v.Length();
  s.azimuth = Z_GeomAtan2(v.y, v.x);
  const float ground =
      static_cast<float>(std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y));
  s.polar = Z_GeomAtan2(ground, v.z);
  return s;
}

// Inverse of SphericalFromVector for angles in radians: d * sp is the ground length, which the
// azimuth splits into x and y. At polar 0 the azimuth has no effect.
Z_Vector SphericalToVector(const Z_Spherical& s) {
  const double ca = Z_GeomCos(s.azimuth), sa = Z_GeomSin(s.azimuth);
  const double cp = Z_GeomCos(s.polar), sp = Z_GeomSin(s.polar);
  const double d = s.distance;
  return Z_Vector(static_cast<float>(d * ca * sp), static_cast<float>(d * sa * sp),
                  static_cast<float>(d * cp));
}
