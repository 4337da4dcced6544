// A saved game goes on exactly as the uninterrupted one: two armies walk
// through a wall's gap toward each other while scripted hits kill some of
// them and reinforcements arrive; the game saved in mid-move and loaded into
// fresh managers must give the same unit and pathing-group checksums turn by
// turn as the run that never stopped. Also the refusal of bad path and
// group sections.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "MotionTestSupport.h"
#include "SelectionTestSupport.h"
#include "Game/GameSetup.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/Path.h"
#include "UnitsAndBuildings/PathGenerator.h"
#include "UnitsAndBuildings/PathingGroupManager.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitsAndBuildings/UnitOrderSteps.h"
#include "World/Level.h"
#include "World/ProximityIndex.h"
#include "World/Terrain.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_Random.h"

namespace {

const char* const kReplayLevel = R"(name "Replay"
size 64 64
height flat 5
height wall 0 64 128 64 4 12 gap 100 64 10
texture grass
ground 0 0
pathing 0 2 block
pathing 2 2 block
pathing 3 2 block
player 0 0 0 0
player 1 0 1 0
)";

using Checksums = std::vector<std::pair<uint32_t, uint32_t>>;

class SavedGameReplayTest : public MotionFixture
{
protected:
    void SetUp() override
    {
        MotionFixture::SetUp();
        gGameSetup.Reset();
        gGameSetup.GameType = GAME_TYPE_SINGLE_PLAYER;
        ASSERT_TRUE(StartLevel(kReplayLevel));
        PlayerManager::CreatePlayers();
        ASSERT_EQ(PlayerManager::IsPlayerInGame(0), 1);
        ASSERT_EQ(PlayerManager::IsPlayerInGame(1), 1);
    }
    void TearDown() override
    {
        PathingGroupManager::Free();
        PlayerManager::DestroyPlayers();
        MotionFixture::TearDown();
    }

    // Managers, pools and indices as a level start leaves them.
    void FreshManagers()
    {
        PlayerSelections::Reset();
        UnitManager::Shutdown();
        ASSERT_EQ(UnitManager::Init(), 1);
        PathingGroupManager::Free();
        PathingGroupManager::Init();
        const Terrain* t = gLevel.GetTerrain();
        const float w = static_cast<float>(t->GetWorldWidth()), h = static_cast<float>(t->GetWorldHeight());
        InitPathPools(w, h);
        FreeProximityIndices();
        InitProximityIndices(w, h);
    }

    // Two blocks of 24 walkers on either side of the wall, each sent
    // through the gap to the other side.
    void StartGame()
    {
        FreshManagers();
        Z_SeedRandomStreams(20261214);
        m_Now = 0;
        for (int32_t side = 0; side < 2; ++side) {
            std::vector<Unit*> block;
            const float y = side == 0 ? 30.0f : 96.0f;
            for (uint32_t i = 0; i < 24; ++i)
                block.push_back(MakeUnit(kWalkerKind, 80.0f + 2.0f * static_cast<float>(i % 8),
                                         y + 2.0f * static_cast<float>(i / 8), side));
            SelectForPlayer(side, block.data(), static_cast<uint32_t>(block.size()));
            OrderUnitsToMove(side, 100.0f, side == 0 ? 100.0f : 28.0f, 0, 1, 0);
        }
    }

