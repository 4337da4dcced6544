#pragma once
// 4 by 4 matrix of floats, row-major (element 4 * row + column).
//
// Points are row vectors on the left: p' = p x M. Rows 0, 1 and 2 are the
// images of the x, y and z axes; row 3 (elements 12, 13, 14) is the
// translation; column 3 (elements 3, 7, 11, 15) is 0, 0, 0, 1 for affine
// transforms.
//
// Composition: Multiply(B) makes this = this x B (this applied first). The
// Rotate*, Translate and Scale* operations make this = T x this: the new step
// is applied before the existing transform, in the object's own frame.

#include "z_standard/Z_Quaternion.h"
#include "z_standard/Z_Vector.h"

struct Z_Matrix {
  float m[16];

  Z_Matrix() { SetIdentity(); }
  // Identity rotation with a translation.
  explicit Z_Matrix(const Z_Vector& translation);
  // A rotation with zero translation.
  explicit Z_Matrix(const Z_Quaternion& q);
  Z_Matrix(const Z_Vector& translation, const Z_Quaternion& q);

  void Zero();
  void SetIdentity();
  void Transpose();

  // this = this x b.
  void Multiply(const Z_Matrix& b);
  // this = b x this.
  void MultiplyLeft(const Z_Matrix& b);
  // Returns this x b; this is unchanged.
  Z_Matrix operator*(const Z_Matrix& b) const {
    Z_Matrix r(*this);
    r.Multiply(b);
    return r;
  }

  // Cofactor expansion along the first row, rounded to float term by term.
  float Determinant() const;
  // Replaces the matrix by its classical adjoint (transposed cofactors).
  void Adjoint();
  // Inverts in place and returns 0; when the determinant lies strictly
  // between -1e-8 and 1e-8 the matrix is left unchanged and the result is 1.
  int Invert();

  void GetTranslation(Z_Vector& v) const { v.Set(m[12], m[13], m[14]); }
  void GetTranslation(float& x, float& y, float& z) const {
    x = m[12];
    y = m[13];
    z = m[14];
  }
  Z_Vector GetTranslation() const { return Z_Vector(m[12], m[13], m[14]); }
  void SetTranslation(const Z_Vector& v) { SetTranslation(v.x, v.y, v.z); }
  void SetTranslation(float x, float y, float z) {
    m[12] = x;
    m[13] = y;
    m[14] = z;
  }
  void AddTranslation(const Z_Vector& v) { AddTranslation(v.x, v.y, v.z); }
  void AddTranslation(float x, float y, float z) {
    m[12] += x;
    m[13] += y;
    m[14] += z;
  }

  // The first three elements of rows 0, 1 and 2.
  void GetAxes(Z_Vector& xAxis, Z_Vector& yAxis, Z_Vector& zAxis) const;
  void SetAxes(const Z_Vector& xAxis, const Z_Vector& yAxis, const Z_Vector& zAxis);

  // out = the upper-left 3 by 3 part, the rest zero except element 15 = 1.
  void GetRotation(Z_Matrix& out) const;
  // Sets the upper-left 3 by 3 part from q; other elements unchanged.
  void SetRotation(const Z_Quaternion& q);
  void Set(const Z_Quaternion& q, const Z_Vector& translation) {
    SetRotation(q);
    SetTranslation(translation);
  }
  void GetQuaternion(Z_Quaternion& out) const;
  void GetAxisAngle(Z_Vector& axis, float& radians) const;

  // Sets the upper-left 3 by 3 part to the rotation about the normalised
  // axis; other elements unchanged.
  void SetAxisAngle(const Z_Vector& axis, float radians);
  void SetAxisAngle(float ax, float ay, float az, float radians);
  void SetAxisAngleDegrees(const Z_Vector& axis, float degrees);
  void SetAxisAngleDegrees(float ax, float ay, float az, float degrees);

  // Only m5, m6, m9, m10 are written.
  void SetRotationX(float radians);
  void SetRotationXDegrees(float degrees);
  // Only m0, m1, m4, m5 are written.
  void SetRotationZ(float radians);
  void SetRotationZDegrees(float degrees);

  // this = R(q) x this.
  void Rotate(const Z_Quaternion& q);
  // this = R(axis, angle) x this.
  void RotateAxisAngle(const Z_Vector& axis, float radians);
  void RotateAxisAngle(float ax, float ay, float az, float radians);
  void RotateAxisAngleDegrees(const Z_Vector& axis, float degrees);
  void RotateAxisAngleDegrees(float ax, float ay, float az, float degrees);

  // this = T x this.
  void Translate(float x, float y, float z);
  void Translate(const Z_Vector& v) { Translate(v.x, v.y, v.z); }
  // this = S x this.
  void Scale(float sx, float sy, float sz);
  void ScaleBy(const Z_Vector& v) { Scale(v.x, v.y, v.z); }

  float& operator[](int i) { return m[i]; }
  const float& operator[](int i) const { return m[i]; }
  bool operator==(const Z_Matrix& b) const;
  bool operator!=(const Z_Matrix& b) const { return !(*this == b); }
};

// 2 by 2 rotation: identity (1, 0, 0, 1).
struct Z_Rotation2D {
  float m00;
  float m01;
  float m10;
  float m11;

  Z_Rotation2D() : m00(1.0f), m01(0.0f), m10(0.0f), m11(1.0f) {}
  // m00 = cos, m01 = sin, m10 = -sin, m11 = cos.
  void SetAngle(float radians);
  // x' = x m00 + y m10, y' = x m01 + y m11: a counter-clockwise turn.
  void Apply(float& x, float& y) const;
};

// Spherical coordinates: distance, azimuth (from +x towards +y) and polar
// angle (from the +z axis).
struct Z_Spherical {
  float distance;
  float azimuth;
  float polar;
};

// distance = |v|, azimuth = atan2(v.y, v.x), polar = atan2(sqrt(x^2 + y^2), z).
Z_Spherical SphericalFromVector(const Z_Vector& v);
// The inverse: x = d cos(az) sin(pol), y = d sin(az) sin(pol), z = d cos(pol).
Z_Vector SphericalToVector(const Z_Spherical& s);
