// Stand-in for the unit's model instance until the model system's instances
// exist: no kind loads a model, so every unit is drawn and stepped without
// one.
#include "Units/UnitModel.h"

namespace {
uint32_t sClock = 0;
}

Model* UnitModel::Load(const Z_String&, Unit*) { return nullptr; }
void UnitModel::Free(Model*) {}
int32_t UnitModel::GetStateCount(const Model*) { return 0; }
int32_t UnitModel::HasState(const Model*, int32_t) { return 0; }
int32_t UnitModel::GetEntryCount(const Model*, int32_t) { return 0; }
int32_t UnitModel::GetState(const Model*) { return -1; }
int32_t UnitModel::GetEntry(const Model*) { return -1; }
int32_t UnitModel::IsDone(const Model*) { return 1; }
float UnitModel::GetPosition(const Model*) { return 0.0f; }
float UnitModel::GetGroundOffset(const Model*) { return 0.0f; }
float UnitModel::GetSkeletonValue(const Model*) { return 0.0f; }
void UnitModel::SetRate(Model*, float) {}
void UnitModel::Change(Model*, int32_t, uint32_t, int32_t) {}
void UnitModel::Set(Model*, int32_t, int32_t, uint32_t, int32_t) {}
void UnitModel::Advance(Model*, uint32_t, int32_t, Z_Vector* rootMotion) { rootMotion->Set(0.0f, 0.0f, 0.0f); }
void UnitModel::SetClock(uint32_t now) { sClock = now; }
uint32_t UnitModel::GetClock() { return sClock; }
void UnitModel::Measure(const Model*, float values[6])
{
    for (int i = 0; i < 6; ++i)
        values[i] = 0.0f;
}
void UnitModel::Render(Model*, const Z_Matrix&, float) {}
