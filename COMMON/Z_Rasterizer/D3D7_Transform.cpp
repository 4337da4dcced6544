// Transforms, viewport, device information and gamma of the back end.
// The engine's world is right-handed, the device's left-handed: the view
// matrix goes to the device with its third row negated and the world matrix
// with its third column negated, so the two reflections cancel for positions.
#include "Z_Rasterizer/D3D7.h"

#include <cmath>
#include <cstring>

namespace {

// The setters here store the new value in this state before they hand it to the device, so it
// shows what was last asked for even if the device refuses it.
Z_RastBackEnd& B = gRastBackEnd;

// The field of view is vertical and in radians, the aspect is height over width. With near 1 and
// far 101, q is 1.01 and the offset -1.01: depth 1 maps to 0 and depth 101 to 101 / 101 = 1. On an
// error out is left alone.
int32_t D3D7_SetPerspective(Z_Matrix& out, float fov, float aspect, float nearZ, float farZ)
{
    float d = farZ - nearZ;
    // Guards the division by d below; the sine test does the same for the cotangent.
    if (std::fabs(d) < 0.01f) {
        RastFatal("Near and Far clip planes are too close.", "D3D7");
        return RAST_E_INVALIDARG;
    }
    float h = fov * 0.5f;
    float s = std::sin(h);
    if (std::fabs(s) < 0.01f) {
        RastFatal("Vertical FOV is too small.", "D3D7");
        return RAST_E_INVALIDARG;
    }
    float w = std::cos(h) / s;
    float q = farZ / d;
    out.Zero();
    out.m[0] = w * aspect;
    out.m[5] = w;
    out.m[10] = q;
    out.m[11] = 1.0f;
    out.m[14] = -q * nearZ;
    B.projection = out;
    return RastDevice()->SetTransform(PLAT_TS_PROJECTION, out.m);
}

// Sends the projection terms of m (scales, depth and w terms; the w-w term
// only when asked) as the device's projection.
int32_t SendProjection(const Z_Matrix& m, bool keepWW)
{
    // Starts from zero, so any off-centre or skew terms in m are dropped.
    Z_Matrix p;
    p.Zero();
    p.m[0] = m.m[0];
    p.m[5] = m.m[5];
    p.m[10] = m.m[10];
    p.m[11] = m.m[11];
    p.m[14] = m.m[14];
    // A parallel projection has no term that copies depth into w, so without this one w would be 0
    // for every point.
    if (keepWW)
        p.m[15] = m.m[15];
    B.projection = p;
    return RastDevice()->SetTransform(PLAT_TS_PROJECTION, p.m);
}

int32_t D3D7_SetProjectionMatrix(const Z_Matrix& m)
{
    return SendProjection(m, false);
}

// The caller's b receives all of a, including the terms that SendProjection leaves out for the
// device.
int32_t D3D7_SetProjectionMatrixAlt(const Z_Matrix& a, Z_Matrix& b)
{
    b.SetIdentity();
    b = a;
    return SendProjection(b, true);
}

int32_t D3D7_SetViewLookAt(Z_Matrix& out, const Z_Vector& eye, const Z_Vector& target, const Z_Vector& up)
{
    Z_Vector f = target - eye;
    // Eye and target at one point give no direction to normalize. The up vector must also not run
    // parallel to the view direction, or the cross product below vanishes.
    if (f.Length() < 0.000001f)
        return RAST_E_INVALIDARG;
    f.Normalize();
    Z_Vector r, u;
    r.Cross(f, up);
    r.Normalize();
    u.Cross(r, f);
    u.Normalize();
    out.SetIdentity();
    // The axes stand in the columns and the translation in the last row, as row vectors need.
    out.m[0] = r.x; out.m[1] = u.x; out.m[2] = f.x; out.m[3] = 0.0f;
    out.m[4] = r.y; out.m[5] = u.y; out.m[6] = f.y; out.m[7] = 0.0f;
    out.m[8] = r.z; out.m[9] = u.z; out.m[10] = f.z; out.m[11] = 0.0f;
    out.m[12] = -r.Dot(eye);
    out.m[13] = -u.Dot(eye);
    out.m[14] = -f.Dot(eye);
    out.m[15] = 1.0f;
    // The negation goes into a copy: the caller gets the plain view matrix, the device and the
    // kept state the negated one.
    Z_Matrix v = out;
    for (int i = 8; i < 12; ++i)
        v.m[i] = -v.m[i];
    B.view = v;
    return RastDevice()->SetTransform(PLAT_TS_VIEW, v.m);
}

int32_t D3D7_SetWorldMatrix(const Z_Matrix& m)
{
    Z_Matrix w = m;
    // Has to stay paired with the negated row in D3D7_SetViewLookAt: in the product, m[2] of the
    // world meets m[8] of the view, and the two signs cancel.
    w.m[2] = -w.m[2];
    w.m[6] = -w.m[6];
    w.m[10] = -w.m[10];
    w.m[14] = -w.m[14];
    B.world = w;
    return RastDevice()->SetTransform(PLAT_TS_WORLD, w.m);
}

int32_t D3D7_SetViewport(const Z_RastViewport* v)
{
    Z_RastViewport vp = *v;
    // In a window the values are limited to the client rectangle: with left 100 and right 740, an
    // x of 50 becomes 100 and a width of 800 becomes 640. Fullscreen values pass unchanged.
    if (!B.fullscreen) {
        const uint32_t left = (uint32_t)B.clientRect.left, top = (uint32_t)B.clientRect.top;
        const uint32_t right = (uint32_t)B.clientRect.right, bottom = (uint32_t)B.clientRect.bottom;
        const uint32_t cw = right - left, ch = bottom - top;
        if (vp.x < left) vp.x = left;
        if (vp.x > right) vp.x = right;
        if (vp.y < top) vp.y = top;
        if (vp.y > bottom) vp.y = bottom;
        if (vp.width == 0) vp.width = 1;
        if (vp.width > cw) vp.width = cw;
        if (vp.height == 0) vp.height = 1;
        if (vp.height > ch) vp.height = ch;
    }
    B.viewport = vp;
    return RastDevice()->SetViewport(vp);
}

int32_t D3D7_GetViewport(Z_RastViewport* out)
{
    Z_RastViewport vp;
    int32_t r = RastDevice()->GetViewport(&vp);
    // On failure neither the kept viewport nor the caller's is changed.
    if (r < 0)
        return r;
    B.viewport = vp;
    *out = vp;
    return r;
}

int32_t D3D7_SetViewportDepth(float nearDepth, float farDepth)
{
    Z_RastViewport vp;
    // Starts from the device's present viewport, so only the depth range changes.
    int32_t r = RastDevice()->GetViewport(&vp);
    if (r < 0)
        return r;
    vp.minZ = nearDepth;
    vp.maxZ = farDepth;
    B.viewport = vp;
    return RastDevice()->SetViewport(vp);
}

void D3D7_GetDeviceCaps(Z_RastDeviceCaps* caps)
{
    *caps = B.caps;
}

int32_t D3D7_GetAdapterId(uint32_t* vendor, uint32_t* device, Z_String& description)
{
    char text[512] = {};
    int32_t r = RastDevice()->GetDeviceIdentifier(vendor, device, text, sizeof text);
    if (r >= 0)
        description = text;
    return r;
}

float D3D7_SetGamma(float gamma)
{
    if (!B.primaryGamma)
        return 1.0f;
    if (!B.gammaControl) {
        if (!B.created)
            return 1.0f;
        B.gammaControl = 1;
    }
    // Written as a negation so that NaN, which fails every comparison, also becomes 0.01.
    if (!(gamma >= 0.01f))
        gamma = 0.01f;
    if (gamma > 10.0f)
        gamma = 10.0f;
    float previous = B.gamma;
    B.gamma = gamma;
    static uint16_t ramp[3][256];
    for (int i = 0; i < 256; ++i) {
        // The value is a linear brightness factor, not an exponent. Entry 128 gives 32768 at 1.0;
        // at 2.0 it gives 65536, which is cut to 65535 so that the 16-bit cast does not wrap to 0.
        float v = (float)i * gamma * 256.0f;
        if (v < 0.0f) v = 0.0f;
        if (v > 65535.0f) v = 65535.0f;
        ramp[0][i] = ramp[1][i] = ramp[2][i] = (uint16_t)v;
    }
    RastDevice()->SetGammaRamp(ramp[0], ramp[1], ramp[2]);
    return previous;
}

int32_t D3D7_ValidateDevice(uint32_t* passes)
{
    return RastDevice()->ValidateDevice(passes);
}

}  // namespace

// Copies from the first device description, which must be filled in before this runs.
void RastFillDeviceCaps()
{
    const PlatDevice3DInfo& d = B.description[0];
    B.caps.valid = 1;
    B.caps.triangleZBias = d.triangleZBias ? 1 : 0;
    B.caps.lineZBias = d.lineZBias ? 1 : 0;
    B.caps.cubeMaps = d.cubeMaps ? 1 : 0;
}

void RastInstallTransformSlots()
{
    RastSetPerspective = D3D7_SetPerspective;
    RastSetProjectionMatrix = D3D7_SetProjectionMatrix;
    RastSetProjectionMatrixAlt = D3D7_SetProjectionMatrixAlt;
    RastSetViewLookAt = D3D7_SetViewLookAt;
    RastSetWorldMatrix = D3D7_SetWorldMatrix;
    RastSetViewport = D3D7_SetViewport;
    RastGetViewport = D3D7_GetViewport;
    RastSetViewportDepth = D3D7_SetViewportDepth;
    RastGetDeviceCaps = D3D7_GetDeviceCaps;
    RastGetAdapterId = D3D7_GetAdapterId;
    RastSetGamma = D3D7_SetGamma;
    RastValidateDevice = D3D7_ValidateDevice;
}
