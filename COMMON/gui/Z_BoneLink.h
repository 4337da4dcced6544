// The link of an effect view or a text button to a bone of a model view or
// model button: the followed control, the bone and an offset added to the
// bone's position in the model's space.
#pragma once

#include "z_standard/Z_Quaternion.h"
#include "z_standard/Z_String.h"
#include "z_standard/Z_Vector.h"

class Z_Control;

struct Z_BonePlacement {
    Z_Vector controlPosition;       // P
    Z_Quaternion controlRotation;   // R
    Z_Vector bone;                  // b + offset, scaled by the control's scale
    Z_Quaternion boneRotation;      // r
    Z_Vector scale;
};

struct Z_BoneLink {
    // As read from the screen file; the screen links by them after loading.
    Z_String fileControlName;
    Z_String fileBoneName;
    // The link.
    Z_Control* control = nullptr;
    Z_String controlName;
    Z_String boneName;
    int32_t bone = 0;
    Z_Vector offset;

    // 1 and linked when the control is a model view or model button whose
    // model has the bone (an empty bone name follows the model's origin);
    // else 0 and nothing changes.
    int Follow(Z_Control* target, const Z_String& bone);
    // Clears the control, both names, the bone and the offset.
    void Unfollow();
    // The followed control's placement of the bone; false when not linked.
    bool Place(Z_BonePlacement& out) const;
};
