// The console around the minimap: alerts, the recent event points, the
// markers' orders and the player roster, without a console screen (the
// state the controls show).
#include <gtest/gtest.h>

#include <memory>

#include "Data/DatLoader.h"
#include "Interface/Console.h"
#include "Interface/GameCamera.h"
#include "Interface/MiniMap.h"
#include "NetGame/NetCommandBuffer.h"
#include "NetGame/NetGameManager.h"
#include "Platform/PlatTime.h"
#include "Game/GameClock.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "World/Level.h"
#include "World/Terrain.h"
#include "support/SkirmishMapTest.h"

namespace {

// This machine is player 0 of a skirmish on a 64 x 64 map whose minimap is
// built; the console's clock is set by hand.
class ConsoleMinimapTest : public SkirmishMapTest
{
protected:
    void SetUp() override
    {
        PlatTime_InstallFakeClock(10000);
        ASSERT_TRUE(StartSkirmishMap(64));
        ASSERT_TRUE(MiniMap::Build(Z_String("Alerts"), 128, gLevel.GetTerrain()));
        GameCamera::InitFromMap(gLevel.GetTerrain());
        GameCamera::Activate();
        gGameClock.Reset();
        Console::ResetMinimapArea();
        Console::ResetRoster();
        Console::m_Now = 1000;
    }
    void TearDown() override
    {
        Console::ResetMinimapArea();
        Console::ResetRoster();
        gNetGameManager.SetInGameCommands(0);
        gNetCommandBuffer.Reset();
        GameCamera::Reset();
        MiniMap::Reset();
        StopSkirmishMap();
        PlatTime_RemoveFakeClock();
    }
    static void Frame(uint32_t now)
    {
        Console::m_Now = now;
        Console::UpdateTimers(now);
    }
    static Z_Vector LookAt()
    {
        float x = 0, y = 0, z = 0;
        GameCamera::GetLookAt(&x, &y, &z);
        return Z_Vector(x, y, 0);
    }
};

constexpr uint32_t kMinimapAlerts = 0, kAttackAlerts = 1, kDisturbanceAlerts = 3;

TEST_F(ConsoleMinimapTest, AttackHitsWithinTwentyUnitsKeepOneAlertAndFartherOnesMakeTwo)
{
    const struct
    {
        float apart;
        int32_t alerts;
    } cases[] = {{15.0f, 1}, {19.9f, 1}, {20.0f, 1}, {20.1f, 2}, {25.0f, 2}};
    for (const auto& c : cases) {
        Console::ResetMinimapArea();
        Console::AddAttackAlert(Z_Vector(40.0f, 40.0f, 0.0f));
        Console::AddAttackAlert(Z_Vector(40.0f + c.apart, 40.0f, 3.0f));
        EXPECT_EQ(Console::CountAlerts(kAttackAlerts), c.alerts) << c.apart << " apart";
    }
}

TEST_F(ConsoleMinimapTest, AnAttackAlertLivesFourSecondsAfterItsLastHit)
{
    Console::AddAttackAlert(Z_Vector(40.0f, 40.0f, 0.0f));
    EXPECT_EQ(Console::HasActiveAttackAlert(), 1);
    Frame(4000);
    Console::AddAttackAlert(Z_Vector(45.0f, 40.0f, 0.0f));  // renewed, not a second alert
    Frame(7999);
    EXPECT_EQ(Console::CountAlerts(kAttackAlerts), 1);
    Frame(8000);
    EXPECT_EQ(Console::CountAlerts(kAttackAlerts), 0);
    EXPECT_EQ(Console::HasActiveAttackAlert(), 0);
    // The clock paused, nothing expires.
    Console::AddAttackAlert(Z_Vector(40.0f, 40.0f, 0.0f));
    gGameClock.Pause(1);
    Frame(20000);
    EXPECT_EQ(Console::CountAlerts(kAttackAlerts), 1);
    gGameClock.Resume(2);
}

TEST_F(ConsoleMinimapTest, EachKindHoldsEightAlertsAndDropsTheRest)
{
    for (int i = 0; i < 10; ++i) {
        Console::m_Now = 1000 + 10 * static_cast<uint32_t>(i);
        Console::AddAttackAlert(Z_Vector(30.0f * static_cast<float>(i), 5.0f, 0.0f));
        Console::AddDisturbanceAlert(Z_Vector(30.0f * static_cast<float>(i), 60.0f, 0.0f));
        Console::ShowMinimapAlert(30.0f * static_cast<float>(i), 100.0f);
    }
    EXPECT_EQ(Console::CountAlerts(kAttackAlerts), 8);
    EXPECT_EQ(Console::CountAlerts(kDisturbanceAlerts), 8);
    EXPECT_EQ(Console::CountAlerts(kMinimapAlerts), 8);
    // Minimap alerts go after two seconds, disturbances after four.
    Frame(3100);
    EXPECT_EQ(Console::CountAlerts(kMinimapAlerts), 0);
    EXPECT_EQ(Console::CountAlerts(kDisturbanceAlerts), 8);
    Frame(5100);
    EXPECT_EQ(Console::CountAlerts(kDisturbanceAlerts), 0);
}

TEST_F(ConsoleMinimapTest, TheJumpKeyVisitsTheNewestEventsFirstAndStartsAgain)
{
    const Z_Vector points[3] = {{40, 40, 0}, {60, 50, 0}, {80, 70, 0}};
    for (const Z_Vector& p : points)
        Console::ShowMinimapAlert(p.x, p.y);
    const int expected[6] = {2, 1, 0, 2, 1, 0};
    for (int press = 0; press < 6; ++press) {
        Console::JumpToNextPoint();
        EXPECT_EQ(LookAt().x, points[expected[press]].x) << press;
        EXPECT_EQ(LookAt().y, points[expected[press]].y) << press;
    }
    // Only the five newest are kept, newest first.
    for (int i = 0; i < 4; ++i)
        Console::AddJumpPoint(Z_Vector(100.0f + static_cast<float>(i), 0, 0));
    EXPECT_EQ(Console::GetJumpPointCount(), 5u);
    EXPECT_EQ(Console::GetJumpPoint(0).x, 103.0f);
    EXPECT_EQ(Console::GetJumpPoint(4).x, 80.0f);
}

TEST_F(ConsoleMinimapTest, JumpToNextAttackGoesRoundTheAlertsInUse)
{
    Console::AddAttackAlert(Z_Vector(30, 60, 0));  // slot 0
    Console::AddAttackAlert(Z_Vector(60, 60, 0));  // slot 1
    Console::AddAttackAlert(Z_Vector(90, 60, 0));  // slot 2
    const float expected[4] = {60, 90, 30, 60};    // starts after slot 0
    for (int i = 0; i < 4; ++i) {
        Console::JumpToNextAttack();
        EXPECT_EQ(LookAt().x, expected[i]) << i;
    }
}

TEST_F(ConsoleMinimapTest, MarkersFromTheMinimapAreSentAndRememberedAsEventPoints)
{
    gNetGameManager.SetInGameCommands(1);
    gNetCommandBuffer.Reset();
    Console::PlaceLookHere(0.25f, 0.5f, 1);
    EXPECT_GT(gNetCommandBuffer.GetWriteOffset(), 0u) << "sent to the allies";
    ASSERT_EQ(Console::GetJumpPointCount(), 1u);
    EXPECT_EQ(Console::GetJumpPoint(0).x, 32.0f);  // the cell corner under the point
    EXPECT_EQ(Console::GetJumpPoint(0).y, 64.0f);
    const uint32_t sent = gNetCommandBuffer.GetWriteOffset();
    Console::PlaceFightHere(1.5f, -1.0f, 0);  // clamped to the corner; an ally's marker is not sent on
    EXPECT_EQ(gNetCommandBuffer.GetWriteOffset(), sent);
    ASSERT_EQ(Console::GetJumpPointCount(), 2u);
    EXPECT_EQ(Console::GetJumpPoint(0).x, 128.0f);
    EXPECT_EQ(Console::GetJumpPoint(0).y, 128.0f);
}

// Players 0 and 2 in team 1, player 5 in team 2, player 7 without a team.
class ConsoleRosterTest : public ConsoleMinimapTest
{
protected:
    void SetUp() override
    {
        ConsoleMinimapTest::SetUp();
        const struct
        {
            int32_t slot;
            uint16_t team;
        } players[] = {{0, 1}, {2, 1}, {5, 2}, {7, 0}};
        uint32_t row = 0;
        for (const auto& p : players) {
            gGameSetup.m_Slots[p.slot].m_bUsed = 1;
            gGameSetup.m_Slots[p.slot].m_Team = p.team;
        }
        for (int32_t slot = 7; slot >= 0; --slot)
            if (gGameSetup.m_Slots[slot].m_bUsed)
                Console::SetRosterRow(row++, slot);
    }
};

TEST_F(ConsoleRosterTest, RecipientButtonStatesFollowTheTicks)
{
    // A row starts sent to when it is this machine's or a team mate's.
    EXPECT_EQ(Console::IsChatRecipient(0), 1);
    EXPECT_EQ(Console::IsChatRecipient(2), 1);
    EXPECT_EQ(Console::IsChatRecipient(5), 0);
    EXPECT_EQ(Console::IsChatRecipient(3), 0) << "a slot without a player";
    Console::UpdateRecipientsButton();
    EXPECT_EQ(Console::GetRecipientsState(), 0);
    Console::CheckAllRecipients();
    Console::UpdateRecipientsButton();
    EXPECT_EQ(Console::GetRecipientsState(), 1);
    EXPECT_EQ(Console::IsChatRecipient(7), 1);
    Console::CheckTeamRecipients();
    EXPECT_EQ(Console::IsChatRecipient(5), 0);
    EXPECT_EQ(Console::IsChatRecipient(7), 0);
    Console::UpdateRecipientsButton();
    EXPECT_EQ(Console::GetRecipientsState(), 0);
}

TEST_F(ConsoleRosterTest, ALocalPlayerWithoutATeamSendsOnlyToItselfInTeamMode)
{
    gGameSetup.m_Slots[0].m_Team = 0;
    Console::CheckAllRecipients();
    Console::CheckTeamRecipients();
    EXPECT_EQ(Console::IsChatRecipient(0), 1);
    EXPECT_EQ(Console::IsChatRecipient(7), 0) << "team 0 is no team";
    EXPECT_EQ(Console::IsChatRecipient(2), 0);
}

TEST_F(ConsoleRosterTest, TogglingTwiceWithinTheSlideEndsWhereItStarted)
{
    const float hidden = 0.72f;
    Console::SetRosterY(hidden);
    Console::TogglePlayerRoster();  // opening
    Console::UpdateRosterSlide(0);  // the slide starts now
    PlatTime_FakeAdvance(50);
    Console::UpdateRosterSlide(0);
    const float quarter = Console::GetRosterY();
    EXPECT_NEAR(quarter, 1.0f + (hidden - 1.0f) * 0.75f, 1e-4f);
    Console::TogglePlayerRoster();  // closing from the point reached
    Console::UpdateRosterSlide(0);
    EXPECT_NEAR(Console::GetRosterY(), quarter, 1e-4f);
    // Closing goes back the way it came: 50 ms more reach the start.
    PlatTime_FakeAdvance(25);
    Console::UpdateRosterSlide(0);
    EXPECT_NEAR(Console::GetRosterY(), 1.0f + (hidden - 1.0f) * 0.875f, 1e-4f);
    PlatTime_FakeAdvance(25);
    Console::UpdateRosterSlide(0);
    EXPECT_NEAR(Console::GetRosterY(), hidden, 1e-6f);
    EXPECT_EQ(Console::m_RosterOpen, 0);
}

// A roster left open when the console goes (the game ended) is closed in the
// next console: its button's first press opens it.
TEST_F(ConsoleRosterTest, ARosterLeftOpenIsClosedInTheNextConsole)
{
    Console::TogglePlayerRoster();
    ASSERT_EQ(Console::m_RosterOpen, 1);
    Console::ResetRoster();
    EXPECT_EQ(Console::m_RosterOpen, 0);
    Console::TogglePlayerRoster();
    EXPECT_EQ(Console::m_RosterOpen, 1);
}

}  // namespace
