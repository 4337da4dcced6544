#pragma once
// Three- and two-float vectors of the engine.
//
// World axes: x and y span the ground, z points up. Points are row vectors
// multiplied on the left of a matrix (p' = p x M).
//
// Values are stored as floats; the arithmetic of an operation with more than
// one step is carried out in double precision and the result is rounded to
// float when it is stored, so every machine computes the same bits.

struct Z_Matrix;

struct Z_Vector {
  float x;
  float y;
  float z;

  Z_Vector() : x(0.0f), y(0.0f), z(0.0f) {}
  Z_Vector(float vx, float vy, float vz) : x(vx), y(vy), z(vz) {}

  void Set(float vx, float vy, float vz) {
    x = vx;
    y = vy;
    z = vz;
  }

  // Square root of x^2 + y^2 + z^2 (defined here: walking units normalise
  // their directions many times a turn).
  float Length() const {
    const double dx = x, dy = y, dz = z;
    return static_cast<float>(__builtin_sqrt(dx * dx + dy * dy + dz * dz));
  }
  // x^2 + y^2 + z^2.
  float LengthSquared() const;
  // Multiplies by the float reciprocal of the length; a zero vector stays zero.
  void Normalize() {
    const float len = Length();
    if (len != 0.0f) {
      const float inv = 1.0f / len;
      x *= inv;
      y *= inv;
      z *= inv;
    }
  }
  // Multiplies by len / length; a zero vector stays zero.
  void SetLength(float len);
  // this = a x b.
  void Cross(const Z_Vector& a, const Z_Vector& b);
  void Scale(float s) {
    x *= s;
    y *= s;
    z *= s;
  }
  void Negate() {
    x = -x;
    y = -y;
    z = -z;
  }
  // Multiplies each component by the float reciprocal 1 / s.
  Z_Vector& operator/=(float s);
  // Divides each component by s (true division; may differ from /= in the
  // last bit).
  Z_Vector operator/(float s) const { return Z_Vector(x / s, y / s, z / s); }
  // this = a + (b - a) * t with t clamped to 0..1.
  void Lerp(const Z_Vector& a, const Z_Vector& b, float t);
  // Euclidean distance; each component difference is rounded to float first.
  float Distance(const Z_Vector& v) const;
  // The same over x and y only.
  float Distance2D(const Z_Vector& v) const;
  float DistanceSquared2D(const Z_Vector& v) const;
  // Transforms the vector as a point (translation included).
  void Transform(const Z_Matrix& m);
  // Transforms the vector as a direction (upper-left 3 by 3 part only).
  void TransformDirection(const Z_Matrix& m);

  // a . b, summed in double precision.
  float Dot(const Z_Vector& v) const;

  Z_Vector operator+(const Z_Vector& v) const { return Z_Vector(x + v.x, y + v.y, z + v.z); }
  Z_Vector operator-(const Z_Vector& v) const { return Z_Vector(x - v.x, y - v.y, z - v.z); }
  Z_Vector operator-() const { return Z_Vector(-x, -y, -z); }
  Z_Vector operator*(float s) const { return Z_Vector(x * s, y * s, z * s); }
  Z_Vector& operator+=(const Z_Vector& v) {
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
  }
  Z_Vector& operator-=(const Z_Vector& v) {
    x -= v.x;
    y -= v.y;
    z -= v.z;
    return *this;
  }
  Z_Vector& operator*=(float s) {
    Scale(s);
    return *this;
  }
  bool operator==(const Z_Vector& v) const { return x == v.x && y == v.y && z == v.z; }
  bool operator!=(const Z_Vector& v) const { return !(*this == v); }
  float& operator[](int i) { return (&x)[i]; }
  const float& operator[](int i) const { return (&x)[i]; }
};

struct Z_Vector2 {
  float x;
  float y;

  Z_Vector2() : x(0.0f), y(0.0f) {}
  Z_Vector2(float vx, float vy) : x(vx), y(vy) {}

  void Set(float vx, float vy) {
    x = vx;
    y = vy;
  }
  // this = a + (b - a) * t with t clamped to 0..1.
  void Lerp(const Z_Vector2& a, const Z_Vector2& b, float t);

  bool operator==(const Z_Vector2& v) const { return x == v.x && y == v.y; }
  bool operator!=(const Z_Vector2& v) const { return !(*this == v); }
};

// Clamps an interpolation weight to 0..1; NaN counts as 0.
inline float Z_ClampUnit(float t) {
  if (!(t >= 0.0f)) return 0.0f;
  if (t > 1.0f) return 1.0f;
  return t;
}
