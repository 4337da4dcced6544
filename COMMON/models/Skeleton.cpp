#include "models/Skeleton.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "models/ModelRenderHooks.h"

namespace {

Z_Quaternion Conjugated(const Z_Quaternion& q)
{
    Z_Quaternion c(q);
    c.Conjugate();
    return c;
}

// a (x) b without touching either operand.
Z_Quaternion Product(const Z_Quaternion& a, const Z_Quaternion& b)
{
    Z_Quaternion r(a);
    r.Multiply(b);
    return r;
}

// The same bits in both (of a size that is a whole number of words), read
// eight bytes at a time.
template <typename T>
bool SameBits(const T& a, const T& b)
{
    static_assert(sizeof(T) % sizeof(uint32_t) == 0);
    const unsigned char* x = reinterpret_cast<const unsigned char*>(&a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(&b);
    uint64_t differ = 0;
    size_t i = 0;
    for (; i + 8 <= sizeof(T); i += 8) {
        uint64_t u, v;
        std::memcpy(&u, x + i, 8);
        std::memcpy(&v, y + i, 8);
        differ |= u ^ v;
    }
    if constexpr (sizeof(T) % 8 != 0) {
        uint32_t u, v;
        std::memcpy(&u, x + i, 4);
        std::memcpy(&v, y + i, 4);
        differ |= u ^ v;
    }
    return differ == 0;
}

const Z_Matrix& ClipMotionOrIdentity(const Z_Matrix* motion)
{
    static const Z_Matrix identity;
    return motion != nullptr ? *motion : identity;
}

Z_Matrix Transform(const Z_Quaternion& rotation, const Z_Vector& position)
{
    Z_Matrix m;
    m.Set(rotation, position);
    return m;
}

}  // namespace

// Multiplies by the identity with the bits of Z_Matrix::Multiply, without
// the products: a finite entry times one plus zeros is the entry itself,
// but a zero entry takes the sign of a sum of signed zeros, negative only
// when every entry of its row is (each zero product has its entry's sign).
// A matrix with an infinity or a NaN takes the long way. Worked on the
// entries' bits, in one pass a row.
void MultiplyByIdentity(Z_Matrix& matrix)
{
    static_assert(sizeof(matrix.m) == 16 * sizeof(uint32_t));
    uint32_t b[16];
    std::memcpy(b, matrix.m, sizeof(b));
    // All exponent bits set (an infinity or a NaN): one more step of the
    // exponent carries into the sign bit.
    auto special = [](uint32_t v) { return (v & 0x7F800000u) + 0x00800000u; };
    auto zeroSign = [](uint32_t v, uint32_t sign) { return (v & 0x7FFFFFFFu) == 0 ? sign : v; };
    uint32_t any = 0, negativeZero = 0;
    for (int i = 0; i < 16; i += 4) {
        any |= special(b[i]) | special(b[i + 1]) | special(b[i + 2]) | special(b[i + 3]);
        negativeZero |= static_cast<uint32_t>(b[i] == 0x80000000u) | static_cast<uint32_t>(b[i + 1] == 0x80000000u) |
                        static_cast<uint32_t>(b[i + 2] == 0x80000000u) | static_cast<uint32_t>(b[i + 3] == 0x80000000u);
    }
    if ((any & 0x80000000u) != 0) {
        matrix.Multiply(Z_Matrix());
        return;
    }
    // Only a negative zero can change: a positive one stays positive (its
    // own sign is in its row's), and so does every other entry.
    if (negativeZero == 0)
        return;
    for (int i = 0; i < 16; i += 4) {
        const uint32_t sign = b[i] & b[i + 1] & b[i + 2] & b[i + 3] & 0x80000000u;
        b[i] = zeroSign(b[i], sign);
        b[i + 1] = zeroSign(b[i + 1], sign);
        b[i + 2] = zeroSign(b[i + 2], sign);
        b[i + 3] = zeroSign(b[i + 3], sign);
    }
    std::memcpy(matrix.m, b, sizeof(b));
}

namespace {

// m to the power n (n >= 0): plain repeated products for the usual one or
// two wraps, squaring for the rare long step, so that no time jump can make
// an update loop for long.
Z_Matrix Power(const Z_Matrix& m, uint32_t n)
{
    Z_Matrix result;
    if (n <= 16) {
        for (uint32_t i = 0; i < n; ++i)
            result.Multiply(m);
        return result;
    }
    Z_Matrix base(m);
    while (n) {
        if (n & 1u)
            result.Multiply(base);
        n >>= 1;
        if (n)
            base.Multiply(Z_Matrix(base));
    }
    return result;
}

}  // namespace

int Skeleton::Bind(const SkeletonBinding& binding)
{
    Unbind();
    if (!binding.cache)
        return 0;
    return BindData(binding.cache, binding.cache->Acquire(binding.animationName));
}

int Skeleton::BindFromSource(const SkeletonBinding& binding, Z_MountHandle source)
{
    Unbind();
    if (!binding.cache)
        return 0;
    return BindData(binding.cache, binding.cache->AcquireFromSource(binding.animationName, source));
}

int Skeleton::BindData(AnimationDataCache* from, AnimationData* acquired)
{
    if (!acquired)
        return 0;
    cache = from;
    data = acquired;
    if (data->boneCount == 0 || data->clipCount == 0) {
        Unbind();
        return 0;
    }
    const uint32_t n = data->boneCount;
    parentsFirst = true;
    uint32_t roots = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t parent = data->bones[i].parent;
        if (parent == -1)
            ++roots;
        else if (!(parent >= 0 && static_cast<uint32_t>(parent) < i))
            parentsFirst = false;
    }
    singleRoot = roots == 1 && data->bones[0].parent == -1;
    primary.clip = display.clip = -1;
    boneMatrices.assign(n, Z_Matrix());
    primaryMatrices.assign(n, Z_Matrix());
    blendFromPositions.assign(n, Z_Vector());
    blendFromRotations.assign(n, Z_Quaternion());
    primary.playback.SetSpeed(1.0f);
    display.playback.SetSpeed(1.0f);
    SetAnimation(0, 0, 0, 0, 0);
    return 1;
}

