// Model instances headless: loading through the model system's caches,
// states and entries, events, root motion, random entries from the system's
// stream, children and attachment points. The fixture is the trooper of
// Data/models with its rider, written to a scratch folder by the model writer.
#include "Platform/PlatFile.h"
#include "RastFixture.h"
#include "Z_Rasterizer/Z_Material.h"
#include "Z_Rasterizer/Z_MaterialPool.h"
#include "Z_Rasterizer/Z_TextureMgr.h"
#include "Tools/ModelWriter/ModelText.h"
#include "Tools/ParticleWriter/ParticleWriter.h"
#include "models/Mesh.h"
#include "models/Model.h"
#include "models/ModelRenderHooks.h"
#include "models/ModelSystem.h"
#include "models/ParticleSystem.h"
#include "models/ParticleTemplateCache.h"
#include "models/Skeleton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

enum TrooperState { kIdle = 0, kWalk = 1, kAttack = 2, kFidget = 3 };
enum TrooperBone { kRoot = 0, kBody = 1, kArmR = 4, kSeat = 7 };

struct Fired
{
    uint32_t command;
    void* owner;
};
std::vector<Fired> gFired;

void RecordEvent(const uint8_t* record, uint32_t size, void* owner)
{
    uint32_t command = 0;
    if (size >= 4)
        memcpy(&command, record, 4);
    gFired.push_back({command, owner});

}

uint32_t Count(uint32_t command)
{
    uint32_t n = 0;
    for (const Fired& f : gFired)
        n += f.command == command;
    return n;
}

bool WriteModel(const char* source, const std::string& folder)
{
    std::string text, error;
    if (Plat_ReadHostFile((std::string(OT_MODEL_SOURCES) + "/" + source).c_str(), &text) != PLAT_HOST_READ_OK)
        return false;
    ModelProject project;
    if (!ParseModelText(text, project, error) || !WriteModelFiles(project, folder, error)) {
        ADD_FAILURE() << source << ": " << error;
        return false;
    }
    return true;
}

// A crate without skeleton that carries the rider as an independent child.
// Its second variant is a broken crate that the rider does not exist in.
const char kCrate[] = R"(model crate version 302 group 2
mesh crate material crate.mat
box -0.5 -0.5 0 0.5 0.5 1
mesh crate_broken material crate.mat
box -0.5 -0.5 0 0.5 0.5 0.3
variantmap 0 1
state Idle loop
entry
state Walk loop
entry
child rider.mdl state 0 independent variants 0
)";

// A glider whose root walks without turning in one clip and walks and turns
// in the other (its body bends too), and stands on one spot in a third (its
// root keys all alike, a negative zero among them) while its body sways.
enum StriderState { kGlide = 0, kSwerve = 1, kStand = 2 };
const char kStrider[] = R"(model strider version 302 group 3
bone Root - 0 0 0
bone Body Root 0 0 1
clip Glide 1.0
key Root 0 pos 0 0 0
key Root 0.6 pos 0.5 1.5 0
key Root 1 pos 0 2 0
clip Swerve 0.75
key Root 0 pos 0 0 0 rot 0 0 1 0
key Root 0.5 pos 1 1 0 rot 0 0 1 60
key Root 1 pos 1 2 0.25 rot 0 0 1 90
key Body 0 rot 1 0 0 0
key Body 1 rot 1 0 0 30
clip Stand 1.25
key Root 0 pos 0.25 0.5 -0
key Root 0.4 pos 0.25 0.5 -0
key Root 1 pos 0.25 0.5 -0
key Body 0 rot 1 0 0 0
key Body 0.5 rot 1 0 0 20
key Body 1 rot 1 0 0 0
mesh strider material strider.mat
box -0.2 -0.2 0 0.2 0.2 1 bone Body
skin
state Glide loop
entry clip Glide
state Swerve loop
entry clip Swerve
state Stand loop
entry clip Stand
)";

bool WriteText(const std::string& text, const std::string& folder)
{
    ModelProject project;
    std::string error;
    if (!ParseModelText(text, project, error) || !WriteModelFiles(project, folder, error)) {
        ADD_FAILURE() << error;
        return false;
    }
    return true;
}

bool WriteEffect(const char* source, const std::string& path)
{
    std::string text, error;
    ParticleDescription d;
    if (Plat_ReadHostFile((std::string(OT_MODEL_SOURCES) + "/" + source).c_str(), &text) != PLAT_HOST_READ_OK ||
        !ParticleParseText(text, d, error)) {
        ADD_FAILURE() << source << ": " << error;
        return false;
    }
    return ParticleWriteFile(d, path);
}

class ModelTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/ot_model_XXXXXX";
        sFolder = mkdtemp(pattern);
        ASSERT_TRUE(WriteModel("trooper.txt", sFolder));
        ASSERT_TRUE(WriteModel("rider.txt", sFolder));
        ASSERT_TRUE(WriteText(kCrate, sFolder));
        ASSERT_TRUE(WriteText(kStrider, sFolder));
        std::filesystem::create_directories(sFolder + "/EFFECT");
        ASSERT_TRUE(WriteEffect("torch.txt", sFolder + "/EFFECT/torch.psy"));
    }
    static void TearDownTestSuite()
    {
        ClearParticleTemplates();
        std::error_code ec;
        std::filesystem::remove_all(sFolder, ec);
    }

    void SetUp() override
    {
        gFired.clear();
        ModelSetEventHandler(RecordEvent);
        streamA.Seed(77);
        streamB.Seed(78);
        ASSERT_EQ(system.Init(&streamA, &streamB, Z_String(sFolder.c_str()), 0), 1);
        // Effect files are found in the EFFECT folder of the current directory.
        InstallParticleEffectLoader();
        Z_SetCurrentDirectory(Z_String(sFolder.c_str()));
    }
    void TearDown() override
    {
        ModelSetEventHandler(nullptr);
        ModelSetEffectLoader(nullptr);
    }

    int LoadTrooper(Model& m, uint32_t variant = 0) { return LoadNamed(m, "trooper.mdl", variant); }
    int LoadNamed(Model& m, const char* name, uint32_t variant = 0)
    {
        ModelHandle h;
        h.system = &system;
        h.name = Z_String(name);
        h.variant = variant;
        return m.Load(h);
    }

    // Updates once per 125 ms turn from the time after `from` up to `to`.
    static void Run(Model& m, uint32_t from, uint32_t to)
    {
        for (uint32_t t = from + 125; t <= to; t += 125)
            m.Update(t, 0, 0, -1);
    }

    static std::string sFolder;
    Z_Random streamA;
    Z_Random streamB;
    ModelSystem system;
};
std::string ModelTest::sFolder;

