/*
 * Loads a skeleton and its clips from a model file into flat arrays. The three load functions
 * clear the old content, open the bytes as an in-memory file and hand it to Read, which runs
 * ReadBody and clears everything again on a refusal or a failed allocation. ReadBody checks the
 * header counts against the bytes left, then fills bones and clips in file order. ReadClip appends
 * each track's keys to arrays shared by all clips, so tracks hold start indices, not pointers,
 * which would dangle as the arrays grow. Each clip's root movement is derived once its keys are
 * in.
 */
#include "models/AnimationData.h"

#include <new>

#include "models/Z_ModelBytes.h"
#include "models/Z_ModelFormats.h"

using namespace ModelFormat;

namespace {

// Reads count records onto the end of one of the file's key arrays (the
// caller has checked that the file holds them).
template <class T>
bool AppendKeys(Z_File& file, std::vector<T>& keys, uint32_t count)
{
    const size_t first = keys.size();
    // Tracks store their start as a 32-bit index. With the total capped here, a run of at least
    // one key starts at 0xFFFFFFFE at the latest, so a real start never equals kNone.
    if (first + count > 0xFFFFFFFFu)
        return false;
    keys.resize(first + count);
    return ModelReadRaw(file, keys.data() + first, static_cast<uint64_t>(count) * sizeof(T));
}

}  // namespace

bool ModelOpenFile(Z_File& file, const Z_String& name, void* buffer, uint32_t capacity, bool inArchive,
                   Z_MountHandle source)
{
    // A failed open into the caller's buffer is not final: control falls through to the path that
    // uses a block of its own.
    if (buffer && capacity > 0) {
        const bool inMemory =
            inArchive ? file.OpenMemoryIn(name, buffer, capacity, source) : file.OpenMemory(name, buffer, capacity);
        if (inMemory)
            return true;
    }
    // The readers take a file field by field: from memory, never from disk a
    // system call at a time. The size is checked before the block is made.
    Z_File probe;
    uint64_t size = 0;
    // The tests run left to right, so size is compared only after a successful open and a
    // successful size query.
    if (!(inArchive ? probe.OpenReadIn(name, source) : probe.OpenRead(name)) || !probe.GetSize64(size) ||
        size > kModelFileMaxBytes)
        return false;
    probe.Close();
    return inArchive ? file.OpenMemoryIn(name, nullptr, 0, source) : file.OpenMemory(name);
}

bool ModelKeyTimesValid(const float* times, uint32_t count)
{
    float previous = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        const float t = times[i];
        // Written as a negated range test so that NaN, which fails every comparison, is refused
        // too. Equal neighbours pass: 0, 0.5, 0.5, 1 is valid, while 0, 0.5, 0.4 is not.
        if (!(t >= 0.0f && t <= 1.0f) || t < previous)
            return false;
        previous = t;
    }
    return true;
}

int AnimationData::Load(const Z_String& name, void* buffer, uint32_t capacity)
{
    Z_File file;
    return Open(file, name, buffer, capacity, false, nullptr);
}

int AnimationData::LoadFromArchive(const Z_String& name, Z_MountHandle source, void* buffer, uint32_t capacity)
{
    Z_File file;
    return Open(file, name, buffer, capacity, true, source);
}

int AnimationData::LoadFromMemory(const void* data, uint32_t size)
{
    // Cleared before the open, so a block that cannot be opened leaves an empty object rather than
    // the previous skeleton.
    Free();
    Z_File file;
    if (!file.OpenBlock(data, size))
        return 0;
    return Read(file);
}

int AnimationData::Open(Z_File& file, const Z_String& name, void* buffer, uint32_t capacity, bool inArchive,
                        Z_MountHandle source)
{
    Free();
    if (!ModelOpenFile(file, name, buffer, capacity, inArchive, source))
        return 0;
    return Read(file);
}

void AnimationData::Free()
{
    version = boneCount = idCount = clipCount = rootBone = 0;
    ids = {};
    keyTimes = {};
    keyPositions = {};
    keyRotations = {};
    basePositions = {};
    baseVectors = {};
    orientations = {};
    bones = {};
    clips = {};
}

int AnimationData::Read(Z_File& file)
{
    Free();
    try {
        if (ReadBody(file))
            return 1;
    } catch (const std::bad_alloc&) {
    }
    // Needed because ReadBody fills the members in place: a failure in a late clip leaves bones,
    // keys and boneCount already set.
    Free();
    return 0;
}

int AnimationData::ReadBody(Z_File& file)
{
    uint32_t header[5];
    if (!ModelReadU32s(file, header, 5) || header[0] != kAnimationDataVersion || header[4] != kAnimationRootBone)
        return 0;
    const uint32_t n = header[1];
    const uint32_t m = header[2];
    const uint32_t a = header[3];
    // Every bone and clip needs bytes of its own; refuse counts the file cannot hold.
    const uint64_t perBone = kAnimationBoneArrayBytes + kAnimationBoneRecordMinBytes;
    // The bone count is widened before the multiplication, so a huge count from the file cannot
    // wrap to a small product and slip past the check below.
    const uint64_t perClip = kAnimationClipMinBytes + static_cast<uint64_t>(n) * kAnimationTrackHeaderBytes;
    if (a > kAnimationMaxClips || !ModelCountFits(file, m, 4) || !ModelCountFits(file, n, perBone) ||
        !ModelCountFits(file, a, perClip)) {
        return 0;
    }
    bool ok = ModelReadArray(file, ids, m) && ModelReadArray(file, basePositions, n) &&
              ModelReadArray(file, baseVectors, n) && ModelReadArray(file, orientations, n);
    if (ok) {
        bones.resize(n);
        for (uint32_t i = 0; ok && i < n; ++i) {
            AnimationBone& b = bones[i];
            ok = ModelReadString(file, b.name) && ModelReadU32(file, b.flags) && ModelReadI32(file, b.parent) &&
                 ModelReadU32(file, b.markerWord) && ModelReadU32(file, b.reserved);
            // Parents come before their children: poses are built in one pass.
            if (ok && (b.parent < -1 || b.parent >= static_cast<int32_t>(i)))
                ok = false;
        }
    }
    // The first check counted bytes that the ids, base data and bones have since used up, so the
    // clip count is tested again on what remains before the clips are allocated.
    if (ok && !ModelCountFits(file, a, perClip))
        ok = false;
    if (ok) {
        // Set ahead of the other counts because ReadClip sizes and walks its tracks by boneCount.
        boneCount = n;
        clips.resize(a);
        for (uint32_t c = 0; ok && c < a; ++c)
            ok = ReadClip(file, clips[c]) != 0;
    }
    if (!ok)
        return 0;
    // The remaining counts are set only after every clip has been read, so GetClip gives null
    // until then.
    version = header[0];
    boneCount = n;
    idCount = m;
    clipCount = a;
    rootBone = header[4];
    return 1;
}

