// Model: which children and effects are shown, how they are placed on the
// model every frame, the effect instances' lifetime, and the attachment-point
// queries.
#include "models/Model.h"

#include "models/ModelDescriptor.h"
#include "models/ModelRenderHooks.h"
#include "models/ModelSystem.h"
#include "models/ParticleSystem.h"
#include "models/Skeleton.h"

namespace {

void SetBit(Z_BitArray& set, uint32_t i, uint32_t on)
{
    if (on)
        set.Set(i);
    else
        set.Clear(i);
}

void SetAllBits(Z_BitArray& set, uint32_t on)
{
    if (on)
        set.SetAll();
    else
        set.ClearAll();
}

Z_Matrix RotationOf(const Z_Quaternion& q)
{
    return Z_Matrix(q);
}

}  // namespace

// --- Visibility ---------------------------------------------------------------------------

void Model::SetPartVisible(uint32_t forced, uint32_t child, uint32_t on)
{
    // Parts have two independent visibility sets, and forced picks which one is written. Clearing
    // a bit in one does not hide a part whose bit is still set in the other.
    if (childCount == 0)
        return;
    SetBit(forced ? childForcedVisible : childEntryVisible, child, on);
}

void Model::SetAllPartsVisible(uint32_t forced, uint32_t on)
{
    if (childCount == 0)
        return;
    SetAllBits(forced ? childForcedVisible : childEntryVisible, on);
}

// The group is matched against this model's own attachments first and then passed to every child,
// whether or not that child matched, so the whole tree below is covered. SetAllPartsVisible, by
// contrast, stays on this model.
void Model::SetPartGroupVisible(uint32_t forced, uint32_t group, uint32_t on)
{
    for (uint32_t i = 0; children && i < childCount; ++i) {
        const ChildAttachment* a = descriptor->GetChild(i);
        if (a && a->InGroup(group))
            SetBit(forced ? childForcedVisible : childEntryVisible, i, on);
    }
    for (uint32_t i = 0; children && i < childCount; ++i)
        children[i].SetPartGroupVisible(forced, group, on);
}

bool Model::IsPartVisible(uint32_t child) const
{
    // Either set is enough: with the entry bit clear and the forced bit set, the part is visible.
    return childForcedVisible.IsSet(child) || childEntryVisible.IsSet(child);
}

void Model::SetEffectVisible(uint32_t forced, uint32_t effect, uint32_t on)
{
    if (effectCount == 0)
        return;
    SetBit(forced ? effectForcedVisible : effectEntryVisible, effect, on);
}

void Model::SetAllEffectsVisible(uint32_t forced, uint32_t on)
{
    // The count guards only this model's own sets. A model without effects must still pass the
    // call on, since its children may have some.
    if (effectCount > 0)
        SetAllBits(forced ? effectForcedVisible : effectEntryVisible, on);
    for (uint32_t i = 0; children && i < childCount; ++i)
        children[i].SetAllEffectsVisible(forced, on);
}

void Model::SetEffectGroupVisible(uint32_t forced, uint32_t group, uint32_t on)
{
    for (uint32_t i = 0; descriptor && i < effectCount; ++i) {
        const EffectAttachment* a = descriptor->GetEffect(i);
        if (a && a->InGroup(group))
            SetBit(forced ? effectForcedVisible : effectEntryVisible, i, on);
    }
    for (uint32_t i = 0; children && i < childCount; ++i)
        children[i].SetEffectGroupVisible(forced, group, on);
}

bool Model::IsEffectVisible(uint32_t effect) const
{
    return effectForcedVisible.IsSet(effect) || effectEntryVisible.IsSet(effect);
}

// Being shown takes more than the visibility bits: the attachment must exist and belong to the
// selected variant. A negative variantIndex shows nothing, and it is tested before the cast
// because -1 would become 4294967295.
bool Model::IsChildShown(uint32_t child) const
{
    const ChildAttachment* a = descriptor && child < childCount ? descriptor->GetChild(child) : nullptr;
    return a && variantIndex >= 0 && a->InVariant(static_cast<uint32_t>(variantIndex)) && IsPartVisible(child);
}

bool Model::IsEffectShown(uint32_t effect) const
{
    const EffectAttachment* a = descriptor && effect < effectCount ? descriptor->GetEffect(effect) : nullptr;
    return a && variantIndex >= 0 && a->InVariant(static_cast<uint32_t>(variantIndex)) && IsEffectVisible(effect);
}

// --- Effect instances ------------------------------------------------------------------------

void Model::StopEffect(uint32_t i)
{
    ParticleSystem* live = effects[i];
    if (!live)
        return;
    // It stops emitting and finishes by itself; it no longer refers to the slot.
    live->Kill();
    live->m_OwnerSlot = nullptr;
    // The empty slot is what makes PlaceEffects spawn a new instance when the effect is shown
    // again.
    effects[i] = nullptr;
}