void Skeleton::Unbind()
{
    if (cache && data)
        cache->Release(data);
    cache = nullptr;
    data = nullptr;
    rootLocked = 0;
    debugStyle = 0;
    boneMatrices = {};
    primaryMatrices = {};
    deferred = DeferredPose();
    parentsFirst = false;
    singleRoot = false;
    primaryRoot.stillMotionKnown = false;
    displayRoot.stillMotionKnown = false;
    rootEvaluation = RootEvaluation();
    primaryRootCurrent = false;
    primary = SkeletonLayer();
    display = SkeletonLayer();
    blendEnabled = 0;
    blendSourceClip = -1;
    blendDuration = 0.0f;
    blendKeep = 0;
    blendFromPositions = {};
    blendFromRotations = {};
    rootEndsClip = -1;
}

void Skeleton::EvaluateBone(int32_t clip, float x, uint32_t bone, Z_Vector& position, Z_Quaternion& rotation) const
{
    if (!ClipValid(clip) || bone >= data->boneCount)
        return;
    const AnimationClip& c = data->clips[static_cast<uint32_t>(clip)];
    const AnimationTrack& track = c.tracks[bone];
    const bool hasPositions = track.HasPositions();
    const bool hasRotations = track.HasRotations();
    if (!hasPositions && !hasRotations)
        return;
    // The keys around x as a playback of the track put on x would find them.
    uint32_t before = 0, after = 0;
    float fraction = 0.0f;
    const float* times = data->KeyTimes(track);
    if (times && track.keyCount > 1)
        AnimationPlayback::FindKeys(times, track.keyCount, Z_ClampUnit(x), before, after, fraction);
    if (hasPositions)
        position.Lerp(data->Positions(track)[before], data->Positions(track)[after], fraction);
    if (hasRotations)
        rotation.Slerp(data->Rotations(track)[before], data->Rotations(track)[after], fraction);
}

void Skeleton::EvaluateBlended(const SkeletonLayer& layer, float x, uint32_t bone, Z_Vector& position,
                               Z_Quaternion& rotation)
{
    EvaluateBone(layer.clip, x, bone, position, rotation);
    if (blendEnabled && layer.blendRemaining > 0.0f) {
        if (bone == 0 && ClipValid(blendSourceClip)) {
            // Along the axes in which the old clip travelled, the blend must
            // not pull the root back towards where that clip started.
            const Z_Vector& moved = data->clips[static_cast<uint32_t>(blendSourceClip)].rootDisplacement;
            for (int axis = 0; axis < 3; ++axis) {
                if (moved[axis] != 0.0f)
                    blendFromPositions[0][axis] = position[axis];
            }
        }
        const Z_Vector target(position);
        const Z_Quaternion targetRotation(rotation);
        position.Lerp(blendFromPositions[bone], target, layer.blendFactor);
        rotation.Slerp(blendFromRotations[bone], targetRotation, layer.blendFactor);
    }
}

