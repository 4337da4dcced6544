// Crafted model files as a hostile modder would make them: each reader
// refuses them or reads them within a small multiple of their size, quickly,
// and never aborts.
#include "Tools/ModelWriter/ModelFiles.h"
#include "models/AnimationData.h"
#include "models/MeshData.h"
#include "models/ModelAuxData.h"
#include "models/ModelDescriptor.h"
#include "models/Z_ModelBytes.h"
#include "models/Z_ModelFormats.h"
#include "z_standard/tests/support/MemoryLimit.h"
#include "z_standard/tests/support/ScratchFolderTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

using namespace ModelFormat;

namespace {

constexpr uint64_t kBudget = 128ull << 20;
constexpr unsigned kSeconds = 2;

// An animation file of `bones` bones and `clips` clips whose tracks have no
// keys: 12 bytes of file per track.
std::vector<uint8_t> EmptyTracks(uint32_t bones, uint32_t clips)
{
    ModelByteWriter w;
    for (uint32_t v : {kAnimationDataVersion, bones, 0u, clips, kAnimationRootBone})
        w.U32(v);
    for (uint32_t b = 0; b < bones; ++b)
        w.Vector(Z_Vector());
    for (uint32_t b = 0; b < bones; ++b)
        w.Vector(Z_Vector());
    for (uint32_t b = 0; b < bones; ++b)
        w.Quaternion(Z_Quaternion());
    for (uint32_t b = 0; b < bones; ++b) {
        w.String("");
        for (uint32_t v : {0u, b - 1, 0u, 0u})
            w.U32(v);
    }
    for (uint32_t c = 0; c < clips; ++c) {
        w.String("");
        w.F32(1.0f);
        for (uint32_t b = 0; b < bones; ++b)
            for (int i = 0; i < 3; ++i)
                w.U32(0);
    }
    return w.bytes;
}

// A one-triangle mesh with one animation of `frames` key frames that animate
// nothing: 4 bytes of file per frame.
std::vector<uint8_t> KeyOnlyMesh(uint32_t frames)
{
    ModelByteWriter w;
    w.U32(kMeshVersion);
    w.String("");
    w.String("");
    for (uint32_t v : {1u, 1u, 3u})  // animations, triangles, vertices
        w.U32(v);
    for (int i = 0; i < 8; ++i)  // no tables, nothing animated
        w.U32(0);
    for (uint16_t v : {0, 1, 2})
        w.U16(v);
    w.String("");
    w.U32(frames);
    w.U32(0);
    w.F32(1.0f);
    w.bytes.resize(w.bytes.size() + 4ull * frames, 0);  // key times 0
    return w.bytes;
}

int LoadAnimation(const std::vector<uint8_t>& b)
{
    AnimationData d;
    return d.LoadFromMemory(b.data(), static_cast<uint32_t>(b.size()));
}

int LoadMesh(const std::vector<uint8_t>& b)
{
    MeshData d;
    return d.LoadFromMemory(b.data(), static_cast<uint32_t>(b.size()));
}

// Runs a load in a child limited to `extra` more bytes and kSeconds of
// processor time; its result is the loader's (0 or 1), anything else a crash
// or a limit reached.
int Bounded(uint64_t extra, const std::function<int()>& load)
{
    return ot_test::RunWithMemoryLimit(extra, kSeconds, load);
}

TEST(HostileModelTest, CraftedFilesAreRefusedOrReadWithinTheBudget)
{
    OT_SKIP_WITHOUT_ADDRESS_LIMIT();
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        std::function<int(const std::vector<uint8_t>&)> load;
        int expected;
    };
    const Case cases[] = {
        // 40 MB of nine-byte clips: more clips than a file may hold.
        {"empty clips", EmptyTracks(0, 4'400'000), LoadAnimation, 0},
        {"most clips", EmptyTracks(1, kAnimationMaxClips), LoadAnimation, 1},
        {"one clip too many", EmptyTracks(1, kAnimationMaxClips + 1), LoadAnimation, 0},
        // 45 MB of four-byte keys is read as 45 MB of key times.
        {"mesh keys", KeyOnlyMesh(11'000'000), LoadMesh, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Bounded(kBudget, [&] { return c.load(c.bytes); }), c.expected) << c.what;
}

TEST(HostileModelTest, EmptyTracksAndKeysCostAtMostFourTimesTheirBytes)
{
    OT_SKIP_WITHOUT_ADDRESS_LIMIT();
    // About 5 MB each: 400 bones x 1,024 clips of empty tracks, and 1.25
    // million key frames.
    const std::vector<uint8_t> tracks = EmptyTracks(400, kAnimationMaxClips);
    const std::vector<uint8_t> keys = KeyOnlyMesh(1'250'000);
    const uint64_t slack = 4ull << 20;
    EXPECT_EQ(Bounded(4 * tracks.size() + slack, [&] { return LoadAnimation(tracks); }), 1);
    EXPECT_EQ(Bounded(4 * keys.size() + slack, [&] { return LoadMesh(keys); }), 1);
}

TEST(HostileModelTest, AnimationTracksKeepTheirOwnKeys)
{
    // Key values live in arrays shared by every track of the file: each track
    // must still see its own.
    AnimDataDesc d;
    d.bones.resize(2);
    d.bones[1].parent = 0;
    d.clips.resize(2);
    for (uint32_t c = 0; c < 2; ++c) {
        d.clips[c].tracks.resize(2);
        for (uint32_t b = 0; b < 2; ++b) {
            AnimTrackDesc& t = d.clips[c].tracks[b];
            t.times = {0.0f, 1.0f};
            t.positions = {Z_Vector(float(c), float(b), 0), Z_Vector(float(c), float(b), 1)};
            if (b == 1)
                t.rotations = {Z_Quaternion(), Z_Quaternion()};
        }
    }
    d.clips[1].tracks[0].positions.clear();
    const std::vector<uint8_t> bytes = WriteAnimationData(d);
    AnimationData a;
    ASSERT_EQ(a.LoadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())), 1);
    EXPECT_TRUE(a.clips[0].hasRootMovement);
    EXPECT_FALSE(a.clips[1].tracks[0].HasPositions());
    EXPECT_FALSE(a.clips[0].tracks[0].HasRotations());
    ASSERT_TRUE(a.clips[1].tracks[1].HasRotations());
    EXPECT_EQ(a.Positions(a.clips[1].tracks[1])[1], Z_Vector(1, 1, 1));
    EXPECT_EQ(a.Positions(a.clips[0].tracks[1])[0], Z_Vector(0, 1, 0));
    EXPECT_EQ(a.KeyTimes(a.clips[1].tracks[1])[1], 1.0f);
}

