// Every truncation of a small file of each kind is refused: each prefix is
// loaded from a block of exactly its size, so a read past the end shows in
// the sanitizer build.
#include "Platform/PlatFile.h"
#include "Tools/ModelWriter/ModelFiles.h"
#include "Tools/ModelWriter/ModelText.h"
#include "models/AnimationData.h"
#include "models/MeshData.h"
#include "models/ModelAuxData.h"
#include "models/ModelDescriptor.h"
#include "models/Z_ModelBytes.h"
#include "models/Z_ModelFormats.h"

#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

// Builds the sample for the given descriptor version by rewriting its version text before parsing.
// Passing "302" puts the same text back. The result is keyed by file name.
std::map<std::string, std::vector<uint8_t>> SampleFiles(const char* version)
{
    std::string text;
    EXPECT_EQ(Plat_ReadHostFile(OT_MODEL_SOURCES "/sentry.txt", &text), PLAT_HOST_READ_OK);
    text.replace(text.find("version 302"), 11, std::string("version ") + version);
    ModelProject project;
    std::string error;
    EXPECT_TRUE(ParseModelText(text, project, error)) << error;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    EXPECT_TRUE(BuildModelFiles(project, files, error)) << error;
    return {files.begin(), files.end()};
}

// A two-frame mesh that animates and interpolates every component.
std::vector<uint8_t> AnimatedMesh()
{
    MeshDesc d;
    d.name = "wave";
    d.vertexCount = 3;
    d.positions = {Z_Vector(0, 0, 0), Z_Vector(1, 0, 0), Z_Vector(0, 1, 0)};
    // A single normal serves all three vertices through normalIndex {0, 0, 0}, and the color is
    // shared the same way. Vertices 1 and 2 share texture coordinate 1.
    d.normals = {Z_Vector(0, 0, 1)};
    d.colors = {Z_Color(1.0f, 1.0f, 1.0f)};
    d.texCoords = {Z_Vector2(0, 0), Z_Vector2(1, 0)};
    // One element of each component is animated, so two of the three positions stay fixed.
    d.animatedPositionCount = 1;
    d.animatedNormalCount = 1;
    d.animatedColorCount = 1;
    d.animatedTexCoordCount = 1;
    d.indices = {0, 1, 2};
    d.positionIndex = {0, 1, 2};
    d.normalIndex = {0, 0, 0};
    d.colorIndex = {0, 0, 0};
    d.texCoordIndex = {0, 1, 1};
    MeshAnimDesc a;
    a.name = "Wave";
    a.flags = 0x000F0F0Fu;
    a.keyTimes = {0.0f, 1.0f};
    // One frame for each key time, left with default contents: the test asks whether the bytes
    // load, not what shape they give.
    a.frames.resize(2);
    d.animations = {a};
    return WriteMesh(d);
}

// Load is called with a pointer and a size and must return 1 for the whole file and 0 for each
// shorter one. A file of n bytes costs n + 1 loads, and the copying grows with the square of n:
// 1000 bytes means 1001 loads and 499,500 prefix bytes. Keep the fixtures small.
template <class Load>
void ExpectEveryPrefixRefused(const std::vector<uint8_t>& bytes, Load load, const char* what)
{
    // A name missing from the map arrives here as an empty vector, for which the prefix loop would
    // run zero times and prove nothing.
    ASSERT_FALSE(bytes.empty());
    {
        std::unique_ptr<uint8_t[]> whole(new uint8_t[bytes.size()]);
        memcpy(whole.get(), bytes.data(), bytes.size());
        // The complete file has to load first; if it didn't, refusing its prefixes would say
        // nothing about truncation.
        ASSERT_EQ(load(whole.get(), static_cast<uint32_t>(bytes.size())), 1) << what << " whole";
    }
    for (size_t n = 0; n < bytes.size(); ++n) {
        // Each prefix gets its own block, because inside the original vector it would be followed
        // by the rest of the valid bytes. Length 0 still allocates one byte, while the reader is
        // told the size is 0.
        std::unique_ptr<uint8_t[]> prefix(new uint8_t[n ? n : 1]);
        memcpy(prefix.get(), bytes.data(), n);
        // Stops at the first prefix that is accepted, and the message gives its length.
        ASSERT_EQ(load(prefix.get(), static_cast<uint32_t>(n)), 0) << what << " cut to " << n << " bytes";
    }
}

