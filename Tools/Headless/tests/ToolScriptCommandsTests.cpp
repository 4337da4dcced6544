// The ToolScript commands that models and particle systems run, on a
// running skirmish: which index has which handler, the shots and their
// draws from the miscellaneous stream, a unit breaking apart, the masks of a
// model with attachments, and what a particle system's record may not do.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "UnitsAndBuildings/BattleGearItem.h"
#include "UnitsAndBuildings/MagicAbility.h"
#include "UnitsAndBuildings/Projectile.h"
#include "UnitsAndBuildings/ProjectileManager.h"
#include "UnitsAndBuildings/ToolScriptCombatCommands.h"
#include "UnitsAndBuildings/ToolScriptHandlers.h"
#include "Data/ToolScriptExecutor.h"
#include "Models/ModelSystem.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Tools/Headless/HeadlessActions.h"
#include "Tools/Headless/HeadlessGame.h"
#include "Tools/ModelWriter/ModelText.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "World/ObjectManager.h"
#include "World/Terrain.h"
#include "World/WorldObject.h"
#include "models/Model.h"
#include "z_standard/Z_Random.h"

#include <unistd.h>

namespace {

// A command record: index, then 4-byte arguments.
struct Command
{
    std::vector<uint8_t> bytes;
    explicit Command(uint32_t index) { Word(index); }
    Command& Word(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Command& Int(int32_t v) { return Word(static_cast<uint32_t>(v)); }
    Command& Float(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return Word(bits);
    }
    int32_t Run(void* owner) const
    {
        return ExecuteToolScriptCommand(bytes.data(), static_cast<uint32_t>(bytes.size()), owner);
    }
};

class ToolScriptCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HeadlessOptions o;
        o.levelPath = OT_GAME_DIR "/Levels/Test Crossing (4).kdk";
        o.dataPath = OT_GAME_DIR "/Orvane Tessel.Dat";
        o.players = 2;
        o.seed = 77;
        std::string error;
        ASSERT_TRUE(m_Game.Start(o, {}, &error)) << error;
        HeadlessTurnReport report;
        ASSERT_TRUE(m_Game.RunTurn(&report));
        PlayerManager::GetPlayer(0)->ClearAlly(1);
        PlayerManager::GetPlayer(1)->ClearAlly(0);
    }
    void TearDown() override { m_Game.Stop(); }

    static Unit* MakeUnit(int32_t kind, int32_t owner, float x, float y)
    {
        Unit* u = UnitManager::CreateUnit(kind, owner, Z_Vector(x, y, 0.0f), 0.0f);
        EXPECT_NE(u, nullptr);
        return u;
    }
    // The shooter takes the target up as its ranged engagement.
    static void Engage(Unit* shooter, Unit* target)
    {
        shooter->m_RangedEngaged = 1;
        shooter->m_EngageTargetHandle = target != nullptr ? target->GetHandle() : 0xFFFF;
        shooter->m_EngageTargetClass = target != nullptr ? static_cast<int32_t>(OBJECT_CLASS_UNIT) : -1;
        shooter->m_EngageTargetPos = target != nullptr ? target->m_Position : Z_Vector(30.0f, 30.0f, 0.0f);
    }

    HeadlessGame m_Game;
};

TEST_F(ToolScriptCommandsTest, EveryIndexHasItsOwnHandlerTheNoOpOrNone)
{
    uint32_t own = 0, noOps = 0;
    std::vector<uint32_t> none;
    for (uint32_t i = 0; i < TOOLSCRIPT_REQUIRED_COMMANDS; ++i) {
        const ToolScriptHandler h = ToolScriptExecutor_GetHandler(i);
        if (h == nullptr)
            none.push_back(i);
        else if (h == ToolScriptNoOp)
            ++noOps;
        else
            ++own;
    }
    EXPECT_EQ(own, 34u);
    EXPECT_EQ(noOps, 17u);
    EXPECT_EQ(none, (std::vector<uint32_t>{29, 30, 43}));
}

