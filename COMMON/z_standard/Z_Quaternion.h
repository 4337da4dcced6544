#pragma once
// Rotation quaternion (w, x, y, z), unit length for rotations.

#include "z_standard/Z_Vector.h"

struct Z_Matrix;

struct Z_Quaternion {
  float w;
  float x;
  float y;
  float z;

  Z_Quaternion() : w(1.0f), x(0.0f), y(0.0f), z(0.0f) {}
  // The rotation part of a matrix (as SetFromMatrix).
  explicit Z_Quaternion(const Z_Matrix& m);
  // A rotation of radians about an axis; the axis must not be zero.
  Z_Quaternion(const Z_Vector& axis, float radians);
  Z_Quaternion(float ax, float ay, float az, float radians);

  // A quaternion from its four components (the four-float constructor is
  // the axis-angle one).
  static Z_Quaternion FromWXYZ(float qw, float qx, float qy, float qz) {
    Z_Quaternion q;
    q.Set(qw, qx, qy, qz);
    return q;
  }

  void Set(float qw, float qx, float qy, float qz) {
    w = qw;
    x = qx;
    y = qy;
    z = qz;
  }
  void SetIdentity() { Set(1.0f, 0.0f, 0.0f, 0.0f); }

  // this = quaternion of the matrix's upper-left 3 by 3 part.
  void SetFromMatrix(const Z_Matrix& m);

  // this = this (x) q (Hamilton product, this on the left).
  void Multiply(const Z_Quaternion& q);
  Z_Quaternion& operator*=(const Z_Quaternion& q) {
    Multiply(q);
    return *this;
  }
  // Stores this (x) q into this AND returns it: the left operand receives the
  // product too.
  Z_Quaternion operator*(const Z_Quaternion& q) {
    Multiply(q);
    return *this;
  }
  // this = this (x) quaternion of m.
  void MultiplyMatrix(const Z_Matrix& m);
  // this = this (x) q(axis, degrees).
  void RotateAxisAngleDegrees(const Z_Vector& axis, float degrees);
  void RotateAxisAngleDegrees(float ax, float ay, float az, float degrees);

  void Conjugate() {
    x = -x;
    y = -y;
    z = -z;
  }

  // w = cos(radians / 2), (x, y, z) = sin(radians / 2) x the normalised axis.
  // The axis must not be zero.
  void SetAxisAngle(const Z_Vector& axis, float radians);
  void SetAxisAngle(float ax, float ay, float az, float radians);
  void SetAxisAngleDegrees(const Z_Vector& axis, float degrees);
  void SetAxisAngleDegrees(float ax, float ay, float az, float degrees);
  // Axis (0, 0, 1) and angle 0 when the vector part is (nearly) zero.
  void GetAxisAngle(Z_Vector& axis, float& radians) const;
  void GetAxisAngleDegrees(Z_Vector& axis, float& degrees) const;

  // out = the full rotation matrix (zero translation, element 15 = 1).
  void ToMatrix(Z_Matrix& out) const;
  // Rotates v in place (the same as v x ToMatrix()).
  void Rotate(Z_Vector& v) const;

  // Spherical interpolation from a (t = 0) to b (t = 1) along the shorter
  // arc, t clamped to 0..1; the result is not re-normalised.
  void Slerp(const Z_Quaternion& a, const Z_Quaternion& b, float t);

  bool operator==(const Z_Quaternion& q) const {
    return w == q.w && x == q.x && y == q.y && z == q.z;
  }
  bool operator!=(const Z_Quaternion& q) const { return !(*this == q); }
};