TEST_F(ModelTest, LoadsBodyChildEffectSlotAndSharesCachedData)
{
    Model m;
    ASSERT_EQ(LoadTrooper(m), 1);
    EXPECT_EQ(m.GetStatus(), Model::kStatusLoaded);
    ASSERT_NE(m.GetSkeleton(), nullptr);
    ASSERT_NE(m.GetMesh(), nullptr);
    EXPECT_EQ(m.GetBoneCount(), 8u);
    EXPECT_EQ(m.FindBone(Z_String("Seat")), kSeat);
    EXPECT_EQ(m.GetBoneFlags(kArmR), 4u);
    EXPECT_EQ(m.GetStateIndex(), -1) << "no state until the owner picks one";
    ASSERT_EQ(m.GetChildCount(), 1u);
    EXPECT_EQ(m.GetChild(0)->GetStateIndex(), kIdle) << "the attachment's initial state";
    EXPECT_EQ(m.GetEffectSlotCount(), 1u);
    EXPECT_EQ(m.GetEffectInstance(0), nullptr);

    Model second;
    ASSERT_EQ(LoadTrooper(second), 1);
    EXPECT_EQ(system.GetDescriptors()->GetCount(), 2u) << "trooper and rider";
    EXPECT_EQ(system.GetDescriptors()->GetUseCount(Z_String("trooper.mdl")), 2u);
    EXPECT_EQ(system.GetMeshes()->GetUseCount(Z_String("elsewhere\\trooper.msh")), 2u)
        << "keys are file names without folder";
    EXPECT_EQ(m.GetMesh()->GetMeshData(), second.GetMesh()->GetMeshData());

    m.Free();
    EXPECT_FALSE(m.IsLoaded());
    EXPECT_EQ(system.GetDescriptors()->GetUseCount(Z_String("trooper.mdl")), 1u);
    EXPECT_EQ(system.GetDescriptors()->GetCount(), 2u) << "release policy 0 keeps what was loaded";
}

TEST_F(ModelTest, RefusedLoadsLeaveTheModelEmpty)
{
    Model m;
    ModelHandle h;
    h.system = &system;
    h.name = Z_String("trooper.mdl");
    h.variant = 0xFFFFFFFFu;
    EXPECT_EQ(m.Load(h), 0);
    EXPECT_EQ(m.GetStatus(), Model::kStatusRefused);

    h.variant = 0;
    h.name = Z_String("nothing.mdl");
    EXPECT_EQ(m.Load(h), 0);
    EXPECT_EQ(m.GetStatus(), Model::kStatusLoaded);
    EXPECT_EQ(system.GetDescriptors()->GetCount(), 0u) << "a failed load leaves no entry";

    // An unloaded model answers every query with neutral values.
    Z_Vector v(1, 2, 3);
    m.GetBonePosition(0, v);
    EXPECT_EQ(v, Z_Vector());
    Z_Matrix mat;
    mat.Translate(1, 2, 3);
    m.GetBoneMatrix(0, mat);
    EXPECT_EQ(mat, Z_Matrix());
    EXPECT_EQ(m.FindBone(Z_String("Root")), -1);
    EXPECT_EQ(m.GetAnimationCount(), 0u);
    m.Update(125, 0, 0, -1);
    m.ChangeAnimation(kWalk, 0, 0, 1);
    EXPECT_EQ(m.GetStateIndex(), -1);
}

// A bare name is looked for in the system's folder, whether or not the
// folder ends in a separator.
TEST_F(ModelTest, NamesAreFoundInTheFolderWithOrWithoutItsSeparator)
{
    const uint32_t bones = [&] {
        Model m;
        EXPECT_EQ(LoadTrooper(m), 1);
        return m.GetBoneCount();
    }();
    ASSERT_GT(bones, 0u);
    struct Case
    {
        std::string folder;
        std::string name;
        int loads;
    };
    const Case cases[] = {
        {sFolder + "/", "trooper.mdl", 1},
        {sFolder + "\\", "trooper.mdl", 1},
        {sFolder + "/missing", "trooper.mdl", 0},
    };
    for (const Case& c : cases) {
        Z_Random a, b;
        ModelSystem other;
        ASSERT_EQ(other.Init(&a, &b, Z_String(c.folder.c_str()), 0), 1);
        Model m;
        ModelHandle h;
        h.system = &other;
        h.name = Z_String(c.name.c_str());
        h.variant = 0;
        EXPECT_EQ(m.Load(h), c.loads) << c.folder << " " << c.name;
        EXPECT_EQ(m.GetBoneCount(), c.loads ? bones : 0u) << c.folder << " " << c.name;
    }
}

TEST_F(ModelTest, EventsFireOncePerPassIncludingAtTheEnd)
{
    Model m;
    ASSERT_EQ(LoadTrooper(m), 1);
    int owner = 0;
    m.SetEventOwner(&owner);
    m.ChangeAnimation(kWalk, 0, 0, 1);

    // Three whole passes of the one-second walk in 125 ms turns: the events
    // at 0.5 and at 1.0 fire three times each. The turn at 1000 lands on the
    // clip's end without wrapping; the event there is not fired again by the
    // next turn's wrapped window, which begins at that same instant.
    Run(m, 0, 1000);
    EXPECT_EQ(Count(22), 1u);
    Run(m, 1000, 1125);
    EXPECT_EQ(Count(22), 1u);
    Run(m, 1125, 3000);
    EXPECT_EQ(Count(21), 3u);
    EXPECT_EQ(Count(22), 3u);
    ASSERT_FALSE(gFired.empty());
    EXPECT_EQ(gFired.front().owner, &owner);

    // A second update at the same time has an empty window.
    const size_t before = gFired.size();
    m.Update(3000, 0, 0, -1);
    EXPECT_EQ(gFired.size(), before);

    // Steps that do not land on the event times still fire each once.
    Run(m, 3000, 3000);
    for (uint32_t t = 3000 + 300; t <= 6000; t += 300)
        m.Update(t, 0, 0, -1);
    m.Update(6000, 0, 0, -1);
    EXPECT_EQ(Count(21), 6u);
    EXPECT_EQ(Count(22), 6u);
}

TEST_F(ModelTest, DisabledEventsRunNothingAlsoWhenJumping)
{
    Model m;
    ASSERT_EQ(LoadTrooper(m), 1);
    m.ChangeAnimation(kWalk, 0, 0, 1);
    m.SetEventsEnabled(0);
    Run(m, 0, 2000);
    m.SetAnimationPosition(0.75f, 0, 1, 1);
    EXPECT_TRUE(gFired.empty());

    m.SetEventsEnabled(1);
    m.SetAnimationPosition(0.25f, 0, 1, 0);
    m.SetAnimationPosition(0.6f, 0, 1, 1);
    EXPECT_EQ(Count(21), 1u) << "a jump over an event fires it at once";
}

