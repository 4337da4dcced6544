// Sight on the vertex grid, the update rotation, vision sharing and the
// drawn fog, on small terrains built in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "UnitsAndBuildings/Building.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/FogOfWar.h"
#include "World/Level.h"
#include "support/PlayerTestData.h"

namespace {

constexpr uint32_t kCells = 32;  // 64 x 64 world units, 33 x 33 vertices

class FogOfWarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadPlayerTestData());
        ResetSkirmishSetUp();
        for (int i = 0; i < 9; ++i) {
            StartPosition sp{};
            sp.m_Position[0] = 4.0f * static_cast<float>(i);
            gLevel.m_StartPositions.push_back(sp);
        }
        PlayerManager::CreatePlayers();  // players 0-8 and 9, all in the game
        SetPlayersInGame({0, 1, 2});
        gLevel.m_pTerrain = std::make_unique<Terrain>();
        ASSERT_TRUE(gLevel.m_pTerrain->Create(kCells, kCells));
        gLevel.m_pTerrain->ResizeMarks();
        ASSERT_EQ(OrderManager::Init(), 1);
        ASSERT_EQ(UnitManager::Init(), 1);
    }
    void TearDown() override
    {
        FogOfWar::Free();
        UnitManager::Shutdown();
        OrderManager::Shutdown();
        PlayerManager::DestroyPlayers();
        gGameOptions.SetGameMode(GAME_MODE_CAMPAIGN);
        gLevel.Clear();
    }

    static void SetPlayersInGame(std::initializer_list<int32_t> players)
    {
        for (int32_t p = 0; p < PLAYER_COUNT; ++p)
            PlayerManager::SetPlayerInGame(p, 0);
        for (int32_t p : players)
            PlayerManager::SetPlayerInGame(p, 1);
    }
    static Terrain& Ground() { return *gLevel.m_pTerrain; }
    static void SetHeight(uint32_t i, uint32_t j, float h) { Ground().GetVertex(i, j).m_Height = h; }

    Unit* AddUnit(int32_t player, float x, float y, float radius)
    {
        Unit* u = UnitManager::CreateUnit(7, player, Z_Vector(x, y, 0.0f), 0.0f);
        EXPECT_NE(u, nullptr);
        u->SetSightRadius(radius);
        u->SnapshotSightPosition();
        return u;
    }

    static bool Bit(const uint32_t* map, uint32_t cell) { return (map[cell / 32] >> (cell % 32)) & 1u; }
    static uint32_t Cell(uint32_t i, uint32_t j) { return i + j * (kCells + 1); }
    static std::set<uint32_t> SetCells(const uint32_t* map)
    {
        std::set<uint32_t> out;
        for (uint32_t c = 0; c < (kCells + 1) * (kCells + 1); ++c)
            if (Bit(map, c))
                out.insert(c);
        return out;
    }
};

TEST_F(FogOfWarTest, OnFlatGroundAViewerRevealsExactlyTheVerticesWithinItsRange)
{
    const struct {
        float x, y, radius;
    } cases[] = {{20.3f, 20.7f, 9.0f}, {33.0f, 31.0f, 15.5f}, {1.2f, 62.5f, 12.0f}, {40.0f, 40.0f, 0.5f},
                 {30.0f, 30.0f, 60.0f}};
    for (const auto& c : cases) {
        UnitManager::Reset();
        Unit* u = AddUnit(0, c.x, c.y, c.radius);
        ASSERT_EQ(FogOfWar::Init(&gSightOffsetTable), 1);
        std::set<uint32_t> expected;
        const uint32_t vi = static_cast<uint32_t>((c.x + 1.0f) * 0.5f), vj = static_cast<uint32_t>((c.y + 1.0f) * 0.5f);
        expected.insert(Cell(vi, vj));
        const int32_t cells = std::min(u->m_SightCells, 20);
        for (int32_t j = 0; j <= static_cast<int32_t>(kCells); ++j) {
            for (int32_t i = 0; i <= static_cast<int32_t>(kCells); ++i) {
                const int32_t di = i - static_cast<int32_t>(vi), dj = j - static_cast<int32_t>(vj);
                if (std::sqrt(static_cast<float>(di * di + dj * dj)) > static_cast<float>(cells))
                    continue;
                const float dx = 2.0f * static_cast<float>(i) - c.x, dy = 2.0f * static_cast<float>(j) - c.y;
                if (dx * dx + dy * dy <= c.radius * c.radius)
                    expected.insert(Cell(static_cast<uint32_t>(i), static_cast<uint32_t>(j)));
            }
        }
        EXPECT_EQ(SetCells(FogOfWar::GetOwnSightMap(0)), expected) << c.x << "," << c.y << " r " << c.radius;
        if (c.radius == 0.5f) {
            EXPECT_EQ(expected.size(), 1u);  // every neighbour lies beyond half a unit
        }
    }
}

