// The minimap's geometry, its picture of a test level, the refresh rhythm,
// the fog and the dots of units.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Data/DatLoader.h"
#include "Interface/MiniMap.h"
#include "Models/TeamColors.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Tools/DemoImage/DemoImage.h"
#include "Tools/LevelWriter/LevelWriter.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/FogOfWar.h"
#include "World/Level.h"
#include "World/SightedObject.h"
#include "World/Terrain.h"
#include "support/SkirmishMapTest.h"

namespace {

uint32_t Pixel(const uint32_t* layer, uint32_t x, uint32_t y)
{
    return layer[y * MINIMAP_SIZE + x];
}

uint32_t Rgb(float r, float g, float b)
{
    auto byte = [](float c) { return static_cast<uint32_t>(std::lrint(c * 255.0f)); };
    return byte(r) << 24 | byte(g) << 16 | byte(b) << 8 | 0xFFu;
}

class MiniMapTest : public ::testing::Test
{
protected:
    void TearDown() override { MiniMap::Reset(); }
    bool BuildFlat(uint32_t w, uint32_t h, uint32_t displaySize)
    {
        m_Terrain = std::make_unique<Terrain>();
        if (!m_Terrain->Create(w, h))
            return false;
        return MiniMap::Build(Z_String("Flat"), displaySize, m_Terrain.get());
    }
    std::unique_ptr<Terrain> m_Terrain;
};

TEST_F(MiniMapTest, GeometryFollowsTheMapAndTheDisplaySize)
{
    const struct
    {
        uint32_t w, h, display, side, offsetX, offsetY;
        float fx, fy;
        uint32_t margin;
    } cases[] = {
        {96, 64, 100, 128, 16, 32, 0.0f, 1.0f / 6.0f, 14},  // bands above and below
        {64, 96, 50, 128, 32, 16, 1.0f / 6.0f, 0.0f, 39},   // bands left and right
        {128, 128, 128, 128, 0, 0, 0.0f, 0.0f, 0},
        {200, 100, 300, 256, 28, 78, 0.0f, 0.25f, 0},  // wider than the texture: no margin
        {3, 3, 128, 4, 0, 0, 0.0f, 0.0f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " shown at " << c.display);
        ASSERT_TRUE(BuildFlat(c.w, c.h, c.display));
        EXPECT_EQ(MiniMap::GetTerrainSide(), c.side);
        uint32_t ox = 0, oy = 0;
        MiniMap::GetMapOffset(&ox, &oy);
        EXPECT_EQ(ox, c.offsetX);
        EXPECT_EQ(oy, c.offsetY);
        float fx = 0, fy = 0;
        MiniMap::GetMapMargins(&fx, &fy);
        EXPECT_FLOAT_EQ(fx, c.fx);
        EXPECT_FLOAT_EQ(fy, c.fy);
        EXPECT_EQ(MiniMap::GetDisplayMargin(), c.margin);
    }
}

TEST_F(MiniMapTest, AHundredPixelDisplayHasItsViewCorners)
{
    ASSERT_TRUE(BuildFlat(64, 64, 100));
    const float expected[4][2] = {
        {0.109375f, 0.109375f}, {0.890625f, 0.109375f}, {0.109375f, 0.890625f}, {0.890625f, 0.890625f}};
    for (int32_t i = 0; i < 4; ++i) {
        float u = -1, v = -1;
        MiniMap::GetViewCorner(i, &u, &v);
        EXPECT_FLOAT_EQ(u, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v, expected[i][1]) << i;
    }
    // Outside the display square the picture is black; inside it the map.
    const uint32_t* display = MiniMap::GetDisplayPixels();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(Pixel(display, 13, 64), 0x000000FFu);
    EXPECT_EQ(Pixel(display, 114, 64), 0x000000FFu);
    EXPECT_NE(Pixel(display, 14, 64), 0x000000FFu);
    EXPECT_NE(Pixel(display, 113, 113), 0x000000FFu);
    ASSERT_TRUE(BuildFlat(64, 64, 128));
    float u = -1, v = -1;
    MiniMap::GetViewCorner(3, &u, &v);
    EXPECT_FLOAT_EQ(u, 1.0f);
    EXPECT_FLOAT_EQ(v, 1.0f);
}

TEST_F(MiniMapTest, MapToWorldGivesCellCornersAndFailsInTheBands)
{
    ASSERT_TRUE(BuildFlat(96, 64, 128));
    float x = -1, y = -1;
    EXPECT_FALSE(MiniMap::MapToWorld(0.5f, 0.1f, &x, &y));  // the band above the map
    EXPECT_FALSE(MiniMap::MapToWorld(0.5f, 0.9f, &x, &y));  // and below it
    EXPECT_FALSE(MiniMap::MapToWorld(1.2f, 0.5f, &x, &y));
    ASSERT_TRUE(MiniMap::MapToWorld(0.5f, 0.5f, &x, &y));
    EXPECT_FLOAT_EQ(x, 96.0f);
    EXPECT_FLOAT_EQ(y, 64.0f);
    // The bands are black on the picture too.
    EXPECT_EQ(Pixel(MiniMap::GetLivePixels(), 64, 5), 0x000000FFu);
    EXPECT_EQ(Pixel(MiniMap::GetLivePixels(), 64, 122), 0x000000FFu);

    ASSERT_TRUE(BuildFlat(64, 64, 128));
    ASSERT_TRUE(MiniMap::MapToWorld(0.0f, 1.0f, &x, &y));
    EXPECT_FLOAT_EQ(x, 0.0f);
    EXPECT_FLOAT_EQ(y, 0.0f);
    for (float u = 0.0f; u <= 1.0f; u += 0.0625f) {
        for (float v = 0.0f; v <= 1.0f; v += 0.0625f) {
            ASSERT_TRUE(MiniMap::MapToWorld(u, v, &x, &y)) << u << "," << v;
            EXPECT_EQ(std::fmod(x, 2.0f), 0.0f);
            EXPECT_EQ(std::fmod(y, 2.0f), 0.0f);
            // Back to the minimap: the point lies within one cell of (u, v).
            float bu = 0, bv = 0;
            EXPECT_TRUE(MiniMap::WorldToMap(x, y, &bu, &bv));
            EXPECT_NEAR(bu, u, 1.0f / 64.0f + 1e-6f);
            EXPECT_NEAR(bv, v, 1.0f / 64.0f + 1e-6f);
        }
    }
    // A point off the map converts to a position outside 0..1.
    float u = 0, v = 0;
    EXPECT_TRUE(MiniMap::WorldToMap(-20.0f, 200.0f, &u, &v));
    EXPECT_LT(u, 0.0f);
    EXPECT_LT(v, 0.0f);
}

TEST_F(MiniMapTest, FourUnforcedUpdatesDoNothingAndTheFifthRefreshes)
{
    ASSERT_TRUE(BuildFlat(32, 32, 128));  // ends with a forced refresh
    const uint32_t refreshes = MiniMap::GetUpdateCount();
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(MiniMap::Update(0)) << i;
        EXPECT_EQ(MiniMap::GetUpdateCount(), refreshes) << i;
    }
    EXPECT_TRUE(MiniMap::Update(0));
    EXPECT_EQ(MiniMap::GetUpdateCount(), refreshes + 1);
    // A forced one always refreshes and starts the count again.
    EXPECT_FALSE(MiniMap::Update(0));
    EXPECT_TRUE(MiniMap::Update(1));
    EXPECT_EQ(MiniMap::GetCountdown(), 4);
    // Without layers a due refresh has nothing to draw.
    MiniMap::Reset();
    EXPECT_EQ(MiniMap::GetCountdown(), 4) << "the countdown outlives the level";
    EXPECT_FALSE(MiniMap::Update(1));
    EXPECT_EQ(MiniMap::GetLivePixels(), nullptr);
}

