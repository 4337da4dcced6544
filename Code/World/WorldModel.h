// What the world's static and world objects ask of their model instances:
// loading by a Models row, the attachment boxes by group (0 footprint or
// bounds, 1 drawing box, 2 pick boxes, 4 collision and obstacle boxes), the
// bones, the ground offset, the first animation and drawing.
//
// The simulation reads only what the model's files fix: boxes that follow no
// bone and bone positions in the skeleton's rest pose. Drawing poses the
// display layer and never moves what the simulation reads.
#pragma once

#include <cstdint>

#include "z_standard/Z_BoundBox.h"
#include "z_standard/Z_Matrix.h"
#include "z_standard/Z_Quaternion.h"
#include "z_standard/Z_String.h"
#include "z_standard/Z_Vector.h"

class Model;
class Z_Random;

namespace WorldModel {

// The file name of a Models row (its first column); empty when the row does
// not exist or names no file.
Z_String GetFileName(int32_t modelId);
// Whether models can be loaded at all: the game's model system runs. Without
// it (tools and harnesses that start none) objects go without models.
int32_t IsAvailable();
// The model of the row's file; null when models are not available, the row
// names no file, or the files do not load. Its random entries come from the
// world's synchronised model stream, or from entryRandom when given (models
// that only the drawn frame plays take a stream of their own).
Model* Load(int32_t modelId, Z_Random* entryRandom = nullptr);
// Frees a model that Load returned (null is ignored).
void Free(Model* model);

// The number of boxes of an attachment group (0 for a missing group).
uint32_t GetBoxCount(const Model* model, uint32_t group);
// Box `index` of the group in model space; 0 (nothing written) when there
// is none.
int32_t GetBox(const Model* model, uint32_t group, uint32_t index, Z_OrientedBox& out);
// Box `index` of the group placed in the world by an orientation and a
// position; 0 (nothing written) when there is none.
int32_t GetPlacedBox(const Model* model, uint32_t group, uint32_t index, const Z_Quaternion& orientation,
                     const Z_Vector& position, Z_OrientedBox& out);
uint32_t GetBoneCount(const Model* model);
// The bone's position in model space in the rest pose; 0 (nothing written)
// when the model has no such bone.
int32_t GetBonePosition(const Model* model, uint32_t bone, Z_Vector& out);
// How far the model's origin lies above its lowest point.
float GetGroundOffset(const Model* model);

// Chooses the first animation and plays it from the time.
void Start(Model* model, uint32_t time);
// Poses the model at a fraction (0..1) of its animation.
void Pose(Model* model, float fraction);
int32_t HasAnimation(const Model* model);
// Advances the animation to the time.
void Animate(Model* model, uint32_t time);
// The level of detail variant.
void SetVariant(Model* model, int32_t level, uint32_t time);

// Plays the display layer to the drawing time with the object's matrix.
void Play(Model* model, uint32_t time, const Z_Matrix& world);
// Poses the display layer at the drawing time with the object's matrix and
// draws the model with the opacity (1 opaque).
void Render(Model* model, const Z_Matrix& world, uint32_t time, float alpha);

}  // namespace WorldModel