void Skeleton::EvaluatePose(bool isPrimary, float x, bool rootsOnly)
{
    SkeletonLayer& layer = isPrimary ? primary : display;
    const uint32_t n = data->boneCount;
    const std::vector<AnimationBone>& bones = data->bones;
    // A display evaluation of the roots alone leaves the drawn bones below
    // them as the last full evaluation made them.
    if (!isPrimary && rootsOnly)
        FinishPose();
    // A primary evaluation fills the simulation's matrices and then the
    // drawn ones; a display evaluation only the drawn ones.
    std::vector<Z_Matrix>& out = isPrimary ? primaryMatrices : boneMatrices;

    Z_Vector position = data->basePositions[0];
    Z_Quaternion rotation;
    // Without a blend the primary root is its clip's track read at x: the
    // same clip read at the same x, or a track that reads the same
    // everywhere, gives the bone evaluated last.
    const bool blending = blendEnabled && layer.blendRemaining > 0.0f;
    RootEvaluation& last = rootEvaluation;
    if (isPrimary && !blending && last.known && last.clip == layer.clip && (last.constant || SameBits(last.x, x))) {
        position = last.position;
        rotation = last.rotation;
    } else if (isPrimary && !blending && ClipValid(layer.clip)) {
        // Without a blend the root is the clip's track read at x from the
        // base position and no turn: another skeleton's read of the same
        // clip at the same x gives the same bone.
        AnimationClip::RootRead& shared = data->clips[static_cast<uint32_t>(layer.clip)].rootRead;
        if (shared.known && SameBits(shared.x, x)) {
            position = shared.position;
            rotation = shared.rotation;
        } else {
            EvaluateBone(layer.clip, x, 0, position, rotation);
            shared.known = true;
            shared.x = x;
            shared.position = position;
            shared.rotation = rotation;
        }
        if (!last.known || last.clip != layer.clip)
            last.constant = RootTrackConstant(layer.clip);
        last.known = true;
        last.clip = layer.clip;
        last.x = x;
        last.position = position;
        last.rotation = rotation;
    } else {
        EvaluateBlended(layer, x, 0, position, rotation);
        if (isPrimary && !blending) {
            if (!last.known || last.clip != layer.clip)
                last.constant = RootTrackConstant(layer.clip);
            last.known = true;
            last.clip = layer.clip;
            last.x = x;
            last.position = position;
            last.rotation = rotation;
        }
    }
    layer.rootOffset = position;
    layer.rootRotation = rotation;
    display.rootOffset = position;
    display.rootRotation = rotation;
    out[0] = rootLocked ? Transform(rotation, Z_Vector()) : RootTransform(layer);

    uint32_t i = 1;
    for (; i < n && bones[i].parent == -1; ++i) {
        position = data->basePositions[i];
        rotation.SetIdentity();
        EvaluateBlended(layer, x, i, position, rotation);
        Z_Matrix m = Transform(rotation, position);
        m.Multiply(out[0]);
        out[i] = m;
    }
    if (!rootsOnly && isPrimary && parentsFirst && i < n) {
        // The bones below the roots wait until they are read.
        deferred.pending = true;
        deferred.someDone = false;
        deferred.drawn = true;
        deferred.blending = blendEnabled && layer.blendRemaining > 0.0f;
        deferred.clip = layer.clip;
        deferred.x = x;
        deferred.blendFactor = layer.blendFactor;
        deferred.roots.assign(out.begin(), out.begin() + i);
    } else if (!rootsOnly) {
        if (isPrimary)
            deferred.pending = false;
        else
            deferred.drawn = false;
        for (; i < n; ++i) {
            position = data->basePositions[i];
            rotation.SetIdentity();
            EvaluateBlended(layer, x, i, position, rotation);
            Z_Matrix m = Transform(rotation, position);
            if (bones[i].parent != -1)
                m.Multiply(out[static_cast<uint32_t>(bones[i].parent)]);
            out[i] = m;
        }
    }
    if (isPrimary)
        std::copy(primaryMatrices.begin(), primaryMatrices.begin() + i, boneMatrices.begin());
}

bool Skeleton::RootTrackConstant(int32_t clip) const
{
    if (!ClipValid(clip))
        return true;
    const AnimationTrack& track = data->clips[static_cast<uint32_t>(clip)].tracks[0];
    if (!track.HasPositions() && !track.HasRotations())
        return true;
    // Without a key search the position is not read at all.
    if (!(data->KeyTimes(track) && track.keyCount > 1))
        return true;
    if (track.HasRotations())
        return false;
    // A lerp between two equal finite values is that value (a negative zero
    // made positive) at any fraction.
    const Z_Vector* keys = data->Positions(track);
    if (!(std::isfinite(keys[0].x) && std::isfinite(keys[0].y) && std::isfinite(keys[0].z)))
        return false;
    for (uint32_t k = 1; k < track.keyCount; ++k) {
        if (!SameBits(keys[k], keys[0]))
            return false;
    }
    return true;
}

