// Skeleton: the per-model instance of a shared AnimationData.
//
// Plays one clip at a time, evaluates the bones at the playback position into
// model-space bone matrices, blends from the previous clip when the clip
// changes, and extracts the movement of the root bone between updates (root
// motion, by which game code moves objects). Two layers: the primary layer,
// advanced at simulation time, and the display layer, re-synchronised to the
// primary after every primary update and advanced to the drawing time.
//
// Everything the simulation reads (root motion, bone matrices of a primary
// update) is computed with the base library's deterministic math. A primary
// update works out its root bones at once (root motion needs them) and the
// bones below them when their matrices are first read, with what the update
// would have used: what is read is the same either way. Callers keep
// clip and bone indices in range; indices out of range are ignored rather
// than read.
#pragma once

#include <cstdint>
#include <vector>

#include "models/AnimationData.h"
#include "models/AnimationPlayback.h"
#include "models/ModelResourceCache.h"
#include "z_standard/Z_Matrix.h"
#include "z_standard/Z_Quaternion.h"
#include "z_standard/Z_String.h"
#include "z_standard/Z_Vector.h"

struct SkeletonBinding
{
    Z_String animationName;
    AnimationDataCache* cache = nullptr;
};

// The playback state of one layer.
struct SkeletonLayer
{
    int32_t clip = -1;
    AnimationPlayback playback;
    // The evaluated local transform of bone 0.
    Z_Vector rootOffset;
    Z_Quaternion rootRotation;
    // The clip's whole-pass root transform and its inverse, the bound
    // data's own (none, standing for the identity, before a clip is chosen).
    const Z_Matrix* clipMotion = nullptr;
    const Z_Matrix* clipMotionInverse = nullptr;
    // Root motion of the last update.
    Z_Vector motionOffset;
    Z_Quaternion motionRotation;
    // Sum of motionOffset since the clip was selected.
    Z_Vector accumulatedOffset;
    float lastPosition = 0.0f;
    float blendRemaining = 0.0f;  // seconds
    uint32_t blendStart = 0;      // ms
    float blendFactor = 0.0f;     // weight of the new clip
    AnimationPlayback blendSource;
};

// matrix x identity with the bits Z_Matrix::Multiply gives it (the signs of
// zero entries follow their rows), without the products.
void MultiplyByIdentity(Z_Matrix& matrix);

// A layer's root transform (its rootRotation and rootOffset as a matrix) as
// last worked out, with the values it was worked out from.
// Root motion reads the matrix's own rotation and the matrix times the
// identity (with that product's rotation); they are worked out when first
// asked for and kept until the matrix changes, so that an update in which the
// root stays put works none of them out again. The two rotations read only
// the upper 3 by 3 part, which only the root's rotation sets (each row of the
// product with the identity is worked out from the same row alone), so a root
// that moves without turning keeps them too.
struct SkeletonRootTransform
{
    Z_Matrix matrix;
    Z_Quaternion rotation;
    Z_Vector offset;
    bool known = false;
    bool matrixRotationKnown = false;
    bool stillKnown = false;
    bool stillRotationKnown = false;
    Z_Quaternion matrixRotation;  // matrix.GetQuaternion
    Z_Matrix still;               // MultiplyByIdentity(matrix)
    Z_Quaternion stillRotation;   // still.GetQuaternion
    // The last turn of root motion worked out and the rotations it came
    // from (most roots never turn, so it is asked for with the same ones).
    bool motionKnown = false;
    Z_Quaternion motionFrom;
    Z_Quaternion motionTo;
    Z_Quaternion motionTurn;  // motionTo (x) motionFrom conjugated
    // The clip's whole-pass motion (or its inverse) to the power of a
    // step's wraps, for the last matrix and count asked for.
    bool loopKnown = false;
    uint32_t loopCount = 0;
    Z_Matrix loopBase;
    Z_Matrix loopPower;
    // Counts the matrix's changes: the same count, the same matrix.
    uint32_t version = 0;
    // The layer's root motion was last worked out for a step without a wrap
    // in which the matrix stayed at this version: a later such step from
    // and to the same version moves the same (the motion is read from the
    // matrix alone).
    bool stillMotionKnown = false;
    uint32_t stillMotionVersion = 0;
};

