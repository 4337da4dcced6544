/*
 * Implements rotation quaternions: building them from axis and angle or a matrix, composing,
 * converting back and interpolating. The degree and three-float overloads all end in SetAxisAngle,
 * the one place where the half-angle form is computed. Matrix conversions are left to Z_Matrix,
 * and Rotate goes through a temporary matrix. Products are worked out in double and rounded to
 * float once per component; no product is re-normalised here.
 */
#include "z_standard/Z_Quaternion.h"

#include <cmath>

#include "z_standard/Z_GeomTrig.h"
#include "z_standard/Z_Matrix.h"

static_assert(sizeof(Z_Quaternion) == 16, "Z_Quaternion is four floats");

Z_Quaternion::Z_Quaternion(const Z_Matrix& m) { SetFromMatrix(m); }

Z_Quaternion::Z_Quaternion(const Z_Vector& axis, float radians) { SetAxisAngle(axis, radians); }

Z_Quaternion::Z_Quaternion(float ax, float ay, float az, float radians) {
  SetAxisAngle(ax, ay, az, radians);
}

void Z_Quaternion::SetFromMatrix(const Z_Matrix& m) { m.GetQuaternion(*this); }

void Z_Quaternion::Multiply(const Z_Quaternion& q) {
  // All eight inputs are copied before the first write, so q may be this object itself, as when
  // squaring a rotation.
  const double w1 = w, x1 = x, y1 = y, z1 = z;
  const double w2 = q.w, x2 = q.x, y2 = q.y, z2 = q.z;
  w = static_cast<float>(w1 * w2 - (y1 * y2 + x1 * x2 + z1 * z2));
  x = static_cast<float>(y1 * z2 - y2 * z1 + w2 * x1 + w1 * x2);
  y = static_cast<float>(x2 * z1 - x1 * z2 + w2 * y1 + w1 * y2);
  z = static_cast<float>(y2 * x1 - y1 * x2 + w1 * z2 + w2 * z1);
}

void Z_Quaternion::MultiplyMatrix(const Z_Matrix& m) {
  Z_Quaternion q;
  m.GetQuaternion(q);
  Multiply(q);
}

void Z_Quaternion::RotateAxisAngleDegrees(const Z_Vector& axis, float degrees) {
  Z_Quaternion q;
  q.SetAxisAngleDegrees(axis, degrees);
  Multiply(q);
}

void Z_Quaternion::RotateAxisAngleDegrees(float ax, float ay, float az, float degrees) {
  RotateAxisAngleDegrees(Z_Vector(ax, ay, az), degrees);
}

void Z_Quaternion::SetAxisAngle(const Z_Vector& axis, float radians) {
  const float len = axis.Length();
  if (len == 0.0f) {
    // No axis to turn about: no turn (instead of a quaternion of NaNs).
    SetIdentity();
    return;
  }
  const float inv = 1.0f / len;
  // Half the angle is used: 90 degrees about z gives w = cos 45 = 0.7071 and z = sin 45 = 0.7071.
  const float h = radians * 0.5f;
  float s;
  Z_GeomSinCos(h, &s, &w);
  x = s * (axis.x * inv);
  y = s * (axis.y * inv);
  z = s * (axis.z * inv);
}

void Z_Quaternion::SetAxisAngle(float ax, float ay, float az, float radians) {
  SetAxisAngle(Z_Vector(ax, ay, az), radians);
}

void Z_Quaternion::SetAxisAngleDegrees(const Z_Vector& axis, float degrees) {
  SetAxisAngle(axis, Z_GeomDegToRad(degrees));
}

void Z_Quaternion::SetAxisAngleDegrees(float ax, float ay, float az, float degrees) {
  SetAxisAngle(Z_Vector(ax, ay, az), Z_GeomDegToRad(degrees));
}

void Z_Quaternion::GetAxisAngle(Z_Vector& axis, float& radians) const {
  const double dx = x, dy = y, dz = z;
  const float lenSq = static_cast<float>(dx * dx + dy * dy + dz * dz);
  // For a unit quaternion lenSq is the squared sine of the half angle. Below this limit the vector
  // part is too short to give a dependable direction, so a fixed axis with angle 0 is returned.
  if (lenSq > 1e-8) {
    axis.Set(x, y, z);
    axis.Normalize();
    // A quaternion that is not quite unit length can carry |w| > 1.
    float cw = w;
    if (cw > 1.0f) cw = 1.0f;
    if (cw < -1.0f) cw = -1.0f;
    radians = 2.0f * Z_GeomAcos(cw);
  } else {
    axis.Set(0.0f, 0.0f, 1.0f);
    radians = 0.0f;
  }
}

void Z_Quaternion::GetAxisAngleDegrees(Z_Vector& axis, float& degrees) const {
  float radians;
  GetAxisAngle(axis, radians);
  degrees = radians * 57.29578f;
}

void Z_Quaternion::ToMatrix(Z_Matrix& out) const {
  // SetRotation writes only the upper-left 3 by 3 part, so the identity must come first to give
  // the translation and column 3 defined values.
  out.SetIdentity();
  out.SetRotation(*this);
}

void Z_Quaternion::Rotate(Z_Vector& v) const {
  Z_Matrix m;
  ToMatrix(m);
  v.TransformDirection(m);
}

void Z_Quaternion::Slerp(const Z_Quaternion& a, const Z_Quaternion& qb, float t) {
  t = Z_ClampUnit(t);
  const Z_Quaternion qa(a);  // this may alias a or b
  Z_Quaternion b(qb);
  float cosom = static_cast<float>(
      static_cast<double>(qa.w) * b.w + static_cast<double>(qa.x) * b.x +
      static_cast<double>(qa.y) * b.y + static_cast<double>(qa.z) * b.z);
  // q and -q are the same rotation, so negating b changes the path but not the end orientation.
  if (cosom < 0.0f) {
    // Take the shorter arc.
    b.Set(-b.w, -b.x, -b.y, -b.z);
    cosom = -cosom;
  }
  float s0;
  float s1;
  // Nearly equal inputs make sinom approach 0, so linear weights replace the division. A cosom
  // rounded slightly above 1 also lands here and never reaches the arc cosine.
  if (1.0 - cosom <= 1e-8) {
    s0 = 1.0f - t;
    s1 = t;
  } else {
    const float omega = Z_GeomAcos(cosom);
    const float sinom = Z_GeomSin(omega);
    // With t = 0.5 and omega = 60 degrees both weights are 0.5 / 0.866 = 0.577, more than one
    // half, which keeps the result at unit length.
    s0 = Z_GeomSin((1.0 - t) * omega) / sinom;
    s1 = Z_GeomSin(static_cast<double>(t) * omega) / sinom;
  }
  const double d0 = s0, d1 = s1;
  w = static_cast<float>(d0 * qa.w + d1 * b.w);
  x = static_cast<float>(d0 * qa.x + d1 * b.x);
  y = static_cast<float>(d0 * qa.y + d1 * b.y);
  z = static_cast<float>(d0 * qa.z + d1 * b.z);
}