int AnimationData::ReadClip(Z_File& file, AnimationClip& clip)
{
    if (!ModelReadString(file, clip.name) || !ModelReadF32(file, clip.duration))
        return 0;
    // Repeated for each clip because earlier clips have consumed bytes; it bounds the allocation
    // of the tracks.
    if (!ModelCountFits(file, boneCount, kAnimationTrackHeaderBytes))
        return 0;
    clip.tracks.resize(boneCount);
    for (uint32_t b = 0; b < boneCount; ++b) {
        AnimationTrack& t = clip.tracks[b];
        uint32_t words[3];
        if (!ModelReadU32s(file, words, 3))
            return 0;
        t.keyCount = words[0];
        // An empty track ends at its header, whatever its two flags say. Its position and rotation
        // starts stay kNone.
        if (t.keyCount == 0)
            continue;
        const uint64_t perKey = 4ull + (words[1] ? kVectorBytes : 0) + (words[2] ? kQuaternionBytes : 0);
        if (!ModelCountFits(file, t.keyCount, perKey))
            return 0;
        // The start is taken before the append: if keyTimes holds 40 values and this track has 10
        // keys, it starts at 40 and the next non-empty track at 50.
        t.firstTime = static_cast<uint32_t>(keyTimes.size());
        // KeyTimes is called after the append, since growing the array may move it and leave an
        // earlier pointer dangling.
        if (!AppendKeys(file, keyTimes, t.keyCount) || !ModelKeyTimesValid(KeyTimes(t), t.keyCount))
            return 0;
        if (words[1]) {
            t.firstPosition = static_cast<uint32_t>(keyPositions.size());
            if (!AppendKeys(file, keyPositions, t.keyCount))
                return 0;
        }
        if (words[2]) {
            t.firstRotation = static_cast<uint32_t>(keyRotations.size());
            if (!AppendKeys(file, keyRotations, t.keyCount))
                return 0;
        }
    }
    DeriveRootMovement(clip);
    return 1;
}

// Compares only the first and last root keys, so a root that moves away and returns to its start
// counts as not moving. The references into the key arrays hold because nothing is appended here.
void AnimationData::DeriveRootMovement(AnimationClip& clip)
{
    // These defaults stand for a clip without bones, without root keys or with equal end keys.
    clip.hasRootMovement = 0;
    clip.hasRootRotation = 0;
    clip.rootDisplacement.Set(0.0f, 0.0f, 0.0f);
    clip.rootRotationDelta.SetIdentity();
    if (!clip.tracks.empty()) {
        const AnimationTrack& root = clip.tracks[kAnimationRootBone];
        if (root.HasPositions()) {
            const Z_Vector& first = Positions(root)[0];
            const Z_Vector& last = Positions(root)[root.keyCount - 1];
            if (first != last) {
                clip.hasRootMovement = 1;
                // A root going from x 2 to x 7 gives a displacement of 5 on x, wherever the clip
                // starts.
                clip.rootDisplacement = last - first;
            }
        }
        if (root.HasRotations()) {
            const Z_Quaternion& first = Rotations(root)[0];
            const Z_Quaternion& last = Rotations(root)[root.keyCount - 1];
            if (first != last) {
                clip.hasRootRotation = 1;
                Z_Quaternion inverse(first);
                // The conjugate equals the inverse only for a unit quaternion, so this relies on
                // rotation keys of unit length.
                inverse.Conjugate();
                Z_Quaternion delta(last);
                delta.Multiply(inverse);
                clip.rootRotationDelta = delta;
            }
        }
    }
    // Done for a still root as well, from the zero displacement and identity turn, so both
    // matrices are set for every clip.
    clip.clipMotion.SetIdentity();
    clip.clipMotion.Set(clip.rootRotationDelta, clip.rootDisplacement);
    clip.clipMotionInverse = clip.clipMotion;
    clip.clipMotionInverse.Invert();
}

int32_t AnimationData::FindBone(const Z_String& name) const
{
    for (uint32_t i = 0; i < boneCount; ++i) {
        if (bones[i].name == name)
            return static_cast<int32_t>(i);
    }
    return -1;
}

uint32_t AnimationData::GetRootMovementAxes(uint32_t clip, bool& x, bool& y, bool& z) const
{
    // Cleared before the range test, so the caller's flags are defined even when the clip does not
    // exist.
    x = y = z = false;
    if (clip >= clipCount)
        return 0;
    const Z_Vector& d = clips[clip].rootDisplacement;
    x = d.x != 0.0f;
    y = d.y != 0.0f;
    z = d.z != 0.0f;
    return clips[clip].hasRootMovement;
}
