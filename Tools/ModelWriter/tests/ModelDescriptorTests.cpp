// Model descriptor files and their records, with fixtures from the writer.
#include "Tools/ModelWriter/ModelFiles.h"
#include "models/ModelDescriptor.h"
#include "models/Z_ModelBytes.h"
#include "z_standard/tests/support/ScratchFolderTest.h"

#include <gtest/gtest.h>

namespace {

// Builds a set that is marked as present; the vector lists the numbers of the bits to set, not
// their words. A default BitSetDesc stands for an absent set.
BitSetDesc Bits(uint32_t count, std::vector<uint32_t> set)
{
    BitSetDesc b;
    b.present = true;
    b.bitCount = count;
    b.bits = std::move(set);
    return b;
}

// All ones in the bone field means that no bone is attached. Only the x of the centre varies, so
// tests can tell points apart by it.
PointDesc Point(float cx, uint32_t kind = 0xFFFFFFFFu, uint32_t bone = 0xFFFFFFFFu, uint32_t follow = 0)
{
    PointDesc p;
    p.kind = kind;
    p.bone = bone;
    p.follow = follow;
    p.centre = Z_Vector(cx, 0, 0);
    p.halfExtents = Z_Vector(1, 2, 3);
    return p;
}

// A descriptor that uses every record kind and every record version.
DescriptorDesc FullDesc(uint32_t version)
{
    DescriptorDesc d;
    d.version = version;
    d.animationGroup = 4;
    d.name = "Keep";
    d.animationData = {"keep.ani", "unused.ani"};
    // The second variant has an empty auxiliary name, which must read back as having no skin data.
    d.variants = {{"keep.msh", "keep.aux"}, {"ruin.msh", ""}};
    d.variantMap = {0, -1, 1};
    d.childGroupCount = 3;

    StateDesc idle;
    idle.flags = 1;
    EntryDesc e0;
    e0.skeletonClip = 2;
    e0.meshAnimation = 0;
    e0.weight = 3;
    // These index the two events built below, so 1 is the highest legal value.
    e0.events = {0, 1};
    // Only one marker exists, yet the load accepts index 5 and returns it unchanged. Marker
    // indices are not checked against the list as event indices are.
    e0.markers = {0, 5};
    // Bit 33 lies beyond the first 32 bits, so a reader that handles only one word of the set
    // would lose it.
    e0.children = Bits(40, {1, 33});
    e0.effects = Bits(8, {0});
    e0.reservedSet2 = Bits(1, {0});
    EntryDesc e1;
    e1.weight = 1;
    idle.entries = {e0, e1};
    idle.flags = 3;
    // A state without entries is legal; asking for its entry 0 must give null.
    StateDesc empty;
    d.states = {idle, empty};

    // All four versions get the same values. What differs after loading is then due to the record
    // version alone, which decides the fields that are stored.
    for (uint32_t v = 100; v <= 103; ++v) {
        ChildDesc c;
        c.version = v;
        c.model = "rider" + std::to_string(v) + ".mdl";
        c.binding[1] = 1;
        c.binding[2] = 7;
        c.binding[6] = 2;
        c.independent = 1;
        c.randomStream = 1;
        c.variants = Bits(4, {2});
        c.groups = Bits(4, {1});
        c.groupValues = {9, 10};
        d.children.push_back(c);
    }
    EffectDesc fx;
    fx.file = "torch.psy";
    fx.kind = 1;
    fx.bone = 3;
    fx.variants = Bits(2, {0});
    fx.values = {5};
    EffectDesc dark;
    dark.file = "smoke.psy";
    d.effects = {fx, dark};

    // Groups other than 3 and 6 stay empty but still count, so the table has seven groups.
    d.pointGroups.resize(7);
    d.pointGroups[3] = {Point(1), Point(2)};
    // Centre x 3, kind 1, bone 0, with the follow flag set; the placement test uses this point.
    d.pointGroups[6] = {Point(3, 1, 0, 1)};

    MarkerDesc m;
    m.name = "Strike";
    m.id = 12;
    m.time = 0.4f;
    d.markers = {m};
    EventDesc old;
    old.version = 100;
    old.time = 0.25f;
    old.command = MakeCommandRecord(17, {1, 2});
    EventDesc now;
    now.time = 0.75f;
    // The default is 1, so a 0 that reads back proves that the field came from the file.
    now.reportFlag = 0;
    now.command = MakeCommandRecord(3, {});
    d.events = {old, now};

    TextureSetDesc t;
    t.ids = {1, 2};
    t.names = {"clan_a.tga", "clan_b.tga"};
    d.textureSets = {t};
    return d;
}

// With optional left at 0 the string table and the id list are skipped.
int LoadBytes(ModelDescriptor& m, const std::vector<uint8_t>& bytes, uint32_t optional = 0)
{
    return m.LoadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), optional);
}