void Skeleton::FinishDeferredBone(uint32_t i) const
{
    // As EvaluateBlended works out a bone other than the first.
    const uint32_t from = static_cast<uint32_t>(deferred.roots.size());
    Z_Vector position = data->basePositions[i];
    Z_Quaternion rotation;
    rotation.SetIdentity();
    EvaluateBone(deferred.clip, deferred.x, i, position, rotation);
    if (deferred.blending) {
        const Z_Vector target(position);
        const Z_Quaternion targetRotation(rotation);
        position.Lerp(blendFromPositions[i], target, deferred.blendFactor);
        rotation.Slerp(blendFromRotations[i], targetRotation, deferred.blendFactor);
    }
    Z_Matrix m = Transform(rotation, position);
    const std::vector<AnimationBone>& bones = data->bones;
    if (bones[i].parent != -1) {
        const uint32_t parent = static_cast<uint32_t>(bones[i].parent);
        m.Multiply(parent < from ? deferred.roots[parent] : primaryMatrices[parent]);
    }
    primaryMatrices[i] = m;
}

void Skeleton::FinishPose() const
{
    if (!deferred.pending)
        return;
    deferred.pending = false;
    const uint32_t n = data->boneCount;
    const uint32_t from = static_cast<uint32_t>(deferred.roots.size());
    const bool someDone = deferred.someDone;
    for (uint32_t i = from; i < n; ++i) {
        if (!someDone || deferredDone[i] != deferredStamp)
            FinishDeferredBone(i);
    }
    if (deferred.drawn)
        std::copy(primaryMatrices.begin() + from, primaryMatrices.end(), boneMatrices.begin() + from);
}

const Z_Matrix& Skeleton::GetPrimaryBoneMatrix(uint32_t bone) const
{
    const uint32_t from = static_cast<uint32_t>(deferred.roots.size());
    if (!deferred.pending || bone < from)
        return primaryMatrices[bone];
    // Only the bone and those above it that are still to be worked out,
    // from the top down; each comes out as the whole pose would give it.
    const uint32_t n = data->boneCount;
    if (deferredDone.size() != n)
        deferredDone.assign(n, 0);
    if (!deferred.someDone) {
        deferred.someDone = true;
        ++deferredStamp;
    }
    uint32_t chain[kMaxChain];
    uint32_t count = 0;
    const std::vector<AnimationBone>& bones = data->bones;
    for (uint32_t b = bone; b >= from && deferredDone[b] != deferredStamp;) {
        if (count == kMaxChain) {
            FinishPose();
            return primaryMatrices[bone];
        }
        chain[count++] = b;
        if (bones[b].parent == -1)
            break;
        b = static_cast<uint32_t>(bones[b].parent);
    }
    while (count > 0) {
        const uint32_t b = chain[--count];
        FinishDeferredBone(b);
        deferredDone[b] = deferredStamp;
    }
    return primaryMatrices[bone];
}

void Skeleton::Snapshot(int32_t clip, float x)
{
    // A pose still to be worked out blends from the snapshot it was made with.
    FinishPose();
    blendSourcePosition = x;
    const uint32_t n = data->boneCount;
    for (uint32_t i = 0; i < n; ++i) {
        blendFromPositions[i] = data->basePositions[i];
        blendFromRotations[i].SetIdentity();
        EvaluateBone(clip, x, i, blendFromPositions[i], blendFromRotations[i]);
    }
}

void Skeleton::SetAnimation(int32_t clip, uint32_t time, uint32_t snapshotAtEnd, uint32_t keepPosition,
                            uint32_t rootsOnly)
{
    ChangeClip(true, clip, time, snapshotAtEnd, keepPosition, rootsOnly);
}

void Skeleton::SetDisplayAnimation(int32_t clip, uint32_t time, uint32_t snapshotAtEnd, uint32_t keepPosition,
                                   uint32_t rootsOnly)
{
    ChangeClip(false, clip, time, snapshotAtEnd, keepPosition, rootsOnly);
}

