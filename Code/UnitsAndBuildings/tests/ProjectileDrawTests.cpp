// The drawing side of projectiles: stuck ones carried by what they struck,
// rows that show only their spin, lying ones bobbing on water, the fog's
// opacity; and nothing the game turn reads changes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/Projectile.h"
#include "UnitsAndBuildings/ProjectileManager.h"
#include "Data/DatLoader.h"
#include "ProjectileTestGame.h"
#include "Game/GlobalObjects.h"
#include "UnitsAndBuildings/Unit.h"
#include "models/UVAnimation.h"

namespace {

class ProjectileDrawTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp skips the test body, but TearDown still runs, so Stop is also
    // called after a Start that gave up part way.
    void SetUp() override { ASSERT_TRUE(m_Game.Start()); }
    void TearDown() override { m_Game.Stop(); }

    // An arrow stuck along the segment (start, end) in the object's frame.
    static void StickIn(Projectile* p, GameObject* object, const Z_Vector& start, const Z_Vector& end)
    {
        // Writes the stuck state straight into the record instead of flying the arrow there, so
        // the segment is known exactly and no turn has to be played.
        p->m_State = PROJECTILE_STUCK;
        p->m_pStuckIn = object;
        p->m_StickStart = start;
        p->m_StickEnd = end;
    }

    ProjectileTestGame m_Game;
};

TEST_F(ProjectileDrawTest, AStuckArrowMovesWithWhatItStruckAndSitsFurtherBackInAUnit)
{
    Unit* archer = ProjectileTestGame::Archer(1, 30.0f, 30.0f);
    Building* hut = ProjectileTestGame::Tower(6, 1, 50.0f, 30.0f);
    ASSERT_NE(archer, nullptr);
    ASSERT_NE(hut, nullptr);
    // An ordinary launch comes first so that the record has its row and its place in the pool;
    // StickIn then overrides the flight.
    Projectile* inUnit = ProjectileTestGame::Shoot(0, 0, Z_Vector(10, 10, 12), Z_Vector(20, 20, 10));
    Projectile* inHut = ProjectileTestGame::Shoot(0, 0, Z_Vector(10, 12, 12), Z_Vector(20, 22, 10));
    ASSERT_NE(inUnit, nullptr);
    ASSERT_NE(inHut, nullptr);
    // A segment 2 long, along +y at height 1 of the object's frame. Its start lies off the origin,
    // so a missing rotation or a missing translation can both show.
    const Z_Vector start(0.0f, -2.0f, 1.0f), end(0.0f, 0.0f, 1.0f);
    StickIn(inUnit, archer, start, end);
    StickIn(inHut, hut, start, end);
    const uint32_t t = m_Game.Now() + 40;
    inUnit->UpdateVisual(t);
    inHut->UpdateVisual(t);
    // The segment is carried into the world by the object's frame; a unit's
    // arrow goes back half the segment more.
    auto carried = [](const GameObject* o, Z_Vector v) {
        // The point is taken by value because Rotate turns its argument in place. Rotation comes
        // before the position is added; the other order would swing the object's own position
        // around as well.
        o->m_Orientation.Rotate(v);
        return v + o->m_Position;
    };
    const Z_Vector hutStart = carried(hut, start), unitStart = carried(archer, start);
    // A step is a direction, so it is turned but not moved. In the archer's frame it is (0, 2, 0),
    // and half of it puts the expected start at (0, -3, 1) instead of (0, -2, 1).
    Z_Vector unitStep = end - start;
    archer->m_Orientation.Rotate(unitStep);
    const Z_Vector unitExpected = unitStart - unitStep * 0.5f;
    for (int a = 0; a < 3; ++a) {
        // Steps through x, y and z by index, which relies on the three floats lying next to each
        // other in Z_Vector.
        EXPECT_NEAR((&inHut->m_VisualPosition.x)[a], (&hutStart.x)[a], 1e-4f) << a;
        EXPECT_NEAR((&inUnit->m_VisualPosition.x)[a], (&unitExpected.x)[a], 1e-4f) << a;
    }
    // The drawn velocity of a stuck arrow spans its segment, and turning keeps length, so it must
    // come out as 2 whatever way the archer faces.
    EXPECT_NEAR(inUnit->m_VisualVelocity.Length(), 2.0f, 1e-4f);
    // The unit walks: its arrow follows.
    const float before = inUnit->m_VisualPosition.x;
    // Moves the archer by hand without turning it, so the arrow must shift by the same 3 units.
    archer->m_Position.x += 3.0f;
    inUnit->UpdateVisual(t + 40);
    EXPECT_NEAR(inUnit->m_VisualPosition.x, before + 3.0f, 1e-4f);
}