TEST(ModelDescriptorTest, RoundTripOfEveryVersionKeepsEveryRecord)
{
    for (uint32_t version : {300u, 301u, 302u}) {
        // Adds the version to every failure message from this pass.
        SCOPED_TRACE(version);
        ModelDescriptor m;
        ASSERT_EQ(LoadBytes(m, WriteDescriptor(FullDesc(version))), 1);
        EXPECT_EQ(m.GetVersion(), version);
        EXPECT_EQ(m.GetAnimationGroup(), 4u);
        EXPECT_EQ(m.GetName(), "Keep");
        EXPECT_EQ(*m.GetAnimationDataName(), "keep.ani");
        ASSERT_EQ(m.GetVariantCount(), 2u);
        EXPECT_TRUE(m.GetVariant(0)->HasAuxData());
        EXPECT_FALSE(m.GetVariant(1)->HasAuxData());
        EXPECT_EQ(m.GetVariantMapValue(1), -1);
        EXPECT_EQ(m.GetVariantMapValue(2), 1);
        // The child group count is available from version 301 on; 300 reads as 0 although the
        // description sets 3.
        EXPECT_EQ(m.GetChildGroupCount(), version == 300 ? 0u : 3u);

        const AnimationEntry* e = m.GetAnimationEntry(0, 0);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->GetSkeletonAnimation(), 2u);
        EXPECT_EQ(e->GetWeight(), 3u);
        EXPECT_EQ(e->GetMarkerIndex(1), 5u);
        EXPECT_TRUE(e->IsChildShown(33));
        EXPECT_FALSE(e->IsChildShown(2));
        EXPECT_TRUE(e->reservedSet2.IsSet(0));
        // The entries weigh 3 and 1, and the state keeps their sum.
        EXPECT_EQ(m.GetState(0)->totalWeight, 4u);
        // Presence word 0: no child is shown by that entry.
        EXPECT_FALSE(m.GetAnimationEntry(0, 1)->IsChildShown(0));
        EXPECT_EQ(m.GetAnimationEntry(1, 0), nullptr);

        ASSERT_EQ(m.GetChildCount(), 4u);
        const ChildAttachment* c100 = m.GetChild(0);
        EXPECT_EQ(c100->version, 100u);
        // Each child version adds something: 100 has variants but no groups, 101 adds groups and
        // their values, 102 the independent flag and 103 the random stream. A field absent from a
        // version reads as 0 or empty.
        EXPECT_FALSE(c100->InGroup(1));
        EXPECT_TRUE(c100->groupValues.empty());
        EXPECT_TRUE(c100->InVariant(2));
        // This is the value that FullDesc puts in binding[6].
        EXPECT_EQ(c100->GetInitialState(), 2u);
        const ChildAttachment* c101 = m.GetChild(1);
        EXPECT_TRUE(c101->InGroup(1));
        EXPECT_EQ(c101->groupValues, (std::vector<uint32_t>{9, 10}));
        EXPECT_EQ(c101->IsIndependent(), 0u);
        EXPECT_EQ(c101->GetRandomStream(), 0u);
        EXPECT_EQ(m.GetChild(2)->IsIndependent(), 1u);
        EXPECT_EQ(m.GetChild(2)->GetRandomStream(), 0u);
        EXPECT_EQ(m.GetChild(3)->GetRandomStream(), 1u);
        // A copied child must bring its name and its bit sets along, since both are used through
        // the copy.
        ChildAttachment copy(*m.GetChild(3));
        EXPECT_EQ(copy.GetModelName(), "rider103.mdl");
        EXPECT_TRUE(copy.InVariant(2));

        // Only version 302 carries effect records.
        ASSERT_EQ(m.GetEffectCount(), version == 302 ? 2u : 0u);
        if (version == 302) {
            EXPECT_EQ(m.GetEffect(0)->GetFileName(), "torch.psy");
            EXPECT_EQ(m.GetEffect(0)->GetBone(), 3u);
            EXPECT_TRUE(m.GetEffect(0)->InVariant(0));
            EXPECT_FALSE(m.GetEffect(1)->InVariant(0)) << "no variant set: never shown";
            EXPECT_EQ(m.GetEffectTemplate(0), 0u) << "no particle loader installed";
        }

        const AttachmentPointTable& t = m.GetAttachmentPoints();
        EXPECT_EQ(t.GetGroupCount(), 7u);
        EXPECT_EQ(t.GetCount(3), 2u);
        EXPECT_EQ(t.Get(3, 1).box.m_Centre, Z_Vector(2, 0, 0));
        EXPECT_EQ(t.Get(6, 0).followRotation, 1u);

        ASSERT_EQ(m.GetMarkerCount(), 1u);
        EXPECT_EQ(m.GetMarker(0)->GetId(), 12u);
        EXPECT_EQ(m.GetMarker(0)->GetName(), "Strike");
        ASSERT_EQ(m.GetEventCount(), 2u);
        EXPECT_EQ(m.GetEvent(0)->version, 100u);
        EXPECT_EQ(m.GetEvent(0)->GetReportFlag(), 1u) << "version 100 keeps the default";
        EXPECT_EQ(m.GetEvent(1)->GetReportFlag(), 0u);
        // Three words: the command number 17 and its two arguments.
        EXPECT_EQ(m.GetEvent(0)->GetCommandSize(), 12u);
        uint32_t command = 0;
        // Copied out with memcpy because the command is handed over as bytes, which promise no
        // alignment for a 32-bit read.
        memcpy(&command, m.GetEventCommand(1), 4);
        EXPECT_EQ(command, 3u);
        // Offset 8 skips the command number and the first argument, so the word read is the second
        // argument, 2.
        memcpy(&command, m.GetEventCommand(0) + 8, 4);
        EXPECT_EQ(command, 2u);

        ASSERT_EQ(m.GetTextureSetCount(), 1u);
        EXPECT_EQ(*m.GetTextureSet(0)->GetName(1), "clan_b.tga");
        EXPECT_EQ(m.GetTextureSet(0)->GetId(0), 1u);
    }
}