void Model::StopEffects()
{
    for (uint32_t i = 0; i < effects.size(); ++i)
        StopEffect(i);
}

// Hands the instance back to the particle manager, where StopEffect leaves it to run out by
// itself. Without a system, or with an empty slot, nothing happens.
void Model::ReleaseEffect(uint32_t effect)
{
    if (!system || effect >= effects.size() || !effects[effect])
        return;
    // The manager clears the slot.
    system->GetParticles().Release(effects[effect]);
    effects[effect] = nullptr;
}

void Model::ReleaseEffects(uint32_t recursive)
{
    for (uint32_t i = 0; i < effects.size(); ++i)
        ReleaseEffect(i);
    // The flag is passed on as 1, so a recursive release reaches every level below and not just
    // the direct children.
    for (uint32_t i = 0; recursive && children && i < childCount; ++i)
        children[i].ReleaseEffects(1);
}

// Brings each slot into line with visibility and then moves the live instance: a hidden effect is
// stopped, and a shown one with an empty slot is spawned first. IsEffectShown also proves that the
// descriptor and the attachment record exist, which is why both are used below without a null
// test.
void Model::PlaceEffects(uint32_t, const Z_Matrix& world)
{
    for (uint32_t i = 0; i < effects.size(); ++i) {
        if (!IsEffectShown(i)) {
            StopEffect(i);
            continue;
        }
        if (!effects[i]) {
            const uint32_t templateHandle = descriptor->GetEffectTemplate(i);
            // Spawn gets the address of the slot itself, and a live instance keeps a link to its
            // slot, so the effects array must not be reallocated while instances are live. If
            // spawning fails, the effect is skipped for this call, and a slot that is still empty
            // is tried again on the next.
            if (!templateHandle || !system || !system->GetParticles().Spawn(templateHandle, &effects[i]))
                continue;
            effects[i]->m_AlwaysUpdate = false;
        }
        const EffectAttachment* a = descriptor->GetEffect(i);
        Z_Matrix place;
        // Kind 0 follows the model and kind 1 follows a bone. For other kinds, or when the bone's
        // data is missing, the instance stays live but is not moved.
        if (a->GetBindingKind() == 0) {
            place = world;
        } else if (a->GetBindingKind() == 1) {
            const AnimationData* data = skeleton ? skeleton->GetAnimationData() : nullptr;
            const uint32_t bone = a->GetBone();
            if (!data || bone >= skeleton->GetBoneCount() || data->orientations.size() <= bone)
                continue;
            place = skeleton->GetBoneMatrices()[bone];
            place.Rotate(data->orientations[bone]);
            place.Multiply(world);
        } else {
            continue;
        }
        Z_Quaternion rotation;
        // Only a rotation and a translation are handed to the instance; scale in the combined
        // matrix is not passed on as such.
        place.GetQuaternion(rotation);
        effects[i]->SetPosition(place.GetTranslation());
        effects[i]->SetOrientation(rotation);
    }
}

// --- Children ---------------------------------------------------------------------------------

void Model::GetChildAttachmentMatrix(uint32_t i, Z_Matrix& out) const
{
    // Set before any test, so a caller that ignores a missing child or record still gets a usable
    // matrix that leaves the child at the parent's origin.
    out.SetIdentity();
    if (!children || i >= childCount || !descriptor)
        return;
    const ChildAttachment* a = descriptor->GetChild(i);
    if (!a)
        return;
    const uint32_t parentKind = a->GetBindingWord(ChildAttachment::kParentKind);
    const uint32_t childKind = a->GetBindingWord(ChildAttachment::kChildKind);
    const uint32_t c = a->GetBindingWord(ChildAttachment::kParentBone);
    const uint32_t e = a->GetBindingWord(ChildAttachment::kChildBone);
    const AnimationData* data = skeleton ? skeleton->GetAnimationData() : nullptr;
    const bool parentBone = parentKind == 1 && data && c < skeleton->GetBoneCount();
    const bool parentOrientations = parentBone && c < data->orientations.size();

    Z_Matrix r;
    if (parentBone) {
        // The parent bone's orientation must enter the product just once. It goes into r for a
        // bone-to-bone attachment, and into s below when childKind is 0.
        if (childKind == 1 && parentOrientations)
            r = RotationOf(data->orientations[c]);
        r.Multiply(skeleton->GetBoneMatrices()[c]);
    }

    Z_Matrix s;
    const Model& child = children[i];
    if (childKind == 1) {
        const Skeleton* cs = child.skeleton.get();
        const AnimationData* cd = cs ? cs->GetAnimationData() : nullptr;
        // The child's bone matrices are used as they stand at the time of the call. If they or the
        // orientations are not available, s is left as constructed, so the child's origin is
        // attached instead of its bone.
        if (cd && cs->GetBoneMatrices() && e < cs->GetBoneCount() && e < cd->orientations.size()) {
            s = RotationOf(cd->orientations[e]);
            s.Multiply(cs->GetBoneMatrices()[e]);
            // Inverted because the matrix so far leads from the bone into the child's space, while
            // the attachment needs the way back.
            s.Invert();
        }
    } else if (childKind == 0 && parentOrientations) {
        s = RotationOf(data->orientations[c]);
    }
    s.Multiply(r);
    out = s;
}

