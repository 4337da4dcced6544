// The render camera: projection, view, world matrix, the view frustum built
// after every view change, the frustum tests and the screen conversions, and
// the orbit camera Z_Camera.
#include "Z_Rasterizer/Z_Rasterizer.h"

#include <cmath>

Z_RastView gRastView;
Z_RastPerspective gRastPerspective = {0.0f, 0.0f, 0.0f, 0.0f};
Z_Matrix gRastViewMatrix;
Z_Matrix gRastProjectionMatrix;
Z_Matrix gRastWorldMatrix;
// Half extents of the near plane rectangle, set by RasterizerSetPerspective and read by the
// frustum builder and by RasterizerScreenToWorldRay.
float gRastNearHalfWidth = 0.0f, gRastNearHalfHeight = 0.0f;
// The tests take a negative distance from a plane as its inner side, so a point is in view only
// when it is negative for all six.
Z_Plane gRastFrustumPlanes[6];

namespace {

// The view matrix with elements 8 to 11 negated, kept for RasterizerProjectToScreen, which negates
// the point's z to match.
Z_Matrix sFlippedView;
float sVerticalFov = 0.0f;
float sInverseAspect = 0.0f;
float sProjectionScaleX = 0.0f, sProjectionScaleY = 0.0f;

// Status word the point tests write for a rejected point or sphere; an accepted one gets 0, the
// reverse of their return values.
const uint32_t kClipAll = 0x00FFF000u;

// Takes one view axis in world space: the elements are stored by rows, so a column is read with a
// stride of four.
Z_Vector Column(const Z_Matrix& m, int c)
{
    return Z_Vector(m.m[c], m.m[4 + c], m.m[8 + c]);
}

Z_Vector Normalized(Z_Vector v)
{
    v.Normalize();
    return v;
}

Z_Vector CrossOf(const Z_Vector& a, const Z_Vector& b)
{
    Z_Vector r;
    r.Cross(a, b);
    return r;
}

// A point in the eye's plane lands at an infinite (or, at the eye itself,
// undefined) offset, whose conversion to an integer is undefined: offsets are
// held to a range far past any screen, and an undefined one is the centre.
int32_t ScreenOffset(float v)
{
    // The limit is below 2147483647, the largest int32_t, so the cast is defined and there is room
    // to add half a screen.
    constexpr float kLimit = 1.0e9f;
    if (!(v == v))
        return 0;
    if (v > kLimit)
        v = kLimit;
    if (v < -kLimit)
        v = -kLimit;
    return (int32_t)std::trunc(v);
}

}  // namespace

// Takes fov as the full horizontal angle in radians and derives the vertical one from the aspect.
// With 90 degrees, aspect 4/3 and near 1, the half width is 1, the half height 0.75 and the
// vertical angle about 73.7 degrees. Aspect and nearZ must not be zero, since both end up in
// divisions. The frustum planes take up the new extents at the next RasterizerUpdateFrustum, which
// RasterizerSetView runs.
int32_t RasterizerSetPerspective(Z_Matrix& out, float fov, float aspect, float nearZ, float farZ)
{
    gRastPerspective = {fov, aspect, nearZ, farZ};
    sInverseAspect = 1.0f / aspect;
    gRastNearHalfWidth = nearZ * std::sin(fov * 0.5f) / std::cos(fov * 0.5f);
    gRastNearHalfHeight = gRastNearHalfWidth * sInverseAspect;
    sVerticalFov = 2.0f * std::atan2(gRastNearHalfHeight, nearZ);
    int32_t r = RastSetPerspective(gRastProjectionMatrix, sVerticalFov, sInverseAspect, nearZ, farZ);
    out = gRastProjectionMatrix;
    // These are the cotangents of the half angles, 1 and about 1.33 in the example above, so that
    // scale * x / z reaches 1 at the edge of the view.
    sProjectionScaleX = nearZ / gRastNearHalfWidth;
    sProjectionScaleY = nearZ / gRastNearHalfHeight;
    return r;
}

int32_t RasterizerSetPerspectiveFromRecord(Z_Matrix& out, const Z_RastPerspective* p)
{
    return RasterizerSetPerspective(out, p->fov, p->aspect, p->nearZ, p->farZ);
}

float RasterizerGetVerticalFov()
{
    return sVerticalFov;
}

// Goes straight to the device slot; the perspective record, near extents and projection scales are
// not touched here.
int32_t RasterizerSetProjectionMatrix(const Z_Matrix& m)
{
    return RastSetProjectionMatrix(m);
}

