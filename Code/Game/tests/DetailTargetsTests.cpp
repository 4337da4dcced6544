#include "Game/DetailTargets.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string sCalls;

// Registered in the opposite order of their ranks: the calls follow the
// ranks, equal ranks in registration order, and only the kind applied is
// called.
const bool sTargetsRegistered = [] {
    RegisterDetailTarget(DETAIL_DECALS, 7, [](int32_t v) { sCalls += "c" + std::to_string(v); });
    RegisterDetailTarget(DETAIL_DECALS, 3, [](int32_t v) { sCalls += "a" + std::to_string(v); });
    RegisterDetailTarget(DETAIL_DECALS, 3, [](int32_t v) { sCalls += "b" + std::to_string(v); });
    RegisterDetailTarget(DETAIL_MATURITY, 0, [](int32_t v) { sCalls += "m" + std::to_string(v); });
    return true;
}();

TEST(DetailTargetsTest, SettersOfAKindAreCalledInRankOrder)
{
    ASSERT_TRUE(sTargetsRegistered);
    sCalls.clear();
    ApplyDetail(DETAIL_DECALS, 40);
    // The decal manager of this program registered itself at rank 0, first.
    EXPECT_EQ(sCalls, "a40b40c40");
    sCalls.clear();
    ApplyDetail(DETAIL_MATURITY, 1);
    EXPECT_EQ(sCalls, "m1");
    sCalls.clear();
    ApplyDetail(DETAIL_KIND_COUNT, 1);
    EXPECT_EQ(sCalls, "");
    // The program's own setters back to full detail and maturity.
    ApplyDetail(DETAIL_DECALS, 100);
    ApplyDetail(DETAIL_MATURITY, 1);
}

}  // namespace
