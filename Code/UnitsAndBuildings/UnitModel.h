// What the unit core asks of a unit's model instance: loading by descriptor
// name, animation states and entries, the per-turn advance with its root
// motion, and the playback queries of the order steps.
#pragma once

#include <cstdint>

#include "z_standard/Z_Matrix.h"
#include "z_standard/Z_String.h"
#include "z_standard/Z_Vector.h"

class Model;
class Unit;

namespace UnitModel {

// The model of the descriptor with the unit as its event owner; null when
// it does not load.
Model* Load(const Z_String& name, Unit* owner);
void Free(Model* model);

int32_t GetStateCount(const Model* model);
int32_t HasState(const Model* model, int32_t state);
int32_t GetEntryCount(const Model* model, int32_t state);
int32_t GetState(const Model* model);
int32_t GetEntry(const Model* model);
int32_t IsDone(const Model* model);
int32_t HasWrapped(const Model* model);
float GetPosition(const Model* model);
float GetGroundOffset(const Model* model);
// The height of the first child's attachment offset; 0 without children.
float GetChildGroundOffset(const Model* model);
// The texture of the current material's first stage (0 without one); the
// material's two textures.
uint32_t GetBaseTexture(Model* model);
void SetTextures(Model* model, uint32_t base, uint32_t team);
// 1 and the position (0..1) of the current entry's event of that id.
int32_t FindEvent(const Model* model, int32_t event, float* position);
// The first bone whose flag word has the bit, in model space; 0 when none.
int32_t FindFlaggedBone(const Model* model, uint32_t bit, Z_Vector* out);
// A bone's model-space matrix and position as the last simulation step left
// them (drawing the model never moves these); identity and the origin for a
// bone beyond the count. Game code reads bones through these.
void GetSimulatedBoneMatrix(const Model* model, uint32_t bone, Z_Matrix* out);
void GetSimulatedBonePosition(const Model* model, uint32_t bone, Z_Vector* out);
// The playback value of the model's skeleton (0 without one).
float GetSkeletonValue(const Model* model);
void SetRate(Model* model, float rate);
// The current state stops looping: it plays on to its end from the time.
void StopLoop(Model* model, uint32_t time);
// The current state loops again, playing from its start at the time.
void PlayLoop(Model* model, uint32_t time);
// Changes to the state unless it already plays it, the model choosing the
// entry; Set plays the state's entry.
void Change(Model* model, int32_t state, uint32_t time, int32_t offScreen);
void Set(Model* model, int32_t state, int32_t entry, uint32_t time, int32_t offScreen);
// Advances the animation to the time (posing the skeleton fully when pose
// is set) and gives the root motion of the step in model space.
void Advance(Model* model, uint32_t now, int32_t pose, Z_Vector* rootMotion);

// The game time of the turn being stepped, which animation changes start at.
void SetClock(uint32_t now);
uint32_t GetClock();

}  // namespace UnitModel

namespace UnitModel {
// The speed table of a kind from its model: average length of state 0 and
// its reciprocal, reciprocal average length of state 2, and the root speeds
// of states 20, 28 and 29 (zeros without a model).
void Measure(const Model* model, float values[6]);
// Length (seconds) of the current state's entry; the whole root displacement
// of the current animation; the root bone's position at a fraction of it.
float GetDuration(const Model* model);
void GetRootDisplacement(const Model* model, Z_Vector* out);
void GetRootDisplacementOf(const Model* model, int32_t state, int32_t entry, Z_Vector* out);
float GetDurationOf(const Model* model, int32_t state, int32_t entry);
void GetRootPositionAt(const Model* model, float fraction, Z_Vector* out);
void SetPosition(Model* model, float fraction);
float GetRate(const Model* model);
// Saved games: the playback words beyond state, entry and position (see
// Model::GetSimulationState); Restore puts the model on the state, entry and
// position at the game time and gives it the words.
constexpr uint32_t PLAYBACK_STATE_WORDS = 29;
void GetPlaybackState(const Model* model, uint32_t words[PLAYBACK_STATE_WORDS]);
void RestorePlayback(Model* model, int32_t state, int32_t entry, uint32_t time, float position,
                     const uint32_t words[PLAYBACK_STATE_WORDS]);
// Poses the model at the transform for the drawing time and draws it.
void Render(Model* model, const Z_Matrix& transform, float alpha);
}  // namespace UnitModel
