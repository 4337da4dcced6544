// The level's lights each draw pass of units, projectiles and magic objects
// switches on: every pass enables exactly the light sets it asks for.
#include <gtest/gtest.h>

#include <string>

#include "UnitsAndBuildings/MagicObjectManager.h"
#include "UnitsAndBuildings/ProjectileManager.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "World/LightManager.h"

namespace {

// One point light in each of the sets 1 to 7, in that order.
void MakeLights()
{
    Level level;
    for (int32_t set = 1; set <= 7; ++set) {
        LevelLightRecord r{};
        r.m_Type = 1;
        r.m_LightSet = set;
        r.m_NameIndex = -1;
        level.m_Lights.push_back(r);
    }
    LightManager::Reset();
    LightManager::CreateLevelLights(level);
}

// The sets whose light the last selection enabled, as "1 3 4".
std::string EnabledSets()
{
    std::string sets;
    for (uint32_t i = 0; i < LightManager::GetLightCount(); ++i)
        if (LightManager::IsLightEnabled(i))
            sets += (sets.empty() ? "" : " ") + std::to_string(LightManager::GetLightSet(i));
    return sets;
}

}  // namespace

TEST(DrawPassLightsTest, EachPassEnablesTheLightSetsItAsksFor)
{
    MakeLights();
    ASSERT_EQ(LightManager::GetLightCount(), 7u);
    const struct
    {
        const char* pass;
        void (*draw)();
        const char* sets;
    } kPasses[] = {
        {"units", [] { UnitManager::DrawUnits(); }, "1 3 4"},
        {"projectiles", [] { ProjectileManager::Draw(); }, "1 3"},
        {"translucent units", [] { UnitManager::DrawTranslucentUnits(); }, "1 3 4"},
        {"magic objects", [] { MagicObjectManager::Draw(1); }, "1 3 6"},
        {"translucent magic objects", [] { MagicObjectManager::Draw(2); }, "1 3 6"},
    };
    for (const auto& p : kPasses) {
        // Whatever the pass before left on, this one's sets and no other.
        LightManager::SelectSets({2, 5, 7});
        p.draw();
        EXPECT_EQ(EnabledSets(), p.sets) << p.pass;
    }
    LightManager::Reset();
}
