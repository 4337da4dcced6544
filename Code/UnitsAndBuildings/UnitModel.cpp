/*
 * Wraps the Model class in free functions, so that unit code can load, animate, query and draw a
 * model without including its header. Load hands out a heap model that the caller keeps until
 * Free. In between, Change or Set picks a state, Advance moves the playback to a time and returns
 * the root motion, and the query functions read the result. The one piece of shared state is the
 * clock: SetClock has to store the current time before Render, which poses the model at that time.
 */
#include "UnitsAndBuildings/UnitModel.h"

#include "Models/ModelSystem.h"
#include "models/Model.h"
#include "models/Skeleton.h"
#include "Z_Rasterizer/Z_Material.h"

namespace {
// One clock serves all models. It is 0 until the first SetClock call.
uint32_t sClock = 0;

float AverageDuration(const Model* m, int32_t state)
{
    const uint32_t entries = m->GetAnimationEntryCount(state);
    if (entries == 0)
        return 0.0f;
    float sum = 0.0f;
    for (uint32_t e = 0; e < entries; ++e)
        sum += m->GetAnimationDuration(state, static_cast<int32_t>(e));
    return sum / static_cast<float>(entries);
}

// Distance covered by the root over the length of entry 0; other entries of the state are not
// looked at. A displacement of length 3 in 1.5 seconds gives 2. A missing state or a length of 0
// gives 0.
float RootSpeed(const Model* m, int32_t state)
{
    if (!m->HasAnimation(state))
        return 0.0f;
    const float length = m->GetAnimationDuration(state, 0);
    if (length <= 0.0f)
        return 0.0f;
    Z_Vector d;
    m->GetAnimationDisplacement(state, 0, d);
    return d.Length() / length;
}
}  // namespace

Model* UnitModel::Load(const Z_String& name, Unit* owner)
{
    if (!gModelSystem.IsInitialised())
        return nullptr;
    Model* m = new Model;
    ModelHandle h;
    h.system = &gModelSystem;
    h.name = name;
    h.variant = 0;
    // A model that fails to load is deleted here, so the caller owns something only when the
    // result is not null.
    if (!m->Load(h)) {
        delete m;
        return nullptr;
    }
    m->SetEventOwner(owner);
    return m;
}

// Needs a non-null model. The pointer is dead afterwards, so the holder must drop its copy.
void UnitModel::Free(Model* model)
{
    model->Free();
    delete model;
}

int32_t UnitModel::GetStateCount(const Model* m) { return static_cast<int32_t>(m->GetAnimationCount()); }
int32_t UnitModel::HasState(const Model* m, int32_t state) { return m->HasAnimation(state) ? 1 : 0; }
int32_t UnitModel::GetEntryCount(const Model* m, int32_t state)
{
    return static_cast<int32_t>(m->GetAnimationEntryCount(state));
}
int32_t UnitModel::GetState(const Model* m) { return m->GetStateIndex(); }
int32_t UnitModel::GetEntry(const Model* m) { return m->GetEntryIndex(); }
int32_t UnitModel::IsDone(const Model* m) { return m->IsAnimationDone() ? 1 : 0; }
int32_t UnitModel::HasWrapped(const Model* m) { return m->HasLooped() ? 1 : 0; }
float UnitModel::GetPosition(const Model* m) { return m->GetAnimationPosition(); }
float UnitModel::GetGroundOffset(const Model* m) { return m->GetRootOffset().z; }
float UnitModel::GetChildGroundOffset(const Model* m)
{
    if (m->GetChildCount() == 0)
        return 0.0f;
    Z_Matrix at;
    m->GetChildAttachmentMatrix(0, at);
    return at.GetTranslation().z;
}

uint32_t UnitModel::GetBaseTexture(Model* m)
{
    // The skin texture, when there is one, wins over the material's first stage.
    if (m->GetSkinTexture() != 0)
        return m->GetSkinTexture();
    const Z_Material* material = m->GetMaterial();
    return material != nullptr ? material->GetStageTexture(0) : 0;
}

void UnitModel::SetTextures(Model* m, uint32_t base, uint32_t team)
{
    if (Z_Material* material = m->GetMaterial())
        material->SetTwoTextures(base, team);
}

int32_t UnitModel::FindEvent(const Model* m, int32_t event, float* position)
{
    AnimationMarker marker;
    // A negative id is rejected before the cast, which would turn -1 into 4294967295. On failure
    // the caller's position is left untouched.
    if (event < 0 || !m->FindMarker(static_cast<uint32_t>(event), marker))
        return 0;
    *position = marker.GetTime();
    return 1;
}

int32_t UnitModel::FindFlaggedBone(const Model* m, uint32_t bit, Z_Vector* out)
{
    // Shifting a 32-bit value by 32 or more is undefined, so such bits count as not found. Bit 3,
    // for example, tests the mask 8.
    if (bit >= 32)
        return 0;
    for (uint32_t i = 0; i < m->GetBoneCount(); ++i)
        if (m->GetBoneFlags(i) & (1u << bit)) {
            GetSimulatedBonePosition(m, i, out);
            return 1;
        }
    return 0;
}