TEST_F(ModelTest, RootMotionSumsExactlyOverTurns)
{
    Model m;
    ASSERT_EQ(LoadTrooper(m), 1);
    m.ChangeAnimation(kWalk, 0, 0, 1);
    Z_Vector sum;
    for (uint32_t t = 125; t <= 2750; t += 125) {
        m.Update(t, 0, 0, -1);
        Z_Vector offset;
        Z_Quaternion rotation;
        m.GetRootMotion(offset, rotation);
        sum += offset;
    }
    // 2.75 passes of a clip that walks 2 units.
    EXPECT_EQ(sum, Z_Vector(0, 5.5f, 0));

    // Roots-only updates move the root the same way.
    Model roots;
    ASSERT_EQ(LoadTrooper(roots), 1);
    roots.ChangeAnimation(kWalk, 0, 0, 1);
    Z_Vector rootsSum;
    for (uint32_t t = 125; t <= 2750; t += 125) {
        roots.Update(t, 1, 0, -1);
        Z_Vector offset;
        Z_Quaternion rotation;
        roots.GetRootMotion(offset, rotation);
        rootsSum += offset;
    }
    EXPECT_EQ(rootsSum, sum);
}

// Each step's root motion is what a model put on the step's start (as a
// loaded game puts its models) works out afresh: nothing a skeleton keeps
// from its earlier steps shows, whether its root walks straight or turns,
// wraps once, several times or backwards, or changes clips.
TEST_F(ModelTest, EachStepsRootMotionIsWhatAFreshModelWorksOut)
{
    Model m;
    ASSERT_EQ(LoadNamed(m, "strider.mdl"), 1);
    struct Step
    {
        int32_t state;
        float speed;
        uint32_t ms;
        int repeat;
        float jump = -1.0f;  // set the position, root evaluated, before each step
    } steps[] = {
        {kGlide, 1.0f, 125, 10},   {kGlide, 1.0f, 2600, 1},   {kGlide, 1.0f, 2600, 1}, {kSwerve, 1.0f, 125, 9},
        {kSwerve, 1.0f, 1900, 2},  {kSwerve, -1.5f, 125, 8}, {kSwerve, -1.5f, 1900, 1}, {kGlide, -1.0f, 125, 3},
        {kGlide, 1.0f, 125, 10},   {kStand, 1.0f, 125, 12},  {kStand, 1.0f, 2600, 1}, {kStand, 1.0f, 125, 4},
        {kStand, -1.0f, 125, 12},  {kStand, 0.0f, 125, 3},   {kGlide, 1.0f, 125, 4},  {kStand, 1.0f, 125, 6},
        {kGlide, 1.0f, 125, 2, 0.3f}, {kGlide, 1.0f, 125, 3},   {kSwerve, 1.0f, 125, 2, 0.8f},
        {kSwerve, 1.0f, 125, 3},
    };
    uint32_t t = 0, count = 0, turns = 0, wraps = 0;
    for (const Step& s : steps) {
        for (int r = 0; r < s.repeat; ++r, ++count) {
            if (m.GetStateIndex() != s.state)
                m.ChangeAnimation(s.state, t, 1, 1);
            if (m.GetSpeed() != s.speed)
                m.SetSpeed(s.speed, 1);
            if (s.jump >= 0.0f)
                m.SetAnimationPosition(s.jump, 1, 1, 0);
            const int32_t state = m.GetStateIndex(), entry = m.GetEntryIndex();
            const float position = m.GetAnimationPosition();
            uint32_t words[Model::kSimulationStateWords];
            m.GetSimulationState(words);
            t += s.ms;
            m.Update(t, 1, 0, -1);
            wraps += m.GetSkeleton()->GetPrimaryPlayback().wraps != 0 ? 1 : 0;

            Model fresh;
            ASSERT_EQ(LoadNamed(fresh, "strider.mdl"), 1);
            fresh.SetAnimation(state, entry, t - s.ms, 1, 0, 1, 1, 0);
            fresh.SetAnimationPosition(position, 1, 1, 0);
            fresh.SetSimulationState(words);
            fresh.Update(t, 1, 0, -1);

            Z_Vector offset, freshOffset;
            Z_Quaternion turn, freshTurn;
            m.GetRootMotion(offset, turn);
            fresh.GetRootMotion(freshOffset, freshTurn);
            turns += turn.w < 0.999f ? 1 : 0;
            EXPECT_EQ(std::memcmp(&offset, &freshOffset, sizeof(offset)), 0) << "step " << count;
            EXPECT_EQ(std::memcmp(&turn, &freshTurn, sizeof(turn)), 0) << "step " << count;
            m.GetDisplayMotion(offset, turn);
            fresh.GetDisplayMotion(freshOffset, freshTurn);
            EXPECT_EQ(std::memcmp(&offset, &freshOffset, sizeof(offset)), 0) << "step " << count;
            EXPECT_EQ(std::memcmp(&turn, &freshTurn, sizeof(turn)), 0) << "step " << count;
            EXPECT_EQ(std::memcmp(m.GetSkeleton()->GetPrimaryBoneMatrices(),
                                  fresh.GetSkeleton()->GetPrimaryBoneMatrices(), sizeof(Z_Matrix)),
                      0)
                << "step " << count;
        }
    }
    // The root turned in some steps, and some steps wrapped.
    EXPECT_GT(turns, 4u);
    EXPECT_GT(wraps, 4u);
}

// Models sharing their data read the root from one another's last read of a
// clip only at the same position: walking in step, half a pass apart, or on
// another clip, each model's root is its own clip's track read at its own
// position.
TEST_F(ModelTest, ModelsSharingDataEachReadTheirOwnRoot)
{
    Model a, b, c, d;
    for (Model* m : {&a, &b, &c, &d})
        ASSERT_EQ(LoadTrooper(*m), 1);
    ASSERT_EQ(a.GetSkeleton()->GetAnimationData(), b.GetSkeleton()->GetAnimationData());
    a.ChangeAnimation(kWalk, 0, 0, 1);
    b.ChangeAnimation(kWalk, 0, 0, 1);
    c.ChangeAnimation(kWalk, 0, 0, 1);
    c.SetAnimationPosition(0.5f, 1, 1, 0);
    d.ChangeAnimation(kAttack, 0, 0, 1);
    uint32_t sameAsAnother = 0, apart = 0;
    for (uint32_t t = 125; t <= 2500; t += 125) {
        for (Model* m : {&a, &b, &c, &d}) {
            m->Update(t, 1, 0, -1);
            const Skeleton& s = *m->GetSkeleton();
            const int32_t clip = s.GetPrimaryClip();
            const Z_Vector expected = m->GetSkeleton()->GetBonePositionAt(clip, 0, s.GetPosition());
            const Z_Vector root = s.GetPrimaryLayer().rootOffset;
            EXPECT_EQ(std::memcmp(&root, &expected, sizeof(root)), 0) << "turn " << t;
        }
        const Z_Vector ra = a.GetSkeleton()->GetPrimaryLayer().rootOffset;
        const Z_Vector rc = c.GetSkeleton()->GetPrimaryLayer().rootOffset;
        apart += std::memcmp(&ra, &rc, sizeof(ra)) != 0 ? 1 : 0;
        const Z_Vector rb = b.GetSkeleton()->GetPrimaryLayer().rootOffset;
        sameAsAnother += std::memcmp(&ra, &rb, sizeof(ra)) == 0 ? 1 : 0;
    }
    EXPECT_EQ(sameAsAnother, 20u);
    EXPECT_GT(apart, 15u);
}