TEST(ToolScriptCombatMathTest, HitLevelsAndRangeClamp)
{
    const struct
    {
        float factor;
        int32_t level;
    } levels[] = {{0.0f, 0}, {0.4f, 0}, {0.4999f, 0}, {0.5f, 1}, {1.0f, 1}, {1.2499f, 1}, {1.25f, 2}, {3.0f, 2}};
    for (const auto& c : levels)
        EXPECT_EQ(WeaponHitLevel(c.factor), c.level) << c.factor;

    const Z_Vector origin(10.0f, 10.0f, 0.0f);
    Z_Vector inside(13.0f, 14.0f, 0.0f);  // 5 away
    EXPECT_EQ(ClampToRange(origin, inside, 5.0f), 1);
    EXPECT_EQ(inside.x, 13.0f);
    EXPECT_EQ(inside.y, 14.0f);
    Z_Vector outside(16.0f, 18.0f, 0.0f);  // 10 away along (0.6, 0.8)
    EXPECT_EQ(ClampToRange(origin, outside, 5.0f), 0);
    EXPECT_NEAR(outside.x, 13.0f, 1e-5);
    EXPECT_NEAR(outside.y, 14.0f, 1e-5);
}

TEST_F(ToolScriptCommandsTest, InterceptLeadsAMovingTargetAndStaysInRange)
{
    Unit* archer = MakeUnit(11, 0, 20.0f, 20.0f);
    Unit* target = MakeUnit(10, 1, 28.0f, 20.0f);
    ASSERT_TRUE(archer && target);
    Engage(archer, target);
    Z_Vector aim;
    ComputeInterceptPoint(archer, target, 0, aim);
    EXPECT_NEAR(aim.x, target->m_Position.x, 1e-4);
    EXPECT_NEAR(aim.y, target->m_Position.y, 1e-4);

    target->m_Velocity = Z_Vector(0.0f, 3.0f, 0.0f);
    ComputeInterceptPoint(archer, target, 0, aim);
    EXPECT_GT(aim.y, target->m_Position.y + 0.1f);  // ahead of it
    EXPECT_NEAR(aim.x, target->m_Position.x, 1e-4);

    // Beyond the bow's reach the aim is pulled in.
    target->m_Position = Z_Vector(200.0f, 20.0f, target->m_Position.z);
    target->m_Velocity = Z_Vector(0.0f, 0.0f, 0.0f);
    ComputeInterceptPoint(archer, target, 0, aim);
    const Z_Vector d = aim - archer->m_Position;
    EXPECT_NEAR(d.Length(), archer->GetWeaponMaxRange2(), 1e-3);
}