TEST(ModelTruncationTest, EveryPrefixOfEveryFileKindIsRefused)
{
    auto files = SampleFiles("302");
    ExpectEveryPrefixRefused(
        files["sentry.ani"],
        [](const uint8_t* p, uint32_t n) {
            // The reader is created inside the lambda, so each load starts from an empty object
            // and no state is left from the prefix before.
            AnimationData a;
            return a.LoadFromMemory(p, n);
        },
        "animation data");
    for (const char* name : {"sentry_ruin.msh", "sentry.msh"}) {
        ExpectEveryPrefixRefused(
            files[name],
            [](const uint8_t* p, uint32_t n) {
                MeshData m;
                return m.LoadFromMemory(p, n);
            },
            name);
    }
    ExpectEveryPrefixRefused(
        AnimatedMesh(),
        [](const uint8_t* p, uint32_t n) {
            MeshData m;
            return m.LoadFromMemory(p, n);
        },
        "animated mesh");
    ExpectEveryPrefixRefused(
        files["sentry.aux"],
        [](const uint8_t* p, uint32_t n) {
            ModelAuxData a;
            return a.LoadFromMemory(p, n);
        },
        "aux");
    for (const char* version : {"300", "301", "302"}) {
        auto set = SampleFiles(version);
        // A cut descriptor must be refused with either value of the third load argument, in each
        // of the three versions.
        for (uint32_t optional : {0u, 1u}) {
            ExpectEveryPrefixRefused(
                set["sentry.mdl"],
                [optional](const uint8_t* p, uint32_t n) {
                    ModelDescriptor d;
                    return d.LoadFromMemory(p, n, optional);
                },
                version);
        }
    }
}

TEST(ModelTruncationTest, CountsBeyondTheFileAreRefusedBeforeAllocating)
{
    // Headers that promise far more than the file holds.
    ModelByteWriter ani;
    // Five words make a file of 20 bytes, yet the second one is 268,435,456. Multiplied by 16 in
    // 32 bits, that value wraps to 0, so a size check done that way would let it through.
    for (uint32_t w : {101u, 0x10000000u, 0u, 0u, 0u})
        ani.U32(w);
    AnimationData a;
    EXPECT_EQ(a.LoadFromMemory(ani.bytes.data(), static_cast<uint32_t>(ani.bytes.size())), 0);

    ModelByteWriter aux;
    for (uint32_t w : {1u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu})
        aux.U32(w);
    ModelAuxData x;
    EXPECT_EQ(x.LoadFromMemory(aux.bytes.data(), static_cast<uint32_t>(aux.bytes.size())), 0);

    ModelByteWriter mesh;
    mesh.U32(1);
    // The two strings come before the counts, so the reader has to get through them to reach the
    // oversized values.
    mesh.String("m");
    mesh.String("m.mat");
    for (uint32_t w : {1u, 0x20000000u, 3u, 0xFFFFFFFFu, 0u, 0u, 0u, 0u, 0u, 0u, 0u})
        mesh.U32(w);
    MeshData m;
    EXPECT_EQ(m.LoadFromMemory(mesh.bytes.data(), static_cast<uint32_t>(mesh.bytes.size())), 0);

    // A vertex count beyond what 16-bit indices can reach.
    MeshDesc big;
    // One vertex above the limit. The three indices all name vertex 0, so none of them is out of
    // range itself.
    big.vertexCount = ModelFormat::kMeshMaxVertices + 1;
    big.indices = {0, 0, 0};
    big.animations.resize(1);
    big.animations[0].keyTimes = {0.0f};
    const std::vector<uint8_t> bytes = WriteMesh(big);
    EXPECT_EQ(m.LoadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
}

}  // namespace