    // One game turn with its scripted events: every 9th turn a hit on a
    // unit of the player whose turn it is (picked by its place in the
    // player's list), every third of them over time and every fourth one
    // lethal; at turn 20 a unit's stack is killed (its slot is freed and
    // goes to the end of the free slots); at turn 40 a unit changes sides
    // (it goes to the end of its new owner's list); at turn 190 three
    // reinforcements per side, sent to the gap.
    void Turn(uint32_t turn)
    {
        if (turn == 40)
            if (Unit* u = UnitManager::GetPlayerUnit(0, 2))
                u->ChangeType(u->m_Kind, 1);
        if (turn == 20)
            if (Unit* u = UnitManager::GetPlayerUnit(1, 5))
                u->Kill();
        if (turn % 9 == 0) {
            const int32_t victim = static_cast<int32_t>((turn / 9) % 2);
            const uint32_t n = UnitManager::GetPlayerUnitCount(victim);
            if (Unit* u = n > 0 ? UnitManager::GetPlayerUnit(victim, (turn * 7) % n) : nullptr)
                u->ApplyDamage(1 - victim, nullptr, (turn % 36 == 9 ? 100 : 45) << 16, 0, 6, u->m_Position,
                               Z_Vector(1, 0, 0),
                               turn % 27 == 0 ? 1 : 0, 0, 0);
        }
        if (turn == 190)
            for (int32_t side = 0; side < 2; ++side) {
                std::vector<Unit*> more;
                for (uint32_t i = 0; i < 3; ++i)
                    more.push_back(MakeUnit(kWalkerKind, 20.0f + 2.0f * static_cast<float>(i),
                                            side == 0 ? 20.0f : 110.0f, side));
                SelectForPlayer(side, more.data(), 3);
                OrderUnitsToMove(side, 100.0f, 64.0f, 0, 1, 0);
            }
        m_Now += 100;
        PathingGroupManager::Update();
        UnitManager::Update(m_Now);
    }

    Checksums Run(uint32_t from, uint32_t to)
    {
        Checksums out;
        for (uint32_t turn = from; turn < to; ++turn) {
            Turn(turn);
            out.emplace_back(UnitManager::ComputeSyncChecksum(0), PathingGroupManager::ComputeSyncChecksum());
        }
        return out;
    }

    // The three sections in the order a saved game holds them.
    static std::vector<uint8_t> SaveSections()
    {
        const Z_String path((::testing::TempDir() + "replay_" + std::to_string(static_cast<long>(getpid())) +
                             ".sav").c_str());
        Z_File out;
        EXPECT_TRUE(out.OpenWrite(path));
        EXPECT_EQ(SavePathSection(out), 1);
        EXPECT_EQ(PathingGroupManager::SaveSection(out), 1);
        EXPECT_EQ(UnitManager::SaveUnits(out), 1);
        EXPECT_TRUE(out.Close());
        std::vector<uint8_t> bytes(4u << 20);
        bytes.resize(Z_LoadFile(path, bytes.data(), static_cast<uint32_t>(bytes.size())));
        return bytes;
    }
    static int32_t LoadSections(const std::vector<uint8_t>& bytes)
    {
        Z_File in;
        if (!in.OpenBlock(bytes.data(), static_cast<uint32_t>(bytes.size())))
            return 0;
        return LoadPathSection(in) && PathingGroupManager::LoadSection(in) && UnitManager::LoadUnits(in) ? 1 : 0;
    }

    // With OT_UNIT_SAVE_SEED_DIR naming a folder, the sections also go
    // there as a seed of the saved-units fuzz target.
    static void WriteFuzzSeed(const char* name, const std::vector<uint8_t>& bytes)
    {
        // The fuzzer reads at most 4 KiB of a seed: a longer one would stop
        // short of the later sections.
        const char* folder = std::getenv("OT_UNIT_SAVE_SEED_DIR");
        if (folder == nullptr || bytes.size() > 4096)
            return;
        Z_File seed;
        ASSERT_TRUE(seed.OpenWrite(Z_String((std::string(folder) + "/" + name).c_str())));
        ASSERT_TRUE(seed.Write(bytes.data(), 1, static_cast<uint32_t>(bytes.size())));
        ASSERT_TRUE(seed.Close());
    }

    uint32_t m_Now = 0;
};

