// A battle of twenty against twenty (swordsmen, archers and a healer a side)
// on the open plain of the eight-player level: the two sides attack-move
// toward each other, fight it out, and the engagement rules hold on every
// turn.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Tools/Headless/HeadlessGame.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"

namespace {

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The battle's units: the records create them first, in order.
struct Sides
{
    std::vector<Unit*> west, east;
};

uint32_t CountAlive(const std::vector<Unit*>& side, const std::vector<uint16_t>& handles)
{
    uint32_t alive = 0;
    for (size_t i = 0; i < side.size(); ++i)
        if (side[i]->IsInUse() && side[i]->GetHandle() == handles[i] && !side[i]->IsDead())
            ++alive;
    return alive;
}

// The engagement rules every unit keeps on every turn; an empty text when
// they hold.
std::string CheckEngagements()
{
    for (uint32_t i = 0; i < UNIT_POOL_CAPACITY; ++i) {
        Unit* u = UnitManager::GetUnit(i);
        if (u == nullptr || !u->IsInUse())
            continue;
        const std::string who = "unit " + std::to_string(i) + ": ";
        if (u->GetAttackerCount() > u->GetMaxAttackers())
            return who + std::to_string(u->GetAttackerCount()) + " attackers";
        u->PurgeAttackers();
        for (auto* n = u->m_Attackers.GetHead(); n != nullptr; n = n->Next())
            if (!n->Data()->IsInUse() || n->Data()->IsDead())
                return who + "a dead or released attacker after a purge";
        if (u->m_MeleeEngaged && u->m_RangedEngaged)
            return who + "in melee and shooting at once";
        if (u->m_RangedEngaged && u->GetCurrentOrderKind() != ORDER_ATTACK)
            return who + "shooting without an attack order (kind " + std::to_string(u->GetCurrentOrderKind()) + ")";
    }
    return std::string();
}

TEST(CombatBattleTest, TwentyAgainstTwentyEndsWithOneSideEliminated)
{
    std::vector<HeadlessRecord> records;
    std::string error;
    ASSERT_TRUE(ParseHeadlessRecords(ReadText(OT_HEADLESS_TESTDATA "/combat_records.txt"), &records, &error)) << error;
    HeadlessOptions o;
    o.seed = 61;
    o.dataPath = OT_GAME_DIR "/Orvane Tessel.Dat";
    o.levelPath = OT_GAME_DIR "/Levels/Center Ring (8).kdk";
    o.players = 2;
    // No computer player: both armies only do what the records say (slot
    // 7's bit names no slot of the game).
    o.computerSlots = 1u << 7;
    HeadlessGame game;
    ASSERT_TRUE(game.Start(o, records, &error)) << error;
    HeadlessTurnReport report;
    // The records create the units on the first turn.
    ASSERT_TRUE(game.RunTurn(&report));
    Sides sides;
    std::vector<uint16_t> westHandles, eastHandles;
    for (uint32_t i = 0; i < UNIT_POOL_CAPACITY; ++i) {
        Unit* u = UnitManager::GetUnit(i);
        if (u == nullptr || !u->IsInUse() || u->GetKindId() < 10 || u->GetKindId() > 13)
            continue;
        (u->GetOwner() == 0 ? sides.west : sides.east).push_back(u);
        (u->GetOwner() == 0 ? westHandles : eastHandles).push_back(u->GetHandle());
    }
    ASSERT_EQ(sides.west.size(), 20u);
    ASSERT_EQ(sides.east.size(), 20u);
    uint32_t turn = 1, west = 20, east = 20;
    bool sawMelee = false, sawShooting = false;
    for (; turn < 6000 && west > 0 && east > 0; ++turn) {
        ASSERT_TRUE(game.RunTurn(&report));
        const std::string broken = CheckEngagements();
        ASSERT_TRUE(broken.empty()) << "turn " << turn << ": " << broken;
        for (Unit* u : sides.west) {
            sawMelee = sawMelee || u->m_MeleeEngaged;
            sawShooting = sawShooting || u->m_RangedEngaged;
        }
        west = CountAlive(sides.west, westHandles);
        east = CountAlive(sides.east, eastHandles);
    }
    RecordProperty("turns", static_cast<int>(turn));
    // The battle is decided: one side is gone, or its last bowman backed off
    // out of the fight (archers leave melee for their shooting band) and no
    // longer fights while the other side keeps most of its army.
    const uint32_t fewer = west < east ? west : east, more = west < east ? east : west;
    bool survivorFights = false;
    for (Unit* u : (west < east ? sides.west : sides.east))
        survivorFights = survivorFights || (u->IsInUse() && u->GetHealth() > 0 && (u->m_MeleeEngaged || u->m_RangedEngaged));
    EXPECT_TRUE(fewer == 0 || (fewer == 1 && more >= 10 && !survivorFights))
        << "after " << turn << " turns: " << west << " against " << east;
    EXPECT_TRUE(sawMelee);
    EXPECT_TRUE(sawShooting);
    game.Stop();
}

}  // namespace
