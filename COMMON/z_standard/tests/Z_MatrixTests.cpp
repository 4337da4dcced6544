/*
 * Checks the matrix, quaternion, 2D rotation and spherical code against hand-worked values and
 * against each other. Points are row vectors multiplied from the left, with the translation in
 * elements 12 to 14, so in A x B the left matrix acts first. Quaternion products run the other
 * way: in q1 x q2 the right one turns first. Exact comparison is used where float arithmetic gives
 * an exact or bit-identical result, and a tolerance where rounding enters. Quaternions that may
 * come back negated are compared through a sign-aware helper, since q and -q are one rotation.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "z_standard/Z_Matrix.h"
#include "z_standard/Z_Quaternion.h"
#include "z_standard/Z_Vector.h"

namespace {

// Built from its bits so that the value does not depend on how a decimal literal or a conversion
// rounds. It lies slightly above the true quarter turn, which is why its cosine comes out as a
// tiny negative number in the tests below.
const float kRad90 = std::bit_cast<float>(0x3FC90FDBu);  // 90 degrees in float radians

// The tolerance is absolute and applies per element, so it suits matrices whose entries are near
// 1, not large translations.
void ExpectMatrixNear(const Z_Matrix& a, const Z_Matrix& b, float tol) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

void ExpectQuatNear(const Z_Quaternion& a, const Z_Quaternion& b, float tol) {
  EXPECT_NEAR(a.w, b.w, tol);
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// The same rotation: q or -q.
void ExpectSameRotation(const Z_Quaternion& a, const Z_Quaternion& b, float tol) {
  // A negative dot product means the two lie on opposite sides of the sign ambiguity, so b is
  // flipped before comparing. For a = (0, 0, 0, -1) and b = (0, 0, 0, 1) the dot is -1 and b
  // becomes equal to a.
  const float dot = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
  const float sign = dot < 0 ? -1.0f : 1.0f;
  ExpectQuatNear(a, Z_Quaternion::FromWXYZ(sign * b.w, sign * b.x, sign * b.y, sign * b.z), tol);
}

// Takes at most 16 values, as the index is not checked against the array. A shorter list would
// leave the identity's values in the remaining elements.
Z_Matrix FromRows(std::initializer_list<float> v) {
  Z_Matrix m;
  int i = 0;
  for (float f : v) m.m[i++] = f;
  return m;
}

TEST(Z_MatrixTest, DefaultIsIdentityAndRowMajor) {
  Z_Matrix m;
  // Indices 0, 5, 10 and 15 are the diagonal of a 4x4 array.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], (i % 5 == 0) ? 1.0f : 0.0f);
  m.SetTranslation(1, 2, 3);
  EXPECT_EQ(m.m[12], 1.0f);
  EXPECT_EQ(m.m[13], 2.0f);
  EXPECT_EQ(m.m[14], 3.0f);
  m.AddTranslation(Z_Vector(1, 1, 1));
  Z_Vector t;
  m.GetTranslation(t);
  EXPECT_EQ(t, Z_Vector(2, 3, 4));
  m.Zero();
  for (float f : m.m) EXPECT_EQ(f, 0.0f);
}

TEST(Z_MatrixTest, MultiplyAppliesThisFirst) {
  // A = turn 90 degrees about z, B = move by (10, 0, 0). A x B turns first.
  Z_Matrix a;
  a.SetRotationZDegrees(90);
  Z_Matrix b(Z_Vector(10, 0, 0));
  Z_Matrix ab(a);
  // The point (1, 0, 0) turns to (0, 1, 0) and then moves to (10, 1, 0). The opposite order would
  // give (0, 11, 0), so the two results cannot be confused.
  ab.Multiply(b);
  Z_Vector p(1, 0, 0);
  p.Transform(ab);
  EXPECT_NEAR(p.x, 10.0f, 1e-6f);
  EXPECT_NEAR(p.y, 1.0f, 1e-6f);

  Z_Matrix ba(a);
  ba.MultiplyLeft(b);  // B x A: move first, then turn
  Z_Vector q(1, 0, 0);
  q.Transform(ba);
  EXPECT_NEAR(q.x, 0.0f, 1e-5f);
  EXPECT_NEAR(q.y, 11.0f, 1e-5f);
  // Exact, because the operator must give the same bits as Multiply on a copy.
  EXPECT_EQ(a * b, ab);
}

TEST(Z_MatrixTest, RotateTranslateScaleActInObjectFrame) {
  // Each of these makes M = T x M: the new step happens before the existing
  // transform.
  Z_Matrix m(Z_Vector(10, 0, 0));
  // The point turns to (0, 1, 0) first and the older move then adds 10 to x. Had the turn come
  // last, the move itself would have been turned as well.
  m.Rotate(Z_Quaternion(Z_Vector(0, 0, 1), kRad90));
  Z_Vector p(1, 0, 0);
  p.Transform(m);
  EXPECT_NEAR(p.x, 10.0f, 1e-6f);
  EXPECT_NEAR(p.y, 1.0f, 1e-6f);

  Z_Matrix r;
  r.SetRotationZ(kRad90);
  // The origin moves to (1, 0, 0), and the older turn carries that to (0, 1, 0).
  r.Translate(1, 0, 0);
  Z_Vector o;
  o.Transform(r);
  EXPECT_NEAR(o.x, 0.0f, 1e-6f);
  EXPECT_NEAR(o.y, 1.0f, 1e-6f);

  Z_Matrix s(Z_Vector(5, 0, 0));
  // (1, 1, 1) scales to (2, 3, 4) and then moves by 5 in x, giving (7, 3, 4). The translation
  // itself is not scaled.
  s.Scale(2, 3, 4);
  Z_Vector one(1, 1, 1);
  one.Transform(s);
  EXPECT_EQ(one, Z_Vector(7, 3, 4));

  Z_Matrix ra(Z_Vector(0, 0, 7));
  ra.RotateAxisAngleDegrees(0, 0, 1, 90);
  Z_Vector x(1, 0, 0);
  x.Transform(ra);
  EXPECT_NEAR(x.x, 0.0f, 1e-6f);
  EXPECT_NEAR(x.y, 1.0f, 1e-6f);
  EXPECT_EQ(x.z, 7.0f);
}

TEST(Z_MatrixTest, SetRotationZWritesOnlyItsElements) {
  Z_Matrix m;
  m.SetTranslation(4, 5, 6);
  // A value other than the identity's 1 makes a stray write to this element visible.
  m.m[10] = 2.0f;
  m.SetRotationZ(kRad90);
  // The float cosine of 90 degrees in float radians is not 0.
  EXPECT_FLOAT_EQ(m.m[0], -4.371139e-8f);
  // The sine of this angle rounds to exactly 1, so the sine elements can be compared exactly while
  // the cosine ones cannot be taken as 0.
  EXPECT_EQ(m.m[1], 1.0f);
  EXPECT_EQ(m.m[4], -1.0f);
  Z_Vector v(1, 0, 0);
  v.TransformDirection(m);
  EXPECT_FLOAT_EQ(v.x, -4.371139e-8f);
  EXPECT_EQ(v.y, 1.0f);
  EXPECT_EQ(v.z, 0.0f);
  EXPECT_EQ(m.m[10], 2.0f);
  EXPECT_EQ(m.m[12], 4.0f);
  EXPECT_EQ(m.m[13], 5.0f);
  EXPECT_EQ(m.m[14], 6.0f);

  Z_Matrix x;
  x.SetTranslation(1, 1, 1);
  // The x turn has the sine at element 6 and its negative at 9, the z pattern moved one row and
  // column on. Element 0 and the translation keep their values.
  x.SetRotationX(kRad90);
  EXPECT_EQ(x.m[0], 1.0f);
  EXPECT_EQ(x.m[6], 1.0f);
  EXPECT_EQ(x.m[9], -1.0f);
  EXPECT_EQ(x.m[12], 1.0f);
}

TEST(Z_MatrixTest, DeterminantAndAdjoint) {
  struct Case {
    Z_Matrix m;
    float det;
  } cases[] = {
      {Z_Matrix(), 1.0f},
      {FromRows({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5}), 120.0f},
      {FromRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}), 0.0f},
      {FromRows({1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1}), -2.0f},
      {FromRows({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), -1.0f},
      {FromRows({2, -1, 0, 3, 1, 3, 2, 0, 0, 1, 4, -2, 5, 0, 1, 1}), -135.0f},
  };
  // The entries are small integers, so the products and sums stay exact in float. The diagonal
  // case is 2 x 3 x 4 x 5 = 120, and swapping two rows of the identity gives -1.
  for (const Case& c : cases) EXPECT_EQ(c.m.Determinant(), c.det);

  // The adjoint times the matrix is det x identity.
  for (const Case& c : cases) {
    // No division by the determinant takes place, so this holds for the singular case too: there
    // the product is the zero matrix.
    Z_Matrix adj(c.m);
    adj.Adjoint();
    Z_Matrix p(adj);
    p.Multiply(c.m);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p.m[i], (i % 5 == 0) ? c.det : 0.0f) << i;
  }
}

TEST(Z_MatrixTest, InvertTable) {
  struct Case {
    Z_Matrix m;
    // Expected return of Invert: 0 when the matrix was inverted, 1 when it was refused.
    int result;
  } cases[] = {
      {Z_Matrix(), 0},
      {FromRows({2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 0, 0, 0, 1}), 0},
      {Z_Matrix(Z_Vector(3, -4, 5), Z_Quaternion(Z_Vector(1, 2, 3), 0.7f)), 0},
      {FromRows({2, -1, 0, 3, 1, 3, 2, 0, 0, 1, 4, -2, 5, 0, 1, 1}), 0},
      // Determinant 1e-9: too small, left unchanged.
      {FromRows({1e-3f, 0, 0, 0, 0, 1e-3f, 0, 0, 0, 0, 1e-3f, 0, 0, 0, 0, 1}), 1},
      {FromRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}), 1},
  };
  for (const Case& c : cases) {
    Z_Matrix inv(c.m);
    EXPECT_EQ(inv.Invert(), c.result);
    if (c.result == 1) {
      EXPECT_EQ(inv, c.m);
      continue;
    }
    // Multiplying back is the check, so the table needs no hand-computed inverses.
    Z_Matrix p(c.m);
    p.Multiply(inv);
    ExpectMatrixNear(p, Z_Matrix(), 1e-5f);
  }
  Z_Matrix id;
  EXPECT_EQ(id.Invert(), 0);
  EXPECT_EQ(id, Z_Matrix());
}

TEST(Z_MatrixTest, TransposeAxesAndRotationPart) {
  // Sixteen different values, so an element taken from the wrong place cannot match by chance.
  Z_Matrix m = FromRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  Z_Matrix t(m);
  t.Transpose();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(t.m[4 * r + c], m.m[4 * c + r]);

  Z_Vector x, y, z;
  // The axes are the first three elements of rows 0 to 2; the fourth column (4, 8, 12) is left
  // out.
  m.GetAxes(x, y, z);
  EXPECT_EQ(x, Z_Vector(1, 2, 3));
  EXPECT_EQ(y, Z_Vector(5, 6, 7));
  EXPECT_EQ(z, Z_Vector(9, 10, 11));
  Z_Matrix s;
  s.SetTranslation(7, 7, 7);
  // Passed in reverse to show that each argument goes to its own row, with the translation and
  // fourth column left alone.
  s.SetAxes(z, y, x);
  EXPECT_EQ(s, FromRows({9, 10, 11, 0, 5, 6, 7, 0, 1, 2, 3, 0, 7, 7, 7, 1}));

  Z_Matrix r;
  m.GetRotation(r);
  EXPECT_EQ(r, FromRows({1, 2, 3, 0, 5, 6, 7, 0, 9, 10, 11, 0, 0, 0, 0, 1}));
  // Source and destination are the same object here, so the result must not depend on elements
  // already overwritten.
  m.GetRotation(m);  // in place
  EXPECT_EQ(m, r);
}

TEST(Z_MatrixTest, QuaternionRoundTrip) {
  Z_Quaternion q;
  Z_Matrix().GetQuaternion(q);
  EXPECT_EQ(q, Z_Quaternion::FromWXYZ(1, 0, 0, 0));

  // 180 degrees about z takes the largest-diagonal branch with i = 2 and
  // yields the negated quaternion.
  Z_Matrix half = FromRows({-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  half.GetQuaternion(q);
  EXPECT_EQ(q, Z_Quaternion::FromWXYZ(0, 0, 0, -1));
  EXPECT_EQ(Z_Quaternion(half), Z_Quaternion::FromWXYZ(0, 0, 0, -1));

  // Both branches over several rotations: back to the same rotation.
  struct Case {
    Z_Vector axis;
    float degrees;
  } cases[] = {
      {{0, 0, 1}, 30},   {{1, 0, 0}, 170},   {{0, 1, 0}, 179},  {{1, 1, 0}, 120},
      {{1, 2, 3}, 250},  {{-3, 1, 0.5f}, 90}, {{0, 0, 1}, 180},  {{1, 0, 0}, 180},
  };
  // The sum of the three rotation diagonal elements is 1 + 2 cos(angle): about 2.73 at 30 degrees
  // but -1 at 180, so the table covers both signs. The sign of the extracted quaternion may differ
  // from the input's, hence the sign-aware comparison.
  for (const Case& c : cases) {
    Z_Quaternion in;
    in.SetAxisAngleDegrees(c.axis, c.degrees);
    Z_Matrix m(in);
    Z_Quaternion out;
    m.GetQuaternion(out);
    ExpectSameRotation(out, in, 2e-6f);

    // SetAxisAngle on the matrix builds the same rotation part.
    Z_Matrix a;
    a.SetAxisAngleDegrees(c.axis, c.degrees);
    ExpectMatrixNear(a, m, 2e-6f);
  }
}

TEST(Z_QuaternionTest, ProductFormulaAndComposition) {
  // For w the formula gives 1x5 - 2x6 - 3x7 - 4x8 = -60. Swapping the operands would change the
  // vector part, so the expected value also fixes the order.
  const Z_Quaternion a = Z_Quaternion::FromWXYZ(1, 2, 3, 4), b = Z_Quaternion::FromWXYZ(5, 6, 7, 8);
  Z_Quaternion p(a);
  p.Multiply(b);
  // Hamilton product with a on the left.
  EXPECT_EQ(p, Z_Quaternion::FromWXYZ(-60, 12, 30, 24));

  // q1 (x) q2 on row vectors turns by q2 first, then by q1.
  const Z_Quaternion q1(Z_Vector(0, 0, 1), kRad90), q2(Z_Vector(1, 0, 0), kRad90);
  Z_Quaternion q12(q1);
  q12 *= q2;
  // The x turn takes (0, 1, 0) to (0, 0, 1), which the z turn leaves in place. Turning about z
  // first would end at (-1, 0, 0), so this vector tells the two orders apart.
  Z_Vector v(0, 1, 0);
  q12.Rotate(v);
  Z_Vector w(0, 1, 0);
  q2.Rotate(w);
  q1.Rotate(w);
  EXPECT_NEAR(v.x, w.x, 1e-6f);
  EXPECT_NEAR(v.y, w.y, 1e-6f);
  EXPECT_NEAR(v.z, w.z, 1e-6f);

  // Rotate gives exactly the row vector times ToMatrix.
  Z_Matrix m;
  q12.ToMatrix(m);
  Z_Vector r(0.3f, -2, 5), rm(r);
  q12.Rotate(r);
  rm.TransformDirection(m);
  EXPECT_EQ(r, rm);
  EXPECT_EQ(m.m[12], 0.0f);
  EXPECT_EQ(m.m[15], 1.0f);
}

TEST(Z_QuaternionTest, StarOperatorChangesLeftOperand) {
  Z_Quaternion a = Z_Quaternion::FromWXYZ(1, 2, 3, 4);
  const Z_Quaternion b = Z_Quaternion::FromWXYZ(5, 6, 7, 8);
  // Unlike the matrix operator, this one stores the product in its left operand and returns it.
  // Copy the left side first if its old value is still needed.
  const Z_Quaternion out = a * b;
  EXPECT_EQ(out, Z_Quaternion::FromWXYZ(-60, 12, 30, 24));
  EXPECT_EQ(a, out);

  Z_Quaternion c(Z_Vector(0, 0, 1), 0.5f);
  // Half a radian twice about one axis is 1 radian. The old components must all be read before the
  // first is overwritten.
  c *= c;  // aliasing is fine
  Z_Quaternion d(Z_Vector(0, 0, 1), 1.0f);
  ExpectQuatNear(c, d, 1e-6f);
}

TEST(Z_QuaternionTest, MultiplyMatrixAndRotateDegrees) {
  Z_Quaternion q(Z_Vector(0, 0, 1), 0.25f);
  Z_Matrix m;
  m.SetAxisAngle(Z_Vector(0, 0, 1), 0.5f);
  // The matrix acts as the right-hand rotation. Both turn about z, so the angles add: 0.25 + 0.5 =
  // 0.75.
  q.MultiplyMatrix(m);
  ExpectSameRotation(q, Z_Quaternion(Z_Vector(0, 0, 1), 0.75f), 1e-6f);

  Z_Quaternion r;
  // The axis has length 2 and must still give the unit-axis result; the tolerance of 0 demands
  // equal components.
  r.RotateAxisAngleDegrees(0, 0, 2, 90);
  ExpectQuatNear(r, Z_Quaternion(Z_Vector(0, 0, 1), kRad90), 0);
  Z_Quaternion c(r);
  // The conjugate of a unit quaternion is the reverse turn, so the product is the identity up to
  // rounding.
  c.Conjugate();
  r *= c;
  ExpectQuatNear(r, Z_Quaternion(), 1e-7f);
}

TEST(Z_QuaternionTest, AxisAngle) {
  Z_Vector axis;
  // Starts at a value the call cannot return here, so an angle left unwritten would show. With no
  // turn there is no axis to recover, and z is the agreed answer.
  float angle = -1;
  Z_Quaternion().GetAxisAngle(axis, angle);
  EXPECT_EQ(axis, Z_Vector(0, 0, 1));
  EXPECT_EQ(angle, 0.0f);

  Z_Quaternion q(0, 4, 0, kRad90);  // axis (0, 4, 0) is normalised
  EXPECT_NEAR(q.y, std::sqrt(0.5f), 1e-6f);
  q.SetAxisAngle(0, 4, 0, 1.25f);
  q.GetAxisAngle(axis, angle);
  EXPECT_NEAR(axis.y, 1.0f, 1e-7f);
  EXPECT_NEAR(angle, 1.25f, 1e-6f);
  float degrees;
  q.GetAxisAngleDegrees(axis, degrees);
  EXPECT_NEAR(degrees, 1.25f * 57.29578f, 1e-4f);

  Z_Matrix m(q);
  m.GetAxisAngle(axis, angle);
  EXPECT_NEAR(angle, 1.25f, 1e-5f);

  // w slightly above 1 with a real axis: the angle stays finite.
  Z_Quaternion big = Z_Quaternion::FromWXYZ(1.0001f, 0.01f, 0, 0);
  // The arc cosine of a value above 1 is NaN, so w has to be limited before the angle is taken.
  big.GetAxisAngle(axis, angle);
  EXPECT_EQ(angle, 0.0f);

  // A zero axis gives no turn instead of NaNs.
  Z_Quaternion z(Z_Vector(0, 0, 0), 1.0f);
  EXPECT_EQ(z, Z_Quaternion());
}

TEST(Z_QuaternionTest, SlerpTable) {
  const Z_Quaternion id;
  const Z_Quaternion z90(Z_Vector(0, 0, 1), kRad90);
  const Z_Quaternion z45(Z_Vector(0, 0, 1), kRad90 * 0.5f);
  struct Case {
    Z_Quaternion a, b;
    // Values outside 0 to 1 act like the nearer end: -1 gives a and 5 gives b.
    float t;
    Z_Quaternion expect;
    // A tolerance of 0 selects exact comparison in the loop below.
    float tol;
  } cases[] = {
      {id, z90, 0.0f, id, 0},
      {id, z90, 1.0f, z90, 1e-7f},
      {id, z90, -1.0f, id, 0},
      {id, z90, 5.0f, z90, 1e-7f},
      {id, z90, 0.5f, z45, 1e-6f},
      // b = -a: the shorter arc negates b, giving a.
      {z90, Z_Quaternion::FromWXYZ(-z90.w, -z90.x, -z90.y, -z90.z), 0.5f, z90, 0},
      // Opposite signs of one rotation: b is negated first, then interpolated.
      {id, Z_Quaternion::FromWXYZ(-z90.w, -z90.x, -z90.y, -z90.z), 0.5f, z45, 1e-6f},
      // Nearly equal: linear weights.
      {id, id, 0.3f, id, 0},
  };
  for (const Case& c : cases) {
    Z_Quaternion r;
    r.Slerp(c.a, c.b, c.t);
    if (c.tol == 0)
      EXPECT_EQ(r, c.expect);
    else
      ExpectQuatNear(r, c.expect, c.tol);
  }
  // The output may alias an input.
  Z_Quaternion a(id);
  a.Slerp(a, z90, 0.5f);
  ExpectQuatNear(a, z45, 1e-6f);
}

TEST(Z_Rotation2DTest, TurnsCounterClockwise) {
  Z_Rotation2D r;
  float x = 3, y = 4;
  r.Apply(x, y);
  EXPECT_EQ(x, 3.0f);
  EXPECT_EQ(y, 4.0f);
  r.SetAngle(kRad90);
  x = 1;
  y = 0;
  r.Apply(x, y);
  EXPECT_NEAR(x, 0.0f, 1e-7f);
  // The sine is exactly 1, while x is only near 0 because of the rounded angle.
  EXPECT_EQ(y, 1.0f);
}

TEST(Z_SphericalTest, RoundTrip) {
  const Z_Vector up(0, 0, 2);
  Z_Spherical s = SphericalFromVector(up);
  EXPECT_EQ(s.distance, 2.0f);
  // The polar angle is measured from the +z axis, so a vector straight up has 0.
  EXPECT_EQ(s.polar, 0.0f);

  // Mixed signs put the vectors in different quadrants, where an azimuth found without regard to
  // both signs would return the wrong direction.
  const Z_Vector cases[] = {{1, 0, 0}, {0, 3, 0}, {-2, -2, 1}, {5, -1, -7}, {0.1f, 0.2f, 0.3f}};
  for (const Z_Vector& v : cases) {
    s = SphericalFromVector(v);
    const Z_Vector back = SphericalToVector(s);
    EXPECT_NEAR(back.x, v.x, 1e-5f);
    EXPECT_NEAR(back.y, v.y, 1e-5f);
    EXPECT_NEAR(back.z, v.z, 1e-5f);
  }
  // The azimuth runs from +x towards +y, and a vector in the xy plane has a polar angle of 90
  // degrees.
  s = SphericalFromVector(Z_Vector(0, 1, 0));
  EXPECT_NEAR(s.azimuth, kRad90, 1e-7f);
  EXPECT_NEAR(s.polar, kRad90, 1e-7f);
}

}  // namespace
