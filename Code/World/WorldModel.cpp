/*
 * Thin, stateless layer between world objects and Model instances: a DAT_Models row gives a file
 * name, Load turns it into a heap-allocated Model, and the other functions read from or drive that
 * instance. The caller owns what Load returns and hands it back to Free. Apart from Load,
 * functions taking a Model accept null, answering 0 or doing nothing, so an object without a model
 * needs no special case. Box queries build on GetBonePosition, which works from skeleton data and
 * not from the animated pose.
 */
#include "World/WorldModel.h"

#include "Data/DatLoader.h"
#include "Models/ModelSystem.h"
#include "Game/GlobalObjects.h"
#include "models/AnimationData.h"
#include "models/AttachmentPoint.h"
#include "models/Model.h"
#include "models/Skeleton.h"

Z_String WorldModel::GetFileName(int32_t modelId)
{
    if (!gDatLoader.IsLoaded())
        return Z_String();
    const void* row = gDatLoader.FindRow(DAT_Models, modelId);
    return row != nullptr ? static_cast<const DatModelsRow*>(row)->c1 : Z_String();
}

int32_t WorldModel::IsAvailable()
{
    return gModelSystem.IsInitialised() ? 1 : 0;
}

Model* WorldModel::Load(int32_t modelId, Z_Random* entryRandom)
{
    const Z_String name = GetFileName(modelId);
    // An empty name covers unloaded data, a missing row and a row without a file, so nothing is
    // allocated for any of them.
    if (!IsAvailable() || name.IsEmpty())
        return nullptr;
    Model* m = new Model;
    ModelHandle h;
    h.system = &gModelSystem;
    h.name = name;
    h.variant = 0;
    h.entryRandom = entryRandom;
    if (!m->Load(h)) {
        delete m;
        return nullptr;
    }
    return m;
}

void WorldModel::Free(Model* model)
{
    if (model == nullptr)
        return;
    model->Free();
    delete model;
}

uint32_t WorldModel::GetBoxCount(const Model* model, uint32_t group)
{
    return model != nullptr ? model->GetAttachmentPointCount(group) : 0;
}

int32_t WorldModel::GetBox(const Model* model, uint32_t group, uint32_t index, Z_OrientedBox& out)
{
    const AttachmentPoint* p = model != nullptr ? model->GetAttachmentPoint(group, index) : nullptr;
    if (p == nullptr)
        return 0;
    // A box bound to a bone sits where the bone rests; the drawn pose never
    // moves it.
    out = p->box;
    Z_Vector bone;
    // Only kind 1 adds the bone's offset. If the bone can't be resolved, the box stays where it
    // was stored and the call still returns 1.
    if (p->kind == 1 && GetBonePosition(model, p->bone, bone))
        out.m_Centre += bone;
    return 1;
}

uint32_t WorldModel::GetBoneCount(const Model* model)
{
    return model != nullptr ? model->GetBoneCount() : 0;
}

int32_t WorldModel::GetBonePosition(const Model* model, uint32_t bone, Z_Vector& out)
{
    const Skeleton* s = model != nullptr ? model->GetSkeleton() : nullptr;
    const AnimationData* d = s != nullptr ? s->GetAnimationData() : nullptr;
    if (d == nullptr || bone >= d->boneCount || bone >= d->basePositions.size() || bone >= d->bones.size())
        return 0;
    // The rest pose: every bone unrotated at its base position in its
    // parent's frame; bones without a parent hang from bone 0.
    Z_Vector p;
    int32_t i = static_cast<int32_t>(bone);
    // Sums base positions from the bone up to the root. A bone 3 at (0,0,1) with parent -1
    // continues at bone 0; with that at (0,0,2) the result is (0,0,3). The guard ends the walk if
    // the parent links form a loop.
    for (uint32_t guard = 0; i >= 0 && guard <= d->boneCount; ++guard) {
        p += d->basePositions[static_cast<uint32_t>(i)];
        const int32_t parent = d->bones[static_cast<uint32_t>(i)].parent;
        // Bone 0 is excluded here, otherwise a parentless root would be added again until the
        // guard ran out.
        if (parent < 0 && i != 0)
            i = 0;
        else
            i = parent;
    }
    out = p;
    return 1;
}

float WorldModel::GetGroundOffset(const Model* model)
{
    return model != nullptr ? model->GetRootOffset().z : 0.0f;
}

void WorldModel::Start(Model* model, uint32_t time)
{
    if (model == nullptr)
        return;
    const int32_t first = model->FindFirstAnimation();
    if (first < 0)
        return;
    model->ChangeAnimation(first, time, 0, 1);
    model->Update(time, 0, 0, 0);
}

void WorldModel::Pose(Model* model, float fraction)
{
    if (model == nullptr)
        return;
    model->SetAnimationPosition(fraction, 1, 1, 0);
    // A posed model keeps its pose while it is drawn.
    model->SetSpeed(0.0f, 1);
}

int32_t WorldModel::HasAnimation(const Model* model)
{
    // Index 0 is a valid animation; only a negative result means none.
    return model != nullptr && model->FindFirstAnimation() >= 0 ? 1 : 0;
}

void WorldModel::Animate(Model* model, uint32_t time)
{
    if (model != nullptr && model->FindFirstAnimation() >= 0)
        model->Update(time, 0, 0, 0);
}

void WorldModel::SetVariant(Model* model, int32_t level, uint32_t time)
{
    if (model != nullptr)
        model->SetVariant(level, time, 1);
}

void WorldModel::Play(Model* model, uint32_t time, const Z_Matrix& world)
{
    if (model != nullptr)
        model->Pose(time, world);
}

int32_t WorldModel::GetPlacedBox(const Model* model, uint32_t group, uint32_t index, const Z_Quaternion& orientation,
                                 const Z_Vector& position, Z_OrientedBox& out)
{
    if (!GetBox(model, group, index, out))
        return 0;
    // Rotate before translating: a half turn about z takes centre (1,0,0) to (-1,0,0), and
    // position (10,0,0) then gives (9,0,0). The other order would swing the position around the
    // world origin too.
    orientation.Rotate(out.m_Centre);
    out.m_Centre += position;
    Z_Quaternion r = orientation;
    r.Multiply(out.m_Rotation);
    out.m_Rotation = r;
    return 1;
}

void WorldModel::Render(Model* model, const Z_Matrix& world, uint32_t time, float alpha)
{
    if (model == nullptr)
        return;
    model->SetAlpha(0, alpha);
    model->Pose(time, world);
    model->Render(world);
}
