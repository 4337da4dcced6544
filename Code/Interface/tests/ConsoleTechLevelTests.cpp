// What a mission script sets for the local player reaches the console: the
// build menu offers a building kind only from its level on, and the
// population counter shows the unit limit when that is below the peasants'
// cap.
#include <gtest/gtest.h>

#include <string>

#include "Interface/Console.h"
#include "Interface/InterfaceManager.h"
#include "Interface/SelectionManager.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/PeasantManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "gui/Z_Label.h"
#include "support/ConsoleTestGame.h"
#include "support/InterfaceScratch.h"

namespace {

// Control 762 builds kind 2, which the test data makes a level-3 kind.
constexpr uint32_t kLevelThreeButton = 762;

// Each test runs a started game with the Dragon console on show and three peasants of player 0
// standing ready; a test changes a limit, runs a frame and reads the controls.
class ConsoleTechLevelTest : public InterfaceScratchTest
{
protected:
    ConsoleTechLevelTest() : InterfaceScratchTest("ot_console_level_") {}

    void SetUp() override
    {
        InterfaceScratchTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so the check is repeated
        // here before the game starts on its folder.
        if (HasFatalFailure())
            return;
        std::string error;
        ASSERT_TRUE(m_Game.Start(m_Root, &error)) << error;
        Z_Screen* s = Z_Screen::FromHandle(Console::SetSkin(CONSOLE_SKIN_DRAGON, 1));
        ASSERT_NE(s, nullptr);
        InterfaceManager::ShowConsole(CONSOLE_SKIN_DRAGON, 0, s);
        m_Local = PlayerManager::GetPlayer(PlayerManager::GetLocalPlayer());
        // Kept so that TearDown can put back the cap that a test overwrites.
        m_OldCap = PeasantManager::GetPeasantCap(PlayerManager::GetLocalPlayer());
        ASSERT_NE(m_Local, nullptr);
        for (int i = 0; i < 3; ++i)
            m_Peasants[i] = ConsoleTestGame::MakeUnit(5, 0, 10.0f + i, 10.0f);
    }

    void TearDown() override
    {
        PeasantManager::SetPeasantCap(PlayerManager::GetLocalPlayer(), m_OldCap);
        m_Game.Stop();
        InterfaceScratchTest::TearDown();
    }

    // Selects the peasants afresh, so that the build menu is set up again.
    bool BuildMenuOffersLevelThreeKind()
    {
        SelectionManager::DeselectAllUnits();
        // This frame lets the console see the empty selection. Without it, the next frame would
        // find the same three peasants still selected and could keep the old menu.
        ConsoleTestGame::Frame();
        for (Unit* u : m_Peasants)
            SelectionManager::SelectUnit(u);
        ConsoleTestGame::Frame();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function returning bool.
        EXPECT_EQ(Console::GetMode(), CONSOLE_MODE_BUILD);
        const Z_Control* c = Console::FindControl(kLevelThreeButton);
        return c != nullptr && (c->GetFlags() & ZCF_VISIBLE) != 0;
    }

    ConsoleTestGame m_Game;
    Player* m_Local = nullptr;
    uint32_t m_OldCap = 0;
    Unit* m_Peasants[3] = {};
};

TEST_F(ConsoleTechLevelTest, TheBuildMenuOffersAKindFromItsLevelOn)
{
    // Without this precondition, the hidden button at level 2 could come from the set-up instead
    // of the script.
    ASSERT_GE(m_Local->GetStartValue(), 3) << "the set-up's level allows every kind";
    EXPECT_TRUE(BuildMenuOffersLevelThreeKind());
    m_Local->SetTechLevel(2);
    EXPECT_FALSE(BuildMenuOffersLevelThreeKind()) << "the script's level holds over the set-up's";
    // The kind's own level is included: 2 hides the level-3 button, 3 shows it.
    m_Local->SetTechLevel(3);
    EXPECT_TRUE(BuildMenuOffersLevelThreeKind());
}

TEST_F(ConsoleTechLevelTest, ThePopulationCounterShowsAUnitLimitBelowTheCap)
{
    const uint32_t cap = 20;
    PeasantManager::SetPeasantCap(PlayerManager::GetLocalPlayer(), cap);
    const auto* pop = static_cast<const Z_Label*>(Console::FindControl(172));
    ASSERT_NE(pop, nullptr);
    // Runs a frame to refresh the label, then returns what follows the slash, so "3/20" gives
    // "20". Without a slash, npos + 1 wraps to 0 and the whole text comes back.
    auto limitShown = [&] {
        ConsoleTestGame::Frame();
        const std::string text = pop->GetText().GetUtf8();
        return text.substr(text.find('/') + 1);
    };
    EXPECT_EQ(limitShown(), std::to_string(cap));
    m_Local->SetMaxUnits(5);
    EXPECT_EQ(limitShown(), "5");
    m_Local->SetMaxUnits(cap + 10);
    EXPECT_EQ(limitShown(), std::to_string(cap)) << "a limit above the cap changes nothing";
    // Zero means no unit limit, so the counter returns to the cap of 20 rather than showing 0.
    m_Local->SetMaxUnits(0);
    EXPECT_EQ(limitShown(), std::to_string(cap));
}

}  // namespace