// Minimal valid files of each kind.
std::vector<uint8_t> SmallFile(int kind)
{
    ModelByteWriter w;
    switch (kind) {
    case 0:
        for (uint32_t v : {kAnimationDataVersion, 0u, 0u, 0u, kAnimationRootBone})
            w.U32(v);
        return w.bytes;
    case 1:
        return KeyOnlyMesh(1);
    case 2:
        for (uint32_t v : {kAuxVersion, 0u, 0u, 0u})
            w.U32(v);
        return w.bytes;
    default:
        return WriteDescriptor(DescriptorDesc{});
    }
}

int LoadFile(int kind, const Z_String& name)
{
    switch (kind) {
    case 0: {
        AnimationData d;
        return d.Load(name);
    }
    case 1: {
        MeshData d;
        return d.Load(name);
    }
    case 2: {
        ModelAuxData d;
        return d.Load(name);
    }
    default: {
        ModelDescriptor d;
        return d.Load(name, nullptr, 0, 1);
    }
    }
}

class HostileModelFileTest : public ScratchFolderTest
{
protected:
    HostileModelFileTest() : ScratchFolderTest("models_hostile") {}
};

TEST_F(HostileModelFileTest, FilesAboveTheCapAreRefusedBeforeTheyAreRead)
{
    // A valid file padded (sparsely) to the cap reads; one byte more is
    // refused at once, without reading 16 MB a field at a time.
    for (int kind = 0; kind < 4; ++kind) {
        Put("m.bin", SmallFile(kind));
        std::filesystem::resize_file(m_Root + "/m.bin", kModelFileMaxBytes);
        EXPECT_EQ(LoadFile(kind, "m.bin"), 1) << kind;
        std::filesystem::resize_file(m_Root + "/m.bin", kModelFileMaxBytes + 1ull);
        EXPECT_EQ(LoadFile(kind, "m.bin"), 0) << kind;
    }
}

TEST(HostileModelTest, DescriptorEntriesOfTheSmallestSizeAreRead)
{
    // Six words, two empty lists and four absent sets: 48 bytes an entry.
    DescriptorDesc d;
    d.states.resize(1);
    d.states[0].entries.resize(40);
    const std::vector<uint8_t> bytes = WriteDescriptor(d);
    ModelDescriptor m;
    ASSERT_EQ(m.LoadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), 1), 1);
    EXPECT_EQ(m.GetState(0)->GetEntryCount(), 40u);
}

TEST(HostileModelTest, DescriptorBitSetsMustCountTheirBits)
{
    DescriptorDesc d;
    d.states.resize(1);
    d.states[0].entries.resize(1);
    d.states[0].entries[0].children = BitSetDesc{true, 40, {3, 35}};
    std::vector<uint8_t> bytes = WriteDescriptor(d);
    ModelDescriptor m;
    ASSERT_EQ(m.LoadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), 1), 1);
    EXPECT_TRUE(m.GetAnimationEntry(0, 0)->IsChildShown(35));
    // The set as stored: presence, set count 2, bit count 40, two words.
    ModelByteWriter set;
    set.OptionalBits(true, 40, {3, 35});
    const auto at = std::search(bytes.begin(), bytes.end(), set.bytes.begin(), set.bytes.end());
    ASSERT_NE(at, bytes.end());
    for (uint8_t count : {1, 3}) {
        at[4] = count;
        EXPECT_EQ(m.LoadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), 1), 0) << int(count);
    }
}

}  // namespace