TEST_F(SavedGameReplayTest, AGameLoadedInMidMoveGoesOnWithTheSameChecksumsAsTheUninterruptedOne)
{
    constexpr uint32_t kSaveTurn = 150, kEndTurn = 420;
    StartGame();
    const Checksums whole = Run(0, kEndTurn);

    StartGame();
    Run(0, kSaveTurn);
    ASSERT_GT(PathingGroupManager::GetUsedCount(), 0u) << "no group left to save";
    uint32_t withPath = 0, dead = 0, cursor = 0;
    while (Unit* u = UnitManager::NextUnit(&cursor)) {
        withPath += u->m_pPath != nullptr ? 1 : 0;
        dead += u->IsDead() ? 1 : 0;
    }
    ASSERT_GT(withPath, 0u) << "no path to save";
    ASSERT_GT(dead, 0u) << "no body lying at the save";
    ASSERT_LT(UnitManager::GetUnitCount(), 48u) << "no slot freed before the save";
    const std::vector<uint8_t> saved = SaveSections();
    const uint32_t now = m_Now;
    // The random streams and the players' replicated selections belong to
    // other sections of a saved game; the test carries them over itself.
    std::vector<Z_Random> streams;
    for (int32_t i = 0; i < Z_RANDOM_STREAM_COUNT; ++i)
        streams.push_back(*Z_RandomStreams()[i].stream);
    std::vector<uint16_t> selections[2];
    for (int32_t p = 0; p < 2; ++p)
        for (Unit* u = PlayerSelections::GetFirstOfPlayer(p); u != nullptr; u = PlayerSelections::GetNextOfPlayer(p))
            selections[p].push_back(u->GetHandle());
    WriteFuzzSeed("armies_in_mid_move.bin", saved);

    FreshManagers();
    Z_SeedRandomStreams(1);  // the saved game's streams come from a later section
    ASSERT_EQ(LoadSections(saved), 1);
    for (int32_t i = 0; i < Z_RANDOM_STREAM_COUNT; ++i)
        *Z_RandomStreams()[i].stream = streams[static_cast<size_t>(i)];
    for (int32_t p = 0; p < 2; ++p)
        for (uint16_t handle : selections[p])
            PlayerSelections::AddToPlayerSelection(p, UnitManager::GetUnit(HandleToIndex(handle)));
    m_Now = now;
    const Checksums resumed = Run(kSaveTurn, kEndTurn);
    ASSERT_EQ(resumed.size(), kEndTurn - kSaveTurn);
    for (uint32_t i = 0; i < resumed.size(); ++i) {
        ASSERT_EQ(resumed[i].first, whole[kSaveTurn + i].first) << "units differ at turn " << kSaveTurn + i;
        ASSERT_EQ(resumed[i].second, whole[kSaveTurn + i].second) << "groups differ at turn " << kSaveTurn + i;
    }
    // The checksums do follow the game.
    EXPECT_NE(whole[kSaveTurn].first, whole[kEndTurn - 1].first);
}

