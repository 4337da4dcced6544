// The shipped world variables: the handicap of each skirmish slot level,
// the share of a blow or a fire that the slot's units and buildings take.
#include <gtest/gtest.h>

#include "Data/DatLoader.h"

namespace {

TEST(WorldVariablesTest, EverySlotLevelTakesDamageAndEachHarderLevelMore)
{
    DatLoader loader;
    ASSERT_TRUE(loader.Load(Z_String(OT_GAME_DATA_FILE)));
    const DatWorldVariablesRow* wv = loader.GetWorldVariables(0);
    ASSERT_NE(wv, nullptr);
    // Novice, easy, normal, hard (1.25, fixed by the game) and expert.
    const float factors[] = {wv->c27, wv->c26, wv->c25, 1.25f, wv->c23};
    EXPECT_GT(factors[0], 0.0f);
    for (size_t i = 1; i < sizeof(factors) / sizeof(factors[0]); ++i)
        EXPECT_LT(factors[i - 1], factors[i]) << "level " << i;
    EXPECT_FLOAT_EQ(wv->c25, 1.0f);  // normal takes blows as they are
}

// A garrison thrown from a fallen tower is hurt by the height, and rain
// puts fires out: a downpour (wetness 1) takes more fire a second than a
// spreading fire of any shipped building kind adds (0.02 times its fire
// rate), so a steady rain always wins.
TEST(WorldVariablesTest, FallsHurtAndADownpourBeatsEverySpreadingFire)
{
    DatLoader loader;
    ASSERT_TRUE(loader.Load(Z_String(OT_GAME_DATA_FILE)));
    const DatWorldVariablesRow* wv = loader.GetWorldVariables(0);
    ASSERT_NE(wv, nullptr);
    EXPECT_GT(wv->fallDamage, 0);
    const float rain = wv->rainExtinguishRate * 0.01f;
    for (int32_t kind = 0; kind < 84; ++kind) {
        const DatBuildingsRow* b = loader.GetBuildings(kind);
        ASSERT_NE(b, nullptr) << kind;
        EXPECT_GT(rain, 0.02f * b->fireRate) << "building kind " << kind;
    }
}

}  // namespace