class Skeleton
{
public:
    Skeleton() = default;
    // Frees the owned arrays without returning the data to its cache.
    ~Skeleton() = default;
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    // Unbinds, acquires the data from the cache and selects clip 0 at
    // position 0 (stopped). 0 when the cache or the data is missing, or the
    // data has no bone or no clip; the skeleton is then cleared.
    int Bind(const SkeletonBinding& binding);
    int BindFromSource(const SkeletonBinding& binding, Z_MountHandle source);
    // Returns the data to its cache and clears every field.
    void Unbind();

    void SetBlending(uint32_t on) { blendEnabled = on; }
    void SetBlendTime(float seconds, uint32_t keep)
    {
        blendDuration = seconds;
        blendKeep = keep;
    }
    void SetRootLocked(uint32_t locked) { rootLocked = locked; }

    // Changes the clip of the primary layer (and with it the display layer):
    // clip k, game time t (ms), snapshot the old clip at its end, keep the
    // playback position, evaluate the roots only.
    void SetAnimation(int32_t clip, uint32_t time, uint32_t snapshotAtEnd, uint32_t keepPosition, uint32_t rootsOnly);
    void SetDisplayAnimation(int32_t clip, uint32_t time, uint32_t snapshotAtEnd, uint32_t keepPosition,
                             uint32_t rootsOnly);
    void Start(uint32_t time, uint32_t loop);
    void StartDisplay(uint32_t time, uint32_t loop);
    // Advance, blend, pose, root motion; the primary forms re-synchronise the
    // display layer.
    void UpdatePrimary(uint32_t time);
    void UpdateRoots(uint32_t time);
    void UpdateDisplay(uint32_t time);
    void SetPosition(float x, uint32_t evaluateRoot);
    void PlayTo(uint32_t time, float x);
    void Rewind();
    void SetSpeed(float speed);

    // The playbacks of the two layers, for peeking and playback tests.
    AnimationPlayback& GetPrimaryPlayback() { return primary.playback; }
    AnimationPlayback& GetDisplayPlayback() { return display.playback; }
    // Both layers take the loop flag; with loop set their clocks restart at
    // the time (positions kept).
    void SetLoop(uint32_t loop, uint32_t time);
    float GetPosition() const { return primary.playback.position; }
    float GetDisplayPosition() const { return display.playback.position; }
    bool HasWrapped() const { return LayerWrapped(primary); }
    bool HasDisplayWrapped() const { return LayerWrapped(display); }

    // Key interpolation of one bone track at position x; position and
    // rotation hold the defaults on entry and keep them where the track has
    // no keys of that kind.
    void EvaluateBone(int32_t clip, float x, uint32_t bone, Z_Vector& position, Z_Quaternion& rotation) const;
    // The bone's local position at a position 0..1 (clamped) of a clip.
    Z_Vector GetBonePositionAt(int32_t clip, uint32_t bone, float x);
    // The model-space matrix of a parentless bone in the primary clip at x,
    // without blending; 0 for a bone with a parent.
    int GetRootBoneMatrixAt(uint32_t bone, float x, Z_Matrix& out);
    // Bones as yellow wire shapes, joints where the marker word is 0, and
    // (with drawAxes) each bone's axes; through the installed render hooks.
    void DrawDebug(float size, uint32_t drawAxes) const;