void Skeleton::ChangeClip(bool isPrimary, int32_t clip, uint32_t time, uint32_t snapshotAtEnd, uint32_t keepPosition,
                          uint32_t rootsOnly)
{
    SkeletonLayer& layer = isPrimary ? primary : display;
    if (!ClipValid(clip) || clip == layer.clip)
        return;
    layer.lastPosition = layer.playback.position;
    const SkeletonRootTransform& before = RootWithRotation(layer);
    const Z_Vector previousOffset = before.matrix.GetTranslation();
    const Z_Quaternion previousRotation = before.matrixRotation;
    const uint32_t previousVersion = before.version;
    layer.accumulatedOffset.Set(0.0f, 0.0f, 0.0f);
    display.accumulatedOffset.Set(0.0f, 0.0f, 0.0f);

    const float f = layer.playback.PeekPosition(time);
    const int32_t old = layer.clip;
    if (blendEnabled && blendDuration != 0.0f && ClipValid(old)) {
        float remaining = blendDuration;
        if (keepPosition) {
            remaining = blendDuration - data->clips[static_cast<uint32_t>(old)].duration * f;
            if (!(remaining >= 0.0f))
                remaining = 0.0f;
            if (remaining > blendDuration)
                remaining = blendDuration;
        }
        AnimationPlayback source(layer.playback);
        source.paused = 1;
        if (isPrimary) {
            primary.blendRemaining = display.blendRemaining = remaining;
            primary.blendStart = display.blendStart = time;
            primary.blendSource = display.blendSource = source;
        } else {
            display.blendRemaining = remaining;
            display.blendStart = time;
            display.blendSource = source;
        }
        blendSourceClip = old;
        layer.blendFactor = blendDuration > 0.0f ? 1.0f - remaining / blendDuration : 1.0f;
        Snapshot(old, snapshotAtEnd ? 1.0f : f);
    }

    const AnimationClip& c = data->clips[static_cast<uint32_t>(clip)];
    auto select = [&](SkeletonLayer& l) {
        l.clip = clip;
        l.clipMotion = &c.clipMotion;
        l.clipMotionInverse = &c.clipMotionInverse;
        l.playback.Setup(0, c.duration, nullptr);
    };
    select(layer);
    if (isPrimary)
        select(display);

    if (keepPosition) {
        EvaluatePose(isPrimary, f, rootsOnly != 0);
        layer.playback.position = f;
        if (isPrimary)
            display.playback.position = f;
    } else {
        EvaluatePose(isPrimary, 0.0f, false);
    }
    RootMotion(layer, previousOffset, previousRotation, previousVersion);
    if (isPrimary) {
        primaryRootCurrent = true;
        SyncDisplay();
    }
}

void Skeleton::GetBlendState(uint32_t words[kBlendStateWords]) const
{
    const float speed = primary.blendSource.GetSpeed();
    std::memcpy(&words[0], &primary.blendRemaining, 4);
    words[1] = primary.blendStart;
    std::memcpy(&words[2], &primary.blendFactor, 4);
    words[3] = static_cast<uint32_t>(blendSourceClip);
    std::memcpy(&words[4], &blendSourcePosition, 4);
    std::memcpy(&words[5], &speed, 4);
}

void Skeleton::SetBlendState(const uint32_t words[kBlendStateWords])
{
    float remaining, factor, position, speed;
    std::memcpy(&remaining, &words[0], 4);
    std::memcpy(&factor, &words[2], 4);
    std::memcpy(&position, &words[4], 4);
    std::memcpy(&speed, &words[5], 4);
    const int32_t clip = static_cast<int32_t>(words[3]);
    // A blend from a clip this skeleton does not have cannot go on.
    if (!(remaining > 0.0f) || !ClipValid(clip))
        remaining = 0.0f;
    for (SkeletonLayer* layer : {&primary, &display}) {
        layer->blendRemaining = remaining;
        layer->blendStart = words[1];
        layer->blendFactor = factor;
        layer->blendSource.SetSpeed(speed);
    }
    if (ClipValid(clip)) {
        blendSourceClip = clip;
        if (remaining > 0.0f)
            Snapshot(clip, position);
        blendSourcePosition = position;
    }
}

void Skeleton::Start(uint32_t time, uint32_t loop)
{
    primary.playback.Start(time, loop);
    display.playback.Start(time, loop);
}

void Skeleton::StartDisplay(uint32_t time, uint32_t loop)
{
    display.playback.Start(time, loop);
}

void Skeleton::UpdatePrimary(uint32_t time)
{
    if (data)
        UpdateLayer(true, time, false);
}

void Skeleton::UpdateRoots(uint32_t time)
{
    if (!data)
        return;
    // The display layer becomes a copy of the primary one at the end.
    UpdateLayer(true, time, true);
}

void Skeleton::UpdateDisplay(uint32_t time)
{
    if (data)
        UpdateLayer(false, time, false);
}