TEST_F(FogOfWarTest, HighGroundAndSightBlockingVerticesHideWhatLiesBehind)
{
    // A ridge 10 units high along column 10 (x = 20); the viewer stands at
    // x = 10 and sees 40 units.
    for (uint32_t j = 0; j <= kCells; ++j)
        SetHeight(10, j, 10.0f);
    Ground().ComputeGeometry();
    AddUnit(0, 10.0f, 30.0f, 39.0f);
    ASSERT_EQ(FogOfWar::Init(&gSightOffsetTable), 1);
    const uint32_t* own = FogOfWar::GetOwnSightMap(0);
    EXPECT_TRUE(Bit(own, Cell(9, 15)));    // before the ridge
    EXPECT_TRUE(Bit(own, Cell(10, 15)));   // its crest
    EXPECT_FALSE(Bit(own, Cell(12, 15)));  // behind it, within range
    EXPECT_FALSE(Bit(own, Cell(20, 15)));
    EXPECT_TRUE(Bit(own, Cell(1, 15)));    // the open side, as far

    // Flat ground with one sight-blocking vertex at (10, 15): it hides the
    // line behind it (it counts 10 units high) unless the viewer stands on
    // such a vertex itself.
    FogOfWar::Free();
    for (uint32_t j = 0; j <= kCells; ++j)
        SetHeight(10, j, 0.0f);
    Ground().ComputeGeometry();
    Ground().MarkVertex(Cell(10, 15));
    ASSERT_EQ(FogOfWar::Init(&gSightOffsetTable), 1);
    own = FogOfWar::GetOwnSightMap(0);
    EXPECT_TRUE(Bit(own, Cell(10, 15)));
    EXPECT_FALSE(Bit(own, Cell(13, 15)));
    EXPECT_TRUE(Bit(own, Cell(13, 21)));  // off that line
    Ground().MarkVertex(Cell(5, 15));     // the viewer's own vertex
    FogOfWar::MarkAllUnitSightDirty();
    for (int k = 0; k < 3; ++k)
        FogOfWar::Update();
    EXPECT_TRUE(Bit(FogOfWar::GetOwnSightMap(0), Cell(13, 15)));
}

TEST_F(FogOfWarTest, ARepeatedRevealSetsWhatAFreshOneSetsAndSeesAMarkPlacedSince)
{
    // Viewers in the middle, on an edge and in a corner (their windows cut
    // by the map), each revealed, revealed again, and revealed once more
    // after a sight-blocking vertex appeared two cells away.
    const struct {
        float x, y, radius;
        uint32_t markI, markJ;
    } cases[] = {{30.0f, 31.0f, 15.5f, 17, 15}, {1.2f, 62.5f, 12.0f, 2, 29}, {63.0f, 0.4f, 39.0f, 30, 2},
                 {2.0f, 40.0f, 30.0f, 3, 20}};
    for (const auto& c : cases) {
        UnitManager::Reset();
        Ground().ResizeMarks();
        Unit* u = AddUnit(0, c.x, c.y, c.radius);
        ASSERT_EQ(FogOfWar::Init(&gSightOffsetTable), 1);
        auto reveal = [&](bool fresh, int32_t forced) {
            if (fresh) {
                FogOfWar::Free();
                EXPECT_EQ(FogOfWar::Init(&gSightOffsetTable), 1);
            }
            std::vector<uint32_t> map(FogOfWar::GetMapWords(), 0u);
            FogOfWar::Reveal(u, map.data(), forced);
            return map;
        };
        for (int32_t forced : {0, 1}) {
            const std::vector<uint32_t> first = reveal(true, forced);
            EXPECT_EQ(reveal(false, forced), first) << c.x << "," << c.y << " forced " << forced;
            EXPECT_EQ(reveal(false, forced), first);
        }
        const std::vector<uint32_t> before = reveal(false, 0);
        Ground().MarkVertex(Cell(c.markI, c.markJ));
        const std::vector<uint32_t> after = reveal(false, 0);
        EXPECT_NE(after, before) << c.x << "," << c.y;
        EXPECT_EQ(after, reveal(true, 0)) << c.x << "," << c.y;
    }
}