    bool IsBound() const { return data != nullptr; }
    const AnimationData* GetAnimationData() const { return data; }
    uint32_t GetBoneCount() const { return static_cast<uint32_t>(boneMatrices.size()); }
    const Z_Matrix* GetBoneMatrices() const
    {
        FinishPose();
        return boneMatrices.empty() ? nullptr : boneMatrices.data();
    }
    // The bone matrices of the last primary evaluation alone: what the
    // simulation reads, never moved by a display update (the matrices above
    // are the last evaluation of either layer, which drawing reads).
    const Z_Matrix* GetPrimaryBoneMatrices() const
    {
        FinishPose();
        return primaryMatrices.empty() ? nullptr : primaryMatrices.data();
    }
    // One bone of those matrices: working out, of the bones below the roots
    // still to be worked out, only it and those above it.
    const Z_Matrix& GetPrimaryBoneMatrix(uint32_t bone) const;
    int32_t GetPrimaryClip() const { return primary.clip; }
    int32_t GetDisplayClip() const { return display.clip; }
    const SkeletonLayer& GetPrimaryLayer() const { return primary; }
    const SkeletonLayer& GetDisplayLayer() const { return display; }
    const Z_Vector& GetMotionOffset() const { return primary.motionOffset; }
    const Z_Quaternion& GetMotionRotation() const { return primary.motionRotation; }
    const Z_Vector& GetDisplayMotionOffset() const { return display.motionOffset; }
    const Z_Quaternion& GetDisplayMotionRotation() const { return display.motionRotation; }
    const Z_Vector& GetAccumulatedOffset() const { return primary.accumulatedOffset; }
    float GetBlendFactor() const { return primary.blendFactor; }
    float GetBlendRemaining() const { return primary.blendRemaining; }
    // Saved games: the primary layer's blend (what is left of it, when it
    // last stepped, its weight, the clip and position it blends from and
    // that clip's speed). SetBlendState takes the words on a skeleton put
    // on the same clip and gives both layers that blend.
    static constexpr uint32_t kBlendStateWords = 6;
    void GetBlendState(uint32_t words[kBlendStateWords]) const;
    void SetBlendState(const uint32_t words[kBlendStateWords]);

private:
    int BindData(AnimationDataCache* cache, AnimationData* acquired);
    void ChangeClip(bool isPrimary, int32_t clip, uint32_t time, uint32_t snapshotAtEnd, uint32_t keepPosition,
                    uint32_t rootsOnly);
    void UpdateLayer(bool isPrimary, uint32_t time, bool rootsOnly);
    void EvaluatePose(bool isPrimary, float x, bool rootsOnly);
    void EvaluateBlended(const SkeletonLayer& layer, float x, uint32_t bone, Z_Vector& position,
                         Z_Quaternion& rotation);
    void Snapshot(int32_t clip, float x);
    // The motion from the root pose before the update (its transform's
    // translation and rotation) to the layer's present one.
    // previousVersion: the root transform's version the previous pose was
    // read from.
    void RootMotion(SkeletonLayer& layer, const Z_Vector& previousOffset, const Z_Quaternion& previousRotation,
                    uint32_t previousVersion);
    // The layer's root transform (rootRotation and rootOffset as a matrix):
    // worked out again only when either changed since the last time, so an
    // update that evaluates the root and takes its motion works it out once.
    const Z_Matrix& RootTransform(const SkeletonLayer& layer);
    // The same, with its rotation / its product with the identity worked out.
    SkeletonRootTransform& RootWithRotation(const SkeletonLayer& layer);
    // transformCurrent: the caller has just worked the transform out from
    // the layer's present root.
    SkeletonRootTransform& RootWithStill(const SkeletonLayer& layer, bool transformCurrent = false);
    void SyncDisplay();
    // Works out the bones below the roots of the last full primary
    // evaluation, if they are still to be worked out.
    void FinishPose() const;
    // One bone below the roots of that evaluation, its parent worked out.
    void FinishDeferredBone(uint32_t i) const;
    static constexpr uint32_t kMaxChain = 64;
    // The root bone of a clip at its start and at its end (from a zero
    // offset and no turn), worked out once for the clip last asked for.
    void RootEnds(int32_t clip, Z_Vector& start, Z_Quaternion& startRotation, Z_Vector& end,
                  Z_Quaternion& endRotation);
    // base to the power n, kept for the next step that asks for the same.
    const Z_Matrix& LoopPower(SkeletonRootTransform& root, const Z_Matrix& base, uint32_t n);
    bool LayerWrapped(const SkeletonLayer& layer) const;
    // After a roots-only primary step's advance: the root bone reads as it
    // was last evaluated, so its transform keeps its version, and the step
    // neither wraps nor changes what the last root motion was worked out
    // from. The pose's evaluation would then change nothing but copy the
    // root, and the root motion would repeat the last one.
    bool RootStaysStill() const;
    bool ClipValid(int32_t clip) const { return data && clip >= 0 && static_cast<uint32_t>(clip) < data->clipCount; }