TEST_F(MiniMapTest, ABuildWithoutTerrainFails)
{
    EXPECT_FALSE(MiniMap::Build(Z_String("None"), 128, nullptr));
    Terrain empty;
    EXPECT_FALSE(MiniMap::Build(Z_String("Empty"), 128, &empty));
    EXPECT_EQ(MiniMap::GetLivePixels(), nullptr);
}

// On a 128-cell map shown at 128 pixels each vertex is one pixel, rows
// upwards: vertex (x, y) is pixel (x, 127 - y).
TEST_F(MiniMapTest, VertexColoursComeFromTheirTypesNeighboursWaterAndLight)
{
    m_Terrain = std::make_unique<Terrain>();
    ASSERT_TRUE(m_Terrain->Create(128, 128));
    m_Terrain->AddTextureSetEntry({1, 0, 0xFFFF0000u});  // red
    m_Terrain->AddTextureSetEntry({2, 0, 0xFF0000FFu});  // blue
    m_Terrain->SetTextureSetIndex(10, 10, 1);
    m_Terrain->SetTextureSetIndex(12, 10, 2);
    m_Terrain->SetTextureSetIndex(10, 12, 2);
    m_Terrain->SetTextureSetIndex(12, 12, 2);
    m_Terrain->SetTextureSetIndex(40, 40, 7);  // a type without colour
    TerrainVertex& wet = m_Terrain->GetVertex(20, 30);
    wet.m_WaterBody = 1;
    // Full light on every vertex but one, which gets half of light 2 only.
    for (TerrainVertex& v : const_cast<std::vector<TerrainVertex>&>(m_Terrain->GetVertices()))
        v.m_Light1 = 255, v.m_Light2 = 0;
    m_Terrain->SetLightColor(0, Z_Color(1.0f, 1.0f, 1.0f));
    m_Terrain->SetLightColor(1, Z_Color(1.0f, 1.0f, 1.0f));
    TerrainVertex& dim = m_Terrain->GetVertex(60, 60);
    dim.m_Light1 = 0;
    dim.m_Light2 = 128;
    dim.m_Flags = (dim.m_Flags & ~0xFF000u) | 0xFF000u;
    ASSERT_TRUE(MiniMap::Build(Z_String("Colours"), 128, m_Terrain.get()));
    const uint32_t* display = MiniMap::GetDisplayPixels();
    auto at = [&](uint32_t x, uint32_t y) { return Pixel(display, x, 127 - y); };
    const uint32_t shadow = (m_Terrain->GetVertex(10, 10).m_Flags >> 12) & 0xFF;
    const float lit = static_cast<float>(std::lrint(std::min(1.0f, shadow / 255.0f) * 255.0f)) / 255.0f;
    EXPECT_EQ(at(10, 10), Rgb(lit, 0, 0)) << "its own type";
    EXPECT_EQ(at(11, 10), Rgb(0.5f * lit, 0, 0.5f * lit)) << "left and right";
    EXPECT_EQ(at(10, 11), Rgb(0.5f * lit, 0, 0.5f * lit)) << "above and below";
    EXPECT_EQ(at(11, 11), Rgb(0.25f * lit, 0, 0.75f * lit)) << "the four diagonals";
    EXPECT_EQ(at(20, 30), Rgb(0.13f * lit, 0.39f * lit, 0.45f * lit)) << "water";
    EXPECT_EQ(at(40, 40), Rgb(0.5f * lit, 0.5f * lit, 0.5f * lit)) << "no colour: mid-grey";
    EXPECT_EQ(at(60, 60), Rgb(0.5f * 128 / 255.0f, 0.5f * 128 / 255.0f, 0.5f * 128 / 255.0f)) << "lit by half";
}