TEST_F(ToolScriptCommandsTest, ShotsLaunchTheWeaponsProjectileFromAValidPlacementOnly)
{
    Unit* archer = MakeUnit(11, 0, 20.0f, 20.0f);     // a bow as second weapon, none first
    Unit* swordsman = MakeUnit(10, 0, 20.0f, 24.0f);  // a sword only
    Unit* target = MakeUnit(10, 1, 28.0f, 20.0f);
    ASSERT_TRUE(archer && swordsman && target);
    Engage(archer, target);
    Engage(swordsman, target);
    const struct
    {
        const char* what;
        Unit* shooter;
        uint32_t command;
        int32_t placement, bone;
        uint32_t launched;
    } cases[] = {
        {"second weapon from the position", archer, 18, 0, 0, 1},
        {"second weapon from the body bone", archer, 18, 1, 1, 1},
        {"a bone the model does not have", archer, 18, 1, 99, 0},
        {"placement 2", archer, 18, 2, 0, 0},
        {"no first weapon", archer, 19, 0, 0, 0},
        {"no second weapon", swordsman, 18, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const uint32_t before = ProjectileManager::GetPlayerCount(0);
        const int64_t draws = gMiscRand.m_Count;
        Command(c.command).Int(c.placement).Int(c.bone).Run(c.shooter);
        EXPECT_EQ(ProjectileManager::GetPlayerCount(0) - before, c.launched) << c.what;
        // A standing unit target is aimed at without any draw.
        EXPECT_EQ(gMiscRand.m_Count, draws) << c.what;
    }
    // Too few arguments: nothing.
    const uint32_t before = ProjectileManager::GetPlayerCount(0);
    Command(18).Int(0).Run(archer);
    EXPECT_EQ(ProjectileManager::GetPlayerCount(0), before);
}

TEST_F(ToolScriptCommandsTest, AShotAtAPointJittersTheAimWithFourDraws)
{
    Unit* archer = MakeUnit(11, 0, 20.0f, 20.0f);
    ASSERT_NE(archer, nullptr);
    Engage(archer, nullptr);
    const uint32_t before = ProjectileManager::GetPlayerCount(0);
    const int64_t draws = gMiscRand.m_Count;
    Command(18).Int(0).Int(0).Run(archer);
    EXPECT_EQ(ProjectileManager::GetPlayerCount(0), before + 1);
    EXPECT_EQ(gMiscRand.m_Count - draws, 4);
}

TEST_F(ToolScriptCommandsTest, BreakingApartNeedsAnImpulseAndDrawsTwicePerBoneInRange)
{
    Unit* u = MakeUnit(10, 0, 20.0f, 20.0f);
    ASSERT_TRUE(u && u->m_pModel);
    const uint32_t bones = u->m_pModel->GetBoneCount();
    ASSERT_GE(bones, 2u);
    Command breakApart(17);
    // Two pairs on bones the model has, four on bones it has not.
    const int32_t pairBones[6] = {0, static_cast<int32_t>(bones), 1, 99, -1, static_cast<int32_t>(bones) + 5};
    for (int32_t bone : pairBones)
        breakApart.Int(0).Int(bone);

    const int64_t draws = gMiscRand.m_Count;
    const uint32_t before = ProjectileManager::GetPlayerCount(0);
    breakApart.Run(u);  // no impulse
    EXPECT_EQ(gMiscRand.m_Count, draws);
    EXPECT_EQ(ProjectileManager::GetPlayerCount(0), before);
    EXPECT_FALSE(IsObjectDead(u));

    u->SetThrow(Z_Vector(1.0f, 0.0f, -0.2f), 50 << 16);
    ASSERT_TRUE(u->m_Thrown);
    breakApart.Run(u);
    EXPECT_EQ(gMiscRand.m_Count - draws, 4);
    EXPECT_EQ(ProjectileManager::GetPlayerCount(0) - before, 2u);
    EXPECT_EQ(u->GetCurrentOrderKind(), ORDER_CLEAR_ALL);
}

TEST_F(ToolScriptCommandsTest, AThrowNeedsPlacementOneAndTheUnitsImpulse)
{
    Unit* u = MakeUnit(10, 0, 20.0f, 20.0f);
    ASSERT_NE(u, nullptr);
    const uint32_t before = ProjectileManager::GetPlayerCount(0);
    Command(25).Int(4).Int(1).Int(1).Run(u);  // no impulse
    u->SetThrow(Z_Vector(0.0f, 1.0f, 0.0f), 50 << 16);
    Command(25).Int(4).Int(0).Int(1).Run(u);  // placement 0
    EXPECT_EQ(ProjectileManager::GetPlayerCount(0), before);
    const int64_t draws = gMiscRand.m_Count;
    Command(25).Int(4).Int(1).Int(1).Run(u);
    EXPECT_EQ(ProjectileManager::GetPlayerCount(0), before + 1);
    EXPECT_EQ(gMiscRand.m_Count - draws, 1);  // the turn of the throw
}

TEST_F(ToolScriptCommandsTest, UnitCommandsDieAndSpawnForPlayerZero)
{
    Unit* u = MakeUnit(10, 1, 20.0f, 20.0f);
    ASSERT_NE(u, nullptr);
    Command(21).Run(u);
    EXPECT_TRUE(u->IsDead());

    // Player 0 out of the game is set up again before its unit comes.
    PlayerManager::SetPlayerInGame(0, 0);
    const size_t units = HeadlessPlayerUnits(0).size();
    Command(6).Int(10).Float(30.0f).Float(32.0f).Run(nullptr);
    EXPECT_TRUE(PlayerManager::IsPlayerInGame(0));
    EXPECT_EQ(PlayerManager::GetPlayer(0)->GetName().GetUtf8(), "Player_0");
    EXPECT_EQ(HeadlessPlayerUnits(0).size(), units + 1);
    // A kind the game data does not have makes nothing.
    Command(6).Int(5000).Float(30.0f).Float(32.0f).Run(nullptr);
    EXPECT_EQ(HeadlessPlayerUnits(0).size(), units + 1);
}

TEST_F(ToolScriptCommandsTest, AParticleSystemsRecordLeavesGameObjectsAlone)
{
    Unit* u = MakeUnit(10, 1, 20.0f, 20.0f);
    ASSERT_NE(u, nullptr);
    const Command die(21);
    // The same record, run as a particle emitter's with the unit's address
    // as owner, must not take the owner for a unit.
    ExecuteToolScriptParticleCommand(die.bytes.data(), static_cast<uint32_t>(die.bytes.size()),
                                     reinterpret_cast<ParticleSystem*>(u));
    EXPECT_FALSE(u->IsDead());
    EXPECT_EQ(ToolScriptOwnerIsParticleSystem(), 0);
    die.Run(u);
    EXPECT_TRUE(u->IsDead());
}

TEST_F(ToolScriptCommandsTest, AWorldObjectComesAtTheUnitOnTheGround)
{
    Unit* u = MakeUnit(10, 0, 21.5f, 23.5f);
    ASSERT_NE(u, nullptr);
    const uint32_t before = ObjectManager::GetActiveCount();
    Command(5).Int(WORLD_KIND_RICE).Int(3).Int(0).Run(u);   // no such placement
    Command(5).Int(WORLD_KIND_COUNT).Int(0).Int(0).Run(u);  // no such kind
    EXPECT_EQ(ObjectManager::GetActiveCount(), before);
    Command(5).Int(WORLD_KIND_RICE).Int(0).Int(0).Run(u);
    ASSERT_EQ(ObjectManager::GetActiveCount(), before + 1);
    WorldObject* o = ObjectManager::FindObjectAt(21.5f, 23.5f);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->m_Kind, WORLD_KIND_RICE);
    EXPECT_FLOAT_EQ(o->m_Position.z, gLevel.GetTerrain()->GetHeight(21.5f, 23.5f));
}