// The bones below the roots are worked out when read: a model read only now
// and then shows, whenever it is read, the bones of one read after every
// step, through roots-only steps, blended clip changes and drawn poses.
TEST_F(ModelTest, BonesReadLateAreTheBonesReadAtOnce)
{
    // `partial` has one bone read after every step, its others only with
    // the rest of the pose.
    Model eager, late, partial;
    ASSERT_EQ(LoadNamed(eager, "strider.mdl"), 1);
    ASSERT_EQ(LoadNamed(late, "strider.mdl"), 1);
    ASSERT_EQ(LoadNamed(partial, "strider.mdl"), 1);
    const uint32_t bones = eager.GetSkeleton()->GetBoneCount();
    ASSERT_GT(bones, 1u);
    auto same = [&](const char* what) {
        EXPECT_EQ(std::memcmp(eager.GetSkeleton()->GetPrimaryBoneMatrices(),
                              partial.GetSkeleton()->GetPrimaryBoneMatrices(), bones * sizeof(Z_Matrix)),
                  0)
            << what;
        EXPECT_EQ(std::memcmp(eager.GetSkeleton()->GetPrimaryBoneMatrices(),
                              late.GetSkeleton()->GetPrimaryBoneMatrices(), bones * sizeof(Z_Matrix)),
                  0)
            << what;
        EXPECT_EQ(std::memcmp(eager.GetSkeleton()->GetBoneMatrices(), late.GetSkeleton()->GetBoneMatrices(),
                              bones * sizeof(Z_Matrix)),
                  0)
            << what;
    };
    // One step of the models; the eager one is read at once.
    uint32_t partialRead = 0;
    auto step = [&](auto&& action) {
        action(eager);
        eager.GetSkeleton()->GetPrimaryBoneMatrices();
        eager.GetSkeleton()->GetBoneMatrices();
        action(late);
        action(partial);
        const uint32_t b = (partialRead++ % 2) ? bones - 1 : bones / 2;
        EXPECT_EQ(std::memcmp(&partial.GetSkeleton()->GetPrimaryBoneMatrix(b),
                              &eager.GetSkeleton()->GetPrimaryBoneMatrices()[b], sizeof(Z_Matrix)),
                  0)
            << "bone " << b << " read alone";
    };
    uint32_t t = 0;
    for (Model* m : {&eager, &late, &partial})
        m->SetBlending(1);
    step([&](Model& m) { m.ChangeAnimation(kSwerve, t, 0, 1); });
    t += 125;
    step([&](Model& m) { m.Update(t, 0, 0, -1); });  // full, blending from the first clip
    // The skeleton goes back to the first clip where it stands, its roots
    // alone: the blend's snapshot is taken while a pose waits.
    step([&](Model& m) { m.GetSkeleton()->SetAnimation(0, t, 0, 1, 1); });
    same("a blended clip change of the roots alone");
    for (int i = 0; i < 3; ++i) {
        t += 125;
        step([&](Model& m) { m.Update(t, i == 0 ? 0 : 1, 0, -1); });  // full, then roots only
    }
    same("roots-only steps after a full one");
    t += 125;
    step([&](Model& m) { m.Update(t, 0, 0, -1); });
    step([&](Model& m) { m.Pose(t + 60, Z_Matrix()); });  // the drawn bones move on
    t += 125;
    step([&](Model& m) { m.Update(t, 1, 0, -1); });
    same("a drawn pose between the steps");
    t += 125;
    step([&](Model& m) { m.Update(t, 0, 0, -1); });
    same("a full step");
}

TEST_F(ModelTest, RandomEntriesComeFromTheSystemsFirstStream)
{
    Model m;
    ASSERT_EQ(LoadTrooper(m), 1);
    Z_Random expected(streamA);
    const int32_t countA = streamA.m_Count;
    const int32_t countB = streamB.m_Count;
    m.ChangeAnimation(kFidget, 0, 0, 1);
    // Weights 1:3 over a draw r in 0..3: the first entry whose running sum
    // reaches r, so r = 0 and 1 give idle, 2 and 3 walk.
    const uint32_t r = expected.NextMod(4);
    EXPECT_EQ(m.GetEntryIndex(), 0);
    EXPECT_EQ(m.GetNextEntryIndex(), r <= 1 ? 0 : 1);
    EXPECT_EQ(streamA.m_Count, countA + 1);

    // Over many loops entry changes draw only from the first stream, and a
    // model of another system on equal streams plays the same entries.
    Z_Random twinA, twinB;
    twinA.Seed(77);
    twinB.Seed(78);
    ModelSystem other;
    ASSERT_EQ(other.Init(&twinA, &twinB, Z_String(sFolder.c_str()), 0), 1);
    Model twin;
    ModelHandle h;
    h.system = &other;
    h.name = Z_String("trooper.mdl");
    h.variant = 0;
    ASSERT_EQ(twin.Load(h), 1);
    twin.ChangeAnimation(kFidget, 0, 0, 1);
    std::vector<int32_t> entries;
    for (uint32_t t = 125; t <= 20000; t += 125) {
        m.Update(t, 0, 0, -1);
        twin.Update(t, 0, 0, -1);
        ASSERT_EQ(twin.GetEntryIndex(), m.GetEntryIndex()) << t;
        entries.push_back(m.GetEntryIndex());
    }
    EXPECT_EQ(streamB.m_Count, countB) << "the second stream is not touched";
    EXPECT_GT(streamA.m_Count, countA + 10);
    EXPECT_EQ(twinA.m_Count, streamA.m_Count);
    EXPECT_NE(std::find(entries.begin(), entries.end(), 1), entries.end());
    EXPECT_NE(std::find(entries.begin(), entries.end(), 0), entries.end());

    // A model flagged for the second stream draws from it instead.
    Model interfaceModel;
    ASSERT_EQ(LoadTrooper(interfaceModel), 1);
    interfaceModel.SetUseSecondRandom(1);
    const int32_t beforeA = streamA.m_Count;
    interfaceModel.ChangeAnimation(kFidget, 0, 0, 1);
    EXPECT_EQ(streamA.m_Count, beforeA);
    EXPECT_EQ(streamB.m_Count, countB + 1);
}