TEST_F(ProjectileDrawTest, ARowWithoutFacesShowsOnlyItsSpinWhateverItsFlight)
{
    // Row 18 gives nothing of its own: it does not face.
    Projectile* p = ProjectileTestGame::Shoot(18, 0, Z_Vector(10, 10, 12), Z_Vector(40, 40, 10));
    ASSERT_NE(p, nullptr);
    // Pins the property the test depends on: if the table row changed, it stops here and not at a
    // puzzling orientation.
    ASSERT_EQ(p->m_pRow->c25, 0);
    // 30 degrees about x gives x = sin 15 = 0.259 and w = cos 15 = 0.966. That differs from the
    // identity, so an orientation that was merely reset would fail.
    p->m_VisualSpin.SetAxisAngleDegrees(Z_Vector(1.0f, 0.0f, 0.0f), 30.0f);
    for (const Z_Vector& v : {Z_Vector(1, 0, 0), Z_Vector(0, 5, -2), Z_Vector(-3, 1, 4)}) {
        p->m_VisualVelocity = v;
        Z_Matrix m;
        ASSERT_TRUE(p->OrientByMode(m));
        EXPECT_NEAR(p->m_VisualOrientation.x, p->m_VisualSpin.x, 1e-6f);
        EXPECT_NEAR(p->m_VisualOrientation.w, p->m_VisualSpin.w, 1e-6f);
    }
}

TEST_F(ProjectileDrawTest, AFacingSpriteAtRestStillGetsAWholeOrientation)
{
    // A stone at rest has no flight to lie along: it turns as if it flew
    // up, and its axes stay whole (no division by a zero flight).
    struct Case
    {
        int32_t type, mode;
    };
    const Case cases[] = {{4, 0}, {0, 1}};
    // The eye is set through a static call and shared by all projectiles, so setting it once
    // before the loop serves both cases.
    Projectile::SetDrawEye(Z_Vector(20.0f, -10.0f, 30.0f));
    for (const Case& c : cases) {
        Projectile* p = ProjectileTestGame::Shoot(c.type, 0, Z_Vector(10, 10, 12), Z_Vector(20, 20, 10));
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->m_pRow->c25, 1);
        ASSERT_EQ(p->m_pRow->c9, c.mode);
        p->m_VisualVelocity = Z_Vector();
        p->m_VisualSpin = Z_Quaternion();
        p->m_VisualSpin.SetAxisAngleDegrees(Z_Vector(0.0f, 0.0f, 1.0f), 0.0f);
        Z_Matrix m;
        ASSERT_TRUE(p->OrientByMode(m)) << c.type;
        const Z_Quaternion& q = p->m_VisualOrientation;
        // The squared length of the quaternion, which is 1 for a pure rotation. Dividing by a zero
        // length would leave a NaN or an infinity here.
        const float norm = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
        EXPECT_TRUE(std::isfinite(norm)) << c.type;
        EXPECT_NEAR(norm, 1.0f, 1e-3f) << c.type;
    }
}