// A level of 128 x 128 cells: four painted grounds, hills lit from one side,
// a lake; fog off.
const char kPictureLevel[] = R"(name "MinimapPicture"
size 128 128
ground 0 -1
paint 1 -1 0 0 128 256
paint 2 -1 128 0 256 128
paint 3 -1 160 160 256 256
height flat 2
height hill 64 64 40 12
height hill 200 180 30 8
height ramp 0 0 256 256 0 4
height hill 180 60 36 -6
water 1 1.5
)";

void LightFromTheWest(Terrain& t)
{
    for (uint32_t j = 0; j <= t.GetCellsDown(); ++j) {
        for (uint32_t i = 0; i <= t.GetCellsAcross(); ++i) {
            TerrainVertex& v = t.GetVertex(i, j);
            const float d = std::max(0.0f, -0.6f * v.m_Normal.x + 0.8f * v.m_Normal.z);
            v.m_Light1 = static_cast<uint8_t>(std::lrint(40.0f + 215.0f * d));
            v.m_Light2 = 60;
        }
    }
    t.SetLightColor(0, Z_Color(0.9f, 0.9f, 0.8f));
    t.SetLightColor(1, Z_Color(0.3f, 0.3f, 0.4f));
}

TEST_F(MiniMapTest, TheLiveLayerOfTheTestLevelMatchesTheStoredPicture)
{
    Level level;
    std::string error;
    ASSERT_TRUE(LevelWriter::BuildLevel(kPictureLevel, level, &error)) << error;
    Terrain& t = *level.GetTerrain();
    t.AddTextureSetEntry({0, 0, 0xFF4C8A3Au});  // grass
    t.AddTextureSetEntry({1, 1, 0xFF9C8452u});  // earth
    t.AddTextureSetEntry({2, 2, 0xFFB8B090u});  // sand
    t.AddTextureSetEntry({3, 3, 0xFF6E6E70u});  // rock
    LightFromTheWest(t);
    const int32_t fog = FogOfWar::IsEnabled();
    FogOfWar::SetEnabled(0);
    ASSERT_TRUE(MiniMap::Build(level.m_Name, 128, &t));
    FogOfWar::SetEnabled(fog);

    DemoImage::Image live;
    live.width = live.height = MINIMAP_SIZE;
    for (uint32_t i = 0; i < MINIMAP_SIZE * MINIMAP_SIZE; ++i)
        live.argb.push_back(0xFF000000u | MiniMap::GetLivePixels()[i] >> 8);
    const std::string stored = std::string(OT_INTERFACE_TESTDATA) + "/minimap_live.png";
    // The picture is written again only on request, after checking it by eye.
    if (std::getenv("OT_WRITE_MINIMAP_PICTURE") != nullptr) {
        ASSERT_TRUE(DemoImage::WritePng(stored, live));
    }
    DemoImage::Image expected;
    ASSERT_TRUE(DemoImage::ReadPng(stored, expected)) << stored;
    EXPECT_TRUE(DemoImage::ExactlyEqual(live, expected)) << DemoImage::PixelsOff(live, expected, 0) << " pixels differ";
}