// A model whose handle names a stream of its own (one only this machine
// draws) chooses every entry from it, and so do its children; the system's
// streams stay where they were.
TEST_F(ModelTest, AHandlesOwnStreamServesTheModelAndItsChildren)
{
    Z_Random own;
    own.Seed(5);
    Model m;
    ModelHandle h;
    h.system = &system;
    h.name = Z_String("trooper.mdl");
    h.variant = 0;
    h.entryRandom = &own;
    ASSERT_EQ(m.Load(h), 1);
    ASSERT_EQ(m.GetChildCount(), 1u);
    EXPECT_EQ(m.GetChild(0)->GetEntryRandom(), &own);
    const int32_t countA = streamA.m_Count, countB = streamB.m_Count;
    m.ChangeAnimation(kFidget, 0, 0, 1);
    Run(m, 0, 20000);
    EXPECT_EQ(streamA.m_Count, countA);
    EXPECT_EQ(streamB.m_Count, countB);
    EXPECT_GT(own.m_Count, 10);

    // Loaded again without one, it takes the system's stream.
    ASSERT_EQ(LoadTrooper(m), 1);
    EXPECT_EQ(m.GetEntryRandom(), nullptr);
    m.ChangeAnimation(kFidget, 0, 0, 1);
    EXPECT_EQ(streamA.m_Count, countA + 1);
}

TEST_F(ModelTest, RandomStateSwitchesAtTheLoopEndAndFiresTheNewEntrysEarlyEvents)
{
    // Find a seed whose first choice is the walk entry.
    Model m;
    ASSERT_EQ(LoadTrooper(m), 1);
    for (uint32_t seed = 1;; ++seed) {
        streamA.Seed(seed);
        Z_Random probe(streamA);
        if (probe.NextMod(4) >= 2)
            break;
    }
    m.ChangeAnimation(kFidget, 0, 0, 1);
    ASSERT_EQ(m.GetEntryIndex(), 0);
    ASSERT_EQ(m.GetNextEntryIndex(), 1);
    Run(m, 0, 875);
    EXPECT_EQ(m.GetEntryIndex(), 0);
    EXPECT_EQ(Count(24), 1u);
    // The turn that crosses the end switches and plays walk from the wrapped
    // position; its event at 0.25 lies between 0 and that position.
    m.Update(1300, 0, 0, -1);
    EXPECT_EQ(m.GetEntryIndex(), 1);
    EXPECT_NEAR(m.GetAnimationPosition(), 0.3f, 1e-5f);
    EXPECT_EQ(Count(25), 1u);
    m.Update(1400, 0, 0, -1);
    EXPECT_EQ(Count(25), 1u) << "not again within the pass";
}

TEST_F(ModelTest, ChangeAndSetAnimationKeepTheCurrentPlayback)
{
    Model m;
    ASSERT_EQ(LoadTrooper(m), 1);
    m.SetAnimation(kWalk, 0, 0, 0, 0, 1, 1, 0);
    EXPECT_TRUE(m.IsEntryLocked());
    Run(m, 0, 500);
    const float at = m.GetAnimationPosition();
    m.ChangeAnimation(kWalk, 600, 0, 1);
    EXPECT_FALSE(m.IsEntryLocked()) << "the current state only unlocks its entry";
    EXPECT_EQ(m.GetAnimationPosition(), at);
    m.SetAnimation(kWalk, 0, 900, 0, 0, 0, 1, 0);
    m.Update(625, 0, 0, -1);
    EXPECT_FLOAT_EQ(m.GetAnimationPosition(), 0.625f) << "the clock was not restarted";

    // A non-looping state ends.
    m.ChangeAnimation(kAttack, 1000, 0, 1);
    m.Update(1250, 0, 0, -1);
    EXPECT_FALSE(m.IsAnimationDone());
    EXPECT_EQ(Count(23), 1u);
    m.Update(1500, 0, 0, -1);
    EXPECT_TRUE(m.IsAnimationDone());
    EXPECT_EQ(Count(23), 1u);
    AnimationMarker marker;
    ASSERT_EQ(m.FindMarker(5, marker), 1);
    EXPECT_EQ(marker.GetTime(), 0.5f);
    EXPECT_EQ(m.FindMarker(6, marker), 0);
}

// A saved game keeps a model's blending switch and a blend under way: a
// model restored from the words halfway through a blend (and one restored
// after it ended) steps on with the weights and the pose of the one that
// was never saved.
TEST_F(ModelTest, SimulationStateCarriesTheBlendingSwitchAndTheBlendUnderWay)
{
    for (const uint32_t savedAt : {700u, 1000u}) {
        SCOPED_TRACE(savedAt);
        Model m;
        ASSERT_EQ(LoadTrooper(m), 1);
        m.SetBlending(1);
        m.SetAnimation(kWalk, 0, 0, 0, 0, 1, 1, 0);
        Run(m, 0, 500);
        m.ChangeAnimation(kAttack, 500, 0, 1);
        Run(m, 500, savedAt);
        ASSERT_NE(m.GetSkeleton(), nullptr);
        if (savedAt == 700)
            ASSERT_GT(m.GetSkeleton()->GetBlendRemaining(), 0.0f) << "the blend is still under way";
        else
            ASSERT_EQ(m.GetBlendFactor(), 1.0f) << "the blend has ended";
        uint32_t words[Model::kSimulationStateWords];
        m.GetSimulationState(words);

        Model r;
        ASSERT_EQ(LoadTrooper(r), 1);
        r.SetAnimation(m.GetStateIndex(), m.GetEntryIndex(), savedAt, 1, 0, 1, 1, 0);
        r.SetAnimationPosition(m.GetAnimationPosition(), 1, 1, 0);
        r.SetSimulationState(words);
        EXPECT_EQ(r.IsBlending(), 1u);
        EXPECT_EQ(r.GetBlendFactor(), m.GetBlendFactor());
        for (uint32_t t = savedAt + 125; t <= savedAt + 500; t += 125) {
            m.Update(t, 0, 0, -1);
            r.Update(t, 0, 0, -1);
            EXPECT_EQ(r.GetBlendFactor(), m.GetBlendFactor()) << t;
            const uint32_t bones = m.GetSkeleton()->GetBoneCount();
            ASSERT_EQ(r.GetSkeleton()->GetBoneCount(), bones);
            EXPECT_EQ(memcmp(r.GetSkeleton()->GetPrimaryBoneMatrices(), m.GetSkeleton()->GetPrimaryBoneMatrices(),
                             bones * sizeof(Z_Matrix)),
                      0)
                << t;
        }
    }
}