void RasterizerGetProjectionMatrix(Z_Matrix& out)
{
    out = gRastProjectionMatrix;
}

// Stores the camera, sets the device's view and refreshes what is derived from it. The eye and the
// view matrix must be in place before the frustum update, which reads both from the globals.
int32_t RasterizerSetView(Z_Matrix& out, const Z_Vector* eye, const Z_Vector* target, const Z_Vector* up)
{
    gRastView.eye = *eye;
    gRastView.target = *target;
    gRastView.up = *up;
    int32_t r = RastSetViewLookAt(gRastViewMatrix, *eye, *target, *up);
    out = gRastViewMatrix;
    sFlippedView = gRastViewMatrix;
    for (int i = 8; i < 12; ++i)
        sFlippedView.m[i] = -sFlippedView.m[i];
    RasterizerUpdateFrustum();
    return r;
}

// The nine floats are eye, target and up, three each in that order.
int32_t RasterizerSetViewFromVectors(Z_Matrix& out, const float* f)
{
    Z_Vector eye(f[0], f[1], f[2]), target(f[3], f[4], f[5]), up(f[6], f[7], f[8]);
    return RasterizerSetView(out, &eye, &target, &up);
}

int32_t RasterizerSetWorldMatrix(const Z_Matrix& m)
{
    gRastWorldMatrix = m;
    return RastSetWorldMatrix(m);
}

// Builds the planes from rays through the near rectangle's corners. Each side plane holds the eye
// and two neighbouring rays, and the cross product's operand order decides which way its normal
// points, so swapping operands turns the test round.
void RasterizerUpdateFrustum()
{
    const Z_Vector S = Column(gRastViewMatrix, 0), U = Column(gRastViewMatrix, 1), F = Column(gRastViewMatrix, 2);
    const Z_Vector E = gRastView.eye;
    const float n = gRastPerspective.nearZ, f = gRastPerspective.farZ;
    const float hw = gRastNearHalfWidth, hh = gRastNearHalfHeight;
    // Corners in order round the rectangle, then the centre, which gives the forward direction.
    static const float kSigns[5][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}, {0, 0}};
    Z_Vector D[5];
    for (int k = 0; k < 5; ++k)
        D[k] = Normalized(F * n + S * (hw * kSigns[k][0]) + U * (hh * kSigns[k][1]));
    gRastFrustumPlanes[0].Set(Normalized(CrossOf(D[1], D[0])), E);
    gRastFrustumPlanes[1].Set(Normalized(CrossOf(D[3], D[2])), E);
    gRastFrustumPlanes[2].Set(-D[4], E - D[4] * n);
    // The far plane lies f along the centre ray with its normal pointing forward, so nearer points
    // have a negative distance.
    gRastFrustumPlanes[3].Set(D[4], E + D[4] * f);
    gRastFrustumPlanes[4].Set(Normalized(CrossOf(D[2], D[1])), E);
    gRastFrustumPlanes[5].Set(Normalized(CrossOf(D[0], D[3])), E);
}

// Accepts a sphere that reaches the inner side of all planes. With radius 2, a plane distance of
// 1.5 passes and exactly 2 fails. The negated comparison also rejects a distance that is not a
// number.
int FrustumTestPoint(const Z_Vector& p, float radius, uint32_t* status)
{
    *status = kClipAll;
    for (const Z_Plane& plane : gRastFrustumPlanes)
        if (!(plane.Distance(p) - radius < 0.0f))
            return 0;
    *status = 0;
    return 1;
}

// Returns 1 for a sphere inside or crossing the frustum and sets the flag only when it is wholly
// inside. With r 2, a distance of -3 counts as inside, 1 as crossing and 3 as outside; touching a
// plane from outside still counts as crossing.
int FrustumTestSphere(const Z_Vector& c, float r, uint32_t* flag)
{
    bool inside = true, intersecting = true;
    for (const Z_Plane& plane : gRastFrustumPlanes) {
        float d = plane.Distance(c);
        if (!(d <= -r))
            inside = false;
        if (!(d <= r))
            intersecting = false;
    }
    if (inside) {
        *flag = 1;
        return 1;
    }
    *flag = 0;
    return intersecting ? 1 : 0;
}