TEST_F(SavedGameReplayTest, BadPathGroupAndUnitSectionsAreRefusedAndLeaveNothingTaken)
{
    FreshManagers();
    WriteFuzzSeed("empty.bin", SaveSections());
    Unit* a = MakeUnit(kWalkerKind, 40.0f, 40.0f);
    Unit* b = MakeUnit(kWalkerKind, 42.0f, 40.0f);
    Unit* both[2] = {a, b};
    SelectForPlayer(0, both, 2);
    OrderUnitsToMove(0, 40.0f, 110.0f, 0, 1, 0);
    for (int32_t turn = 0; turn < 5; ++turn)
        Turn(1000 + static_cast<uint32_t>(turn));
    ASSERT_NE(a->m_pPath, nullptr);
    ASSERT_NE(a->m_pPathingGroup, nullptr);
    const uint32_t pathOfA = a->m_pPath->GetId();
    const std::vector<uint8_t> good = SaveSections();
    WriteFuzzSeed("walking_pair.bin", good);
    // The layout: paths {version, count, then per path id, generator, node
    // count, nodes of 44 bytes}, then the free paths, then the groups.
    uint32_t paths = 0;
    std::memcpy(&paths, good.data() + 4, 4);
    ASSERT_EQ(paths, 2u);
    uint32_t at = 8, firstPath = 8;
    for (uint32_t i = 0; i < paths; ++i) {
        uint32_t nodes = 0;
        std::memcpy(&nodes, good.data() + at + 8, 4);
        at += 12 + 44 * nodes;
    }
    const uint32_t freePaths = at;
    uint32_t freeRuns = 0;  // the free paths as runs of 12 bytes
    std::memcpy(&freeRuns, good.data() + freePaths, 4);
    const uint32_t groups = freePaths + 4 + 12 * freeRuns;
    uint32_t groupHead[2];
    std::memcpy(groupHead, good.data() + groups, 8);
    ASSERT_EQ(groupHead[0], 100u);
    ASSERT_EQ(groupHead[1], 1u);
    const auto with = [&good](uint32_t offset, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        std::memcpy(bytes.data() + offset, &value, 4);
        return bytes;
    };
    uint32_t secondPathId = 0;
    {
        uint32_t nodes = 0;
        std::memcpy(&nodes, good.data() + firstPath + 8, 4);
        std::memcpy(&secondPathId, good.data() + firstPath + 12 + 44 * nodes, 4);
    }
    const float notANumber = std::nanf("");
    uint32_t nanBits;
    std::memcpy(&nanBits, &notANumber, 4);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"path section version", with(0, 101)},
        {"more paths than the pool", with(4, PATH_POOL_SIZE + 1)},
        {"path id outside the pool", with(firstPath, PATH_POOL_SIZE)},
        {"path named twice", with(firstPath, secondPathId)},
        {"generator outside the categories", with(firstPath + 4, 4)},
        {"more nodes than the pool", with(firstPath + 8, PATH_NODE_POOL_SIZE + 1)},
        {"node point not a number", with(firstPath + 12, nanBits)},
        {"free paths miscounted", with(freePaths + 8, PATH_POOL_SIZE)},
        {"free paths in a run of step 2", with(freePaths + 12, 2)},
        {"free path that is in use", with(freePaths + 4, secondPathId)},
        {"group section version", with(groups, 99)},
        {"more groups than the pool", with(groups + 4, PATHING_GROUP_COUNT + 1)},
        {"group id outside the pool", with(groups + 8, PATHING_GROUP_COUNT)},
        {"group speed not a number", with(groups + 16, nanBits)},
        {"more members than units", with(groups + 32, UNIT_POOL_CAPACITY + 1)},
        {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() - 3))},
    };
    for (const auto& c : cases) {
        UnitManager::Reset();
        EXPECT_EQ(LoadSections(c.bytes), 0) << c.what;
        EXPECT_EQ(UnitManager::GetUnitCount(), 0u) << c.what;
        EXPECT_EQ(OrderManager::GetUsedCount(), 0u) << c.what;
    }
    // A unit naming a path that the paths section does not hold.
    {
        UnitManager::Reset();
        Z_File in;
        ASSERT_TRUE(in.OpenBlock(good.data(), static_cast<uint32_t>(good.size())));
        ASSERT_EQ(LoadPathSection(in), 1);
        Path::Free(FindUsedPath(pathOfA));
        ASSERT_EQ(PathingGroupManager::LoadSection(in), 1);
        EXPECT_EQ(UnitManager::LoadUnits(in), 0);
        EXPECT_EQ(UnitManager::GetUnitCount(), 0u);
    }
    UnitManager::Reset();
    ASSERT_EQ(LoadSections(good), 1);
    ASSERT_EQ(UnitManager::GetUnitCount(), 2u);
    uint32_t cursor = 0;
    while (Unit* u = UnitManager::NextUnit(&cursor)) {
        ASSERT_NE(u->m_pPath, nullptr);
        EXPECT_EQ(FindUsedPath(u->m_pPath->GetId()), u->m_pPath);
        ASSERT_NE(u->m_pPathingGroup, nullptr);
        EXPECT_EQ(u->m_pPathingGroup->GetMemberCount(), 2u);
    }
}

}  // namespace
