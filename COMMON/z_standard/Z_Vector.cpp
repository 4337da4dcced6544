/*
 * Implements the vector operations that take several steps: lengths, products, interpolation,
 * distances and matrix transforms. Sums of products are formed in double and rounded once per
 * stored component. Cross and the transforms copy their inputs to locals first, so the vector
 * being written may also be an operand.
 */
#include "z_standard/Z_Vector.h"

#include <cmath>

#include "z_standard/Z_Matrix.h"

// The header's operator[] indexes from x, so padding between the components would break it.
static_assert(sizeof(Z_Vector) == 12, "Z_Vector is three floats");
static_assert(sizeof(Z_Vector2) == 8, "Z_Vector2 is two floats");

float Z_Vector::LengthSquared() const {
  const double dx = x, dy = y, dz = z;
  return static_cast<float>(dx * dx + dy * dy + dz * dz);
}

void Z_Vector::SetLength(float len) {
  const float cur = Length();
  if (cur != 0.0f) {
    // One factor for all components keeps the direction: (3, 0, 4) with len 10 has length 5, so f
    // is 2 and the result (6, 0, 8). A negative len reverses the vector.
    const float f = len / cur;
    x *= f;
    y *= f;
    z *= f;
  }
}

void Z_Vector::Cross(const Z_Vector& a, const Z_Vector& b) {
  const double ax = a.x, ay = a.y, az = a.z;
  const double bx = b.x, by = b.y, bz = b.z;
  x = static_cast<float>(ay * bz - az * by);
  y = static_cast<float>(az * bx - ax * bz);
  z = static_cast<float>(ax * by - ay * bx);
}

Z_Vector& Z_Vector::operator/=(float s) {
  const float inv = 1.0f / s;
  x *= inv;
  y *= inv;
  z *= inv;
  return *this;
}

void Z_Vector::Lerp(const Z_Vector& a, const Z_Vector& b, float t) {
  // The clamp rules out extrapolation: from 2 to 6, t = 0.25 gives 3 and t = 1.5 gives 6. A NaN
  // weight yields a.
  const double dt = Z_ClampUnit(t);
  x = static_cast<float>(a.x + (static_cast<double>(b.x) - a.x) * dt);
  y = static_cast<float>(a.y + (static_cast<double>(b.y) - a.y) * dt);
  z = static_cast<float>(a.z + (static_cast<double>(b.z) - a.z) * dt);
}

float Z_Vector::Distance(const Z_Vector& v) const {
  const double dx = x - v.x, dy = y - v.y, dz = z - v.z;  // float differences
  return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

float Z_Vector::Distance2D(const Z_Vector& v) const {
  const double dx = x - v.x, dy = y - v.y;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

float Z_Vector::DistanceSquared2D(const Z_Vector& v) const {
  const double dx = x - v.x, dy = y - v.y;
  return static_cast<float>(dx * dx + dy * dy);
}

// The fourth matrix column is not read and nothing is divided by w, so projection matrices are not
// handled here.
void Z_Vector::Transform(const Z_Matrix& mat) {
  const double px = x, py = y, pz = z;
  const float* m = mat.m;
  x = static_cast<float>(px * m[0] + py * m[4] + pz * m[8] + m[12]);
  y = static_cast<float>(px * m[1] + py * m[5] + pz * m[9] + m[13]);
  z = static_cast<float>(px * m[2] + py * m[6] + pz * m[10] + m[14]);
}

void Z_Vector::TransformDirection(const Z_Matrix& mat) {
  const double px = x, py = y, pz = z;
  const float* m = mat.m;
  x = static_cast<float>(px * m[0] + py * m[4] + pz * m[8]);
  y = static_cast<float>(px * m[1] + py * m[5] + pz * m[9]);
  z = static_cast<float>(px * m[2] + py * m[6] + pz * m[10]);
}

float Z_Vector::Dot(const Z_Vector& v) const {
  // Casting before multiplying matters: the product of two floats fits a double exactly, so only
  // the additions can round.
  return static_cast<float>(static_cast<double>(x) * v.x + static_cast<double>(y) * v.y +
                            static_cast<double>(z) * v.z);
}

void Z_Vector2::Lerp(const Z_Vector2& a, const Z_Vector2& b, float t) {
  const double dt = Z_ClampUnit(t);
  x = static_cast<float>(a.x + (static_cast<double>(b.x) - a.x) * dt);
  y = static_cast<float>(a.y + (static_cast<double>(b.y) - a.y) * dt);
}
