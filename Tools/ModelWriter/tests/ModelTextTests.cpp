// The text description: the sample model in Data/models builds into files
// that every reader accepts, and bad descriptions are refused by line.
#include "Platform/PlatFile.h"
#include "Tools/ModelWriter/ModelText.h"
#include "models/AnimationData.h"
#include "models/MeshData.h"
#include "models/ModelAuxData.h"
#include "models/ModelDescriptor.h"

#include <cstring>
#include <gtest/gtest.h>
#include <map>

namespace {

// Reads the sample with EXPECT rather than ASSERT, because gtest's ASSERT macros return without a
// value and can't be used in a function that returns a string. A failed read is therefore
// recorded, and the caller still goes on with whatever text holds.
std::string Sample()
{
    std::string text;
    EXPECT_EQ(Plat_ReadHostFile(OT_MODEL_SOURCES "/sentry.txt", &text), PLAT_HOST_READ_OK);
    return text;
}

// Runs the two stages in order, text to project and project to files, and streams error so that a
// failure shows the parser's or builder's own message. The pairs are returned as a map keyed by
// file name, so two files with the same name would collapse into one entry.
std::map<std::string, std::vector<uint8_t>> Build(const std::string& text)
{
    ModelProject project;
    std::string error;
    EXPECT_TRUE(ParseModelText(text, project, error)) << error;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    EXPECT_TRUE(BuildModelFiles(project, files, error)) << error;
    return {files.begin(), files.end()};
}

// Fits readers whose LoadFromMemory takes just a pointer and a 32-bit size. The descriptor reader
// needs a third argument, so the tests call it directly.
template <class T>
int LoadInto(T& reader, const std::vector<uint8_t>& bytes)
{
    return reader.LoadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

TEST(ModelTextTest, SampleBuildsFilesEveryReaderAccepts)
{
    auto files = Build(Sample());
    // The count has to be checked before the lookups below, since operator[] on a map adds an
    // empty entry for a name it doesn't find. A misnamed file then reaches its reader as zero
    // bytes and fails the load check.
    ASSERT_EQ(files.size(), 5u);

    AnimationData a;
    ASSERT_EQ(LoadInto(a, files["sentry.ani"]), 1);
    // Counts are asserted, not just expected, before elements are indexed: with fewer than three
    // bones, bones[2] would read outside the array.
    ASSERT_EQ(a.boneCount, 3u);
    EXPECT_EQ(a.bones[2].flags, 4u);
    EXPECT_EQ(a.bones[2].parent, 1);
    EXPECT_EQ(a.bones[2].markerWord, 1u);
    ASSERT_EQ(a.clipCount, 3u);
    EXPECT_EQ(a.clips[1].name, "Walk");
    EXPECT_EQ(a.clips[1].rootDisplacement, Z_Vector(0, 1.5f, 0));
    EXPECT_EQ(a.clips[0].hasRootMovement, 0u);

    MeshData mesh;
    ASSERT_EQ(LoadInto(mesh, files["sentry.msh"]), 1);
    EXPECT_EQ(mesh.materialName, "sentry.mat");
    ModelAuxData aux;
    ASSERT_EQ(LoadInto(aux, files["sentry.aux"]), 1);
    EXPECT_EQ(aux.positionCount, mesh.counts[kMeshPositions]) << "a skin the mesh can use";
    EXPECT_EQ(aux.pivotCount, 3u);
    EXPECT_EQ(aux.pivots[2], Z_Vector(0.4f, 0, 1.6f));
    MeshData ruin;
    ASSERT_EQ(LoadInto(ruin, files["sentry_ruin.msh"]), 1);
    EXPECT_EQ(ruin.vertexCount, 24u);

    ModelDescriptor d;
    const std::vector<uint8_t>& mdl = files["sentry.mdl"];
    ASSERT_EQ(d.LoadFromMemory(mdl.data(), static_cast<uint32_t>(mdl.size()), 0), 1);
    EXPECT_EQ(d.GetVersion(), 302u);
    EXPECT_EQ(d.GetAnimationGroup(), 1u);
    EXPECT_EQ(*d.GetAnimationDataName(), "sentry.ani");
    ASSERT_EQ(d.GetVariantCount(), 2u);
    EXPECT_EQ(d.GetVariant(0)->GetAuxName(), "sentry.aux");
    EXPECT_FALSE(d.GetVariant(1)->HasAuxData());
    EXPECT_EQ(d.GetVariantMapValue(1), 1);
    ASSERT_EQ(d.GetStateCount(), 4u);
    EXPECT_TRUE(d.GetState(0)->Loops());
    EXPECT_EQ(d.GetState(3)->GetEntryCount(), 2u);
    EXPECT_EQ(d.GetState(3)->totalWeight, 4u);
    const AnimationEntry* attack = d.GetAnimationEntry(2, 0);
    // The entry is used through this pointer for the rest of the test, so a null has to end the
    // test here.
    ASSERT_NE(attack, nullptr);
    EXPECT_EQ(attack->GetSkeletonAnimation(), 2u);
    EXPECT_FALSE(attack->IsChildShown(0)) << "an empty children list";
    EXPECT_TRUE(attack->IsEffectShown(0)) << "no effects list: every effect";
    // The counterpart to the empty children list above: the entry in state 0 does show child 0, so
    // hiding is decided per entry and not for the whole model.
    EXPECT_TRUE(d.GetAnimationEntry(0, 0)->IsChildShown(0));
    ASSERT_EQ(attack->GetEventCount(), 1u);
    // GetEventIndex turns the entry's own event number into an index for the descriptor's event
    // lookups. The command bytes and the marker below are reached by the same two steps.
    const AnimationEvent* strike = d.GetEvent(attack->GetEventIndex(0));
    EXPECT_EQ(strike->GetTime(), 0.5f);
    // The command must be exactly 12 bytes before it is copied into three 32-bit words; a shorter
    // one would make the memcpy read past its end.
    ASSERT_EQ(strike->GetCommandSize(), 12u);
    uint32_t words[3];
    memcpy(words, d.GetEventCommand(attack->GetEventIndex(0)), 12);
    EXPECT_EQ(words[0], 7u);
    EXPECT_EQ(words[1], 1u);
    float f;
    // The third word holds the bits of a float, not an integer. Copying the bytes reinterprets
    // them without breaking the aliasing rules.
    memcpy(&f, &words[2], 4);
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(d.GetMarker(attack->GetMarkerIndex(0))->GetId(), 3u);

    ASSERT_EQ(d.GetChildCount(), 1u);
    EXPECT_EQ(d.GetChild(0)->GetBindingWord(ChildAttachment::kParentKind), 1u);
    EXPECT_EQ(d.GetChild(0)->GetBindingWord(ChildAttachment::kParentBone), 2u);
    EXPECT_TRUE(d.GetChild(0)->InVariant(0));
    // The child belongs to variant 0 only, so the two variant checks together show that membership
    // is stored per variant.
    EXPECT_FALSE(d.GetChild(0)->InVariant(1));
    EXPECT_TRUE(d.GetChild(0)->InGroup(1));
    ASSERT_EQ(d.GetEffectCount(), 1u);
    EXPECT_EQ(d.GetEffect(0)->GetBindingKind(), 1u);
    EXPECT_EQ(d.GetEffect(0)->GetBone(), 1u);

    const AttachmentPointTable& points = d.GetAttachmentPoints();
    ASSERT_EQ(points.GetGroupCount(), 7u);
    EXPECT_EQ(points.Get(3, 0).box.m_HalfExtents, Z_Vector(0.6f, 0.6f, 0));
    EXPECT_EQ(points.Get(4, 0).kind, 1u);
    EXPECT_EQ(points.Get(4, 0).bone, 2u);
    EXPECT_EQ(points.Get(4, 0).followRotation, 1u);
    EXPECT_EQ(points.Get(6, 0).box.m_HalfExtents, Z_Vector(0.3f, 0.3f, 0.3f));
    ASSERT_EQ(d.GetTextureSetCount(), 1u);
    EXPECT_EQ(*d.GetTextureSet(0)->GetName(1), "sentry_blue.tga");
}

// Covers the two older versions; 302 is what the unchanged sample already builds.
TEST(ModelTextTest, EveryDescriptorVersionBuilds)
{
    for (const char* version : {"300", "301"}) {
        std::string text = Sample();
        // Swaps the first "version 302", 11 characters, for the version under test. The sample
        // must contain exactly that text: if find returned npos, replace would throw
        // std::out_of_range.
        text.replace(text.find("version 302"), 11, std::string("version ") + version);
        auto files = Build(text);
        ModelDescriptor d;
        const std::vector<uint8_t>& mdl = files["sentry.mdl"];
        ASSERT_EQ(d.LoadFromMemory(mdl.data(), static_cast<uint32_t>(mdl.size()), 0), 1) << version;
        // The sample's one effect is absent from a 300 or 301 descriptor, while its child is kept.
        // Building for an older version leaves effects out instead of failing.
        EXPECT_EQ(d.GetEffectCount(), 0u);
        EXPECT_EQ(d.GetChildCount(), 1u);
    }
}

TEST(ModelTextTest, BadDescriptionsAreRefusedWithTheirLine)
{
    struct Case
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"bone A - 0 0 0", "line 1: bone: the description must begin with 'model'"},
        {"model m\nwobble", "line 2: wobble: unknown keyword"},
        {"model m version 299", "line 1: model: descriptor versions are 300, 301 and 302"},
        {"model m\nbone A - 0 0 0\nbone B C 0 0 1", "line 3: bone: parent 'C' must be declared before its child"},
        {"model m\nbone A - 0 0 x", "line 2: bone: 'x' is not a number"},
        {"model m\nbone A - 0 0 0\nkey A 0 pos 1 1 1", "line 3: key: keys belong to a clip"},
        {"model m\nbone A - 0 0 0\nclip C 1\nkey A 0.5 pos 0 0 0\nkey A 0.5 pos 0 0 1",
         "line 5: key: keys of a bone come in ascending time"},
        {"model m\nbone A - 0 0 0\nclip C 1\nkey A 0 rot 0 0 0 90", "line 4: key: a rotation axis must not be zero"},
        {"model m\nbox 0 0 0 1 1 1", "line 2: box: shapes belong to a mesh"},
        {"model m\nmesh a\nbox 0 0 0 1 1 1 bone Z", "line 3: box: no bone 'Z'"},
        {"model m\nentry", "line 2: entry: entries belong to a state"},
        {"model m\nstate S\nevent 0.5 1", "line 3: event: needs an entry before it"},
        {"model m\npoint 3 cone 0 0 0 1", "line 2: point: unknown point shape 'cone'"},
        {"model m\nchild c.mdl version 99", "line 2: child: child versions are 100 to 103"},
        {"model m\nmesh a\nbox 0 0 0 1 1 1 extra", "line 3: box: unexpected 'extra'"},
        {"# only a comment", "no 'model' line"},
    };
    for (const Case& c : cases) {
        // A fresh project for each case keeps anything stored before a refusal out of the next
        // parse.
        ModelProject p;
        std::string error;
        EXPECT_FALSE(ParseModelText(c.text, p, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    // Descriptions that parse but cannot form files.
    struct BuildCase
    {
        const char* text;
        const char* error;
    } builds[] = {
        {"model m\nbone A - 0 0 0", "a skeleton needs at least one clip"},
        {"model m\nmesh a", "mesh 'a' has no shape (or too many vertices)"},
        {"model m\nmesh a\nbox 0 0 0 1 1 1\nvariantmap 0 1", "the variant map names variant 1 of 1"},
    };
    for (const BuildCase& c : builds) {
        ModelProject p;
        std::string error;
        // Parsing must succeed first, or the refusal below would not show that the builder found
        // the problem.
        ASSERT_TRUE(ParseModelText(c.text, p, error)) << error;
        std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
        EXPECT_FALSE(BuildModelFiles(p, files, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