// Runs without the fixture, because it reads the real data file instead of the image the test game
// compiles. If an assertion leaves early the data stays loaded, which the next Start copes with by
// freeing it first.
TEST(ProjectileSpriteDataTest, EveryShippedSpriteRowNamesACellAnimationAndATextureTheGameFolderHas)
{
    // The game's own data and folder.
    const std::string game = OT_GAME_DIR;
    ASSERT_TRUE(gDatLoader.Load(Z_String(OT_GAME_DIR "/Orvane Tessel.Dat")));
    int32_t sprites = 0;
    for (int32_t type = 0; type < PROJECTILE_TYPE_COUNT; ++type) {
        const auto* row = static_cast<const DatProjectilesRow*>(gDatLoader.FindRow(DAT_Projectiles, type));
        if (row == nullptr || row->c2 != 1 || row->c3 == -1)
            continue;
        // Counted so that the test cannot pass by skipping every row.
        ++sprites;
        SCOPED_TRACE(type);
        const std::string uva = game + "/Interface/Uvas/Console/" + row->c4.GetNarrow();
        std::ifstream in(uva, std::ios::binary);
        ASSERT_TRUE(in.good()) << uva;
        // The extra parentheses around the first iterator keep this from being read as the
        // declaration of a function.
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        UVAnimation cells;
        Z_String texture;
        EXPECT_EQ(UVAnimation::Parse(bytes.data(), static_cast<uint32_t>(bytes.size()), cells, texture), 1) << uva;
        // A row with c13 equal to 1 names a second material in c14. Otherwise c3 is checked twice,
        // which does no harm and keeps the list at two entries.
        for (const int32_t material : {row->c3, row->c13 == 1 ? row->c14 : row->c3}) {
            const auto* m = static_cast<const DatMaterialsRow*>(gDatLoader.FindRow(DAT_Materials, material));
            ASSERT_NE(m, nullptr) << material;
            const std::string file = game + "/Textures/" + m->c1.GetNarrow() + "/" + m->c2.GetNarrow();
            EXPECT_TRUE(std::ifstream(file).good()) << file;
        }
    }
    // Arrows, bolts, stones, pots, shards, puffs, floats, runners, embers.
    EXPECT_GE(sprites, 20);
    gDatLoader.Free();
}

TEST_F(ProjectileDrawTest, TheFogHidesProjectilesBelowHalfVisibility)
{
    struct Case
    {
        float f, alpha, drawn;
    };
    // The numbers fit twice the visibility above one half, times the projectile's own alpha: 0.75
    // gives (0.75 - 0.5) x 2 = 0.5, and full visibility leaves an alpha of 0.4 as it is. At
    // exactly 0.5 nothing is drawn yet.
    const Case cases[] = {{0.0f, 1.0f, 0.0f},  {0.49f, 1.0f, 0.0f}, {0.5f, 1.0f, 0.0f},
                          {0.75f, 1.0f, 0.5f}, {1.0f, 1.0f, 1.0f},  {1.0f, 0.4f, 0.4f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Projectile::FogAlpha(c.f, c.alpha), c.drawn) << c.f << " " << c.alpha;
}

TEST_F(ProjectileDrawTest, DrawingBetweenTurnsChangesNothingTheTurnReads)
{
    for (int i = 0; i < 6; ++i)
        ProjectileTestGame::Shoot(i % 3, 0, Z_Vector(10.0f + i, 10, 12), Z_Vector(40, 30.0f + i, 10));
    // Forty turns are 4 s, so the comparison also covers projectiles whose flight has already
    // ended.
    for (int turn = 0; turn < 40; ++turn) {
        std::vector<uint8_t> before, after;
        for (uint32_t i = 0; i < ProjectileManager::GetActiveCount(); ++i) {
            uint8_t record[PROJECTILE_SYNC_RECORD_BYTES];
            ProjectileManager::FillSyncRecord(*ProjectileManager::GetActive(i), record);
            before.insert(before.end(), record, record + sizeof record);
        }
        // Three drawn frames at 30, 60 and 90 ms, all short of the next turn at 100 ms.
        for (uint32_t f = 1; f <= 3; ++f)
            for (uint32_t i = 0; i < ProjectileManager::GetActiveCount(); ++i)
                ProjectileManager::GetActive(i)->UpdateVisual(m_Game.Now() + 30 * f);
        for (uint32_t i = 0; i < ProjectileManager::GetActiveCount(); ++i) {
            uint8_t record[PROJECTILE_SYNC_RECORD_BYTES];
            ProjectileManager::FillSyncRecord(*ProjectileManager::GetActive(i), record);
            after.insert(after.end(), record, record + sizeof record);
        }
        // Vectors compare by size and content, so a projectile added or dropped by drawing would
        // show as well as a changed byte.
        EXPECT_EQ(before, after) << "turn " << turn;
        // The turn is played after the comparison, so each later turn starts from a state that has
        // already been drawn three times.
        m_Game.Turn();
    }
}

}  // namespace