// The sweep as the class describes it, entry by entry over the offset
// table, for a unit viewer standing on an unmarked vertex.
std::set<uint32_t> SweptCells(const Terrain& ground, const Unit* u)
{
    const uint32_t W = ground.GetCellsAcross(), H = ground.GetCellsDown(), stride = W + 1;
    const float px = u->m_SightPosition.x, py = u->m_SightPosition.y;
    const auto nearest = [](float v, uint32_t n) {
        v = v < 0.0f ? 0.0f : (v > static_cast<float>(2 * n) ? static_cast<float>(2 * n) : v);
        return std::min(static_cast<uint32_t>((v + 1.0f) * 0.5f), n);
    };
    const uint32_t vi = nearest(px, W), vj = nearest(py, H), v = vi + vj * stride;
    std::set<uint32_t> out{v};
    const float r2 = u->m_SightRadius * u->m_SightRadius, eye = ground.GetHeight(px, py) + 2.0f;
    std::vector<float> slopes(SightOffsetTable::kSide * SightOffsetTable::kSide, 0.0f);
    slopes[SightOffsetTable::kMaxRadius * (SightOffsetTable::kSide + 1)] = -FLT_MAX;
    const SightOffsetTable::Entry* entries = gSightOffsetTable.GetEntries();
    const uint32_t end = gSightOffsetTable.GetRingEnd(std::min(u->m_SightCells, SightOffsetTable::kMaxRadius));
    for (uint32_t k = 0; k < end; ++k) {
        const SightOffsetTable::Entry& e = entries[k];
        const float tx = static_cast<float>(2 * vi) + e.m_X, ty = static_cast<float>(2 * vj) + e.m_Y;
        if (tx < 0.0f || tx > static_cast<float>(2 * W) || ty < 0.0f || ty > static_cast<float>(2 * H))
            continue;
        const uint32_t cell = static_cast<uint32_t>(static_cast<int32_t>(v) + e.m_MapOffset);
        const float h = ground.GetVertices()[cell].m_Height + (ground.IsVertexMarked(cell) ? 10.0f : 0.0f);
        float d2 = (tx - px) * (tx - px) + (ty - py) * (ty - py);
        if (!(d2 > 0.0f))
            d2 = FLT_MIN;
        const float dh = h - eye, dt = dh + 1.0f;
        const float s1 = slopes[e.m_Parent1], s2 = slopes[e.m_Parent2];
        slopes[e.m_Grid] = std::max(std::max(s1, s2), dh * std::fabs(dh) / d2);
        if (d2 <= r2 && dt * std::fabs(dt) / d2 >= std::min(s1, s2))
            out.insert(cell);
    }
    return out;
}

TEST_F(FogOfWarTest, OnGentleSlopesAndAmongMarksARevealSetsWhatTheSweepSets)
{
    // Rolling ground: level enough in places for the quick reveal of level
    // ground, too steep in others, a low wall and a few sight-blocking
    // vertices; viewers all over it, each revealed three times in a row
    // (afresh, into the window's rows, from those rows).
    for (uint32_t j = 0; j <= kCells; ++j)
        for (uint32_t i = 0; i <= kCells; ++i)
            SetHeight(i, j, 0.3f * std::sin(0.5f * static_cast<float>(i)) + 0.5f * std::cos(0.3f * static_cast<float>(j)) +
                                (i == 24 && j > 10 ? 1.2f : 0.0f));
    Ground().ComputeGeometry();
    for (uint32_t c : {Cell(5, 28), Cell(14, 9), Cell(20, 20)})
        Ground().MarkVertex(c);
    Unit* u = AddUnit(0, 0.0f, 0.0f, 1.0f);
    ASSERT_EQ(FogOfWar::Init(&gSightOffsetTable), 1);
    uint32_t revealed = 0;
    for (float radius : {4.5f, 9.0f, 15.0f, 26.0f}) {
        u->SetSightRadius(radius);
        for (float y = 0.3f; y < 64.0f; y += 5.3f) {
            for (float x = 0.6f; x < 64.0f; x += 4.7f) {
                u->m_Position = Z_Vector(x, y, 0.0f);
                u->SnapshotSightPosition();
                const std::set<uint32_t> swept = SweptCells(Ground(), u);
                for (int pass = 0; pass < 3; ++pass) {
                    std::vector<uint32_t> map(FogOfWar::GetMapWords(), 0u);
                    FogOfWar::Reveal(u, map.data(), 0);
                    ASSERT_EQ(SetCells(map.data()), swept) << x << "," << y << " r " << radius << " pass " << pass;
                }
                ++revealed;
            }
        }
    }
    EXPECT_EQ(revealed, 4u * 13u * 14u);
}