void Skeleton::UpdateLayer(bool isPrimary, uint32_t time, bool rootsOnly)
{
    SkeletonLayer& layer = isPrimary ? primary : display;
    layer.lastPosition = layer.playback.position;
    SkeletonRootTransform* before = &primaryRoot;
    if (isPrimary && primaryRootCurrent)
        KnowMatrixRotation(primaryRoot);
    else
        before = &RootWithRotation(layer);
    const Z_Vector previousOffset = before->matrix.GetTranslation();
    const Z_Quaternion previousRotation = before->matrixRotation;
    const uint32_t previousVersion = before->version;
    layer.playback.AdvanceNoLookup(time);
    if (blendEnabled && layer.blendRemaining > 0.0f) {
        // Blend time runs at the playback's pace in either direction.
        const float speed = layer.blendSource.speed < 0.0f ? -layer.blendSource.speed : layer.blendSource.speed;
        const uint32_t ms = time >= layer.blendStart ? time - layer.blendStart : 0;
        const float elapsed = static_cast<float>(ms) * speed * 0.001f;
        layer.blendRemaining = elapsed > layer.blendRemaining ? 0.0f : layer.blendRemaining - elapsed;
        if (blendDuration > 0.0f) {
            layer.blendFactor = 1.0f - layer.blendRemaining / blendDuration;
        } else {
            layer.blendRemaining = 0.0f;
            layer.blendFactor = 1.0f;
        }
        layer.blendStart = time;
    }
    if (isPrimary && rootsOnly && RootStaysStill()) {
        // What the pose's evaluation and the root motion below come to for
        // such a step: the root bone read as last time, its transform and
        // both arrays' root matrix as they are, and the last motion again.
        primary.rootOffset = rootEvaluation.position;
        primary.rootRotation = rootEvaluation.rotation;
        primaryMatrices[0] = primaryRoot.matrix;
        boneMatrices[0] = primaryRoot.matrix;
        primary.accumulatedOffset += primary.motionOffset;
        SyncDisplay();
        return;
    }
    EvaluatePose(isPrimary, layer.playback.position, rootsOnly);
    RootMotion(layer, previousOffset, previousRotation, previousVersion);
    if (isPrimary) {
        primaryRootCurrent = true;
        SyncDisplay();
    }
}

bool Skeleton::RootStaysStill() const
{
    const RootEvaluation& last = rootEvaluation;
    const SkeletonRootTransform& root = primaryRoot;
    return primaryRootCurrent && singleRoot && !rootLocked && !(blendEnabled && primary.blendRemaining > 0.0f) &&
           last.known && last.clip == primary.clip &&
           (last.constant || SameBits(last.x, primary.playback.position)) && root.known &&
           SameBits(root.rotation, last.rotation) && SameBits(root.offset, last.position) &&
           primary.playback.wraps == 0 && root.stillMotionKnown && root.stillMotionVersion == root.version &&
           !LayerWrapped(primary);
}

bool Skeleton::LayerWrapped(const SkeletonLayer& layer) const
{
    if (!layer.playback.loop)
        return false;
    if (layer.playback.speed >= 0.0f)
        return layer.playback.position < layer.lastPosition;
    return layer.playback.position > layer.lastPosition;
}

const Z_Matrix& Skeleton::RootTransform(const SkeletonLayer& layer)
{
    SkeletonRootTransform& root = &layer == &primary ? primaryRoot : displayRoot;
    // Compared by their bits: the same bits give the same transform.
    static_assert(sizeof(Z_Quaternion) == 4 * sizeof(float) && sizeof(Z_Vector) == 3 * sizeof(float));
    if (!root.known || !SameBits(root.rotation, layer.rootRotation)) {
        root.matrix = Transform(layer.rootRotation, layer.rootOffset);
        root.rotation = layer.rootRotation;
        root.offset = layer.rootOffset;
        root.known = true;
        root.matrixRotationKnown = false;
        root.stillKnown = false;
        root.stillRotationKnown = false;
        ++root.version;
    } else if (!SameBits(root.offset, layer.rootOffset)) {
        // The same rotation: the matrix Transform builds differs in its
        // translation alone, and the rotations read from it stay.
        root.matrix.SetTranslation(layer.rootOffset);
        root.offset = layer.rootOffset;
        root.stillKnown = false;
        ++root.version;
    }
    return root.matrix;
}

SkeletonRootTransform& Skeleton::RootWithRotation(const SkeletonLayer& layer)
{
    RootTransform(layer);
    SkeletonRootTransform& root = &layer == &primary ? primaryRoot : displayRoot;
    KnowMatrixRotation(root);
    return root;
}

void Skeleton::KnowMatrixRotation(SkeletonRootTransform& root)
{
    if (!root.matrixRotationKnown) {
        // Most root matrices are their own product with the identity, whose
        // rotation the last update's root motion already worked out.
        if (root.stillKnown && root.stillRotationKnown && SameBits(root.still, root.matrix))
            root.matrixRotation = root.stillRotation;
        else
            root.matrix.GetQuaternion(root.matrixRotation);
        root.matrixRotationKnown = true;
    }
}

