// What the 3-D controls share: the world placement of a point and an
// orientation of the screens' GUI 3-D frame, and the calls into renderer
// slots that may be empty while no device runs (tests, the headless game).
#pragma once

#include "z_standard/Z_Matrix.h"
#include "z_standard/Z_Quaternion.h"
#include "z_standard/Z_Vector.h"

// O + x U + y W + z V of the frame.
Z_Vector Z_GuiWorldPosition(const Z_Vector& p);
// Q (x) the orientation.
Z_Quaternion Z_GuiWorldOrientation(const Z_Quaternion& q);
// Rotation from Q (x) orientation, then the scale, then the translation to
// the world position.
Z_Matrix Z_GuiWorldMatrix(const Z_Vector& p, const Z_Quaternion& q, const Z_Vector& scale);
// False for a ray (origin, direction) that can hit nothing: a direction of
// zero length or anything not finite (no camera set up yet).
bool Z_RayIsUsable(const Z_Vector ray[2]);
// a (x) b without changing either.
Z_Quaternion Z_QuatProduct(const Z_Quaternion& a, const Z_Quaternion& b);

// A renderer slot called when it is filled; its zero result otherwise.
template <class F, class... A>
auto Z_RastCall(F slot, A... args) -> decltype(slot(args...))
{
    if (slot == nullptr)
        return decltype(slot(args...))();
    return slot(args...);
}