TEST_F(FogOfWarTest, ABuildingsEyeStandsThreeUnitsAboveAUnitsOnTheSameGround)
{
    // A wall 3.5 high two vertices away: a unit's eye (2) is below it, a
    // building's (5) above it.
    for (uint32_t j = 0; j <= kCells; ++j)
        SetHeight(7, j, 3.5f);
    Ground().ComputeGeometry();
    AddUnit(0, 10.0f, 30.0f, 30.0f);
    Building b;
    b.SetHandle(0, OBJECT_CLASS_BUILDING);
    b.m_Owner = 1;
    b.m_Position = Z_Vector(10.0f, 30.0f, 0.0f);
    b.SetSightRadius(30.0f);
    b.SnapshotSightPosition();
    ASSERT_EQ(FogOfWar::Init(&gSightOffsetTable), 1);
    std::vector<uint32_t> map((kCells + 1) * (kCells + 1) / 32 + 1, 0u);
    FogOfWar::Reveal(&b, map.data(), 0);
    EXPECT_TRUE(Bit(map.data(), Cell(13, 15)));
    EXPECT_FALSE(Bit(FogOfWar::GetOwnSightMap(0), Cell(13, 15)));
}

TEST_F(FogOfWarTest, PointTestsUseTheFourCornersOfTheCellWhileTheRevealUsesTheNearestVertex)
{
    AddUnit(0, 4.9f, 4.9f, 0.5f);  // nearest vertex (2, 2) only
    ASSERT_EQ(FogOfWar::Init(&gSightOffsetTable), 1);
    EXPECT_EQ(SetCells(FogOfWar::GetVisibleMap(0)), std::set<uint32_t>{Cell(2, 2)});
    const struct {
        float x, y;
        int32_t visible;
    } points[] = {
        {3.9f, 3.9f, 1},   // cell (1, 1): corner (2, 2)
        {5.9f, 5.9f, 1},   // cell (2, 2): its own lower-left corner
        {2.1f, 5.0f, 1},   // cell (1, 2)
        {6.1f, 4.0f, 0},   // cell (3, 2): no corner set
        {1.9f, 1.9f, 0},   // cell (0, 0)
        {-0.1f, 4.0f, 0},  // off the map
        {64.0f, 4.0f, 0},  // exactly on the far edge
    };
    for (const auto& p : points)
        EXPECT_EQ(FogOfWar::IsPointVisible(0, p.x, p.y), p.visible) << p.x << "," << p.y;
    EXPECT_EQ(FogOfWar::IsCellVisible(0, 1, 1), 1);
    EXPECT_EQ(FogOfWar::IsCellVisible(0, 3, 2), 0);
    EXPECT_EQ(FogOfWar::IsPointVisible(1, 5.0f, 5.0f), 0);

    FogOfWar::SetEnabled(0);
    EXPECT_EQ(FogOfWar::IsPointVisible(1, 5.0f, 5.0f), 1);
    EXPECT_EQ(FogOfWar::IsPointVisible(1, -50.0f, 900.0f), 1);
    FogOfWar::SetLocked(1);  // locked keeps the simulation's answers
    EXPECT_EQ(FogOfWar::IsPointVisible(1, 5.0f, 5.0f), 0);
}

