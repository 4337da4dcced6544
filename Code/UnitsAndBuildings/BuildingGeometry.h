// The shape of a building: its model (when the game's model system runs and
// the kind's row names one) or, without a model, a box of fixed size with
// its points laid out around it. Extents, the footprint, collision boxes,
// work slots and flagged model points all come from here.
#pragma once

#include <cstdint>

#include "z_standard/Z_BoundBox.h"
#include "z_standard/Z_Vector.h"

class Building;
class Model;

// Half-size of a building without a model: a 3 x 3 x 3 box.
constexpr float BUILDING_DEFAULT_HALF_EXTENT = 1.5f;

namespace BuildingGeometry {

// Loads the model of the kind's row; a model that the running model system
// cannot load is a fatal error. Without a model system nothing is loaded.
void LoadModel(Building* b);
void FreeModel(Building* b);
// Drawing box and footprint half-extents.
void GetExtents(const Building* b, Z_Vector* box, Z_Vector* footprint);
// The same from a building model (null: the box of a building without one).
void GetModelExtents(const Model* model, Z_Vector* box, Z_Vector* footprint);
// Sight radius before completion.
float GetSecondaryRadius(const Building* b);
// Pathing region (category 0) under the point; 0 without region map.
uint32_t RegionAt(float x, float y);
// Collision boxes in world space.
int32_t GetCollisionBoxCount(const Building* b);
int32_t GetCollisionBox(const Building* b, int32_t index, Z_OrientedBox& out);
// Number of work slots (bones flagged 4; 16 without a model).
int32_t GetWorkSlotCount(const Building* b);
// World position of work slot `slot` (0..15).
Z_Vector GetWorkSlotPosition(const Building* b, int32_t slot);
// The first point flagged with the bit in world space; 0 when none.
int32_t GetFlaggedPoint(const Building* b, int32_t bit, Z_Vector& out);
// Model points carrying fire emitters: bone positions with their flag words,
// in bone order; the count written (at most `capacity`).
uint32_t GetFirePoints(const Building* b, Z_Vector* positions, uint32_t* flags, int32_t* bones, uint32_t capacity);
// The bone of the model's first effect of group 2 (the dock effects) in world
// space, when that effect sits on a bone; 0 otherwise (also without a model).
int32_t GetDockEffectPoint(const Building* b, Z_Vector& out);
// The bone of the building's model with that name in world space; 0 when
// the model has none (or there is no model).
int32_t GetNamedPoint(const Building* b, const char* bone, Z_Vector& out);
// Horse places of a stable (bones flagged 8), in bone order.
uint32_t GetHorsePlaces(const Building* b, int32_t* bones, uint32_t capacity);

}  // namespace BuildingGeometry