// Reads this model's bone matrices through GetChildAttachmentMatrix, so this model has to be posed
// for the same time before its children are.
void Model::PoseChildren(uint32_t time, const Z_Matrix& world)
{
    for (uint32_t i = 0; children && i < childCount; ++i) {
        if (IsChildShown(i)) {
            Z_Matrix m;
            GetChildAttachmentMatrix(i, m);
            m.Multiply(world);
            children[i].Pose(time, m);
        } else {
            // A hidden child is not posed, so nothing else here would deal with its running
            // effects; they are told to finish instead.
            children[i].StopEffects();
        }
    }
}

void Model::RenderChildren()
{
    if (!children)
        return;
    const ModelRenderHooks* hooks = ModelGetRenderHooks();
    // Children are placed relative to the world matrix the renderer holds on entry, so that must
    // already be this model's own. It is read once, before drawing a child can replace it.
    Z_Matrix world;
    if (hooks && hooks->getWorldMatrix)
        hooks->getWorldMatrix(hooks->user, world);
    for (uint32_t i = 0; i < childCount; ++i) {
        if (!IsChildShown(i))
            continue;
        Z_Matrix m;
        // Worked out again instead of kept from PoseChildren, so it reflects the bone matrices of
        // both models at the time of drawing.
        GetChildAttachmentMatrix(i, m);
        m.Multiply(world);
        children[i].Render(m);
    }
    // Puts back the matrix read on entry, so whatever the caller draws next is not placed by the
    // last child.
    if (hooks && hooks->setWorldMatrix)
        hooks->setWorldMatrix(hooks->user, world);
}

// --- Descriptor attachments and points ------------------------------------------------------

uint32_t Model::GetAttachmentCount() const
{
    return descriptor ? descriptor->GetChildCount() : 0;
}

uint32_t Model::GetEffectCount() const
{
    return descriptor ? descriptor->GetEffectCount() : 0;
}

void Model::GetChildAttachment(uint32_t i, ChildAttachment& out) const
{
    const ChildAttachment* a = GetChildAttachmentRecord(i);
    if (a)
        out = *a;
    else
        out.Reset();
}

// Does not return null: with no descriptor, no children or no record, the caller gets one shared,
// reset record. It is built on first use and is the same object for all models, so its address
// says nothing about which child was asked for.
const ChildAttachment* Model::GetChildAttachmentRecord(uint32_t i) const
{
    static const ChildAttachment sNone = [] {
        ChildAttachment a;
        a.Reset();
        return a;
    }();
    if (!descriptor || descriptor->GetChildCount() == 0)
        return &sNone;
    const ChildAttachment* a = descriptor->GetChild(i);
    return a ? a : &sNone;
}

void Model::GetEffectAttachment(uint32_t i, EffectAttachment& out) const
{
    const EffectAttachment* a = descriptor ? descriptor->GetEffect(i) : nullptr;
    if (a)
        out = *a;
    else
        out.Reset();
}

uint32_t Model::GetAttachmentPointCount(uint32_t group) const
{
    return descriptor ? descriptor->GetAttachmentPoints().GetCount(group) : 0;
}

// The pointer refers to the descriptor's point and not to a copy, so it must not be kept beyond
// the descriptor. PlaceAtAttachmentPoint copies the point before changing it.
const AttachmentPoint* Model::GetAttachmentPoint(uint32_t group, uint32_t i) const
{
    if (!descriptor || i >= descriptor->GetAttachmentPoints().GetCount(group))
        return nullptr;
    return &descriptor->GetAttachmentPoints().Get(group, i);
}

void Model::PlaceAtAttachmentPoint(uint32_t group, uint32_t i, AttachmentPoint& out) const
{
    const AttachmentPoint* p = GetAttachmentPoint(group, i);
    if (!p) {
        out = AttachmentPoint();
        return;
    }
    out = *p;
    // A point that is not of kind 1, or whose bone is 0xFFFFFFFF, is returned exactly as stored.
    if (out.kind != 1 || out.bone == 0xFFFFFFFFu)
        return;
    Z_Matrix m;
    Z_Vector position;
    GetBonePosition(out.bone, position);
    // Without followRotation the box moves with the bone but keeps its stored orientation.
    if (out.followRotation) {
        Z_Quaternion rotation;
        GetBoneRotation(out.bone, rotation);
        m.SetRotation(rotation);
    }
    m.SetTranslation(position);
    // Only the box is moved; the other fields keep their stored values. With no rotation, a corner
    // at (1,0,0) and a bone at (0,0,5) give (1,0,5).
    out.box.Transform(m);
}