// Commands 33 and 34 fire an ability of the kind only when its row says
// tool scripts fire it (mode 1).
TEST_F(ToolScriptCommandsTest, ScriptedAbilitiesFireOnlyInTheirMode)
{
    Unit* u = MakeUnit(10, 0, 20.0f, 20.0f);
    ASSERT_NE(u, nullptr);
    u->EquipBattleGear(4);
    BattleGearItem* gear = u->GetBattleGear();
    ASSERT_TRUE(gear != nullptr && gear->m_pAbility != nullptr && gear->m_pAbility->GetRow() != nullptr);
    MagicAbility* a = gear->m_pAbility;
    gear->m_Active = 1;
    a->m_Released = 0;
    const DatAbilitiesRow* original = a->m_pRow;
    DatAbilitiesRow row = *original;
    row.c35 = 100;
    a->m_pRow = &row;
    const int32_t kind = a->GetKind();
    const uint32_t fired = a->GetFireCount();
    row.c9 = 0;
    Command(33).Int(kind).Run(u);
    row.c9 = 1;
    Command(33).Int(kind + 1).Run(u);      // another kind
    Command(34).Int(kind).Int(99).Run(u);  // a bone the model does not have
    EXPECT_EQ(a->GetFireCount(), fired);
    Command(33).Int(kind).Run(u);
    Command(34).Int(kind).Int(1).Run(u);
    EXPECT_EQ(a->GetFireCount(), fired + 2);
    a->m_pRow = original;
}

// The gear's ability hears of its unit's projectiles: type 9 fires at the
// launch; type 11 waits for the impact and acts on the unit struck.
TEST_F(ToolScriptCommandsTest, AGearAbilityAnswersItsUnitsProjectiles)
{
    Unit* archer = MakeUnit(11, 0, 20.0f, 20.0f);
    Unit* target = MakeUnit(10, 1, 24.0f, 20.0f);
    ASSERT_TRUE(archer && target);
    archer->EquipBattleGear(4);
    BattleGearItem* gear = archer->GetBattleGear();
    ASSERT_TRUE(gear != nullptr && gear->m_pAbility != nullptr && gear->m_pAbility->GetRow() != nullptr);
    MagicAbility* a = gear->m_pAbility;
    gear->m_Active = 1;
    a->m_Released = 0;
    const DatAbilitiesRow* original = a->m_pRow;
    DatAbilitiesRow row = *original;
    row.c35 = 100;  // always passes its chance
    row.c6 = 1;     // stays on
    row.c129 = -1;
    a->m_pRow = &row;

    row.c9 = 9;
    uint32_t fired = a->GetFireCount();
    archer->OnProjectileFired();
    EXPECT_EQ(a->GetFireCount(), fired + 1);
    EXPECT_EQ(a->m_ProjectileInFlight, 0);

    row.c9 = 11;
    fired = a->GetFireCount();
    archer->OnProjectileImpact(target->m_Position, target);  // nothing in flight
    EXPECT_EQ(a->GetFireCount(), fired);
    archer->OnProjectileFired();
    EXPECT_EQ(a->m_ProjectileInFlight, 1);
    EXPECT_EQ(a->GetFireCount(), fired);
    archer->OnProjectileImpact(target->m_Position, target);
    EXPECT_EQ(a->m_ProjectileInFlight, 0);
    EXPECT_EQ(a->GetFireCount(), fired + 1);
    EXPECT_EQ(a->GetLastFireTarget(), target->GetHandle());
    EXPECT_EQ(a->GetTargetCount(), 0u);
    a->m_pRow = original;
}