// Succeeds at the first point that is inner to all planes. Only the points are tested, not the
// volume between them.
int FrustumTestEightPoints(const Z_Vector* points, uint32_t* status)
{
    *status = kClipAll;
    for (int i = 0; i < 8; ++i) {
        bool in = true;
        for (const Z_Plane& plane : gRastFrustumPlanes)
            if (!(plane.Distance(points[i]) < 0.0f)) {
                in = false;
                break;
            }
        if (in) {
            *status = 0;
            return 1;
        }
    }
    return 0;
}

// Applies FrustumTestPoint's strict comparison to each sphere. The answers are in out, which needs
// count entries; the return value is 0 whatever they are.
int32_t RasterizerIsSphereVisible(const Z_Vector* centres, const float* radii, uint32_t count, uint32_t* out)
{
    for (uint32_t i = 0; i < count; ++i) {
        bool in = true;
        for (const Z_Plane& plane : gRastFrustumPlanes)
            if (!(plane.Distance(centres[i]) - radii[i] < 0.0f)) {
                in = false;
                break;
            }
        out[i] = in ? 0 : kClipAll;
    }
    return 0;
}

void RasterizerProjectToScreen(const Z_Vector& p, int32_t* x, int32_t* y)
{
    // The negated z meets the negated row of sFlippedView, so the two signs cancel and q is the
    // point in view space.
    Z_Vector q(p.x, p.y, -p.z);
    q.Transform(sFlippedView);
    // The half size is normally set at start-up or by RasterizerSetViewport; this fetches it when
    // either half is still zero.
    if (gRastHalfScreenWidth == 0 || gRastHalfScreenHeight == 0) {
        if (RastGetScreenSize)
            RastGetScreenSize(&gRastHalfScreenWidth, &gRastHalfScreenHeight);
        gRastHalfScreenWidth >>= 1;
        gRastHalfScreenHeight >>= 1;
    }
    // With half width 320 and scale 1, a point at x 1, z 2 gets offset 160 and lands on column
    // 480. The y offset is subtracted because screen rows grow downwards.
    const float hw = (float)gRastHalfScreenWidth, hh = (float)gRastHalfScreenHeight;
    *x = (int32_t)gRastHalfScreenWidth + ScreenOffset(sProjectionScaleX * q.x / q.z * hw);
    *y = (int32_t)gRastHalfScreenHeight - ScreenOffset(sProjectionScaleY * q.y / q.z * hh);
}

// Gives the unit world direction from the eye through a pixel counted from the rectangle's own
// corner. In a rectangle 640 wide, x 480 gives nx 0.5, half way from the centre to the right edge.
// The rectangle must have a width and a height.
void RasterizerScreenToWorldRay(uint32_t x, uint32_t y, const int32_t* rect, Z_Vector* out)
{
    const float w2 = (float)(rect[2] - rect[0]) * 0.5f, h2 = (float)(rect[3] - rect[1]) * 0.5f;
    const float nx = ((float)x - w2) / w2;
    const float ny = -((float)y - h2) / h2;
    const Z_Vector S = Column(gRastViewMatrix, 0), U = Column(gRastViewMatrix, 1), F = Column(gRastViewMatrix, 2);
    *out = Normalized(S * (gRastNearHalfWidth * nx) + U * (gRastNearHalfHeight * ny) + F * gRastPerspective.nearZ);
}

Z_Camera::Z_Camera() : target(0.0f, 0.0f, 0.0f), eye(0.0f, -1.0f, 0.0f), up(0.0f, 0.0f, 1.0f), nearZ(1.0f), farZ(1000.0f)
{
    distance = azimuth = polar = 0.0f;
    // The spherical offset is taken from the default eye, so a first Update arrives back at that
    // eye.
    Z_Spherical s = SphericalFromVector(eye - target);
    distance = s.distance;
    azimuth = s.azimuth;
    polar = s.polar;
}

Z_Camera::~Z_Camera() = default;

// The depths are kept even with no device running, but the projection is built only when there is
// one; 0 is returned otherwise.
int32_t Z_Camera::SetProjection(float fov, float aspect, float n, float f)
{
    nearZ = n;
    farZ = f;
    if (!RasterizerIsReady())
        return 0;
    return RasterizerSetPerspective(projection, fov, aspect, n, f);
}

// Recomputes the eye from the spherical offset, so a value written directly to eye is lost here.
// Move the camera through distance, azimuth, polar or target.
int32_t Z_Camera::Update()
{
    eye = SphericalToVector(*this) + target;
    if (!RasterizerIsReady())
        return 0;
    return RasterizerSetView(view, &eye, &target, &up);
}