TEST_F(ModelTest, SpeedClampsAndTargetsTurnThePlayback)
{
    Model m;
    ASSERT_EQ(LoadTrooper(m), 1);
    m.ChangeAnimation(kWalk, 0, 0, 1);
    m.SetSpeed(25.0f, 1);
    EXPECT_EQ(m.GetSpeed(), 10.0f);
    m.SetSpeed(-25.0f, 1);
    EXPECT_EQ(m.GetSpeed(), -10.0f);

    m.SetSpeed(2.0f, 1);
    m.SetAnimationPosition(0.8f, 0, 1, 0);
    m.SetAnimationTarget(0, 0.2f, 1);
    EXPECT_EQ(m.GetSpeed(), -2.0f);

    // Playing backwards, a wrap goes from 0 to 1.
    Model back;
    ASSERT_EQ(LoadTrooper(back), 1);
    back.ChangeAnimation(kWalk, 0, 0, 1);
    back.SetSpeed(-1.0f, 1);
    back.SetAnimationPosition(0.25f, 0, 1, 0);
    back.RestartAnimation(0, 1);
    back.Update(125, 0, 0, -1);
    EXPECT_FALSE(back.HasLooped());
    back.Update(375, 0, 0, -1);
    EXPECT_TRUE(back.HasLooped());
    EXPECT_NEAR(back.GetAnimationPosition(), 0.875f, 1e-5f);
}

TEST_F(ModelTest, ChildFollowsItsBoneAndTheParentsStates)
{
    Model m;
    ASSERT_EQ(LoadTrooper(m), 1);
    m.ChangeAnimation(kWalk, 0, 0, 1);
    Model& rider = *m.GetChild(0);
    EXPECT_EQ(rider.GetStateIndex(), kWalk) << "same animation group";
    m.ChangeAnimation(kAttack, 0, 0, 1);
    EXPECT_EQ(rider.GetStateIndex(), kIdle) << "a state the child lacks gives its initial state";
    m.ChangeAnimation(kWalk, 0, 0, 1);

    Run(m, 0, 1375);
    EXPECT_FLOAT_EQ(rider.GetAnimationPosition(), m.GetAnimationPosition()) << "shown children are updated";
    Z_Matrix place;
    m.GetChildAttachmentMatrix(0, place);
    Z_Vector seat;
    m.GetBonePosition(kSeat, seat);
    const Z_Vector at = place.GetTranslation();
    EXPECT_NEAR(at.x, seat.x, 1e-5f);
    EXPECT_NEAR(at.y, seat.y, 1e-5f);
    EXPECT_NEAR(at.z, seat.z, 1e-5f);
    EXPECT_GT(seat.y, 0.5f) << "the seat moved with the walking root";

    // Parent bone kind 1, child kind 0: turned by the bone's orientation
    // (90 degrees about z) on top of the bone's own rotation.
    Z_Matrix bone;
    m.GetBoneMatrix(kSeat, bone);
    Z_Quaternion orientation;
    m.GetBoneOrientation(kSeat, orientation);
    Z_Matrix expected(orientation);
    expected.Multiply(bone);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(place[i], expected[i], 1e-5f) << i;

    // Hidden while its bit is clear in both sets.
    m.SetPartVisible(0, 0, 0);
    EXPECT_FALSE(m.IsChildShown(0));
    m.SetPartVisible(1, 0, 1);
    EXPECT_TRUE(m.IsChildShown(0));
    m.SetPartVisible(1, 0, 0);
    m.ChangeAnimation(kIdle, 1375, 0, 1);
    EXPECT_TRUE(m.IsChildShown(0)) << "the entry's set shows it again";
}

TEST_F(ModelTest, VariantsDecideWhatExists)
{
    Model m;
    ASSERT_EQ(LoadTrooper(m), 1);
    EXPECT_TRUE(m.IsChildShown(0) || !m.IsPartVisible(0));
    m.SetAllPartsVisible(1, 1);
    m.SetAllEffectsVisible(1, 1);
    EXPECT_TRUE(m.IsChildShown(0));
    EXPECT_TRUE(m.IsEffectShown(0));
    m.SetVariant(1, 0, 0);
    EXPECT_EQ(m.GetVariantIndex(), 0) << "beyond the variant map: unchanged";
}

TEST_F(ModelTest, EffectSlotsSpawnOnPoseAndClearWhenTheManagerReleases)
{
    Model m;
    ASSERT_EQ(LoadTrooper(m), 1);
    ASSERT_NE(m.GetDescriptor()->GetEffectTemplate(0), 0u) << "the torch template loaded with the descriptor";
    ParticleManager& particles = system.GetParticles();
    EXPECT_EQ(particles.GetPoolSize(), ModelSystem::kParticlePoolSize);

    // Not shown: nothing spawns.
    m.Pose(0, Z_Matrix());
    EXPECT_EQ(m.GetEffectInstance(0), nullptr);
    m.ChangeAnimation(kIdle, 0, 0, 1);
    Z_Matrix world;
    world.Translate(10, 20, 0);
    m.Pose(40, world);
    ParticleSystem* torch = m.GetEffectInstance(0);
    ASSERT_NE(torch, nullptr);
    EXPECT_EQ(particles.GetActiveCount(), 1u);
    EXPECT_FALSE(torch->m_AlwaysUpdate);
    // Placed on the hand bone, in the world.
    Z_Matrix hand;
    m.GetBoneMatrix(kArmR, hand);
    Z_Vector expected = hand.GetTranslation() + Z_Vector(10, 20, 0);
    EXPECT_NEAR(torch->m_Position.x, expected.x, 1e-4f);
    EXPECT_NEAR(torch->m_Position.y, expected.y, 1e-4f);
    EXPECT_NEAR(torch->m_Position.z, expected.z, 1e-4f);

    // The manager taking the system back clears the model's slot, and the
    // next pose spawns a new one while the effect is shown.
    particles.Release(torch);
    EXPECT_EQ(m.GetEffectInstance(0), nullptr);
    m.Pose(80, world);
    ASSERT_NE(m.GetEffectInstance(0), nullptr);

    // Hiding lets the particles finish: the system stays with the manager
    // but no longer refers to the slot. Releasing removes it at once.
    ParticleSystem* second = m.GetEffectInstance(0);
    m.SetAllEffectsVisible(0, 0);
    m.Pose(120, world);
    EXPECT_EQ(m.GetEffectInstance(0), nullptr);
    EXPECT_EQ(particles.GetActiveCount(), 1u);
    EXPECT_EQ(second->m_OwnerSlot, nullptr);
    m.SetAllEffectsVisible(1, 1);
    m.Pose(160, world);
    ASSERT_NE(m.GetEffectInstance(0), nullptr);
    m.ReleaseEffect(0);
    EXPECT_EQ(m.GetEffectInstance(0), nullptr);

    // Shutting the system down clears the slots of what still lives.
    m.Pose(200, world);
    ASSERT_NE(m.GetEffectInstance(0), nullptr);
    system.Shutdown();
    EXPECT_EQ(m.GetEffectInstance(0), nullptr);
}