TEST_F(FogOfWarTest, TheSharingMatrixOverridesAlliancesBothWays)
{
    // 0 and 1 are allies both ways, 2 is nobody's ally.
    PlayerManager::GetPlayer(0)->SetAlly(1);
    PlayerManager::GetPlayer(1)->SetAlly(0);
    AddUnit(0, 20.0f, 20.0f, 6.0f);
    const struct {
        int32_t giver, receiver, flag;  // flag -1: the matrix left at 0
        int32_t receiverSees;
    } cases[] = {
        {0, 1, -1, 1},  // allies share
        {0, 2, -1, 0},  // enemies do not
        {0, 1, 0, 0},   // "never" wins over the alliance
        {0, 2, 1, 1},   // "always" wins over the enmity
    };
    for (const auto& c : cases) {
        ASSERT_EQ(FogOfWar::Init(&gSightOffsetTable), 1);
        if (c.flag >= 0)
            FogOfWar::SetVisionShare(c.giver, c.receiver, c.flag);
        FogOfWar::Update();
        EXPECT_EQ(FogOfWar::IsPointVisible(c.receiver, 20.0f, 20.0f), c.receiverSees)
            << c.giver << "->" << c.receiver << " flag " << c.flag;
        EXPECT_EQ(FogOfWar::IsPointVisible(c.giver, 20.0f, 20.0f), 1);
    }
    // An exposed player's units are seen by everyone, at a radius of three
    // cells, and count as visible wherever they are.
    FogOfWar::Init(&gSightOffsetTable);
    Unit* far = AddUnit(2, 50.0f, 50.0f, 1.0f);
    EXPECT_EQ(FogOfWar::IsUnitVisible(0, far), 0);
    PlayerManager::GetPlayer(2)->SetRevealState(REVEAL_REVEALED);
    for (int k = 0; k < 3; ++k)
        FogOfWar::Update();
    EXPECT_EQ(FogOfWar::IsPointVisible(0, 52.5f, 50.0f), 1);  // vertex (26, 25), 2 units away
    EXPECT_EQ(FogOfWar::IsPointVisible(0, 54.5f, 50.0f), 0);  // its nearest corners lie 4 away
    EXPECT_EQ(FogOfWar::IsUnitVisible(0, far), 1);
}

TEST_F(FogOfWarTest, TheRotationRecomputesTwoPlayersPerUpdateAndTheLonePlayerTwice)
{
    const struct {
        std::vector<int32_t> players;
        int updates;
        uint32_t each;  // recomputations of every player in the game
    } cases[] = {
        {{4}, 5, 10},                              // twice when alone
        {{0, 1, 2}, 3, 2},                         // two of three per update
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 5, 1},    // each every fifth update
    };
    for (const auto& c : cases) {
        for (int32_t p = 0; p < PLAYER_COUNT; ++p)
            PlayerManager::SetPlayerInGame(p, 0);
        for (int32_t p : c.players)
            PlayerManager::SetPlayerInGame(p, 1);
        ASSERT_EQ(FogOfWar::Init(&gSightOffsetTable), 1);  // its three updates count too
        std::vector<uint32_t> start;
        for (int32_t p : c.players)
            start.push_back(FogOfWar::GetRecomputeCount(p));
        for (int k = 0; k < c.updates; ++k)
            FogOfWar::Update();
        uint32_t total = 0;
        for (size_t i = 0; i < c.players.size(); ++i) {
            const uint32_t n = FogOfWar::GetRecomputeCount(c.players[i]) - start[i];
            total += n;
            EXPECT_EQ(n, c.each) << c.players.size() << " players, player " << c.players[i];
        }
        EXPECT_EQ(total, 2u * static_cast<uint32_t>(c.updates)) << c.players.size() << " players";
    }
    // Nobody in the game: the update ends.
    SetPlayersInGame({});
    FogOfWar::Update();
}

