// The model instance of a world or static object, as the world's simulation
// and drawing read it: its boxes by attachment group (0 footprint or bounds,
// 1 drawing box, 2 pick boxes, 4 collision and obstacle boxes), its bones,
// its ground offset and its first animation. Boxes and bones are in model
// space; callers place them with the object's orientation and position.
#pragma once

#include <cstdint>

#include "z_standard/Z_BoundBox.h"
#include "z_standard/Z_Vector.h"

class ObjectModel
{
public:
    // Loads the model of a Models row (its file name); null when the row
    // does not exist or the model does not load.
    static ObjectModel* Load(int32_t modelId);
    // Frees a model that Load returned (null is ignored).
    static void Release(ObjectModel* model);

    int32_t GetModelId() const { return m_ModelId; }
    // The number of boxes of an attachment group (0 for a missing group).
    uint32_t GetBoxCount(uint32_t group) const;
    // Box `index` of the group; 0 (nothing written) when there is none.
    int32_t GetBox(uint32_t group, uint32_t index, Z_OrientedBox& out) const;
    uint32_t GetBoneCount() const;
    // The bone's position in model space; 0 (nothing written) when the
    // model has no such bone.
    int32_t GetBonePosition(uint32_t bone, Z_Vector& out) const;
    // How far the model's origin lies above its lowest point.
    float GetGroundOffset() const;
    // Chooses the first animation and plays it from the time.
    void Start(uint32_t time);
    // Poses the model at a fraction (0..1) of its first animation.
    void Pose(float fraction);
    int32_t HasAnimation() const;
    // Advances the animation to the time.
    void Animate(uint32_t time);
    // The level of detail variant.
    void SetVariant(int32_t level);

private:
    int32_t m_ModelId = -1;
    uint32_t m_StartTime = 0;
    uint32_t m_Time = 0;
    float m_Pose = 0.0f;
    int32_t m_Variant = 0;
};