TEST_F(ModelTest, ModelWithoutSkeletonAndAnIndependentChild)
{
    Model crate;
    ModelHandle h;
    h.system = &system;
    h.name = Z_String("crate.mdl");
    h.variant = 0;
    ASSERT_EQ(crate.Load(h), 1);
    EXPECT_EQ(crate.GetSkeleton(), nullptr);
    ASSERT_NE(crate.GetMesh(), nullptr);
    EXPECT_EQ(crate.GetBoneCount(), 0u);
    Z_Quaternion q = Z_Quaternion::FromWXYZ(0, 1, 0, 0);
    crate.GetBoneRotation(0, q);
    EXPECT_EQ(q, Z_Quaternion());
    Z_Matrix root;
    EXPECT_EQ(crate.GetRootBoneMatrixAt(0, 0.5f, root), 0);

    Model& rider = *crate.GetChild(0);
    crate.ChangeAnimation(kWalk, 0, 0, 1);
    EXPECT_EQ(rider.GetStateIndex(), kIdle) << "an independent child does not follow";
    crate.SetSpeed(3.0f, 1);
    EXPECT_EQ(rider.GetSpeed(), 1.0f);
    crate.SetSpeed(3.0f, 0);
    EXPECT_EQ(rider.GetSpeed(), 3.0f);
    rider.ChangeAnimation(kWalk, 0, 0, 1);
    Run(rider, 0, 250);
    crate.SetAnimationPosition(0.9f, 0, 1, 0);
    EXPECT_FLOAT_EQ(rider.GetAnimationPosition(), 0.75f) << "keeps its own position";
    crate.SetAnimationPosition(0.9f, 0, 0, 0);
    EXPECT_FLOAT_EQ(rider.GetAnimationPosition(), 0.9f);
}

// Render hooks that record the world matrix of every draw.
struct DrawLog
{
    Z_Matrix world;
    std::vector<Z_Matrix> draws;
};

ModelRenderHooks RecordingHooks(DrawLog& log)
{
    ModelRenderHooks h;
    h.user = &log;
    h.getWorldMatrix = [](void* u, Z_Matrix& out) { out = static_cast<DrawLog*>(u)->world; };
    h.setWorldMatrix = [](void* u, const Z_Matrix& m) { static_cast<DrawLog*>(u)->world = m; };
    h.drawIndexedTriList = [](void* u, const void*, uint32_t, uint32_t, const uint16_t*, uint32_t) {
        DrawLog* log = static_cast<DrawLog*>(u);
        log->draws.push_back(log->world);
    };
    return h;
}

TEST_F(ModelTest, RenderDrawsShownChildrenOnTheirBoneAndRestoresTheWorld)
{
    Model m;
    ASSERT_EQ(LoadTrooper(m), 1);
    m.ChangeAnimation(kWalk, 0, 0, 1);
    Run(m, 0, 500);
    DrawLog log;
    log.world.Translate(-1, -1, -1);
    const Z_Matrix before = log.world;
    const ModelRenderHooks hooks = RecordingHooks(log);
    ModelSetRenderHooks(&hooks);
    Z_Matrix world;
    world.Translate(5, 0, 0);
    m.Pose(550, world);
    m.Render(world);
    ModelSetRenderHooks(nullptr);
    ASSERT_EQ(log.draws.size(), 2u) << "the trooper and its rider";
    EXPECT_EQ(log.draws[0], world);
    Z_Matrix child;
    m.GetChildAttachmentMatrix(0, child);
    child.Multiply(world);
    EXPECT_EQ(log.draws[1], child);
    EXPECT_EQ(log.world, before);

    // Without the mesh flag only the world matrix is set.
    m.SetMeshVisible(0);
    log.draws.clear();
    ModelSetRenderHooks(&hooks);
    m.Render(world);
    ModelSetRenderHooks(nullptr);
    EXPECT_TRUE(log.draws.empty());
}

TEST_F(ModelTest, AChildMissingFromTheVariantIsNeitherUpdatedNorDrawn)
{
    Model crate;
    ModelHandle h;
    h.system = &system;
    h.name = Z_String("crate.mdl");
    h.variant = 0;
    ASSERT_EQ(crate.Load(h), 1);
    crate.ChangeAnimation(kIdle, 0, 0, 1);
    Model& rider = *crate.GetChild(0);
    ASSERT_TRUE(crate.IsChildShown(0));

    crate.SetVariant(1, 0, 0);
    EXPECT_EQ(crate.GetVariantIndex(), 1);
    EXPECT_EQ(rider.GetVariantIndex(), 0) << "beyond the rider's variant map";
    EXPECT_EQ(crate.GetMesh()->GetMeshData()->name, Z_String("crate_broken"));
    EXPECT_TRUE(crate.IsPartVisible(0));
    EXPECT_FALSE(crate.IsChildShown(0));
    crate.Update(500, 0, 0, -1);
    EXPECT_EQ(rider.GetLastUpdateTime(), 0u) << "a hidden child is not updated";

    DrawLog log;
    const ModelRenderHooks hooks = RecordingHooks(log);
    ModelSetRenderHooks(&hooks);
    crate.Pose(520, Z_Matrix());
    crate.Render(Z_Matrix());
    ModelSetRenderHooks(nullptr);
    EXPECT_EQ(log.draws.size(), 1u) << "only the crate";
    EXPECT_EQ(crate.GetVariantIndex(), 1);
    crate.SetVariant(2, 0, 0);
    EXPECT_EQ(crate.GetVariantIndex(), 1) << "beyond the variant map: unchanged";
}

TEST_F(ModelTest, AttachmentPointFollowsItsBone)
{
    Model m;
    ASSERT_EQ(LoadTrooper(m), 1);
    m.ChangeAnimation(kAttack, 0, 0, 1);
    m.Update(250, 0, 0, -1);
    ASSERT_EQ(m.GetAttachmentPointCount(4), 1u);
    AttachmentPoint p;
    m.PlaceAtAttachmentPoint(4, 0, p);
    Z_Vector arm;
    m.GetBonePosition(kArmR, arm);
    const Z_Vector centre = m.GetAttachmentPoint(4, 0)->box.m_Centre;
    Z_Quaternion rotation;
    m.GetBoneRotation(kArmR, rotation);
    Z_Vector moved = centre;
    rotation.Rotate(moved);
    moved += arm;
    EXPECT_NEAR(p.box.m_Centre.x, moved.x, 1e-5f);
    EXPECT_NEAR(p.box.m_Centre.y, moved.y, 1e-5f);
    EXPECT_NEAR(p.box.m_Centre.z, moved.z, 1e-5f);
}

