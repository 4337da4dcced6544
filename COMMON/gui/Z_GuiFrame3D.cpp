/*
 * Turns points and orientations given in the GUI's own 3-D frame into world space, reading the
 * current frame from Z_Screen at each call, so results go stale when that frame changes.
 */
#include "gui/Z_GuiFrame3D.h"

#include "gui/Z_Screen.h"

#include <cmath>

Z_Quaternion Z_QuatProduct(const Z_Quaternion& a, const Z_Quaternion& b)
{
    Z_Quaternion r = a;
    r.Multiply(b);
    return r;
}

Z_Vector Z_GuiWorldPosition(const Z_Vector& p)
{
    const Z_GuiFrame& f = Z_Screen::GetGuiFrame();
    return f.origin + f.u * p.x + f.w * p.y + f.v * p.z;
}

Z_Quaternion Z_GuiWorldOrientation(const Z_Quaternion& q)
{
    return Z_QuatProduct(Z_Screen::GetGuiFrame().orientation, q);
}

Z_Matrix Z_GuiWorldMatrix(const Z_Vector& p, const Z_Quaternion& q, const Z_Vector& scale)
{
    Z_Matrix m(Z_GuiWorldOrientation(q));
    m.Scale(scale.x, scale.y, scale.z);
    m.SetTranslation(Z_GuiWorldPosition(p));
    return m;
}

bool Z_RayIsUsable(const Z_Vector ray[2])
{
    // NaN compares unequal to 0, so without this finite test it would pass the check below.
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(ray[0][i]) || !std::isfinite(ray[1][i]))
            return false;
    return ray[1].x != 0.0f || ray[1].y != 0.0f || ray[1].z != 0.0f;
}