// Players 0 (this machine), 1 and 9 (the wild) on a 32 x 32 map, their
// colours red, green and (for 9) blue; units of kind 7 unless a case says.
class MiniMapWorldTest : public SkirmishMapTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            StartSkirmishMap(32, {{"Data_TeamColors", "row 0 C1=1.0\nrow 1 C2=1.0\nrow 2 C3=1.0\n"},
                                  {"Data_Units", "default C21=-1 C22=-1 C13=1.0\nrow 50 C2=4\nrow 66 C2=4\n"}}));
        gTeamColors.Init(gDatLoader);
        PlayerManager::GetPlayer(0)->SetColour(0);
        PlayerManager::GetPlayer(1)->SetColour(1);
        PlayerManager::GetPlayer(9)->SetColour(2);
        ASSERT_EQ(OrderManager::Init(), 1);
        ASSERT_EQ(UnitManager::Init(), 1);
    }
    void TearDown() override
    {
        MiniMap::Reset();
        FogOfWar::SetEnabled(1);
        FogOfWar::Free();
        UnitManager::Shutdown();
        OrderManager::Shutdown();
        StopSkirmishMap();
    }
    static Unit* Add(int32_t kind, int32_t owner, float x, float y, float sight = 0.5f)
    {
        Unit* u = UnitManager::CreateUnit(kind, owner, Z_Vector(x, y, 0.0f), 0.0f);
        EXPECT_NE(u, nullptr);
        if (u != nullptr) {
            u->SetSightRadius(sight);
            u->SnapshotSightPosition();
        }
        return u;
    }
    // Sight computed for every player, then the minimap built.
    static void Build(int32_t fog)
    {
        ASSERT_EQ(FogOfWar::Init(&gSightOffsetTable), 1);
        FogOfWar::SetEnabled(fog);
        ASSERT_TRUE(MiniMap::Build(Z_String("World"), 128, gLevel.GetTerrain()));
    }
    // The colour of the dot of the cell under a world point.
    static uint32_t DotAt(float x, float y)
    {
        int32_t px = 0, py = 0;
        MiniMap::CellToPixel(std::trunc(0.5f * x), std::trunc(0.5f * y), &px, &py);
        return Pixel(MiniMap::GetLivePixels(), static_cast<uint32_t>(px) + 1, static_cast<uint32_t>(py) + 1);
    }
    static uint32_t DisplayAt(float x, float y)
    {
        int32_t px = 0, py = 0;
        MiniMap::CellToPixel(std::trunc(0.5f * x), std::trunc(0.5f * y), &px, &py);
        return Pixel(MiniMap::GetDisplayPixels(), static_cast<uint32_t>(px) + 1, static_cast<uint32_t>(py) + 1);
    }
};