SkeletonRootTransform& Skeleton::RootWithStill(const SkeletonLayer& layer, bool transformCurrent)
{
    if (!transformCurrent)
        RootTransform(layer);
    SkeletonRootTransform& root = &layer == &primary ? primaryRoot : displayRoot;
    if (!root.stillKnown) {
        const float* t = &root.matrix.m[12];
        if (root.stillRotationKnown && std::isfinite(t[0]) && std::isfinite(t[1]) && std::isfinite(t[2]) &&
            root.matrix.m[15] == 1.0f) {
            // Only the translation row moved since the product was last
            // worked out, and a row of the product comes from that row
            // alone: a finite row ending in one keeps its entries, its zeros
            // made positive.
            for (int k = 0; k < 3; ++k)
                root.still.m[12 + k] = t[k] == 0.0f ? 0.0f : t[k];
            root.still.m[15] = root.matrix.m[15];
        } else {
            root.still = root.matrix;
            MultiplyByIdentity(root.still);
        }
        if (!root.stillRotationKnown) {
            root.still.GetQuaternion(root.stillRotation);
            root.stillRotationKnown = true;
        }
        root.stillKnown = true;
    }
    return root;
}

void Skeleton::RootMotion(SkeletonLayer& layer, const Z_Vector& previousOffset, const Z_Quaternion& previousRotation,
                          uint32_t previousVersion)
{
    const int32_t w = layer.playback.wraps;
    SkeletonRootTransform& kept = &layer == &primary ? primaryRoot : displayRoot;
    // A root that did not move in this step nor in the last one worked out
    // (neither wrapping) moves as it did then: the identity loop motion, the
    // offset and the turn are still in the primary layer, which only this
    // function writes. An unlocked root's transform was just brought up to
    // date by the pose's evaluation, so its version is the present one.
    const bool isPrimaryLayer = &layer == &primary;
    if (isPrimaryLayer && w == 0 && !rootLocked && kept.stillMotionKnown && kept.stillMotionVersion == previousVersion &&
        kept.version == previousVersion && !LayerWrapped(layer)) {
        layer.accumulatedOffset += layer.motionOffset;
        return;
    }
    kept.stillMotionKnown = false;
    // The clip's motion to the power of the step's wraps (a step without a
    // wrap does not read it).
    const Z_Matrix* loopMotion = nullptr;
    if (w > 0)
        loopMotion = &LoopPower(kept, ClipMotionOrIdentity(layer.clipMotion), static_cast<uint32_t>(w));
    else if (w < 0)
        loopMotion =
            &LoopPower(kept, ClipMotionOrIdentity(layer.clipMotionInverse), static_cast<uint32_t>(-(int64_t)w));

    Z_Vector currentOffset;
    Z_Quaternion currentRotation;
    if (w == 0) {
        // The pose's evaluation has just worked out an unlocked root's
        // transform.
        const SkeletonRootTransform& root = RootWithStill(layer, !rootLocked);
        currentOffset = root.still.GetTranslation();
        currentRotation = root.stillRotation;
    } else {
        Z_Matrix current = RootTransform(layer);
        current.Multiply(*loopMotion);
        currentOffset = current.GetTranslation();
        current.GetQuaternion(currentRotation);
    }

    if (!LayerWrapped(layer)) {
        layer.motionOffset = currentOffset - previousOffset;
        SkeletonRootTransform& root = &layer == &primary ? primaryRoot : displayRoot;
        if (!root.motionKnown || !SameBits(root.motionTo, currentRotation) ||
            !SameBits(root.motionFrom, previousRotation)) {
            root.motionTurn = Product(currentRotation, Conjugated(previousRotation));
            root.motionTo = currentRotation;
            root.motionFrom = previousRotation;
            root.motionKnown = true;
        }
        layer.motionRotation = root.motionTurn;
        if (isPrimaryLayer && w == 0 && previousVersion == root.version) {
            root.stillMotionKnown = true;
            root.stillMotionVersion = root.version;
        }
    } else {
        Z_Vector start, end;
        Z_Quaternion startRotation, endRotation;
        RootEnds(layer.clip, start, startRotation, end, endRotation);
        if (layer.playback.speed > 0.0f) {
            layer.motionOffset = (end - previousOffset) + (layer.rootOffset - start);
            layer.motionRotation = Product(Product(endRotation, Conjugated(previousRotation)),
                                           Product(currentRotation, Conjugated(startRotation)));
        } else {
            // Backwards: from the previous pose down to the clip's start, then
            // from its end down to the current pose, so that a wrap moves the
            // same way as the steps around it.
            layer.motionOffset = (start - previousOffset) + (layer.rootOffset - end);
            layer.motionRotation = Product(Product(startRotation, Conjugated(previousRotation)),
                                           Product(currentRotation, Conjugated(endRotation)));
        }
    }
    layer.accumulatedOffset += layer.motionOffset;
}

