// AnimationData: the shared skeleton of a model family with all its clips.
//
// The bone hierarchy (parents before children), per-bone base data and, per
// clip, one key track per bone. Read once per file name by the animation
// cache and used read-only by every Skeleton bound to it. The reader also
// derives each clip's whole-clip movement of the root bone (bone 0), which
// root motion and looping use.
//
// File (little-endian): u32 version 101, u32 bone count N, u32 id count M,
// u32 clip count A, u32 root bone (must be 0), M u32 ids, N base positions,
// N base vectors, N orientations (w, x, y, z), N bones {string name, u32
// flags, i32 parent, u32 marker word, u32 reserved}, then A clips {string
// name, f32 duration, N tracks {u32 key count K, u32 has positions, u32 has
// rotations, K f32 key times, K positions when flagged, K rotations when
// flagged}}.
//
// Beyond the format, a file is refused when a parent does not come before
// its child, a track's key times are not ascending within 0..1, it holds more
// than kAnimationMaxClips clips or it is larger than kModelFileMaxBytes.
#pragma once

#include <cstdint>
#include <vector>

#include "z_standard/Z_File.h"
#include "z_standard/Z_Matrix.h"
#include "z_standard/Z_Quaternion.h"
#include "z_standard/Z_String.h"
#include "z_standard/Z_Vector.h"

struct AnimationBone
{
    Z_String name;
    uint32_t flags = 0;
    int32_t parent = -1;
    uint32_t markerWord = 0;
    uint32_t reserved = 0;
};

// A bone's keys within one clip. The key values of every track of the file
// are kept in the AnimationData's key arrays (one block each for times,
// positions and rotations), so an empty track costs no more than its header
// in the file.
struct AnimationTrack
{
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    uint32_t keyCount = 0;
    uint32_t firstTime = 0;          // into AnimationData::keyTimes
    uint32_t firstPosition = kNone;  // into AnimationData::keyPositions, or kNone
    uint32_t firstRotation = kNone;  // into AnimationData::keyRotations, or kNone

    bool HasPositions() const { return keyCount != 0 && firstPosition != kNone; }
    bool HasRotations() const { return keyCount != 0 && firstRotation != kNone; }
};

struct AnimationClip
{
    Z_String name;
    float duration = 0.0f;
    std::vector<AnimationTrack> tracks;  // one per bone
    // Derived from the track of bone 0.
    uint32_t hasRootMovement = 0;
    uint32_t hasRootRotation = 0;
    Z_Vector rootDisplacement;
    Z_Quaternion rootRotationDelta;
    Z_Matrix clipMotion;
    Z_Matrix clipMotionInverse;
    // The root bone as a skeleton's primary evaluation without a blend last
    // read it from this clip (from the bone's base position and no turn), at
    // position x: shared by every skeleton playing the clip, so that models
    // walking in step read the track once a turn between them.
    struct RootRead
    {
        bool known = false;
        float x = 0.0f;
        Z_Vector position;
        Z_Quaternion rotation;
    };
    mutable RootRead rootRead;
};

class AnimationData
{
public:
    AnimationData() = default;
    AnimationData(const AnimationData&) = delete;
    AnimationData& operator=(const AnimationData&) = delete;

    // Frees the old content and reads the file (as ModelOpenFile opens it;
    // disk first, then the mounted archives). 1, or 0 with nothing kept.
    int Load(const Z_String& name, void* buffer = nullptr, uint32_t capacity = 0);
    // The same, opened only in the given archive (only on disk when empty).
    int LoadFromArchive(const Z_String& name, Z_MountHandle source, void* buffer = nullptr, uint32_t capacity = 0);
    // The same from bytes in memory (the caller keeps them alive).
    int LoadFromMemory(const void* data, uint32_t size);
    // Reads from an open file; 1, or 0 with nothing kept.
    int Read(Z_File& file);
    void Free();

    // Index of the first bone of that name (the Z_String comparison mode),
    // -1 when none.
    int32_t FindBone(const Z_String& name) const;
    // Per axis whether the clip's root displacement is not 0; returns
    // hasRootMovement (0 for a clip out of range).
    uint32_t GetRootMovementAxes(uint32_t clip, bool& x, bool& y, bool& z) const;

    uint32_t GetBoneCount() const { return boneCount; }
    uint32_t GetClipCount() const { return clipCount; }
    const AnimationClip* GetClip(uint32_t clip) const { return clip < clipCount ? &clips[clip] : nullptr; }
    // A track's keys (keyCount of each; positions and rotations only when
    // the track has them).
    const float* KeyTimes(const AnimationTrack& t) const { return keyTimes.data() + t.firstTime; }
    const Z_Vector* Positions(const AnimationTrack& t) const { return keyPositions.data() + t.firstPosition; }
    const Z_Quaternion* Rotations(const AnimationTrack& t) const { return keyRotations.data() + t.firstRotation; }

    uint32_t version = 0;
    uint32_t boneCount = 0;
    uint32_t idCount = 0;
    uint32_t clipCount = 0;
    uint32_t rootBone = 0;
    std::vector<uint32_t> ids;
    std::vector<Z_Vector> basePositions;
    std::vector<Z_Vector> baseVectors;
    std::vector<Z_Quaternion> orientations;
    std::vector<AnimationBone> bones;
    std::vector<AnimationClip> clips;
    std::vector<float> keyTimes;
    std::vector<Z_Vector> keyPositions;
    std::vector<Z_Quaternion> keyRotations;

private:
    int Open(Z_File& file, const Z_String& name, void* buffer, uint32_t capacity, bool inArchive, Z_MountHandle source);
    int ReadBody(Z_File& file);
    int ReadClip(Z_File& file, AnimationClip& clip);
    void DeriveRootMovement(AnimationClip& clip);
};

// Opens a model file for reading: whole into the caller's buffer when one is
// given and the file fits, otherwise whole into a block of its own. A file
// larger than kModelFileMaxBytes is refused. With inArchive set only the
// given archive (or, when empty, only the disk) is searched.
bool ModelOpenFile(Z_File& file, const Z_String& name, void* buffer, uint32_t capacity, bool inArchive,
                   Z_MountHandle source);

// Key times must be finite, within 0..1 and never decreasing.
bool ModelKeyTimesValid(const float* times, uint32_t count);