TEST_F(MiniMapWorldTest, FogGreysWhatTheLocalPlayerDoesNotSee)
{
    Add(7, 0, 9.0f, 9.0f, 8.0f);  // sees the south-west corner only
    Build(1);
    const uint32_t* live = MiniMap::GetLivePixels();
    const uint32_t* fog = MiniMap::GetFogPixels();
    // The south-west corner is the bottom-left of the picture.
    EXPECT_EQ(Pixel(live, 20, 100), Pixel(MiniMap::GetDisplayPixels(), 20, 100));
    EXPECT_EQ(Pixel(live, 100, 20), Pixel(fog, 100, 20));
    EXPECT_EQ(Pixel(live, 20, 20), Pixel(fog, 20, 20));
    EXPECT_EQ(Pixel(live, 100, 100), Pixel(fog, 100, 100));
    // Grey is three quarters of the pixel's brightness, rounded up: green
    // ground with no red in it stays a visible grey.
    const uint32_t c = Pixel(MiniMap::GetDisplayPixels(), 100, 20);
    const uint32_t luma = (((c >> 24) & 0xFF) * 77 + ((c >> 16) & 0xFF) * 150 + ((c >> 8) & 0xFF) * 29) >> 8;
    const uint32_t v = luma - (luma >> 2);
    EXPECT_EQ(Pixel(fog, 100, 20), v << 24 | v << 16 | v << 8 | 0xFFu);
    EXPECT_GT(v, 0u);

    MiniMap::Reset();
    Build(0);  // fog off: the picture everywhere but at the dot
    for (uint32_t y = 0; y < MINIMAP_SIZE; y += 7)
        for (uint32_t x = 40; x < MINIMAP_SIZE; x += 7)
            EXPECT_EQ(Pixel(MiniMap::GetLivePixels(), x, y), Pixel(MiniMap::GetDisplayPixels(), x, y)) << x << "," << y;
}

TEST_F(MiniMapWorldTest, UnitsAreDrawnByOwnerSightAndKind)
{
    const uint32_t red = Rgb(1, 0, 0), green = Rgb(0, 1, 0), blue = Rgb(0, 0, 1), brown = Rgb(0.44f, 0.34f, 0.22f);
    Add(7, 0, 8.0f, 8.0f, 12.0f);  // this machine's unit sees the south-west
    const struct
    {
        const char* what;
        int32_t kind, owner;
        float x, y;
        uint32_t colour;  // 0: not drawn
    } cases[] = {
        {"another player's unit in sight", 7, 1, 12.0f, 8.0f, green},
        {"another player's unit in the fog", 7, 1, 50.0f, 50.0f, 0},
        {"a wild horse in the fog", 81, 9, 50.0f, 10.0f, brown},
        {"wildlife of the wild player in sight", 50, 9, 8.0f, 14.0f, brown},
        {"kind 66 of the wild player in sight", 66, 9, 14.0f, 14.0f, blue},
        {"a wild player's unit of another type", 7, 9, 4.0f, 14.0f, blue},
        {"a mounted kind", 56, 0, 30.0f, 30.0f, 0},
    };
    for (const auto& c : cases)
        Add(c.kind, c.owner, c.x, c.y);
    Build(1);
    EXPECT_EQ(DotAt(8.0f, 8.0f), red) << "this machine's unit";
    for (const auto& c : cases) {
        if (c.colour != 0) {
            EXPECT_EQ(DotAt(c.x, c.y), c.colour) << c.what;
        } else {
            EXPECT_NE(DotAt(c.x, c.y), red) << c.what;
        }
    }
    // A hidden one leaves the fog's grey.
    int32_t px = 0, py = 0;
    MiniMap::CellToPixel(25.0f, 25.0f, &px, &py);
    EXPECT_EQ(Pixel(MiniMap::GetLivePixels(), px + 1, py + 1), Pixel(MiniMap::GetFogPixels(), px + 1, py + 1));

    // With the fog off every unit that passes the other tests is drawn.
    MiniMap::Reset();
    Build(0);
    EXPECT_EQ(DotAt(50.0f, 50.0f), green);
    EXPECT_EQ(DisplayAt(30.0f, 30.0f), DotAt(30.0f, 30.0f)) << "mounted kinds never";
}

}  // namespace