void UnitModel::GetSimulatedBoneMatrix(const Model* m, uint32_t bone, Z_Matrix* out)
{
    // A null model or one without a skeleton takes the same way out as a bone beyond the count, so
    // the output matrix is written in every case.
    const Skeleton* skeleton = m != nullptr ? m->GetSkeleton() : nullptr;
    if (skeleton != nullptr && bone < skeleton->GetBoneCount())
        *out = skeleton->GetPrimaryBoneMatrix(bone);
    else
        out->SetIdentity();
}

void UnitModel::GetSimulatedBonePosition(const Model* m, uint32_t bone, Z_Vector* out)
{
    Z_Matrix matrix;
    GetSimulatedBoneMatrix(m, bone, &matrix);
    *out = matrix.GetTranslation();
}

float UnitModel::GetSkeletonValue(const Model* m) { return m->GetBlendFactor(); }
void UnitModel::SetRate(Model* m, float rate) { m->SetSpeed(rate, 1); }
void UnitModel::StopLoop(Model* m, uint32_t time) { m->SetAnimationLoop(0, time); }
void UnitModel::PlayLoop(Model* m, uint32_t time) { m->SetAnimationLoop(1, time); }

void UnitModel::Change(Model* m, int32_t state, uint32_t time, int32_t offScreen)
{
    m->ChangeAnimation(state, time, offScreen ? 1u : 0u, 1);
}

void UnitModel::Set(Model* m, int32_t state, int32_t entry, uint32_t time, int32_t offScreen)
{
    m->SetAnimation(state, entry, time, offScreen ? 1u : 0u, 0, 1, 1, 0);
}

void UnitModel::Advance(Model* m, uint32_t now, int32_t pose, Z_Vector* rootMotion)
{
    // Only the posing of the skeleton differs between the two paths; the
    // root motion and the playback are the same on every machine.
    m->Update(now, pose ? 0u : 1u, 0, -1);
    // Filled by the call but dropped: callers receive the translation of the step, not its turn.
    Z_Quaternion rotation;
    m->GetRootMotion(*rootMotion, rotation);
}

float UnitModel::GetDuration(const Model* m) { return m->GetAnimationDuration(m->GetStateIndex(), m->GetEntryIndex()); }
float UnitModel::GetDurationOf(const Model* m, int32_t state, int32_t entry)
{
    return m->GetAnimationDuration(state, entry);
}
void UnitModel::GetRootDisplacement(const Model* m, Z_Vector* out) { m->GetRootDisplacement(*out); }
void UnitModel::GetRootDisplacementOf(const Model* m, int32_t state, int32_t entry, Z_Vector* out)
{
    m->GetAnimationDisplacement(state, entry, *out);
}
void UnitModel::GetRootPositionAt(const Model* m, float fraction, Z_Vector* out)
{
    m->GetAnimatedBonePosition(m->GetStateIndex(), m->GetEntryIndex(), fraction, *out);
}
void UnitModel::SetPosition(Model* m, float fraction) { m->SetAnimationPosition(fraction, 0, 1, 0); }
float UnitModel::GetRate(const Model* m) { return m->GetSpeed(); }

// The header only forward-declares Model and so repeats the word count as a number. This stops the
// build if the two drift apart, since the arrays below are sized by it.
static_assert(UnitModel::PLAYBACK_STATE_WORDS == Model::kSimulationStateWords, "playback words");

void UnitModel::GetPlaybackState(const Model* m, uint32_t words[PLAYBACK_STATE_WORDS])
{
    m->GetSimulationState(words);
}

void UnitModel::RestorePlayback(Model* m, int32_t state, int32_t entry, uint32_t time, float position,
                                const uint32_t words[PLAYBACK_STATE_WORDS])
{
    // The order matters: the state and entry come first, the position is set within that entry,
    // and the saved words go in last so that neither earlier call can overwrite them.
    m->SetAnimation(state, entry, time, 1u, 0, 1, 1, 0);
    m->SetAnimationPosition(position, 1, 1, 0);
    m->SetSimulationState(words);
}

void UnitModel::SetClock(uint32_t now) { sClock = now; }
uint32_t UnitModel::GetClock() { return sClock; }

void UnitModel::Measure(const Model* m, float values[6])
{
    // Zeroed first, so a null model still yields a complete table.
    for (int i = 0; i < 6; ++i)
        values[i] = 0.0f;
    if (m == nullptr)
        return;
    values[0] = AverageDuration(m, 0);
    // An average of 1.25 seconds gives 0.8; a length of 0 keeps the reciprocal at 0 instead of
    // dividing by it.
    values[1] = values[0] > 0.0f ? 1.0f / values[0] : 0.0f;
    const float walk2 = AverageDuration(m, 2);
    values[2] = walk2 > 0.0f ? 1.0f / walk2 : 0.0f;
    values[3] = RootSpeed(m, 20);
    values[4] = RootSpeed(m, 28);
    values[5] = RootSpeed(m, 29);
}

void UnitModel::Render(Model* m, const Z_Matrix& transform, float alpha)
{
    m->SetAlpha(0, alpha);
    // The pose is taken at the shared clock and must come before the drawing call, which uses the
    // same transform.
    m->Pose(sClock, transform);
    m->Render(transform);
}