// With the rasterizer running (on the recording device): team texture sets
// and the colour overrides on the model's material and mesh.
class ModelAppearanceTest : public RastFixture
{
protected:
    void SetUp() override
    {
        RastFixture::SetUp();
        char pattern[] = "/tmp/ot_modelrast_XXXXXX";
        folder = mkdtemp(pattern);
        ASSERT_TRUE(WriteModel("trooper.txt", folder));
        ASSERT_TRUE(WriteModel("rider.txt", folder));
        ASSERT_EQ(Start(), 0);
        gMaterialFolder = folder.c_str();
        ASSERT_EQ(system.Init(&a, &b, Z_String(folder.c_str()), 0), 1);
        ModelHandle h;
        h.system = &system;
        h.name = Z_String("trooper.mdl");
        h.variant = 0;
        ASSERT_EQ(m.Load(h), 1);
    }
    void TearDown() override
    {
        m.Free();
        system.Shutdown();
        RastFixture::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    std::string folder;
    Z_Random a, b;
    ModelSystem system;
    Model m;
};

TEST_F(ModelAppearanceTest, TextureSetsChooseTheTeamMaterialForTheModelAndItsChildren)
{
    EXPECT_EQ(m.GetTextureSetIndex(), 0) << "set 0 at load";
    ASSERT_NE(m.GetMaterial(), nullptr);
    EXPECT_EQ(m.GetMaterial()->name, Z_String("trooper_red.mat"));
    m.SetTextureSet(2);
    EXPECT_EQ(m.GetTextureSetIndex(), 2);
    EXPECT_EQ(m.GetMaterial()->name, Z_String("trooper_green.mat"));
    EXPECT_EQ(m.GetChild(0)->GetMaterial()->name, Z_String("rider_green.mat"));
    EXPECT_EQ(m.GetMesh()->GetMaterialOverride(), m.GetMaterial());
    m.SetTextureSet(4);
    EXPECT_EQ(m.GetTextureSetIndex(), 2) << "an index equal to the set count changes nothing";
    EXPECT_EQ(m.GetMaterial()->name, Z_String("trooper_green.mat"));
}

TEST_F(ModelAppearanceTest, HighlightsSetTheMaterialOrEveryVertex)
{
    Z_Material* material = m.GetMaterial();
    Z_Material* riderMaterial = m.GetChild(0)->GetMaterial();
    const Z_Color gold(1.0f, 0.8f, 0.0f, 1.0f);
    material->changed = 0;
    m.SetHighlight(0, gold);
    EXPECT_EQ(material->diffuseSource, 0u);
    EXPECT_EQ(material->diffuse, gold);
    EXPECT_EQ(material->changed, 1u);
    EXPECT_EQ(riderMaterial->diffuse, gold) << "children too";

    m.SetHighlight(1, gold);
    EXPECT_EQ(material->diffuseSource, 1u);
    const uint32_t* words = static_cast<const uint32_t*>(m.GetMesh()->GetOverride(kOverrideDiffuse));
    ASSERT_NE(words, nullptr);
    for (uint32_t v = 0; v < m.GetMesh()->GetVertexCount(); ++v)
        ASSERT_EQ(words[v], gold.packed) << v;

    m.SetAlpha(1, 0.5f);
    const uint8_t* alpha = static_cast<const uint8_t*>(m.GetMesh()->GetOverride(kOverrideAlpha));
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha[0], 127u) << "truncated";
    m.SetAlpha(0, 0.25f);
    EXPECT_EQ(material->diffuseSource, 0u);
    EXPECT_FLOAT_EQ(material->diffuse.a, 0.25f);
    EXPECT_FLOAT_EQ(material->diffuse.r, 1.0f) << "the colour is kept";

    m.SetSpecularHighlight(2, gold);
    EXPECT_EQ(material->specularSource, 2u);
    const uint32_t* specular = static_cast<const uint32_t*>(m.GetMesh()->GetOverride(kOverrideSpecular));
    ASSERT_NE(specular, nullptr);
    EXPECT_EQ(specular[0], gold.packed);
    m.SetSpecularHighlight(1, Z_Color(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(material->specularSource, 2u) << "other modes change nothing";
}

}  // namespace

// A model holds one use of the skin texture it wears: changing the set gives
// the old one back, and so does freeing the model, so the texture manager
// lets a level's skins go with its models.
TEST_F(ModelAppearanceTest, AModelHoldsOneUseOfTheSkinItWears)
{
    // The skins as small true-colour images, and the model worn again.
    for (const char* name : {"trooper_red", "trooper_green", "rider_red", "rider_green"}) {
        const unsigned char tga[18 + 16] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 0x28};
        std::ofstream(folder + "/" + name + ".tga", std::ios::binary)
            .write(reinterpret_cast<const char*>(tga), sizeof tga);
    }
    ModelHandle h;
    h.system = &system;
    h.name = Z_String("trooper.mdl");
    h.variant = 0;
    ASSERT_EQ(m.Load(h), 1);
    const uint32_t base = Z_TextureMgr::GetCount();
    const uint32_t red = m.GetSkinTexture();
    ASSERT_NE(red, 0u);
    m.SetTextureSet(2);
    const uint32_t green = m.GetSkinTexture();
    ASSERT_NE(green, 0u);
    EXPECT_FALSE(Z_TextureMgr::IsTextureValid(red) && red != green) << "the red skin stayed loaded";
    // Wearing the same set again many times holds still one use.
    for (int i = 0; i < 5; ++i)
        m.SetTextureSet(2);
    EXPECT_LE(Z_TextureMgr::GetCount(), base);
    m.Free();
    EXPECT_FALSE(Z_TextureMgr::IsTextureValid(green)) << "the skin outlived its model";
}

TEST(SkeletonIdentityProduct, GivesTheBitsOfAFullProductWithTheIdentity)
{
    const float z = 0.0f, n = -0.0f, inf = std::numeric_limits<float>::infinity();
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float rows[][4] = {
        {1.0f, z, z, z},  {n, 1.0f, n, z},   {n, n, n, n},         {n, n, -1.0f, n}, {-tiny, n, n, n},
        {tiny, z, n, n},  {n, -2.5f, n, n},  {0.25f, -0.5f, n, z}, {z, z, z, z},     {n, n, n, -tiny},
    };
    const size_t count = sizeof(rows) / sizeof(rows[0]);
    std::vector<Z_Matrix> cases;
    for (size_t k = 0; k < count; ++k) {
        Z_Matrix m;
        for (int r = 0; r < 4; ++r)
            std::memcpy(&m.m[4 * r], rows[(k + static_cast<size_t>(r) * 3) % count], 4 * sizeof(float));
        cases.push_back(m);
    }
    // No negative zero anywhere, one row's other entries all negative.
    {
        const float plain[16] = {1.0f, z, z, z, -1.0f, z, -2.0f, -0.5f, z, z, z, z, tiny, z, 2.0f, z};
        Z_Matrix m;
        std::memcpy(m.m, plain, sizeof(plain));
        cases.push_back(m);
    }
    for (float special : {inf, -inf, std::numeric_limits<float>::quiet_NaN()}) {
        Z_Matrix m = cases[1];
        m.m[7] = special;
        cases.push_back(m);
    }
    for (size_t k = 0; k < cases.size(); ++k) {
        Z_Matrix expected = cases[k];
        expected.Multiply(Z_Matrix());
        Z_Matrix got = cases[k];
        MultiplyByIdentity(got);
        EXPECT_EQ(std::memcmp(expected.m, got.m, sizeof(got.m)), 0) << "case " << k;
    }
}
