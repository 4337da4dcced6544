/*
 * Ties a control to a bone of a model view: Follow looks the bone up by name once and stores its
 * index, and Place reads the bone's current pose through that index on each call.
 */
#include "gui/Z_BoneLink.h"

#include "gui/Z_ModelView.h"

namespace {

// The type is checked first because the static_cast itself checks nothing.
const Z_ModelView* AsModelView(const Z_Control* c)
{
    if (c == nullptr || (c->GetType() != ZCT_MODELVIEW && c->GetType() != ZCT_MODELBUTTON))
        return nullptr;
    return static_cast<const Z_ModelView*>(c);
}

}  // namespace

int Z_BoneLink::Follow(Z_Control* target, const Z_String& boneName_)
{
    const Z_ModelView* view = AsModelView(target);
    if (view == nullptr)
        return 0;
    // An empty name keeps -1, which Place treats as the model's origin.
    int32_t index = -1;
    if (!boneName_.IsEmpty()) {
        index = view->GetElement().GetModel().FindBone(boneName_);
        if (index < 0)
            return 0;
    }
    control = target;
    boneName = boneName_;
    bone = index;
    controlName = target->GetName();
    return 1;
}

void Z_BoneLink::Unfollow()
{
    control = nullptr;
    controlName = Z_String("");
    boneName = Z_String("");
    bone = 0;
    offset.Set(0.0f, 0.0f, 0.0f);
}

bool Z_BoneLink::Place(Z_BonePlacement& out) const
{
    const Z_ModelView* view = AsModelView(control);
    if (view == nullptr)
        return false;
    view->GetScale(&out.scale.x, &out.scale.y, &out.scale.z);
    Z_Vector b(0.0f, 0.0f, 0.0f);
    Z_Quaternion r;
    const Model& model = view->GetElement().GetModel();
    // The range is tested on each call, since the stored index may not fit the model's present
    // bone count.
    if (bone >= 0 && static_cast<uint32_t>(bone) < model.GetBoneCount()) {
        model.GetBonePosition(static_cast<uint32_t>(bone), b);
        model.GetBoneRotation(static_cast<uint32_t>(bone), r);
    }
    // Added before scaling, so the offset is in model units: bone 2, offset 1 and scale 0.5 give
    // 1.5.
    b += offset;
    // The model is drawn scaled in its own space: the bone sits at the scaled point.
    out.bone.Set(b.x * out.scale.x, b.y * out.scale.y, b.z * out.scale.z);
    out.boneRotation = r;
    out.controlPosition = view->GetPosition3D();
    out.controlRotation = view->m_Orientation;
    return true;
}