void Skeleton::RootEnds(int32_t clip, Z_Vector& start, Z_Quaternion& startRotation, Z_Vector& end,
                        Z_Quaternion& endRotation)
{
    if (clip != rootEndsClip || !ClipValid(clip)) {
        rootStart = Z_Vector();
        rootEnd = Z_Vector();
        rootStartRotation = Z_Quaternion();
        rootEndRotation = Z_Quaternion();
        EvaluateBone(clip, 0.0f, 0, rootStart, rootStartRotation);
        EvaluateBone(clip, 1.0f, 0, rootEnd, rootEndRotation);
        rootEndsClip = ClipValid(clip) ? clip : -1;
    }
    start = rootStart;
    startRotation = rootStartRotation;
    end = rootEnd;
    endRotation = rootEndRotation;
}

const Z_Matrix& Skeleton::LoopPower(SkeletonRootTransform& root, const Z_Matrix& base, uint32_t n)
{
    if (!root.loopKnown || root.loopCount != n || !SameBits(root.loopBase, base)) {
        root.loopPower = Power(base, n);
        root.loopBase = base;
        root.loopCount = n;
        root.loopKnown = true;
    }
    return root.loopPower;
}

void Skeleton::SyncDisplay()
{
    const Z_Vector accumulated = primary.accumulatedOffset + primary.motionOffset;
    display = primary;
    display.accumulatedOffset = accumulated;
}

void Skeleton::SetPosition(float x, uint32_t evaluateRoot)
{
    primary.playback.SetPosition(x, 1);
    display.playback.SetPosition(x, 1);
    if (evaluateRoot && data) {
        Z_Vector position = data->basePositions[0];
        Z_Quaternion rotation;
        EvaluateBone(primary.clip, Z_ClampUnit(x), 0, position, rotation);
        primary.rootOffset = display.rootOffset = position;
        primary.rootRotation = display.rootRotation = rotation;
        primaryRootCurrent = false;
    }
}

void Skeleton::PlayTo(uint32_t time, float x)
{
    primary.playback.PlayTo(time, x, 1);
    display.playback.PlayTo(time, x, 1);
}

void Skeleton::SetLoop(uint32_t loop, uint32_t time)
{
    for (SkeletonLayer* layer : {&primary, &display}) {
        layer->playback.SetLoop(loop);
        if (loop)
            layer->playback.Start(time, loop);
    }
}

void Skeleton::Rewind()
{
    primary.playback.Reset();
    display.playback.Reset();
}

void Skeleton::SetSpeed(float speed)
{
    primary.playback.SetSpeed(speed);
    primary.blendSource.SetSpeed(speed);
    display.blendSource.SetSpeed(speed);
    display.playback.SetSpeed(speed);
}

Z_Vector Skeleton::GetBonePositionAt(int32_t clip, uint32_t bone, float x)
{
    if (!data || bone >= data->boneCount)
        return Z_Vector();
    Z_Vector position = data->basePositions[bone];
    Z_Quaternion rotation;
    EvaluateBone(clip, Z_ClampUnit(x), bone, position, rotation);
    return position;
}

int Skeleton::GetRootBoneMatrixAt(uint32_t bone, float x, Z_Matrix& out)
{
    if (!data || bone >= data->boneCount || data->bones[bone].parent != -1)
        return 0;
    Z_Vector position = data->basePositions[0];
    Z_Quaternion rotation = data->orientations[0];
    EvaluateBone(primary.clip, x, 0, position, rotation);
    const Z_Matrix root = Transform(rotation, position);
    if (bone == 0) {
        out = root;
        return 1;
    }
    position = data->basePositions[bone];
    rotation = data->orientations[bone];
    EvaluateBone(primary.clip, x, bone, position, rotation);
    out = Transform(rotation, position);
    out.Multiply(root);
    return 1;
}

void Skeleton::DrawDebug(float size, uint32_t drawAxes) const
{
    const ModelRenderHooks* hooks = ModelGetRenderHooks();
    if (!hooks || !data)
        return;
    FinishPose();
    const bool solid = debugStyle != 0;
    for (uint32_t i = 0; i < data->boneCount; ++i) {
        const AnimationBone& bone = data->bones[i];
        if (bone.parent != -1 && hooks->drawBone)
            hooks->drawBone(hooks->user, boneMatrices[static_cast<uint32_t>(bone.parent)], boneMatrices[i], size, 1.0f,
                            1.0f, 0.0f, solid);
        if (bone.markerWord == 0 && hooks->drawBoneAt)
            hooks->drawBoneAt(hooks->user, boneMatrices[i], size, solid);
        if (drawAxes && hooks->getWorldMatrix && hooks->setWorldMatrix && hooks->drawAxes) {
            Z_Matrix world;
            hooks->getWorldMatrix(hooks->user, world);
            Z_Matrix m(boneMatrices[i]);
            m.Multiply(world);
            hooks->setWorldMatrix(hooks->user, m);
            hooks->drawAxes(hooks->user, size * 2.0f);
            hooks->setWorldMatrix(hooks->user, world);
        }
    }
}
