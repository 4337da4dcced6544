/*
 * Checks the transform and lifetime of lightning bolts, the making and selection of level lights,
 * and the naming of sky textures. The two managers are called without an instance and keep their
 * state between calls, so the tests that fill them empty them before and after.
 */
#include <gtest/gtest.h>

#include "World/Level.h"
#include "World/LightManager.h"
#include "World/LightningManager.h"
#include "World/SkyBox.h"

namespace {

// The matrix is a flat array of rows of four, so row 3, the translation, starts at element 12. The
// fourth column is not compared.
void ExpectRow(const Z_Matrix& m, int row, const Z_Vector& v, const char* what)
{
    EXPECT_NEAR(m.m[4 * row + 0], v.x, 1e-5f) << what << " row " << row;
    EXPECT_NEAR(m.m[4 * row + 1], v.y, 1e-5f) << what << " row " << row;
    EXPECT_NEAR(m.m[4 * row + 2], v.z, 1e-5f) << what << " row " << row;
}

LevelLightRecord Light(int32_t type, int32_t set)
{
    LevelLightRecord r{};
    r.m_Type = type;
    r.m_LightSet = set;
    r.m_NameIndex = -1;
    return r;
}

}  // namespace

TEST(LightningManagerTest, BoltIsStretchedAlongItsAxisBetweenThePoints)
{
    const struct
    {
        const char* what;
        Z_Vector start, end;
        float height;
        Z_Vector x, y, z, middle;
    } cases[] = {
        // d = (0, 0, 1): the first branch; a 2-unit model stretched 15 times.
        {"vertical", {10, 10, 30}, {10, 10, 0}, 2.0f, {-1, 0, 0}, {0, 1, 0}, {0, 0, 15}, {10, 10, 15}},
        // d equals the x axis: the second branch.
        {"along x", {20, 0, 0}, {10, 0, 0}, 1.0f, {0, 0, 1}, {0, -1, 0}, {10, 0, 0}, {15, 0, 0}},
        // A model without height keeps the length as its scale.
        {"no height", {0, 0, 4}, {0, 0, 0}, 0.0f, {-1, 0, 0}, {0, 1, 0}, {0, 0, 4}, {0, 0, 2}},
    };
    for (const auto& c : cases) {
        // Row 2 points from end to start, scaled by length over model height: 30 / 2 = 15 for the
        // vertical bolt. Rows 0 and 1 keep unit length, so a bolt grows longer but not thicker.
        // Row 3 is the midpoint.
        const Z_Matrix m = LightningManager::BoltTransform(c.start, c.end, c.height);
        ExpectRow(m, 0, c.x, c.what);
        ExpectRow(m, 1, c.y, c.what);
        ExpectRow(m, 2, c.z, c.what);
        ExpectRow(m, 3, c.middle, c.what);
    }
}

TEST(LightningManagerTest, SixtyFourthBoltIsRefusedAndBoltsExpire)
{
    LightningManager::Clear();
    for (int i = 0; i < 64; ++i)
        LightningManager::CreateBolt(Z_Vector(1, 1, 30), Z_Vector(1, 1, 0), 500, -1, -1, -1);
    EXPECT_EQ(LightningManager::GetActiveCount(), 63u);
    // The last of the 64 slots stays unused, because creation stops at 63 bolts.
    EXPECT_EQ(LightningManager::GetBolt(63).m_Active, 0);
    const uint32_t start = LightningManager::GetBolt(0).m_StartTime;
    // At age 500 a bolt with a duration of 500 is still kept; it goes only once its age is
    // greater, at 501.
    LightningManager::Update(start + 500);
    EXPECT_EQ(LightningManager::GetActiveCount(), 63u) << "alive until its time has passed";
    LightningManager::Update(start + 501);
    EXPECT_EQ(LightningManager::GetActiveCount(), 0u);
    EXPECT_EQ(LightningManager::GetBolt(0).m_Transform.m[15], 0.0f) << "slot cleared";
    LightningManager::Clear();
}

TEST(LightManagerTest, LevelLightsAndSetSelection)
{
    Level level;
    // Two directional lights of set 2 and an ambient light make one light;
    // then a point light of set 6 and a spot light of set 4.
    level.m_Lights = {Light(3, 2), Light(4, 1), Light(3, 2), Light(1, 6), Light(2, 4)};
    LightManager::Reset();
    LightManager::CreateLevelLights(level);
    // Five records give three lights, since the first three are merged. The merged light has set
    // 1, as the ambient record does, not the 2 of the directional ones.
    ASSERT_EQ(LightManager::GetLightCount(), 3u);
    EXPECT_TRUE(level.m_Lights.empty()) << "the level's list is freed";
    EXPECT_EQ(LightManager::GetLightSet(0), 1);
    EXPECT_EQ(LightManager::GetLightSet(1), 6);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(LightManager::IsLightEnabled(i), 0) << "made disabled";
    // The units' pass: sets 1, 3, 4.
    LightManager::SetSelection(1, 1);
    LightManager::SetSelection(2, 3);
    LightManager::SetSelection(3, 4);
    // Enables the lights whose set is in the first three selection slots, which count from 1, and
    // disables the others.
    LightManager::SelectLights(3);
    EXPECT_EQ(LightManager::IsLightEnabled(0), 1);
    EXPECT_EQ(LightManager::IsLightEnabled(1), 0) << "set 6 is not selected";
    EXPECT_EQ(LightManager::IsLightEnabled(2), 1);
    // n = 0 changes nothing.
    LightManager::SetSelection(1, 6);
    LightManager::SelectLights(0);
    EXPECT_EQ(LightManager::IsLightEnabled(0), 1);
    EXPECT_EQ(LightManager::IsLightEnabled(1), 0);
    // Only slot 1 is read now, and it holds 6. The 4 still in slot 3 no longer counts.
    LightManager::SelectLights(1);
    EXPECT_EQ(LightManager::IsLightEnabled(0), 0);
    EXPECT_EQ(LightManager::IsLightEnabled(1), 1);
    LightManager::Reset();
    EXPECT_EQ(LightManager::GetLightCount(), 0u);
    // Reset empties the selection slots as well as the lights.
    EXPECT_EQ(LightManager::GetSelection(1), 0);
}

TEST(SkyBoxTest, TextureRequestsTakeTheTgaExtension)
{
    // An extension is replaced, a missing one is appended, and an upper-case one comes out in
    // lower case.
    const struct
    {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {{u"Clouds.bmp", u"Clouds.tga"}, {u"Dusk", u"Dusk.tga"}, {u"Night.TGA", u"Night.tga"}};
    for (const auto& c : cases)
        EXPECT_TRUE(SkyBox::TextureFileName(Z_String(c.in)) == Z_String(c.out));
}