// A unit of the game whose model is replaced by one written by the model
// writer into a folder of this process.
class ToolScriptOwnModelTest : public ToolScriptCommandsTest
{
protected:
    // Writes the models, loads the one named and gives it to a new unit of
    // the kind (player 0) from the start of its state 0.
    void UseModel(const std::vector<std::string>& texts, const char* name, int32_t kind)
    {
        m_Folder = std::filesystem::temp_directory_path() / ("ot-toolscript-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_Folder);
        for (const std::string& text : texts) {
            ModelProject project;
            std::string error;
            ASSERT_TRUE(ParseModelText(text, project, error)) << error;
            ASSERT_TRUE(WriteModelFiles(project, m_Folder.string(), error)) << error;
        }
        ASSERT_TRUE(m_System.Init(&m_Rand, &m_Rand2, Z_String(m_Folder.string().c_str()), 0));
        ModelHandle h;
        h.system = &m_System;
        h.name = Z_String(name);
        h.variant = 0;
        ASSERT_TRUE(m_Model.Load(h));
        m_Model.SetAnimation(0, 0, 0, 1, 0, 1, 1, 0);
        m_Owner = MakeUnit(kind, 0, 20.0f, 20.0f);
        ASSERT_NE(m_Owner, nullptr);
        m_Saved = m_Owner->m_pModel;
        m_Owner->m_pModel = &m_Model;
    }
    void TearDown() override
    {
        if (m_Owner != nullptr)
            m_Owner->m_pModel = m_Saved;
        m_Model.Free();
        m_System.Shutdown();
        std::error_code ec;
        std::filesystem::remove_all(m_Folder, ec);
        ToolScriptCommandsTest::TearDown();
    }

    std::filesystem::path m_Folder;
    Z_Random m_Rand, m_Rand2;
    ModelSystem m_System;
    Model m_Model;
    Unit* m_Owner = nullptr;
    Model* m_Saved = nullptr;
};

// A model with three attachments (the first two shown by the standing
// entry) and one effect slot.
class ToolScriptModelMaskTest : public ToolScriptOwnModelTest
{
protected:
    void SetUp() override
    {
        ToolScriptOwnModelTest::SetUp();
        const std::string part = "model part version 302 group 1\n"
                                 "bone Root - 0 0 0 flags 0x1\n"
                                 "clip Still 1.0\nkey Root 0 pos 0 0 0\nkey Root 1 pos 0 0 0\n"
                                 "mesh part\nbox -0.1 -0.1 0 0.1 0.1 0.2 bone Root\nskin\n"
                                 "state S0 loop\nentry clip Still\n";
        const std::string holder = "model holder version 302 group 1\n"
                                   "bone Root - 0 0 0 flags 0x1\n"
                                   "bone Hand Root 0.3 0 1\n"
                                   "clip Still 1.0\nkey Root 0 pos 0 0 0\nkey Root 1 pos 0 0 0\n"
                                   "mesh holder\nbox -0.2 -0.2 0 0.2 0.2 1.5 bone Root\nskin\n"
                                   "state S0 loop\nentry clip Still children 0 1\n"
                                   "child part.mdl bone Hand state 0 variants 0 groups 1\n"
                                   "child part.mdl bone Root state 0 variants 0 groups 2\n"
                                   "child part.mdl bone Root state 0 variants 0 groups 2\n";
        UseModel({part, holder}, "holder.mdl", 10);
    }
    // The second (owner's) mask bit of each attachment, and whether drawn.
    std::string Masks() const
    {
        std::string s;
        for (uint32_t i = 0; i < m_Model.GetAttachmentCount(); ++i)
            s += m_Model.IsPartVisible(i) ? '1' : '0';
        return s;
    }
};

TEST_F(ToolScriptModelMaskTest, CommandsChangeTheOwnersMaskWithinTheAttachmentCount)
{
    ASSERT_EQ(m_Model.GetAttachmentCount(), 3u);
    ASSERT_EQ(Masks(), "110");       // the entry shows the first two
    Command(8).Int(3).Run(m_Owner);  // the count itself: nothing
    Command(13).Int(-1).Run(m_Owner);
    EXPECT_EQ(Masks(), "110");
    Command(13).Int(2).Run(m_Owner);
    EXPECT_EQ(Masks(), "111");
    Command(8).Int(2).Run(m_Owner);
    EXPECT_EQ(Masks(), "110");
    // Hiding in the owner's mask does not hide what the entry shows.
    Command(8).Int(0).Run(m_Owner);
    EXPECT_EQ(Masks(), "110");
    Command(12).Run(m_Owner);
    EXPECT_EQ(Masks(), "111");
    Command(7).Run(m_Owner);
    EXPECT_EQ(Masks(), "110");
}

TEST_F(ToolScriptModelMaskTest, ToggleAndEntryMaskFollowTheBothMasks)
{
    // Attachment 0 is drawn by the entry alone: a toggle clears the owner's
    // bit each time and it stays drawn.
    Command(50).Int(0).Run(m_Owner);
    Command(50).Int(0).Run(m_Owner);
    EXPECT_EQ(Masks(), "110");
    // Attachment 2 is not drawn: the toggle shows it, then hides it.
    Command(50).Int(2).Run(m_Owner);
    EXPECT_EQ(Masks(), "111");
    Command(50).Int(2).Run(m_Owner);
    EXPECT_EQ(Masks(), "110");
    // The owner's mask becomes what the entry leaves out.
    Command(46).Run(m_Owner);
    EXPECT_EQ(Masks(), "111");
    Command(7).Run(m_Owner);
    EXPECT_EQ(Masks(), "110");
}

TEST_F(ToolScriptModelMaskTest, TheGearsGroupFollowsTheGearInBothMasks)
{
    m_Owner->EquipBattleGear(4);
    BattleGearItem* gear = m_Owner->GetBattleGear();
    ASSERT_TRUE(gear != nullptr && gear->m_pAbility != nullptr && gear->m_pAbility->GetRow() != nullptr);
    MagicAbility* a = gear->m_pAbility;
    const DatAbilitiesRow* original = a->m_pRow;
    DatAbilitiesRow row = *original;
    row.c133 = 2;  // attachments 1 and 2
    a->m_pRow = &row;
    a->m_Active = 0;
    Command(14).Int(0).Int(1).Run(m_Owner);  // on, but the ability is off
    EXPECT_EQ(Masks(), "110");
    a->m_Active = 1;
    Command(14).Int(0).Int(1).Run(m_Owner);
    EXPECT_EQ(Masks(), "111");
    a->m_Active = 0;
    Command(14).Int(0).Int(0).Run(m_Owner);  // off clears both masks
    EXPECT_EQ(Masks(), "100");
    row.c133 = 10;  // no such group
    Command(14).Int(0).Int(1).Run(m_Owner);
    EXPECT_EQ(Masks(), "100");
    a->m_pRow = original;
}

// An archer whose hand swings 2 along x over the one-second loop. The game
// turn poses the model at 100 ms, then a drawn frame poses it at 600 ms: the
// commands that place things at the hand take the pose of the turn.
class ToolScriptBonePoseTest : public ToolScriptOwnModelTest
{
protected:
    void SetUp() override
    {
        ToolScriptOwnModelTest::SetUp();
        const std::string swinger = "model swinger version 302 group 1\n"
                                    "bone Root - 0 0 0 flags 0x1\n"
                                    "bone Hand Root 0.3 0 1\n"
                                    "clip Swing 1.0\nkey Root 0 pos 0 0 0\nkey Root 1 pos 0 0 0\n"
                                    "key Hand 0 pos 0.3 0 1\nkey Hand 1 pos 2.3 0 1\n"
                                    "mesh swinger\nbox -0.2 -0.2 0 0.2 0.2 1.5 bone Root\nskin\n"
                                    "state S0 loop\nentry clip Swing\n";
        UseModel({swinger}, "swinger.mdl", 11);
        if (HasFatalFailure())
            return;
        m_Model.SetAnimation(0, 0, 0, 0, 0, 1, 1, 0);
        m_Model.Update(100, 0, 0, 0);
        m_Model.Pose(600, Z_Matrix(m_Owner->m_Position, m_Owner->m_Orientation));
    }
    // The hand at 100 ms and at 600 ms, in the world.
    Z_Vector Hand(float x) const
    {
        Z_Vector at(x, 0.0f, 1.0f);
        at.Transform(Z_Matrix(m_Owner->m_Position, m_Owner->m_Orientation));
        return at;
    }
    Z_Vector TurnHand() const { return Hand(0.5f); }
    Z_Vector DrawnHand() const { return Hand(1.5f); }
    static Projectile* Newest()
    {
        const uint32_t n = ProjectileManager::GetActiveCount();
        return n > 0 ? ProjectileManager::GetActive(n - 1) : nullptr;
    }
};

TEST_F(ToolScriptBonePoseTest, ShotsObjectsAndAbilitiesComeFromTheTurnsPoseNotTheDrawnOne)
{
    // The two layers really differ: drawing reads the hand at 600 ms.
    Z_Vector drawn;
    m_Model.GetBonePosition(1, drawn);
    ASSERT_NEAR(drawn.x, 1.5f, 1e-4);

    Unit* target = MakeUnit(10, 1, 28.0f, 20.0f);
    ASSERT_NE(target, nullptr);
    Engage(m_Owner, target);
    const auto expectNear = [](const Z_Vector& a, const Z_Vector& b, const char* what) {
        EXPECT_NEAR(a.x, b.x, 1e-3) << what;
        EXPECT_NEAR(a.y, b.y, 1e-3) << what;
        EXPECT_NEAR(a.z, b.z, 1e-3) << what;
    };

    // A shot of the weapon from the hand (18).
    Command(18).Int(1).Int(1).Run(m_Owner);
    ASSERT_NE(Newest(), nullptr);
    expectNear(Newest()->m_Position, TurnHand(), "weapon shot");
    // A named shot from the hand, not rotated (23).
    const uint32_t shots = ProjectileManager::GetActiveCount();
    Command(23).Int(0).Int(1).Int(1).Run(m_Owner);
    ASSERT_EQ(ProjectileManager::GetActiveCount(), shots + 1);
    expectNear(Newest()->m_Position, m_Owner->m_Position + Z_Vector(0.5f, 0.0f, 1.0f), "named shot");
    // A throw from the hand (25).
    m_Owner->SetThrow(Z_Vector(0.0f, 1.0f, 0.0f), 50 << 16);
    Command(25).Int(4).Int(1).Int(1).Run(m_Owner);
    ASSERT_EQ(ProjectileManager::GetActiveCount(), shots + 2);
    expectNear(Newest()->m_Position, TurnHand(), "throw");

    // A world object under the hand (5).
    Command(5).Int(WORLD_KIND_RICE).Int(1).Int(1).Run(m_Owner);
    const WorldObject* o = ObjectManager::FindObjectAt(TurnHand().x, TurnHand().y);
    EXPECT_NE(o, nullptr) << "world object";
    if (o != nullptr) {
        EXPECT_NEAR(o->m_Position.x, TurnHand().x, 1e-3);
        EXPECT_NEAR(o->m_Position.y, TurnHand().y, 1e-3);
    }

    // An ability placed at the hand (34).
    m_Owner->EquipBattleGear(4);
    BattleGearItem* gear = m_Owner->GetBattleGear();
    ASSERT_TRUE(gear != nullptr && gear->m_pAbility != nullptr && gear->m_pAbility->GetRow() != nullptr);
    MagicAbility* a = gear->m_pAbility;
    gear->m_Active = 1;
    a->m_Released = 0;
    const DatAbilitiesRow* original = a->m_pRow;
    DatAbilitiesRow row = *original;
    row.c35 = 100;
    row.c9 = 1;
    a->m_pRow = &row;
    Command(34).Int(a->GetKind()).Int(1).Run(m_Owner);
    expectNear(a->m_Position, TurnHand(), "ability");
    a->m_pRow = original;
    EXPECT_GT((TurnHand() - DrawnHand()).Length(), 0.9f);
}

}  // namespace