TEST_F(FogOfWarTest, CachedSightChangesOnlyWhenItsOwnerMarksItDirty)
{
    Unit* standing = AddUnit(0, 20.0f, 20.0f, 6.0f);
    standing->m_SightCached = 1;
    ASSERT_EQ(FogOfWar::Init(&gSightOffsetTable), 1);
    FogOfWar::MarkUnitSightDirty(0);
    for (int k = 0; k < 2; ++k)
        FogOfWar::Update();
    EXPECT_EQ(FogOfWar::IsPointVisible(0, 20.0f, 20.0f), 1);
    standing->m_Position = Z_Vector(50.0f, 50.0f, 0.0f);
    standing->SnapshotSightPosition();
    for (int k = 0; k < 3; ++k)
        FogOfWar::Update();
    EXPECT_EQ(FogOfWar::IsPointVisible(0, 20.0f, 20.0f), 1);  // the cache still holds the old spot
    EXPECT_EQ(FogOfWar::IsPointVisible(0, 50.0f, 50.0f), 0);
    FogOfWar::MarkAllUnitSightDirty();
    for (int k = 0; k < 2; ++k)
        FogOfWar::Update();
    EXPECT_EQ(FogOfWar::IsPointVisible(0, 20.0f, 20.0f), 0);
    EXPECT_EQ(FogOfWar::IsPointVisible(0, 50.0f, 50.0f), 1);
}

TEST_F(FogOfWarTest, ViewersRevealForEveryPlayerUntilTheirUnitIsGone)
{
    Unit* scout = AddUnit(2, 40.0f, 40.0f, 4.0f);
    ASSERT_EQ(FogOfWar::Init(&gSightOffsetTable), 1);
    FogOfWar::AddViewer(scout);
    for (int k = 0; k < 3; ++k)
        FogOfWar::Update();
    EXPECT_EQ(FogOfWar::IsPointVisible(0, 40.0f, 40.0f), 1);
    UnitManager::KillUnit(scout);
    for (int k = 0; k < 3; ++k)
        FogOfWar::Update();
    EXPECT_EQ(FogOfWar::GetViewerCount(), 0u);
    EXPECT_EQ(FogOfWar::IsPointVisible(0, 40.0f, 40.0f), 0);
}

// A turn's sight maps are worked out when they are read: whenever that is,
// they are the maps of the turn that made them. Units that moved on since,
// a mark placed since and a player that left the game since change nothing
// of them; a run that reads every map after every turn reads the same.
TEST_F(FogOfWarTest, AMapReadTurnsLaterIsTheMapOfTheTurnThatMadeIt)
{
    PlayerManager::GetPlayer(0)->SetAlly(1);
    PlayerManager::GetPlayer(1)->SetAlly(0);
    Unit* walker = AddUnit(0, 10.0f, 10.0f, 6.0f);
    Unit* ally = AddUnit(1, 44.0f, 30.0f, 5.0f);
    Unit* stranger = AddUnit(2, 50.0f, 50.0f, 4.0f);
    Unit* standing = AddUnit(2, 30.0f, 44.0f, 5.0f);
    standing->m_SightCached = 1;
    // Beside the walker's vertex (10, 9) of turn 4, whose sight player 0
    // keeps through turn 5 (turn 5 makes players 1 and 2).
    const uint32_t mark = Cell(11, 9);
    using Maps = std::vector<std::set<uint32_t>>;
    const auto run = [&](bool readEveryTurn) {
        SetPlayersInGame({0, 1, 2});
        Ground().UnmarkVertex(mark);
        EXPECT_EQ(FogOfWar::Init(&gSightOffsetTable), 1);
        FogOfWar::MarkAllUnitSightDirty();
        // Player 2 sees what player 0 sees, also after it left the game.
        FogOfWar::SetVisionShare(0, 2, 1);
        Maps seen;
        for (int k = 0; k < 10; ++k) {
            const float f = static_cast<float>(k);
            walker->m_Position = Z_Vector(10.0f + 2.5f * f, 12.0f + 1.5f * f, 0.0f);
            ally->m_Position = Z_Vector(44.0f - 2.0f * f, 30.0f, 0.0f);
            stranger->m_Position = Z_Vector(50.0f, 50.0f - 3.0f * f, 0.0f);
            for (Unit* u : {walker, ally, stranger})
                u->SnapshotSightPosition();
            if (k == 5)
                Ground().MarkVertex(mark);
            if (k == 7)
                SetPlayersInGame({0, 1});
            FogOfWar::Update();
            const bool checkpoint = k == 2 || k == 5 || k == 9;
            if (!readEveryTurn && !checkpoint)
                continue;
            for (int32_t p = 0; p < 3; ++p) {
                const std::set<uint32_t> visible = SetCells(FogOfWar::GetVisibleMap(p));
                const std::set<uint32_t> own = SetCells(FogOfWar::GetOwnSightMap(p));
                if (checkpoint) {
                    seen.push_back(visible);
                    seen.push_back(own);
                }
            }
        }
        return seen;
    };
    const Maps everyTurn = run(true);
    const Maps checkpoints = run(false);
    ASSERT_EQ(everyTurn.size(), 18u);
    ASSERT_EQ(checkpoints.size(), everyTurn.size());
    for (size_t i = 0; i < everyTurn.size(); ++i)
        EXPECT_EQ(checkpoints[i], everyTurn[i]) << "checkpoint " << i / 6 << ", player " << i % 6 / 2
                                                << (i % 2 == 0 ? " visible" : " own sight");
    // The runs saw something: the allies' shared sight and the walker's way.
    EXPECT_FALSE(everyTurn[0].empty());
    EXPECT_NE(everyTurn[0], everyTurn[6]);
}