    AnimationDataCache* cache = nullptr;
    AnimationData* data = nullptr;
    uint32_t rootLocked = 0;
    uint32_t debugStyle = 0;
    // Filled in by FinishPose when read, hence mutable.
    mutable std::vector<Z_Matrix> boneMatrices;
    mutable std::vector<Z_Matrix> primaryMatrices;
    // A full primary evaluation's bones below the roots, not worked out yet:
    // its clip, position and blend, and its root bones' matrices (later
    // updates of the roots alone move those in the arrays). `drawn`: the
    // drawn matrices take them too (no display evaluation came after).
    struct DeferredPose
    {
        bool pending = false;
        bool drawn = false;
        bool blending = false;
        int32_t clip = -1;
        float x = 0.0f;
        float blendFactor = 0.0f;
        std::vector<Z_Matrix> roots;
        // Some bones were worked out alone since the evaluation: those whose
        // deferredDone entry holds deferredStamp.
        bool someDone = false;
    };
    mutable DeferredPose deferred;
    // Never set back (not even by binding again), so that no entry left from
    // an earlier evaluation can hold the present stamp.
    mutable uint32_t deferredStamp = 0;
    mutable std::vector<uint32_t> deferredDone;
    // Every bone's parent comes before it: the bones below the roots can be
    // worked out later, in order, from the roots alone.
    bool parentsFirst = false;
    // Bone 0 is the only bone without a parent.
    bool singleRoot = false;
    SkeletonLayer primary;
    SkeletonLayer display;
    // Kept beside the layers rather than in them, so that copying the
    // primary layer onto the display one does not copy them too.
    SkeletonRootTransform primaryRoot;
    SkeletonRootTransform displayRoot;
    // primaryRoot was worked out from the primary layer's present root: a
    // primary step or clip change leaves it so (its pose's evaluation and
    // root motion work it out), and only they, setting the position with
    // the root evaluated and unbinding change that root.
    bool primaryRootCurrent = false;
    // The rotation read from the root transform's matrix, worked out if
    // still unknown.
    void KnowMatrixRotation(SkeletonRootTransform& root);
    uint32_t blendEnabled = 0;
    int32_t blendSourceClip = -1;
    float blendSourcePosition = 0.0f;  // where Snapshot took the source clip
    float blendDuration = 0.0f;
    uint32_t blendKeep = 0;
    std::vector<Z_Vector> blendFromPositions;
    std::vector<Z_Quaternion> blendFromRotations;
    // The primary layer's root bone as last evaluated without a blend: its
    // clip and position, and whether the clip's root track gives the same
    // bone wherever it is read (no keys to search, or one finite position
    // in every key and no rotation keys).
    struct RootEvaluation
    {
        bool known = false;
        bool constant = false;
        int32_t clip = -1;
        float x = 0.0f;
        Z_Vector position;
        Z_Quaternion rotation;
    };
    RootEvaluation rootEvaluation;
    bool RootTrackConstant(int32_t clip) const;
    int32_t rootEndsClip = -1;
    Z_Vector rootStart;
    Z_Vector rootEnd;
    Z_Quaternion rootStartRotation;
    Z_Quaternion rootEndRotation;
};