TEST(ModelDescriptorTest, EffectCountOfOlderVersionsIsIgnored)
{
    for (uint32_t version : {300u, 301u}) {
        DescriptorDesc d = FullDesc(version);
        d.forceEffectCount = true;
        d.effectCountWord = 5;
        ModelDescriptor m;
        ASSERT_EQ(LoadBytes(m, WriteDescriptor(d)), 1) << version;
        EXPECT_EQ(m.GetEffectCount(), 0u);
        // The raw header word remains readable as 5, while the list count is forced to 0 for these
        // versions.
        EXPECT_EQ(m.GetHeaderWord(ModelDescriptor::kEffectCount), 5u);
    }
}

TEST(ModelDescriptorTest, CommandBlockIsReadOnlyWithEvents)
{
    DescriptorDesc d = FullDesc(302);
    d.forceCommandSize = true;
    d.commandSizeWord = 0;
    ModelDescriptor m;
    EXPECT_EQ(LoadBytes(m, WriteDescriptor(d)), 0) << "events without a command block";
    // The refusal also discards the states, so nothing half loaded stays visible.
    EXPECT_EQ(m.GetStateCount(), 0u);

    DescriptorDesc quiet = FullDesc(302);
    quiet.events.clear();
    // The entries' event numbers must go as well, or the load would fail for dangling references
    // instead of testing the size word.
    for (auto& s : quiet.states)
        for (auto& e : s.entries)
            e.events.clear();
    quiet.forceCommandSize = true;
    quiet.commandSizeWord = 999;
    ASSERT_EQ(LoadBytes(m, WriteDescriptor(quiet)), 1) << "no events: no block, whatever the size word";
    EXPECT_TRUE(m.GetCommandBlock().empty());
    // The texture set still reads back, so the reader did not consume 999 bytes for a block that
    // is not there.
    EXPECT_EQ(m.GetTextureSetCount(), 1u);
}