TEST_F(FogOfWarTest, DrawnFogSmoothsTowardTheTargetAndFreezesWhenLocked)
{
    const struct {
        int32_t stored, target, rate, result;
    } steps[] = {
        {0, 200, 50, 200},     // not drawn last frame: the target at once
        {101, 103, 50, 103},   // within 4 of the previous value: snaps
        {101, 0, 50, 92},      // 100 below at 50 fps moves 8
        {1, 100, 50, 8},       // 100 above at 50 fps
        {1, 100, 200, 1},      // a fast frame rate steps by one
        {1, 6, 50, 1},         // 6 above: one step
        {201, 0, 1, 0},        // one frame a second: the whole way at once
    };
    for (const auto& s : steps)
        EXPECT_EQ(FogOfWar::SmoothStep(s.stored, s.target, s.rate), s.result)
            << s.stored << " -> " << s.target << " at " << s.rate;

    Unit* u = AddUnit(0, 30.0f, 30.0f, 8.0f);
    PlayerManager::SetLocalPlayer(0);
    ASSERT_EQ(FogOfWar::Init(&gSightOffsetTable), 1);
    std::vector<uint32_t> all((kCells + 1) * (kCells + 1));
    for (uint32_t i = 0; i < all.size(); ++i)
        all[i] = i;
    std::vector<float> alpha(all.size());
    FogOfWar::UpdateDisplay(all.data(), static_cast<uint32_t>(all.size()), 30, alpha.data());
    EXPECT_FLOAT_EQ(FogOfWar::GetBrightness(30.0f, 30.0f), 1.0f);
    EXPECT_FLOAT_EQ(alpha[Cell(15, 15)], 1.0f);
    EXPECT_FLOAT_EQ(alpha[Cell(0, 7)], 1.0f);  // the border is never darkened
    EXPECT_FLOAT_EQ(FogOfWar::GetBrightness(4.0f, 50.0f), 0.3f);
    // On the far corner the last cell is read: five of the nine neighbours
    // lie off the grid and count as seen.
    EXPECT_FLOAT_EQ(FogOfWar::GetVisibility(64.0f, 64.0f), static_cast<float>(5 * 254 / 9) / 254.0f);

    // The unit walks away: the brightness falls over several frames.
    u->m_Position = Z_Vector(60.0f, 4.0f, 0.0f);
    u->SnapshotSightPosition();
    FogOfWar::Update();
    FogOfWar::Update();
    float previous = FogOfWar::GetBrightness(30.0f, 30.0f);
    FogOfWar::SetLocked(1);
    FogOfWar::UpdateDisplay(all.data(), static_cast<uint32_t>(all.size()), 30, alpha.data());
    EXPECT_FLOAT_EQ(FogOfWar::GetBrightness(30.0f, 30.0f), previous);  // frozen
    FogOfWar::SetLocked(0);
    int frames = 0;
    while (FogOfWar::GetBrightness(30.0f, 30.0f) > 0.3f && frames < 100) {
        FogOfWar::UpdateDisplay(all.data(), static_cast<uint32_t>(all.size()), 30, alpha.data());
        const float now = FogOfWar::GetBrightness(30.0f, 30.0f);
        EXPECT_LT(now, previous);
        previous = now;
        ++frames;
    }
    EXPECT_GT(frames, 2);
    EXPECT_LT(frames, 60);  // big steps first, the last 30 one by one
}

}  // namespace