TEST(ModelDescriptorTest, OptionalTablesAreSkippedOrParsed)
{
    ModelByteWriter table;
    table.U32(2);
    table.U32(12);
    // Two strings of one 16-bit character, each ended by a zero.
    table.U16('a');
    table.U16(0);
    table.U16('b');
    table.U16(0);
    DescriptorDesc d = FullDesc(301);
    d.stringTable = table.bytes;
    d.idList = {5, 6, 7};
    ModelDescriptor m;
    ASSERT_EQ(LoadBytes(m, WriteDescriptor(d), 1), 1);
    EXPECT_EQ(m.GetStringTable().GetCount(), 2u);
    EXPECT_EQ(m.GetIdList(), (std::vector<uint32_t>{5, 6, 7}));

    // A table that does not parse: skipped without error, refused when read.
    d.stringTable = {9, 0, 0, 0, 200, 0, 0, 0, 1};
    ASSERT_EQ(LoadBytes(m, WriteDescriptor(d), 0), 1);
    EXPECT_EQ(m.GetStringTable().GetCount(), 0u);
    // Skipping applies to both optional tables: the id list is in the file, yet it stays empty.
    EXPECT_TRUE(m.GetIdList().empty());
    EXPECT_EQ(LoadBytes(m, WriteDescriptor(d), 1), 0);
}

TEST(ModelDescriptorTest, RefusesBadVersionsAndDanglingReferences)
{
    // The version cases pick a number just outside the accepted range for their record. The
    // reference cases point one past the end: event 2 of two, and variant 2 of two.
    struct Case
    {
        const char* what;
        void (*damage)(DescriptorDesc&);
    } cases[] = {
        {"descriptor 303", [](DescriptorDesc& d) { d.version = 303; }},
        {"state 101", [](DescriptorDesc& d) { d.states[0].version = 101; }},
        {"entry 99", [](DescriptorDesc& d) { d.states[0].entries[1].version = 99; }},
        {"child 104", [](DescriptorDesc& d) { d.children[0].version = 104; }},
        {"effect 101", [](DescriptorDesc& d) { d.effects[0].version = 101; }},
        {"point table 101", [](DescriptorDesc& d) { d.pointTableVersion = 101; }},
        {"point 99", [](DescriptorDesc& d) { d.pointGroups[3][1].version = 99; }},
        {"marker 101", [](DescriptorDesc& d) { d.markers[0].version = 101; }},
        {"event 102", [](DescriptorDesc& d) { d.events[1].version = 102; }},
        {"texture set 101", [](DescriptorDesc& d) { d.textureSets[0].version = 101; }},
        {"entry event past the events", [](DescriptorDesc& d) { d.states[0].entries[0].events = {2}; }},
        {"command past the block",
         [](DescriptorDesc& d) {
             // Raw placement lets the case choose size and offset itself. The two records take 12
             // and 4 bytes, 16 in all, and offset 12 plus size 8 ends at 20.
             d.events[1].rawPlacement = true;
             d.events[1].size = 8;
             d.events[1].offset = 12;
         }},
        {"command without its index",
         [](DescriptorDesc& d) {
             d.events[1].rawPlacement = true;
             // A command begins with a four-byte number, so two bytes cannot hold one.
             d.events[1].size = 2;
         }},
        {"variant map past the variants", [](DescriptorDesc& d) { d.variantMap = {2}; }},
    };
    for (const Case& c : cases) {
        DescriptorDesc d = FullDesc(302);
        c.damage(d);
        ModelDescriptor m;
        EXPECT_EQ(LoadBytes(m, WriteDescriptor(d)), 0) << c.what;
        // Applies to every case, so even a bad record near the end of the description must undo
        // the children and points already read.
        EXPECT_EQ(m.GetChildCount(), 0u) << c.what;
        EXPECT_FALSE(m.GetAttachmentPoints().IsLoaded()) << c.what;
    }
}

TEST(ModelDescriptorTest, ReloadingFreesThePreviousLists)
{
    ModelDescriptor m;
    ASSERT_EQ(LoadBytes(m, WriteDescriptor(FullDesc(302))), 1);
    // Nearly everything keeps its default, so anything left over from the full descriptor would
    // show up in the checks below.
    DescriptorDesc small;
    small.version = 300;
    small.name = "Bare";
    ASSERT_EQ(LoadBytes(m, WriteDescriptor(small)), 1);
    EXPECT_EQ(m.GetName(), "Bare");
    EXPECT_EQ(m.GetChildCount(), 0u);
    EXPECT_EQ(m.GetStateCount(), 0u);
    EXPECT_EQ(m.GetAnimationDataName(), nullptr);
    EXPECT_EQ(m.GetAttachmentPoints().GetGroupCount(), 0u);
    // A table of no groups reads two words and refuses every addition.
    EXPECT_EQ(m.AddAttachmentPoint(0, AttachmentPoint()), 0);
}

TEST(AttachmentPointTableTest, AddingGrowsExistingGroupsInOrder)
{
    ModelDescriptor m;
    ASSERT_EQ(LoadBytes(m, WriteDescriptor(FullDesc(302))), 1);
    AttachmentPoint p;
    p.box.m_Centre = Z_Vector(9, 9, 9);
    EXPECT_EQ(m.AddAttachmentPoint(0, p), 1) << "an empty group gets its first point";
    EXPECT_EQ(m.GetAttachmentPoints().GetCount(0), 1u);
    EXPECT_EQ(m.AddAttachmentPoint(3, p), 1);
    EXPECT_EQ(m.GetAttachmentPoints().GetCount(3), 3u);
    EXPECT_EQ(m.GetAttachmentPoints().Get(3, 0).box.m_Centre, Z_Vector(1, 0, 0));
    EXPECT_EQ(m.GetAttachmentPoints().Get(3, 2).box.m_Centre, Z_Vector(9, 9, 9));
    // Seven groups are numbered 0 to 6, so 7 is the first that does not exist.
    EXPECT_EQ(m.AddAttachmentPoint(7, p), 0) << "groups never grow in number";

    // Placing: a bone-bound point follows the bone; without a bone it stays.
    Z_Matrix bones[2];
    // The translation survives the rotation call that follows, as the z of 5 expected below shows.
    bones[1].SetTranslation(0, 0, 5);
    bones[1].SetRotationZDegrees(90.0f);
    const AttachmentPoint& follow = m.GetAttachmentPoints().Get(6, 0);
    const Z_OrientedBox placed = follow.Place(bones, 2);
    EXPECT_EQ(placed.m_Centre, Z_Vector(3, 0, 0)) << "bone 0 is the identity";
    // follow refers into the model's own table, so the bone is changed on a copy and the model
    // stays as loaded.
    AttachmentPoint onBone = follow;
    onBone.bone = 1;
    const Z_OrientedBox moved = onBone.Place(bones, 2);
    EXPECT_NEAR(moved.m_Centre.z, 5.0f, 1e-6f);
    // The centre (3, 0, 0) turned 90 degrees about z is (0, 3, 0), and the bone's translation
    // lifts it to (0, 3, 5).
    EXPECT_NEAR(moved.m_Centre.y, 3.0f, 1e-5f);
    onBone.bone = 0xFFFFFFFFu;
    EXPECT_EQ(onBone.Place(bones, 2).m_Centre, Z_Vector(3, 0, 0)) << "kind 1 without a bone is fixed";
    // Two matrices are passed, so bone 5 must not be looked up among them.
    onBone.bone = 5;
    EXPECT_EQ(onBone.Place(bones, 2).m_Centre, Z_Vector(3, 0, 0)) << "a bone beyond the skeleton is ignored";
}

class ModelDescriptorFileTest : public ScratchFolderTest
{
protected:
    ModelDescriptorFileTest() : ScratchFolderTest("models_desc") {}
};

// Global because the effect loader is a lambda without captures; the test that uses it resets it
// first.
uint32_t g_EffectLoads = 0;

TEST_F(ModelDescriptorFileTest, BufferedAndStreamedLoadsGiveTheSameDescriptor)
{
    DescriptorDesc big = FullDesc(302);
    big.stringTable.assign(70000, 0);  // larger than the scratch buffer, skipped
    Put("big.mdl", WriteDescriptor(big));
    Put("small.mdl", WriteDescriptor(FullDesc(302)));
    std::vector<uint8_t> scratch(61440);
    for (const char* name : {"big.mdl", "small.mdl"}) {
        ModelDescriptor buffered, streamed;
        ASSERT_EQ(buffered.Load(name, scratch.data(), static_cast<uint32_t>(scratch.size()), 0), 1) << name;
        // A null buffer of size 0 selects the streamed read. Both ways must agree for a file
        // larger than the scratch buffer as well as for the ordinary one.
        ASSERT_EQ(streamed.Load(name, nullptr, 0, 0), 1) << name;
        EXPECT_EQ(buffered.GetFileName(), name);
        EXPECT_EQ(buffered.GetChildCount(), streamed.GetChildCount());
        EXPECT_EQ(buffered.GetCommandBlock(), streamed.GetCommandBlock());
        EXPECT_EQ(buffered.GetAttachmentPoints().GetCount(6), streamed.GetAttachmentPoints().GetCount(6));
    }
    ModelDescriptor missing;
    EXPECT_EQ(missing.Load("none.mdl", scratch.data(), 61440, 0), 0);
    // With no archive given, the load falls back to the file on disk.
    EXPECT_EQ(missing.LoadFromArchive("small.mdl", nullptr, nullptr, 0, 0), 1) << "on disk only";
}

TEST_F(ModelDescriptorFileTest, EffectTemplatesLoadFromTheEffectFolder)
{
    ASSERT_TRUE(Z_CreateDirectoryTree("EFFECT"));
    // Only the first effect's file is created; smoke.psy is left out to exercise the missing case.
    Put("EFFECT/torch.psy", std::string("x"));
    g_EffectLoads = 0;
    ModelSetEffectLoader([](const Z_String& name) -> uint32_t {
        ++g_EffectLoads;
        return Z_FileExists(name) ? 42u : 0u;
    });
    ModelDescriptor m;
    const int loaded = LoadBytes(m, WriteDescriptor(FullDesc(302)));
    // Removed before the result is asserted, because a failing ASSERT leaves the test at once and
    // would keep the loader installed for later tests.
    ModelSetEffectLoader(nullptr);
    ASSERT_EQ(loaded, 1);
    // One call per effect record, including the one whose file is missing; that one does not fail
    // the descriptor load.
    EXPECT_EQ(g_EffectLoads, 2u);
    EXPECT_EQ(m.GetEffectTemplate(0), 42u);
    EXPECT_EQ(m.GetEffectTemplate(1), 0u) << "a missing effect file leaves no template";
}

}  // namespace
